// The program's printing of an index window: the framework's print command
// runs it with the application's print dialog, and this fills the pages of
// the dialog's layouts, for the job and for the dialog's preview, where a
// catalog thumbnail of the picture's shape stands in for the decoded
// picture. Movies take no place on the page.
#pragma once

#include <cstdint>

#include "browser/commands/QzContactSheetPrintHook.h"

class QzCVelmoraPrintDialog;
class QzXContactSheetDocument;
class VelmoraPrintPage;

class QzContactSheetPrint
{
public:
    explicit QzContactSheetPrint(QzXContactSheetDocument* document);

    // What the application installs for the index windows' print command:
    // its contact-sheet print dialog, previewed by PrintPage, and the job
    // filled by PrintPage.
    static QzContactSheetPrintHook MakeHook();

    // Fills page pageNumber (from 1), or with pageNumber below 1 the whole
    // job. Throws an image status code when a picture cannot be read or the
    // user cancels, and 4 when the page or the printer fails; answers 0, or
    // -1 for a page that holds no picture.
    int PrintPage(QzCVelmoraPrintDialog& dialog, VelmoraPrintPage& page, int pageNumber,
                  bool useThumbnails);

private:
    QzXContactSheetDocument* document_;  // not owned
};
