// The index windows' print command (57607). The pictures are printed with
// the application's print dialog and page layouts, so the application
// installs what prints at start-up; the index only routes the command.
#pragma once

#include <functional>

class QzXContactSheetDocument;

struct QzContactSheetPrintHook {
    // Prints the document's selected pictures, or all when none is selected.
    std::function<void(QzXContactSheetDocument*)> print;
    // Whether the command is offered for the document now.
    std::function<bool(QzXContactSheetDocument*)> canPrint;
};

// Installs hook (empty members: the command is disabled and does nothing).
void QzSetContactSheetPrintHook(QzContactSheetPrintHook hook);
const QzContactSheetPrintHook& QzGetContactSheetPrintHook();
