/*
 * Keeps one process-wide hook for the index print command and lends its dialog and page fill to
 * the framework's print routine for the length of a job.
 */
#include "browser/commands/QzContactSheetPrintHook.h"

#include "browser/printing/QzXContactSheetPrint.h"
#include "framework/printing/QzXPrintDialog.h"

namespace {
// The static is made on first use, so a hook can be installed at any point of start-up.
QzContactSheetPrintHook& Hook() {
    static QzContactSheetPrintHook hook;
    return hook;
}
}  // namespace

void QzSetContactSheetPrintHook(QzContactSheetPrintHook hook) { Hook() = std::move(hook); }

const QzContactSheetPrintHook& QzGetContactSheetPrintHook() { return Hook(); }

int QzPrintIndexWindow(QzXContactSheetDocument* document) {
    // A copy: the job may run a long while, through which the hook stays.
    const QzContactSheetPrintHook hook = Hook();
    if (!hook.createDialog || !hook.fillJob) return -1;
    std::unique_ptr<QzXPrintDialog> dialog = hook.createDialog(document);
    if (!dialog) return -1;
    // The lambda borrows dialog and the local hook by reference, so both must outlive this call.
    return QzXPrintContactSheet(document, *dialog,
                                [&](const std::vector<int32_t>& keys, QzXDisplayContext* dc) {
                                    return hook.fillJob(document, *dialog, keys, dc);
                                });
}

bool QzCanPrintIndexWindow(QzXContactSheetDocument* document, bool hasPrinter) {
    const QzContactSheetPrintHook& hook = Hook();
    return hook.createDialog && hook.fillJob && QzXSheetCanPrint(document, hasPrinter);
}
