// The application's own UI context: the default context of the program, and
// the state the printing code consults while a job spools.
//
// The printing code attaches the printer display context for the job, and
// the printer's surface then asks PrinterAbort as the job goes, with each
// error the printer reports: a job goes on after 0 (no error) or -4 (out of
// disk, which may clear) unless the user cancelled, and stops after anything
// else, after which the context answers IsCancelled with 1 until the display
// context is detached.
#pragma once

#include "framework/app/QzXUIContext.h"

class QzXDisplayContext;

class QzXApplicationUIContext : public QzXBasicUIContext
{
public:
    static constexpr int kPrintOk = 0;
    static constexpr int kPrintOutOfDisk = -4;

    // Keeps the job's display context (not owned), clears the abort flag and
    // has the context's surface ask PrinterAbort as the job goes (the check
    // stays with the surface). Answers 1, or 0 when the display context has
    // no surface to ask it; a null display context is only kept.
    int AttachPrintDC(QzXDisplayContext* printDC);
    // Forgets it and clears the abort flag. Answers 1.
    int DetachPrintDC();
    QzXDisplayContext* GetPrintDC() const { return printDC_; }

    // 1 when the printer stopped the job, else the dialog's answer.
    int IsCancelled() override;

    // The abort check of the default context: non-zero to go on printing.
    static int PrinterAbort(int errorCode);

private:
    QzXDisplayContext* printDC_ = nullptr;
    int abort_ = 0;
};
