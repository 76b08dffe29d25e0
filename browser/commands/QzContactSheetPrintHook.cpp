#include "browser/commands/QzContactSheetPrintHook.h"

namespace {
QzContactSheetPrintHook& Hook() {
    static QzContactSheetPrintHook hook;
    return hook;
}
}  // namespace

void QzSetContactSheetPrintHook(QzContactSheetPrintHook hook) { Hook() = std::move(hook); }

const QzContactSheetPrintHook& QzGetContactSheetPrintHook() { return Hook(); }
