/*
 * Prints the pictures of an index, from the choice of keys to the end of the print job.
 * QzXPrintContactSheet collects the keys, shows the dialog, opens the job and calls a fill
 * function that draws the pages; the usual fill is QzXPrintContactSheetLayout, which picks one of
 * three layouts. The layouts drawn here load one picture at a time through QzXSheetJobProgress and
 * QzXSheetPicture. Placement is computed by functions that know only sizes and resolutions, with
 * the paper's corner at 0, 0, and SheetPaper moves the results into the context's units. Status 0
 * means success throughout, and -1 means that no job was begun.
 */
#include "browser/printing/QzXContactSheetPrint.h"

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <memory>

#include "browser/QzBrowserText.h"
#include "browser/index/QzCatalogSleep.h"
#include "browser/index/QzXContactSheetDocument.h"
#include "browser/printing/QzXLayoutPrint.h"
#include "core/image/QzImageTypes.h"
#include "core/tiled/QzXTmmImage.h"
#include "framework/app/QzXApplication.h"
#include "framework/app/QzXApplicationUIContext.h"
#include "framework/controls/QzXProgress.h"
#include "framework/drawing/QzDrawConstants.h"
#include "framework/drawing/QzXDisplayContext.h"
#include "framework/drawing/QzXPrintDC.h"
#include "framework/printing/QzXPrintDialog.h"
#include "framework/text/QzXFontInfo.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "platform/broker/QzXCatalogServer.h"
#include "resources/QzStringIds.h"

namespace {

constexpr int kSheetPrintFailure = 4;
constexpr int kSheetShotDateProperty = 22;
// 80 is therefore 8 points, which QzXCaptionedGridFor gets back by dividing by 10.
constexpr int kSheetCaptionPointSize = 80;  // tenths of a point
constexpr int kSheetTitlePointSize = 80;

// Coordinates are passed on as 16-bit numbers. A value out of range is pinned to the limit, 40000
// to 32767, where a bare cast would wrap to a negative position.
int16_t SheetClamp(long value) { return int16_t(std::clamp<long>(value, -32768, 32767)); }

QzRect SheetRect(long left, long top, long right, long bottom) {
    return QzRect(SheetClamp(left), SheetClamp(top), SheetClamp(right), SheetClamp(bottom));
}

// The paper as the context sees it: its size in dots and where its corner
// lies in the context's units (the printable area's corner is 0, 0).
struct SheetPaper {
    int width = 0, height = 0, dpiX = 0, dpiY = 0, x = 0, y = 0;
    explicit SheetPaper(QzXDisplayContext* dc) {
        // One resolution serves both directions; 72 steps in when the context reports none, so
        // later divisions do not meet a zero.
        dpiX = dpiY = dc->GetResolution() > 0 ? dc->GetResolution() : 72;
        width = dc->GetPhysicalWidth();
        height = dc->GetPhysicalHeight();
        // With an unprintable margin of 100 dots, the paper's left edge lies at -100 in the
        // context's units.
        x = -dc->GetPhysicalOffsetX();
        y = -dc->GetPhysicalOffsetY();
    }
    QzRect OnContext(QzRect r) const {
        r.Offset(int16_t(x), int16_t(y));
        return r;
    }
};

// The file of a printable picture, or null for a movie or a key without one.
QzXImageDocFile* SheetPictureFile(int32_t key) {
    // The cast gives null both for a key without a file and for a file that is no image file, so
    // callers need only one test.
    auto* file = dynamic_cast<QzXImageDocFile*>(QzCS_ImageDocFile(key));
    return file && !file->IsMovie() ? file : nullptr;
}

QzString SheetName(int32_t key) {
    QzString name;
    QzCS_ImageFileName(key, &name);
    return name;
}

QzString SheetDate(int32_t key) {
    QzString date;
    if (QzCS_ImageProperty(key, kSheetShotDateProperty, &date, nullptr) != 0) return QzString();
    return date;
}

QzString SheetTitle(QzXContactSheetDocument* document) {
    return document ? QzString(document->GetTitleText()) : QzString();
}

void SheetText(QzXDisplayContext* dc, const QzString& text, const QzRect& rect, int pointSize,
               int resolution, int align) {
    if (text.GetLength() == 0 || rect.IsEmpty()) return;
    QzXFontInfo font;
    font.SetPointSize(pointSize);
    font.SetResolution(resolution);
    dc->DrawText(text, rect, &font, align);
}

QzString SheetPageNumber(int page) {
    QzString text;
    text.FormatResource(kIdsPrintPageNumber, page);
    return text;
}

int PrintOnePicturePerPage(QzXContactSheetDocument* document, const std::vector<int32_t>& keys,
                           QzXDisplayContext* dc, const QzXContactSheetPrintOptions& options) {
    const SheetPaper paper(dc);
    QzXSheetJobProgress progress(QzXSheetCountPrintable(keys));
    int page = 0;
    for (int32_t key : keys) {
        QzXImageDocFile* file = SheetPictureFile(key);
        if (!file) continue;
        QzXSheetPicture taken;
        // The picture is decoded before StartPage, so a failure or a cancel here leaves no page
        // half drawn.
        if (const int status = progress.TakeNext(document, key, &taken); status != 0) return status;
        QzXImage& picture = *taken.Get();
        // The values start at zero, which QzXPlaceOnePicture takes as unknown and replaces by 72.
        int16_t dpi[2] = {0, 0};
        file->GetResolution(1, dpi);
        const QzXOnePicturePlacement place =
            QzXPlaceOnePicture(paper.width, paper.height, paper.dpiX, paper.dpiY, options,
                               picture.GetWidth(), picture.GetHeight(), dpi[0]);
        if (dc->StartPage() != kQzPrintOk) return kSheetPrintFailure;
        ++page;
        if (options.title)
            SheetText(dc, SheetTitle(document), paper.OnContext(place.title), kSheetTitlePointSize,
                      paper.dpiY, kQzAlignCenter);
        if (dc->DrawImage(paper.OnContext(place.picture), &picture, nullptr) != 0)
            return kSheetPrintFailure;
        if (options.date)
            SheetText(dc, SheetDate(key), paper.OnContext(place.date), kSheetCaptionPointSize,
                      paper.dpiY, kQzAlignLeft);
        if (options.pageNumbers)
            SheetText(dc, SheetPageNumber(page), paper.OnContext(place.pageNumber),
                      kSheetCaptionPointSize, paper.dpiY, kQzAlignCenter);
        if (dc->EndPage() != kQzPrintOk) return kSheetPrintFailure;
    }
    return 0;
}

int PrintCaptionedGrid(QzXContactSheetDocument* document, const std::vector<int32_t>& keys,
                       QzXDisplayContext* dc, const QzXContactSheetPrintOptions& options) {
    const SheetPaper paper(dc);
    const QzXCaptionedGrid grid =
        QzXCaptionedGridFor(paper.width, paper.height, paper.dpiX, paper.dpiY, options);
    if (grid.PerPage() < 1 || grid.side < 1) return kSheetPrintFailure;
    QzXSheetJobProgress progress(QzXSheetCountPrintable(keys));
    // cell counts within the current page and returns to 0 when the page is full. A page is
    // started only when a picture is ready for it, so an exact multiple leaves no blank sheet.
    // With 5 pictures and 4 to a page, page 1 is ended inside the loop and page 2 after it.
    int cell = 0, page = 0;
    auto finishPage = [&] {
        if (options.pageNumbers)
            SheetText(
                dc, SheetPageNumber(page),
                paper.OnContext(SheetRect(0, paper.height - grid.band, paper.width, paper.height)),
                kSheetCaptionPointSize, paper.dpiY, kQzAlignCenter);
        return dc->EndPage() == kQzPrintOk;
    };
    for (int32_t key : keys) {
        if (!SheetPictureFile(key)) continue;
        QzXSheetPicture taken;
        if (const int status = progress.TakeNext(document, key, &taken); status != 0) return status;
        QzXImage& picture = *taken.Get();
        if (cell == 0) {
            if (dc->StartPage() != kQzPrintOk) return kSheetPrintFailure;
            ++page;
            if (options.title)
                SheetText(dc, SheetTitle(document),
                          paper.OnContext(SheetRect(0, 0, paper.width, grid.band)),
                          kSheetTitlePointSize, paper.dpiY, kQzAlignCenter);
        }
        const QzRect square = grid.Square(cell);
        const QzRect fitted = QzXFitInto(square, picture.GetWidth(), picture.GetHeight());
        if (dc->DrawImage(paper.OnContext(fitted), &picture, nullptr) != 0)
            return kSheetPrintFailure;
        // The name takes the first line under the square and the date the second, the two lines
        // that the grid sets aside for each row.
        const long below = square.bottom;
        SheetText(
            dc, SheetName(key),
            paper.OnContext(SheetRect(square.left, below, square.right, below + grid.lineHeight)),
            kSheetCaptionPointSize, paper.dpiY, kQzAlignCenter);
        SheetText(dc, SheetDate(key),
                  paper.OnContext(SheetRect(square.left, below + grid.lineHeight, square.right,
                                            below + 2 * grid.lineHeight)),
                  kSheetCaptionPointSize, paper.dpiY, kQzAlignCenter);
        if (++cell == grid.PerPage()) {
            cell = 0;
            if (!finishPage()) return kSheetPrintFailure;
        }
    }
    if (cell != 0 && !finishPage()) return kSheetPrintFailure;
    return 0;
}

}  // namespace

// Fits the picture inside box, centred and in its own shape; a small picture is enlarged. A 600 by
// 400 picture in a 300 by 300 box gets scale 0.5, so it becomes 300 by 200 with 50 free above and
// below. An empty box or a size that is not positive gives box back.
QzRect QzXFitInto(const QzRect& box, int pictureWidth, int pictureHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0 || box.IsEmpty()) return box;
    const double scale =
        std::min(double(box.Width()) / pictureWidth, double(box.Height()) / pictureHeight);
    const long width = std::lround(pictureWidth * scale);
    const long height = std::lround(pictureHeight * scale);
    const long left = box.left + (box.Width() - width) / 2;
    const long top = box.top + (box.Height() - height) / 2;
    return SheetRect(left, top, left + width, top + height);
}

QzXOnePicturePlacement QzXPlaceOnePicture(int width, int height, int dpiX, int dpiY,
                                          const QzXContactSheetPrintOptions& options,
                                          int pictureWidth, int pictureHeight,
                                          int pictureResolution) {
    QzXOnePicturePlacement place;
    if (dpiX <= 0 || dpiY <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return place;
    // 9.6 is the 8 point caption size times 1.2 for line spacing. At 300 dpi a line is 40 dots and
    // the gap 20.
    const long line = std::lround(dpiY * 9.6 / 72);
    const long gap = line / 2;
    place.lineHeight = int(line);
    // Each text switched on costs one line and one gap of height. At 300 dpi with title, date and
    // page number that is 180 dots: the picture area starts at 60 and ends 120 above the paper's
    // bottom, which leaves room for the date and then the page number.
    const int reserved = int(options.title) + int(options.pageNumbers) + int(options.date);
    const long top = options.title ? line + gap : 0;
    const long available = std::max(0L, height - reserved * (line + gap));

    const double aspect = double(pictureWidth) / pictureHeight;
    double inchesWide = options.pictureWidth, inchesHigh = options.pictureHeight;
    // A side of zero or less means not given. With neither given, the picture's own resolution
    // decides: 3000 by 2000 pixels at 300 dpi is 10 by 6.67 inches. With one given, the other
    // follows the picture's shape, so 6 inches wide gives 4 high. Two given sides are both used as
    // they are.
    if (inchesWide <= 0 && inchesHigh <= 0) {
        const int resolution = pictureResolution > 0 ? pictureResolution : 72;
        inchesWide = double(pictureWidth) / resolution;
        inchesHigh = double(pictureHeight) / resolution;
    } else if (inchesWide <= 0) {
        inchesWide = inchesHigh * aspect;
    } else if (inchesHigh <= 0) {
        inchesHigh = inchesWide / aspect;
    }
    // From here on in printer dots. The 1.0 in the scale below keeps a small picture from being
    // enlarged: 3000 by 2000 dots on paper 2400 wide is scaled by 0.8 to 2400 by 1600, if the
    // height allows it.
    double wide = inchesWide * dpiX, high = inchesHigh * dpiY;
    // Too large for the paper: smaller, keeping the shape.
    const double scale = std::min({1.0, width / wide, available / high});
    wide *= scale;
    high *= scale;
    const long pictureLeft = std::lround((width - wide) / 2);
    const long pictureTop = top + std::lround((available - high) / 2);
    place.picture = SheetRect(pictureLeft, pictureTop, pictureLeft + std::lround(wide),
                              pictureTop + std::lround(high));
    place.title = SheetRect(0, 0, width, line);
    const long centre = (place.picture.left + place.picture.right) / 2;
    // The date runs from the picture's middle to its right edge, and it moves with the picture
    // rather than staying at the foot of the page.
    place.date = SheetRect(centre, place.picture.bottom + gap, place.picture.right,
                           place.picture.bottom + gap + line);
    place.pageNumber = SheetRect(0, height - gap - line, width, height - gap);
    return place;
}

// Cells run left to right, then down; with 3 columns, index 4 is the second cell of the second
// row. The index wraps at a full page, so a running count works too. A grid without columns or
// rows gives an empty square.
QzRect QzXCaptionedGrid::Square(int index) const {
    if (columns < 1 || rows < 1) return QzRect();
    index %= columns * rows;
    const long left0 = left + (index % columns) * long(side + gap);
    const long top0 = top + (index / columns) * long(side + 2 * lineHeight);
    return SheetRect(left0, top0, left0 + side, top0 + side);
}

QzXCaptionedGrid QzXCaptionedGridFor(int width, int height, int dpiX, int dpiY,
                                     const QzXContactSheetPrintOptions& options) {
    QzXCaptionedGrid grid;
    if (dpiX <= 0 || dpiY <= 0 || width <= 0 || height <= 0) return grid;
    // The factor is cells per inch. Paper of 8.5 by 11 inches gets 3 columns and 4 rows, or 5 and
    // 6 when dense; fractions are dropped, but at least one of each remains.
    const double perInch = options.dense ? 0.6 : 0.4;
    grid.columns = std::max(1, int(double(width) / dpiX * perInch));
    grid.rows = std::max(1, int(double(height) / dpiY * perInch));
    grid.lineHeight = int(std::lround(dpiY / 72.0 * (kSheetCaptionPointSize / 10.0) * 1.2));
    grid.band = int(std::lround(1.5 * grid.lineHeight));
    grid.gap = int(std::lround(dpiX / 4.0));
    const int titleBand = options.title ? grid.band : 0;
    const int bands = titleBand + (options.pageNumbers ? grid.band : 0);
    // The square's side is the smaller of what width and height allow. For 2550 by 3300 dots at
    // 300 dpi with title and page numbers, not dense: across is (2550 - 150) / 3 = 800, down is
    // (3300 - 320 - 120) / 4 = 715, so the side is 715. When the text leaves no room, the side
    // becomes 0 and PrintCaptionedGrid refuses the job.
    const int across = (width - (grid.columns - 1) * grid.gap) / grid.columns;
    const int down = (height - grid.rows * 2 * grid.lineHeight - bands) / grid.rows;
    grid.side = std::max(0, std::min(across, down));
    const int gridWidth = (grid.columns - 1) * grid.gap + grid.columns * grid.side;
    const int gridHeight = grid.rows * (grid.side + 2 * grid.lineHeight);
    grid.left = (width - gridWidth) / 2;
    grid.top = titleBand + (height - bands - gridHeight) / 2;
    return grid;
}

// An unknown layout number is a failure, so the caller abandons the job instead of sending an
// empty one.
int QzXPrintContactSheetLayout(QzXContactSheetDocument* document, const std::vector<int32_t>& keys,
                               QzXDisplayContext* dc, const QzXContactSheetPrintOptions& options) {
    if (!dc) return kSheetPrintFailure;
    switch (options.layout) {
    case 0:
        return PrintOnePicturePerPage(document, keys, dc, options);
    case 1:
        return PrintCaptionedGrid(document, keys, dc, options);
    case 2:
        return QzXPrintGridLayout(document, keys, dc, options.gridKind, options.captions);
    default:
        return kSheetPrintFailure;
    }
}

// Any selection limits the job to the selected keys; without one the whole index is taken, in
// display order. A null document gives an empty list.
std::vector<int32_t> QzXSheetPrintKeys(QzXContactSheetDocument* document, bool* selection) {
    std::vector<int32_t> keys;
    const bool selected = document && document->GetSelectionCount() > 0;
    for (int position = 0; document && position < document->GetCount(); ++position) {
        const int32_t key = document->GetKeyAt(position);
        if (!selected || document->IsSelected(key)) keys.push_back(key);
    }
    if (selection) *selection = selected;
    return keys;
}

bool QzXSheetIsPrintable(int32_t key) { return SheetPictureFile(key) != nullptr; }

int QzXSheetCountPrintable(const std::vector<int32_t>& keys) {
    return int(std::count_if(keys.begin(), keys.end(), QzXSheetIsPrintable));
}

bool QzXSheetCanPrint(QzXContactSheetDocument* document, bool hasPrinter) {
    if (!hasPrinter) return false;
    const std::vector<int32_t> keys = QzXSheetPrintKeys(document);
    return std::any_of(keys.begin(), keys.end(), QzXSheetIsPrintable);
}

// Compares shapes only, not sizes. A 160 by 120 thumbnail serves a 1600 by 1200 picture but not
// one of 3000 by 2000, where the ratio is about 0.89.
bool QzXSheetThumbnailServes(int thumbWidth, int thumbHeight, int width, int height) {
    if (thumbWidth <= 0 || thumbHeight <= 0 || width <= 0 || height <= 0) return false;
    // Cross-multiplied so that the bounds are exact: (tw / th) / (w / h)
    // from 0.93 to 1.07 inclusive.
    const double thumb = double(thumbWidth) * height;
    const double picture = double(width) * thumbHeight;
    return thumb * 100 >= picture * 93 && thumb * 100 <= picture * 107;
}

QzXSheetJobProgress::QzXSheetJobProgress(int count)
    : cursor_(qobject_cast<QApplication*>(QCoreApplication::instance())),
      progress_(std::make_unique<QzXProgress>(QzXUIContext::GetDefault())),
      count_(count) {
    // The override cursor needs a QApplication, so cursor_ remembers whether one was there; the
    // destructor undoes exactly what was set here.
    if (cursor_) QApplication::setOverrideCursor(Qt::WaitCursor);
    progress_->SetRange(0, count);
}

QzXSheetJobProgress::~QzXSheetJobProgress() {
    // The child progress goes before the parent it was made from.
    picture_.reset();
    progress_.reset();
    if (cursor_) QApplication::restoreOverrideCursor();
}

int QzXSheetJobProgress::TakeNext(QzXContactSheetDocument* document, int32_t key,
                                  QzXSheetPicture* picture) {
    picture_.reset();
    if (progress_->IsCancelled()) return kQzCancelled;
    // The bar gets the number before the increment and the text the number after it, so the bar
    // shows pictures done while the text names the one in work.
    progress_->SetPos(number_++);
    const QString text = QzBrowserText(kIdsPrintingPictureOf).arg(number_).arg(count_);
    progress_->SetText(text.toUtf8().constData());
    picture_ = progress_->MakeChild();
    picture_->SetRange(0, 3);
    const int status = picture->Take(document, key, false, picture_.get());
    // Decoding was two of the picture's three steps; drawing is the last.
    if (status == 0) picture_->SetPos(2);
    return status;
}

QzXSheetPicture::QzXSheetPicture() = default;
QzXSheetPicture::~QzXSheetPicture() = default;

int QzXSheetPicture::Take(QzXContactSheetDocument* document, int32_t key, bool thumbnailAllowed,
                          QzProgress* progress) {
    decoded_.reset();
    picture_ = nullptr;
    QzXImageDocFile* file = SheetPictureFile(key);
    if (!file) return kSheetPrintFailure;
    if (thumbnailAllowed) {
        // A thumbnail is only pointed to, while decoded_ stays empty; a decoded picture is owned
        // by this object. Callers use Get() for both.
        QzXImage* thumbnail = QzCS_ThumbnailImage(key, 1);
        if (thumbnail && QzXSheetThumbnailServes(thumbnail->GetWidth(), thumbnail->GetHeight(),
                                                 file->GetWidth(), file->GetHeight())) {
            picture_ = thumbnail;
            return 0;
        }
    }
    const QzCatalogSleep asleep(document);
    auto decoded = std::make_unique<QzXTmmImage>();
    int status = decoded->Create(file->GetPixelMode(), file->GetWidth(), file->GetHeight(),
                                 file->GetPalette());
    if (status == 0) status = file->ReadImage(decoded.get(), progress);
    // A read that returns 0 although the user cancelled still counts as cancelled, so a partly
    // read picture is not printed.
    if (status == 0 && progress && progress->IsCancelled()) status = kQzCancelled;
    if (status != 0) return status;
    // The members are set only after full success; after a failure the object holds no picture.
    decoded_ = std::move(decoded);
    picture_ = decoded_.get();
    return 0;
}

// Returns -1 if no job was begun: no printer, nothing printable, the dialog cancelled or no print
// context. After that the result is 0 or the status that stopped the job.
int QzXPrintContactSheet(QzXContactSheetDocument* document, QzXPrintDialog& dialog,
                         const QzXSheetJobFill& fill) {
    if (QzXApplication* app = QzXApplication::Get()) {
        // The printer may have been set up since the last question.
        app->SetPrinterCheckStale();
        if (!app->HasDefaultPrinter()) return -1;
    }
    bool selection = false;
    const std::vector<int32_t> keys = QzXSheetPrintKeys(document, &selection);
    int count = 0;
    QzXImageDocFile* first = nullptr;
    for (int32_t key : keys)
        if (QzXImageDocFile* file = SheetPictureFile(key)) {
            if (!first) first = file;
            ++count;
        }
    if (count == 0) return -1;
    if (count == 1) {
        // The dialog offers the picture's own size, which needs its header.
        QzXProgress progress(QzXUIContext::GetDefault());
        progress.SetRange(0, 1);
        progress.SetTextId(kIdsPrintOpeningPicture);
        if (first->Open(&progress) != 0 || progress.IsCancelled()) return -1;
        int16_t dpi[2] = {0, 0};
        first->GetResolution(1, dpi);
        dialog.SetPictureSize(first->GetWidth(), first->GetHeight(), dpi[0]);
    }
    if (!dialog.DoModal(count, selection ? 1 : 0)) return -1;
    QzXPrintDC* dc = dialog.GetPrintDC();
    if (!dc) return -1;
    // The printer's own failures reach the fill as a cancel of its progress.
    auto* context = dynamic_cast<QzXApplicationUIContext*>(QzXUIContext::GetDefault());
    // Attached before StartDoc and detached after EndDoc. The catch clauses below also make sure
    // that an exception from the fill does not skip the detaching.
    if (context) context->AttachPrintDC(dc);
    const QzString title(document ? document->GetTitleText() : QzString());
    int status = kSheetPrintFailure;
    if (dc->StartDoc(&title) == kQzPrintOk) {
        try {
            status = fill ? fill(keys, dc) : kSheetPrintFailure;
        } catch (int code) {
            // A thrown 0 would read as success and let the job finish, so it is turned into a
            // failure.
            status = code != 0 ? code : kSheetPrintFailure;
        } catch (...) {
            status = kSheetPrintFailure;
        }
        // A failed job is abandoned rather than half printed.
        if (dc->EndDoc(status != 0 ? 1 : 0) != kQzPrintOk && status == 0)
            status = kSheetPrintFailure;
    }
    if (context) context->DetachPrintDC();
    return status;
}

int QzXPrintContactSheet(QzXContactSheetDocument* document, QzXPrintDialog& dialog,
                         const std::function<QzXContactSheetPrintOptions()>& options) {
    return QzXPrintContactSheet(
        document, dialog, [&](const std::vector<int32_t>& keys, QzXDisplayContext* dc) {
            // The options are asked for inside the fill, which runs after the dialog has closed,
            // so they can reflect what the user chose there. Capturing by reference works because
            // the fill is called before this function returns.
            return QzXPrintContactSheetLayout(document, keys, dc,
                                              options ? options() : QzXContactSheetPrintOptions{});
        });
}
