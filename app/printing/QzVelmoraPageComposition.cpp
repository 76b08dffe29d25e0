// How the print dialog's choices become a page of layouts and frames.
#include <algorithm>
#include <new>

#include "app/printing/QzCVelmoraPrintDialog.h"
#include "app/printing/VelmoraPrintPage.h"

namespace {

constexpr double kMillimetresPerInch = 25.4;

}  // namespace

// Margins; cell width x height; columns x rows; column and row gaps.
const QzPhotoSizeSheet kQzPhotoSizeSheets[kQzPrintPaperChoices][2] = {
    {{12.05, 12.05, 13.8, 13.8, 75.5, 56.2, 1, 2, 0, 0.8},
     {13.8, 13.8, 12.05, 12.05, 56.2, 75.5, 2, 1, 0.8, 0.8}},
    {{9.3, 9.3, 15.5, 15.5, 40.5, 54.8, 2, 2, 0, 0},
     {15.5, 15.5, 9.3, 9.3, 54.8, 40.5, 2, 2, 0, 0}},
    {{9.8, 9.8, 16.0, 15.0, 20.0, 27.0, 4, 4, 0, 0.4},
     {16.0, 16.0, 9.8, 9.8, 27.0, 20.0, 4, 4, 0.4, 0}},
    {{31.0, 31.0, 33.0, 33.0, 148.0, 106.0, 1, 2, 19.0, 0},
     {33.0, 33.0, 31.0, 31.0, 106.0, 148.0, 2, 1, 0, 19.0}},
    {{11.0, 11.0, 37.5, 37.5, 95.0, 125.0, 2, 1, 4.0, 0},
     {37.5, 37.5, 11.0, 11.0, 125.0, 95.0, 1, 2, 0, 4.0}},
};

// The answer is null only when the page itself cannot be allocated. An unknown layout value gives
// a page without layouts, for which the contact sheet's PrintPage answers -1.
VelmoraPrintPage* QzCVelmoraPrintDialog::CreatePrintPage(QzXDisplayContext* dc) {
    auto* page = new (std::nothrow) VelmoraPrintPage(dc);
    if (!page) return nullptr;
    // A fill that fails keeps the layouts it made: the page prints what it has.
    switch (choices.layout) {
    case kQzPrintOnePicture:
        FillSinglePicturePage(page);
        break;
    case kQzPrintGrid:
        FillGridPage(page);
        break;
    case kQzPrintPhotoSizes:
        FillPhotoSizePage(page);
        break;
    default:
        break;
    }
    return page;
}

void QzCVelmoraPrintDialog::RebuildPreview(QzXDisplayContext* dc) {
    // The new page is built before reset lets go of the old one. Without a context there is no
    // page, and the page count is worked out from 0 layouts.
    previewPage_.reset(dc ? CreatePrintPage(dc) : nullptr);
    setup.UpdatePages(previewPage_ ? previewPage_->GetLayoutCount() : 0, choices.pictureCount);
}

int QzCVelmoraPrintDialog::FillSinglePicturePage(VelmoraPrintPage* page) {
    page->SetMargins(choices.leftMargin, choices.rightMargin, choices.topMargin,
                     choices.bottomMargin);
    // The body size is read only after Recalc, once the margins are set.
    page->Recalc();
    const double bodyWidth = page->GetBodyWidth(), bodyHeight = page->GetBodyHeight();
    double w = bodyWidth, h = bodyHeight;
    if (choices.customSize) {
        w = choices.pictureWidth;
        h = choices.pictureHeight;
    } else if (choices.pictureCount == 1 && choices.aspect > 0) {
        // As large as the body allows at the picture's shape; several
        // pictures each keep their own shape inside the whole body.
        h = w / choices.aspect;
        if (h > bodyHeight) {
            h = bodyHeight;
            w = h * choices.aspect;
        }
    }
    auto* layout = new (std::nothrow) VelmoraSingleImagePrintLayout(page);
    if (!layout) return 0;
    layout->SetGeometry(choices.leftMargin + (bodyWidth - w) / 2,
                        choices.topMargin + (bodyHeight - h) / 2, w, h);
    auto* frame = new (std::nothrow) VelmoraSingleImagePrintFrame(layout);
    if (!frame) {
        // The layout has not been added to the page yet, so it has to be deleted here.
        delete layout;
        return 0;
    }
    frame->SetGeometry(layout->GetX(), layout->GetY(), w, h);
    layout->AddFrame(frame, 1);
    page->AddLayout(layout, 1);
    return 1;
}

int QzCVelmoraPrintDialog::FillGridPage(VelmoraPrintPage* page) {
    page->SetHeaderFooter(choices.header ? kHeaderHeight : 0, choices.footer ? kFooterHeight : 0);
    page->SetMargins(choices.leftMargin, choices.rightMargin, choices.topMargin,
                     choices.bottomMargin);
    page->Recalc();
    const double W = page->GetBodyWidth(), H = page->GetBodyHeight();
    const int nc = std::max(1, choices.columns), nr = std::max(1, choices.rows);
    // The gap is a tenth of a cell's share, and the cells shrink to make room for it. With a body
    // 8 inches wide and 4 columns, the gap is 0.2 and a cell (8 - 3 * 0.2) / 4 = 1.85 wide, which
    // fills the width exactly.
    const double g = W / nc * kGapFraction;
    const double cw = (W - (nc - 1) * g) / nc;
    const double v = H / nr * kGapFraction;
    const double ch = (H - (nr - 1) * v) / nr;

    const int n = (choices.captionFlags[0] != 0) + (choices.captionFlags[1] != 0) +
                  (choices.captionFlags[2] != 0);
    // Captions get 9.6-point lines unless they would take more than the
    // cell (one column) or half of it (several columns).
    double lineHeight = kCaptionLine;
    int pointSize = kCaptionPointSize;
    const double room = nc == 1 ? ch : ch / 2;
    // Three lines need 0.4 inches. In a cell 0.6 high on a page of several columns the room is
    // 0.3, so a line becomes 0.1 high and the font int(0.1 * 0.8333 * 720) = 59 tenths of a point;
    // 720 is the tenths of a point in an inch.
    if (n > 0 && n * kCaptionLine > room) {
        lineHeight = room / n;
        pointSize = int(lineHeight * kFontToLine * 720);
    }

    double y = page->GetBodyY();
    for (int row = 0; row < nr; ++row, y += ch + v) {
        double x = page->GetBodyX();
        for (int column = 0; column < nc; ++column, x += cw + g) {
            auto* layout = new (std::nothrow) VelmoraPrintLayout(page);
            if (!layout) return 0;
            layout->captionPointSize = pointSize;
            layout->captionLineHeight = lineHeight;
            if (n > 0) {
                // The strip for the captions is what a 4 : 3 picture as high as the cell leaves of
                // the width, but at least a fifth of it. With W = 7, a cell 1.5 high leaves 5
                // inches; one 5 high would leave 0.33, so 1.4 is taken.
                if (nc == 1 && nr > 1) {
                    // Captions beside a picture of about 3 : 4.
                    layout->SetBorders(0, std::max(W - ch * 4 / 3, W * kBesideCaptionMin), 0, 0);
                } else {
                    // D is the height of all caption lines. If the cell above them is at least 3 :
                    // 4 wide, the captions simply take D at the bottom: a cell of 1.85 x 2 with D
                    // = 0.4 gives 1.85 / 1.6 = 1.16.
                    const double D = n * lineHeight;
                    if (cw / (ch - D) >= 0.75) {
                        layout->SetBorders(0, 0, 0, D);
                    } else {
                        // A tall cell: a 3 : 4 picture centred, the captions
                        // below it, or the picture moved up to make room.
                        const double F = cw * 4 / 3;
                        // A cell 1.5 wide and 3 high has F = 2 and G = 0.5, enough for D = 0.4. At
                        // a height of 2.5, G is only 0.25, so the picture gets 0.1 above and the
                        // captions 0.4 below. The test above ensures that ch - D is larger than F,
                        // so the upper border stays positive.
                        const double G = (ch - F) / 2;
                        if (G >= D)
                            layout->SetBorders(0, 0, G, G);
                        else
                            layout->SetBorders(0, 0, ch - (F + D), D);
                    }
                }
            }
            layout->SetGeometry(x, y, cw, ch);
            auto* frame = new (std::nothrow) VelmoraPrintFrame(layout);
            if (!frame) {
                delete layout;
                return 0;
            }
            layout->AddFrame(frame, 1);
            page->AddLayout(layout, 1);
        }
    }
    return 1;
}

int QzCVelmoraPrintDialog::FillPhotoSizePage(VelmoraPrintPage* page) {
    // The choice comes from a combo box, whose index is -1 when nothing is selected; the clamp
    // keeps the table lookup in range.
    const int paper = std::clamp(choices.paper, 0, kQzPrintPaperChoices - 1);
    const QzPhotoSizeSheet& sheet = kQzPhotoSizeSheets[paper][choices.orientation ? 1 : 0];
    auto inches = [](double millimetres) { return millimetres / kMillimetresPerInch; };
    page->SetHeaderFooter(0, 0);
    page->SetMargins(inches(sheet.left), inches(sheet.right), inches(sheet.top),
                     inches(sheet.bottom));
    page->Recalc();
    const double cw = inches(sheet.cellWidth), ch = inches(sheet.cellHeight);
    const double g = inches(sheet.columnGap), v = inches(sheet.rowGap);

    // The photo mode decides how many pictures a page takes, since pages are counted by layouts.
    // On a sheet of 4 x 4 places, the shared layout has 16 frames and takes one picture per page,
    // while a layout for each place takes 16 pictures.
    VelmoraPrintLayout* shared = nullptr;
    if (choices.photoMode == kQzPhotoSamePicture) {
        // One layout prints its one picture through every frame.
        shared = new (std::nothrow) VelmoraPrintLayout(page);
        if (!shared) return 0;
        shared->captionLineHeight = 0;
    }
    double y = page->GetBodyY();
    for (int row = 0; row < sheet.rows; ++row, y += ch + v) {
        double x = page->GetBodyX();
        for (int column = 0; column < sheet.columns; ++column, x += cw + g) {
            VelmoraPrintLayout* layout = shared;
            if (!layout) {
                layout = new (std::nothrow) VelmoraPrintLayout(page);
                if (!layout) return 0;
                layout->captionLineHeight = 0;
                layout->SetGeometry(x, y, cw, ch);
            }
            auto* frame = new (std::nothrow) VelmoraPrintFrame(layout);
            if (!frame) {
                // A shared layout joins the page only after the loops, so in either mode the
                // layout deleted here is not yet the page's.
                delete layout;
                return 0;
            }
            frame->SetGeometry(x, y, cw, ch);
            layout->AddFrame(frame, 1);
            if (!shared) page->AddLayout(layout, 1);
        }
    }
    if (shared) page->AddLayout(shared, 1);
    return 1;
}
