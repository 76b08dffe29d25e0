// The framework's own printing of an index window, beside the program's:
// the print dialog's layout chooses one picture a page (0), a grid of
// squares with the name and date under each picture (1) or the grid kinds of
// QzXLayoutPrint (2). Movies take no place on the paper; a picture that
// cannot be read ends the job with its status code, a page or printer
// failure with 4. Lengths are printer dots unless a name says inches. Every
// print path of the index windows runs the command below; the program hands
// in its own dialog and page fill, and takes its pictures from here too.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/base/QzRect.h"

class QzProgress;
class QzXProgress;
class QzXContactSheetDocument;
class QzXDisplayContext;
class QzXImage;
class QzXPrintDialog;
class QzXTmmImage;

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
int QzXSheetCountPrintable(const std::vector<int32_t>& keys);
// The print command is offered: there is a printer and at least one of the
// keys it would print is a picture.
bool QzXSheetCanPrint(QzXContactSheetDocument* document, bool hasPrinter);

// Whether a thumbnail of thumbWidth x thumbHeight has the picture's shape
// closely enough (their shape ratio within 7 %) to stand for it in a preview.
bool QzXSheetThumbnailServes(int thumbWidth, int thumbHeight, int width, int height);

// The picture a page prints for one key: the catalog's thumbnail when the
// caller allows it and it has the picture's shape, else the picture decoded
// at its own size while the catalog's thumbnail work sleeps.
class QzXSheetPicture
{
public:
    QzXSheetPicture();
    ~QzXSheetPicture();
    QzXSheetPicture(const QzXSheetPicture&) = delete;
    QzXSheetPicture& operator=(const QzXSheetPicture&) = delete;

    // 0, or the status code of making or reading the picture (kQzCancelled
    // when progress was cancelled). progress may be null.
    int Take(QzXContactSheetDocument* document, int32_t key, bool thumbnailAllowed,
             QzProgress* progress);
    // Null before a successful Take. A thumbnail belongs to the catalog.
    QzXImage* Get() const { return picture_; }
    bool IsThumbnail() const { return picture_ && !decoded_; }

private:
    std::unique_ptr<QzXTmmImage> decoded_;
    QzXImage* picture_ = nullptr;
};

// A job's progress in the framework's layouts, with the wait cursor: a step
// for each printable picture, "Printing picture n of count" as its text,
// and under it a level of three steps, two of them the decoding.
class QzXSheetJobProgress
{
public:
    explicit QzXSheetJobProgress(int count);
    ~QzXSheetJobProgress();
    QzXSheetJobProgress(const QzXSheetJobProgress&) = delete;
    QzXSheetJobProgress& operator=(const QzXSheetJobProgress&) = delete;

    // Decodes the next printable picture into picture: 0, the decoding's
    // status code, or kQzCancelled when the user has asked to stop (the job
    // then ends before the picture).
    int TakeNext(QzXContactSheetDocument* document, int32_t key, QzXSheetPicture* picture);

private:
    bool cursor_;
    std::unique_ptr<QzXProgress> progress_;
    std::unique_ptr<QzProgress> picture_;  // nested in progress_, ends first
    int count_;
    int number_ = 0;
};

// Fills every page of a job on dc, which has started its document: 0 or a
// status code; a thrown int counts as that code, anything else thrown as 4.
using QzXSheetJobFill = std::function<int(const std::vector<int32_t>& keys, QzXDisplayContext* dc)>;

// The print command over dialog: nothing without a default printer or a
// printable picture; one printable picture is opened (a cancel ends the
// command) and gives the dialog its size; after OK the printer context is
// attached to the default UI context while fill prints the job, which is
// abandoned when the fill fails. 0 printed, -1 nothing printed, else the
// fill's status code.
int QzXPrintContactSheet(QzXContactSheetDocument* document, QzXPrintDialog& dialog,
                         const QzXSheetJobFill& fill);
// The same with the framework's layouts, by the options answers (asked once
// the dialog has run).
int QzXPrintContactSheet(QzXContactSheetDocument* document, QzXPrintDialog& dialog,
                         const std::function<QzXContactSheetPrintOptions()>& options);
