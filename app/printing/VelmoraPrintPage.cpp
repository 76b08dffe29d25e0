/*
 * Draws the texts of a printed page: title, page number, caption lines beside or below a picture,
 * and a caption stamped over a single picture. Captions enter through the page, which hands them
 * to its current layout; the layout's border methods or the single-image frame draw them later, in
 * device units. Caption fonts take their resolution from the context being drawn on, so one point
 * size serves both printer and preview.
 */
#include "app/printing/VelmoraPrintPage.h"

#include "framework/drawing/QzDrawConstants.h"
#include "framework/drawing/QzXDisplayContext.h"
#include "resources/QzStringIds.h"

namespace {

constexpr const char* kPrintFace = "Arial";

// Rectangles hold 16-bit coordinates, so the values passed in must lie between -32768 and 32767 to
// survive the casts.
QzRect MakeBand(int left, int top, int right, int bottom) {
    return QzRect(int16_t(left), int16_t(top), int16_t(right), int16_t(bottom));
}

// The fallback serves both a null context and one that reports no positive resolution.
int ResolutionOf(QzXDisplayContext* dc, int fallback) {
    const int dpi = dc ? dc->GetResolution() : 0;
    return dpi > 0 ? dpi : fallback;
}

}  // namespace

// ---- page ----

VelmoraPrintPage::VelmoraPrintPage(QzXDisplayContext* dc) : QzXPrintPage(dc) {
    // This font gets its resolution once, from the context the page is made on. DrawHeader and
    // DrawFooter use it as it stands, unlike the layout's caption font, which is set again for
    // each drawing.
    font_.SetFaceName(kPrintFace);
    font_.SetPointSize(kTextPointSize);
    font_.SetResolution(ResolutionOf(dc, GetResolution()));
}

void VelmoraPrintPage::DrawHeader(QzXDisplayContext* dc, const QzRect& header) {
    if (!dc || header.IsEmpty()) return;
    dc->DrawText(title_, header, &font_, kQzAlignCenter);
}

void VelmoraPrintPage::DrawFooter(QzXDisplayContext* dc, const QzRect& footer) {
    if (!dc || footer.IsEmpty()) return;
    QzString text;
    text.FormatResource(kIdsPrintPageNumber, GetPageNumber());
    dc->DrawText(text, footer, &font_, kQzAlignCenter);
}

void VelmoraPrintPage::AddCaptionLine(const QzString& line) {
    // The cast yields null when there is no current layout or it is of another class, and the line
    // is then dropped. The call is virtual, so a one-picture layout replaces its caption where a
    // plain layout adds a line.
    if (auto* layout = dynamic_cast<VelmoraPrintLayout*>(GetCurrentLayout()))
        layout->AddCaptionLine(line);
}

void VelmoraPrintPage::ClearCaptionLines() {
    if (auto* layout = dynamic_cast<VelmoraPrintLayout*>(GetCurrentLayout()))
        layout->ClearCaptionLines();
}

// ---- layout ----

VelmoraPrintLayout::VelmoraPrintLayout(QzXPrintPage* page) : QzXPrintLayout(page) {
    captionFont_.SetFaceName(kPrintFace);
    captionFont_.SetPointSize(kCaptionPointSize);
}

void VelmoraPrintLayout::ClearCaptionLines() { lines_.clear(); }

void VelmoraPrintLayout::AddCaptionLine(const QzString& line) {
    lines_.push_back(std::make_unique<QzString>(line));
}

void VelmoraPrintLayout::PrepareFont(QzXDisplayContext* dc) {
    // The point size is a public field that may change after the constructor has run, so it is
    // read again before drawing.
    captionFont_.SetPointSize(captionPointSize);
    captionFont_.SetResolution(ResolutionOf(dc, GetPage()->GetResolution()));
}

void VelmoraPrintLayout::DrawRightBorder(QzXDisplayContext* dc, const QzRect& strip) {
    if (!dc || strip.IsEmpty() || lines_.empty()) return;
    QzXPrintPage* page = GetPage();
    // The difference between two converted positions is a length; any fixed offset in the
    // conversion cancels out.
    const int indent = page->InchToDeviceX(kBesideCaptionIndent) - page->InchToDeviceX(0);
    const int lineHeight = page->InchToDeviceY(captionLineHeight) - page->InchToDeviceY(0);
    const int blockHeight = int(lines_.size()) * lineHeight;
    // Three lines of 40 units in a strip 300 high make a block of 120 that starts 90 below the
    // strip's top. A block taller than the strip starts above it by half the excess.
    const int top = strip.top + (strip.Height() - blockHeight) / 2;
    PrepareFont(dc);
    QzRect band = MakeBand(strip.left + indent, top, strip.right, top + lineHeight);
    for (const auto& line : lines_) {
        dc->DrawText(*line, band, &captionFont_, kQzAlignLeft);
        band.Offset(0, int16_t(lineHeight));
    }
}

void VelmoraPrintLayout::DrawBottomBorder(QzXDisplayContext* dc, const QzRect& strip) {
    if (!dc || strip.IsEmpty() || lines_.empty()) return;
    QzXPrintPage* page = GetPage();
    const int lineHeight = page->InchToDeviceY(captionLineHeight) - page->InchToDeviceY(0);
    PrepareFont(dc);
    // The first band starts at the strip's top and moves down one line height per caption, so
    // extra lines extend the block downward only.
    QzRect band = MakeBand(strip.left, strip.top, strip.right, strip.top + lineHeight);
    for (const auto& line : lines_) {
        dc->DrawText(*line, band, &captionFont_, kQzAlignCenter);
        band.Offset(0, int16_t(lineHeight));
    }
}

// ---- frames ----

void VelmoraPrintFrame::OnPrepareFrame(const QzRect& frame, QzRect& target) {
    target.AlignTo(&frame, 2, 2);
}

VelmoraSingleImagePrintFrame::StampSize VelmoraSingleImagePrintFrame::StampSizeFor(
    int pictureHeight, int resolution) {
    // 5 % of the picture's height in tenths of a point (720 to the inch), and
    // a band 1.2 times that high; integer arithmetic keeps the truncation
    // exact where doubles would land just below a whole number.
    const long long h = pictureHeight;
    // A picture 1200 units high at 300 to the inch is 4 inches: 1200 * 36 / 300 = 144 tenths of a
    // point, and the band is 1200 * 6 / 100 = 72 units. The wide type keeps the products from
    // overflowing. Without a positive resolution the point size is 0.
    const int points = resolution > 0 ? int(h * 36 / resolution) : 0;
    return StampSize{points, int(h * 6 / 100)};
}

void VelmoraSingleImagePrintFrame::OnAfterDraw(QzXDisplayContext* dc, const QzRect& target) {
    auto* layout = dynamic_cast<VelmoraSingleImagePrintLayout*>(GetLayout());
    // A frame in any other kind of layout, or one with an empty caption, draws no stamp.
    if (!dc || !layout || layout->GetCaption().GetLength() == 0) return;
    const int resolution = dc->GetResolution();
    const StampSize size = StampSizeFor(target.Height(), resolution);
    QzXFontInfo font;
    font.SetFaceName(kPrintFace);
    // The text is drawn nine times in overlapping bands; an opaque background would cover the
    // picture and the earlier passes.
    font.SetBackgroundMode(kQzBackTransparent);
    font.SetTextColor(255, 255, 255);
    font.SetBold(1);
    font.SetPointSize(size.pointSize);
    font.SetResolution(resolution);
    const int f = size.bandHeight;
    QzRect band = MakeBand(target.left, target.bottom - f, target.right, target.bottom);
    // Moves the right-aligned text off the picture's edges in proportion to its size: a band of 72
    // goes 18 units left and 9 up.
    band.Offset(int16_t(-(f / 4)), int16_t(-(f / 8)));
    // A white outline: the text once at each of the eight neighbouring
    // positions, then blue on top.
    static constexpr int kOutline[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0},
                                           {1, 1},   {0, 1},  {-1, 1}, {-1, 0}};
    // Each pass starts from the unmoved band, so the offsets do not add up.
    for (const auto& step : kOutline) {
        QzRect moved = band;
        moved.Offset(int16_t(step[0]), int16_t(step[1]));
        dc->DrawText(layout->GetCaption(), moved, &font, kQzAlignRight);
    }
    // The blue text has to come last, or the white copies would cover its edges.
    font.SetTextColor(0, 0, 255);
    dc->DrawText(layout->GetCaption(), band, &font, kQzAlignRight);
}
