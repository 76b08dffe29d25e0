/*
 * Prints pictures as a grid of captioned squares on a printer context. QzXPrintGridLayout sets up
 * one page object, has LayOut put the cells on it, then for each printable key takes the picture,
 * gives its caption lines to the page's current cell and prints it. The cell keeps those lines and
 * draws them in its border overrides, so they have to be set before PrintItem. Cell geometry is
 * worked out in inches and turned into device dots only when the captions are drawn.
 */
#include "browser/printing/QzXLayoutPrint.h"

#include <algorithm>

#include "browser/index/QzXContactSheetDocument.h"
#include "browser/printing/QzXContactSheetPrint.h"
#include "core/tiled/QzXTmmImage.h"
#include "framework/drawing/QzDrawConstants.h"
#include "framework/drawing/QzXDisplayContext.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "platform/broker/QzXCatalogServer.h"
#include "resources/QzStringIds.h"

namespace {

// Uses the fallback both for a null context and for one that reports no positive resolution, so a
// font never gets a resolution of 0 from the context.
int LayoutResolution(QzXDisplayContext* dc, int fallback) {
    const int dpi = dc ? dc->GetResolution() : 0;
    return dpi > 0 ? dpi : fallback;
}

}  // namespace

QzXLayoutPrintPage::QzXLayoutPrintPage(QzXDisplayContext* dc) : QzXPrintPage(dc) {
    font_.SetPointSize(kTitlePointSize);
    font_.SetResolution(LayoutResolution(dc, GetResolution()));
    SetHeaderFooter(kBandHeight, kBandHeight);
    Recalc();
}

void QzXLayoutPrintPage::DrawHeader(QzXDisplayContext* dc, const QzRect& header) {
    if (!dc || header.IsEmpty() || title_.GetLength() == 0) return;
    dc->DrawText(title_, header, &font_, kQzAlignCenter);
}

void QzXLayoutPrintPage::DrawFooter(QzXDisplayContext* dc, const QzRect& footer) {
    if (!dc || footer.IsEmpty()) return;
    QzString text;
    text.FormatResource(kIdsPrintPageNumber, GetPageNumber());
    dc->DrawText(text, footer, &font_, kQzAlignCenter);
}

// The Grid values are rows, columns, beside: kind 3 is one row of three on landscape paper and
// three rows of one on portrait. grid may be null when only the validity of kind matters, and is
// left untouched for an unknown kind.
bool QzXLayoutPrint::GridFor(int kind, bool landscape, Grid* grid) {
    Grid g;
    switch (kind) {
    case 3:
        g = landscape ? Grid{1, 3, false} : Grid{3, 1, true};
        break;
    case 4:
        g = Grid{2, 2, landscape};
        break;
    case 6:
        g = landscape ? Grid{2, 3, false} : Grid{3, 2, false};
        break;
    default:
        return false;
    }
    if (grid) *grid = g;
    return true;
}

bool QzXLayoutPrint::LayOut(QzXPrintPage* page, int kind) {
    Grid grid;
    // Square paper counts as portrait, since the width must be strictly greater.
    if (!page || !GridFor(kind, page->GetPaperWidth() > page->GetPaperHeight(), &grid))
        return false;
    const double bodyWidth = page->GetBodyWidth(), bodyHeight = page->GetBodyHeight();
    // Example for kind 4 on portrait paper with a body of 7.5 x 10 inches: cells are 3.5 x 4.75,
    // captions below take 0.7, so the side is min(3.5, 4.05) = 3.5. The grid is then 7.5 x 8.9 and
    // starts 0.55 inch below the body's top.
    const double cellWidth = (bodyWidth - (grid.columns - 1) * kCellGap) / grid.columns;
    const double cellHeight = (bodyHeight - (grid.rows - 1) * kCellGap) / grid.rows;
    // The largest square that leaves the captions their room in the cell.
    const double side =
        std::max(0.0, grid.beside ? std::min(cellHeight, cellWidth - kCaptionsBeside)
                                  : std::min(cellWidth, cellHeight - kCaptionsBelow));
    const double width = grid.beside ? side + kCaptionsBeside : side;
    const double height = grid.beside ? side : side + kCaptionsBelow;
    // The cells keep their gaps; the whole grid is centred in the body.
    const double gridWidth = grid.columns * width + (grid.columns - 1) * kCellGap;
    const double gridHeight = grid.rows * height + (grid.rows - 1) * kCellGap;
    const double left = page->GetBodyX() + (bodyWidth - gridWidth) / 2;
    const double top = page->GetBodyY() + (bodyHeight - gridHeight) / 2;
    for (int row = 0; row < grid.rows; ++row)
        for (int column = 0; column < grid.columns; ++column) {
            auto* layout = new QzXLayoutPrint(page, grid.beside);
            // The caption room goes to the right or the bottom border, the same one whose override
            // draws the lines; the two choices must stay in step.
            layout->SetBorders(0, grid.beside ? kCaptionsBeside : 0, 0,
                               grid.beside ? 0 : kCaptionsBelow);
            layout->SetGeometry(left + column * (width + kCellGap), top + row * (height + kCellGap),
                                width, height);
            layout->AddFrame(new QzXPrintFrame(layout), 1);
            page->AddLayout(layout, 0);
        }
    return true;
}

QzXLayoutPrint::QzXLayoutPrint(QzXPrintPage* page, bool beside)
    : QzXPrintLayout(page), beside_(beside) {
    font_.SetPointSize(kCaptionPointSize);
}

void QzXLayoutPrint::DrawRightBorder(QzXDisplayContext* dc, const QzRect& strip) {
    if (beside_) DrawLines(dc, strip, kQzAlignLeft);
}

void QzXLayoutPrint::DrawBottomBorder(QzXDisplayContext* dc, const QzRect& strip) {
    if (!beside_) DrawLines(dc, strip, kQzAlignCenter);
}

void QzXLayoutPrint::DrawLines(QzXDisplayContext* dc, const QzRect& strip, int align) {
    if (!dc || strip.IsEmpty() || lines_.empty()) return;
    QzXPrintPage* page = GetPage();
    font_.SetResolution(LayoutResolution(dc, page->GetResolution()));
    // Subtracting the position of 0 leaves a pure length, whatever offset the conversion adds.
    const int lineHeight = page->InchToDeviceY(kCaptionLine) - page->InchToDeviceY(0);
    // Below the picture the lines start a quarter line under it; beside it
    // they are one block centred on the picture's height, a tenth of an inch
    // away from it.
    int top = strip.top + lineHeight / 4;
    int left = strip.left;
    if (beside_) {
        // With two lines of 80 dots in a strip 1200 high, the block starts 520 dots down.
        top = strip.top + (strip.Height() - int(lines_.size()) * lineHeight) / 2;
        left += page->InchToDeviceX(0.1) - page->InchToDeviceX(0);
    }
    for (const QzString& line : lines_) {
        // A line that would not fit whole is dropped, along with those after it.
        if (top + lineHeight > strip.bottom) break;
        const QzRect band(int16_t(left), int16_t(top), strip.right, int16_t(top + lineHeight));
        dc->DrawText(line, band, &font_, align);
        top += lineHeight;
    }
}

int QzXPrintGridLayout(QzXContactSheetDocument* document, const std::vector<int32_t>& keys,
                       QzXDisplayContext* dc, int kind, bool captions) {
    constexpr int kPageFailure = 4;
    constexpr int kShotDate = 22;
    QzXLayoutPrintPage page(dc);
    if (!QzXLayoutPrint::LayOut(&page, kind)) return kPageFailure;
    if (document) page.SetTitle(document->GetTitleText());
    page.StartPrinting(1);
    QzXSheetJobProgress progress(QzXSheetCountPrintable(keys));
    for (int32_t key : keys) {
        // Skipped before TakeNext, so the progress steps match the count of printable keys.
        if (!QzXSheetIsPrintable(key)) continue;
        QzXSheetPicture picture;
        if (const int status = progress.TakeNext(document, key, &picture); status != 0)
            return status;
        if (auto* layout = dynamic_cast<QzXLayoutPrint*>(page.GetCurrentLayout())) {
            std::vector<QzString> lines;
            if (captions) {
                QzString name, date;
                QzCS_ImageFileName(key, &name);
                // A failed date lookup gives an empty second line; the name still prints.
                if (QzCS_ImageProperty(key, kShotDate, &date, nullptr) != 0) date = QzString();
                lines = {name, date};
            }
            layout->SetCaptionLines(std::move(lines));
        }
        // PrintItem gets a bare pointer, so picture has to outlive this call; it is released at
        // the end of each pass, before the next one is taken.
        if (!page.PrintItem(picture.Get(), nullptr)) return kPageFailure;
    }
    page.FinishPrinting();
    return 0;
}
