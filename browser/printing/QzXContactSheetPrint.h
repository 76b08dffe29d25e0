// The framework's own printing of an index window, beside the program's:
// the print dialog's layout chooses one picture a page (0), a grid of
// squares with the name and date under each picture (1) or the grid kinds of
// QzXLayoutPrint (2). Movies take no place on the paper; a picture that
// cannot be read ends the job with its status code, a page or printer
// failure with 4. Lengths are printer dots unless a name says inches.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/base/QzRect.h"

class QzXContactSheetDocument;
class QzXDisplayContext;
class QzXPrintDialog;

struct QzXContactSheetPrintOptions {
    int layout = 2;  // 0 one picture a page, 1 captioned grid, 2 grid kinds
    int gridKind = 4;
    bool title = false;        // the window's title at the top of each page
    bool pageNumbers = false;  // "Page n" at the bottom of each page
    bool date = false;         // layout 0: the shot date under the picture
    bool dense = false;        // layout 1: more, smaller squares
    bool captions = true;      // layout 2: name and date with each picture
    // Layout 0: the printed size in inches; a missing one follows from the
    // other and the picture's shape, both missing give the picture's own
    // size at its resolution.
    double pictureWidth = 0, pictureHeight = 0;
};

// Where layout 0 puts its picture and lines on a page of width x height dots.
struct QzXOnePicturePlacement {
    int lineHeight = 0;  // caption line; the gaps are half of it
    QzRect picture, title, date, pageNumber;
};
// picture: its size in pixels and resolution (0 counts as 72).
QzXOnePicturePlacement QzXPlaceOnePicture(int width, int height, int dpiX, int dpiY,
                                          const QzXContactSheetPrintOptions& options,
                                          int pictureWidth, int pictureHeight,
                                          int pictureResolution);

// The squares of layout 1 on a page of width x height dots.
struct QzXCaptionedGrid {
    int columns = 0, rows = 0;
    int side = 0;        // the square a picture is fitted into
    int gap = 0;         // between columns
    int lineHeight = 0;  // two caption lines under each square
    int band = 0;        // title and page-number bands, when shown
    int left = 0, top = 0;
    // The square of cell index (row by row) on its page.
    QzRect Square(int index) const;
    int PerPage() const { return columns * rows; }
};
QzXCaptionedGrid QzXCaptionedGridFor(int width, int height, int dpiX, int dpiY,
                                     const QzXContactSheetPrintOptions& options);

// The largest rectangle of the picture's shape centred in box.
QzRect QzXFitInto(const QzRect& box, int pictureWidth, int pictureHeight);

// Prints the printable pictures among keys on dc, which has started its
// document, by the layout of options. 0 or a status code.
int QzXPrintContactSheetLayout(QzXContactSheetDocument* document, const std::vector<int32_t>& keys,
                               QzXDisplayContext* dc, const QzXContactSheetPrintOptions& options);

// The keys a print command prints: the selection, or the whole display
// order when nothing is selected (selection then false).
std::vector<int32_t> QzXSheetPrintKeys(QzXContactSheetDocument* document,
                                       bool* selection = nullptr);
// Whether key is a picture that prints (a movie or a key without a file
// does not).
bool QzXSheetIsPrintable(int32_t key);

// The framework's print command over dialog: nothing without a default
// printer or a printable picture; one printable picture gives the dialog its
// size; after OK the job prints with the layout options answers (asked once
// the dialog has run) and is abandoned when the fill fails. 0 printed, -1
// nothing printed, else the fill's status code.
int QzXPrintContactSheet(QzXContactSheetDocument* document, QzXPrintDialog& dialog,
                         const std::function<QzXContactSheetPrintOptions()>& options);
