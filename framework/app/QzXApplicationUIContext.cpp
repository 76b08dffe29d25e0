/*
 * Links a print job's surface to the program's default UI context: the surface calls the static
 * PrinterAbort, which reaches the job's state through GetDefault because it has no object of its
 * own.
 */
#include "framework/app/QzXApplicationUIContext.h"

#include "framework/drawing/QzXDisplayContext.h"
#include "platform/ui/QzDC.h"

int QzXApplicationUIContext::AttachPrintDC(QzXDisplayContext* printDC) {
    printDC_ = printDC;
    abort_ = 0;
    if (printDC == nullptr) return 1;
    QzDC* surface = printDC->GetHDC();
    if (surface == nullptr) return 0;
    surface->SetAbortCheck(&PrinterAbort);
    return 1;
}

int QzXApplicationUIContext::DetachPrintDC() {
    printDC_ = nullptr;
    abort_ = 0;
    return 1;
}

int QzXApplicationUIContext::IsCancelled() { return abort_ ? 1 : QzXBasicUIContext::IsCancelled(); }

int QzXApplicationUIContext::PrinterAbort(int errorCode) {
    QzXUIContext* context = GetDefault();
    if (errorCode == kPrintOk || errorCode == kPrintOutOfDisk)
        return context && context->IsCancelled() ? 0 : 1;
    // A default context of another class cannot keep the flag; the job still stops.
    if (auto* app = dynamic_cast<QzXApplicationUIContext*>(context)) app->abort_ = 1;
    return 0;
}
