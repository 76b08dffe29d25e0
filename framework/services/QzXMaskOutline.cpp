/*
 * The factory lives in a function-local static, built on first use, so SetFactory can run during
 * static initialisation.
 */
#include "framework/services/QzXMaskOutline.h"

namespace {
QzXMaskOutline::Factory& OutlineFactory() {
    static QzXMaskOutline::Factory factory;
    return factory;
}
}  // namespace

QzXMaskOutline* QzXMaskOutline::Create() { return OutlineFactory() ? OutlineFactory()() : nullptr; }

void QzXMaskOutline::SetFactory(Factory factory) { OutlineFactory() = std::move(factory); }
