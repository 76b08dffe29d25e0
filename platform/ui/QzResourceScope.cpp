/*
 * Remembers the current module before replacing it, so nested guards must end in reverse order.
 */
#include "platform/ui/QzResourceScope.h"

#include "resources/QzResourceModule.h"

QzResourceScope::QzResourceScope(QzResourceModule* module)
    : previous_(QzResourceModule::Current()) {
    QzResourceModule::SetCurrent(module);
}

QzResourceScope::~QzResourceScope() { QzResourceModule::SetCurrent(previous_); }
