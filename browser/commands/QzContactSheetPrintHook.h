// The index windows' print command (57607) runs the framework's print
// command; the application hands in its own print dialog, with the preview,
// and the page fill of its page layouts, which the browser cannot reach.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QzXContactSheetDocument;
class QzXDisplayContext;
class QzXPrintDialog;

struct QzContactSheetPrintHook {
    // The dialog a document's job runs, ready to preview its pages.
    std::function<std::unique_ptr<QzXPrintDialog>(QzXContactSheetDocument*)> createDialog;
    // Fills every page of the job on dc with the choices of dialog, made by
    // createDialog: 0 or a status code, or a thrown status code.
    std::function<int(QzXContactSheetDocument*, QzXPrintDialog& dialog,
                      const std::vector<int32_t>& keys, QzXDisplayContext* dc)>
        fillJob;
};

// Installs hook (empty members: the command is disabled and does nothing).
void QzSetContactSheetPrintHook(QzContactSheetPrintHook hook);
const QzContactSheetPrintHook& QzGetContactSheetPrintHook();

// The print command of document through the installed dialog and fill:
// what QzXPrintContactSheet answers, -1 without a hook.
int QzPrintIndexWindow(QzXContactSheetDocument* document);
// Whether the command is offered: a hook, a printer (hasPrinter) and at
// least one picture among what would print.
bool QzCanPrintIndexWindow(QzXContactSheetDocument* document, bool hasPrinter);
