// A block of text that the text tool places on a picture: lines separated by
// CR LF, a font and a colour. It measures itself, draws itself on a window
// while it is edited, and renders itself as a picture of the text colour
// whose mask channel is the glyphs' coverage, so the document can composite
// it like a pasted picture. The coverage comes from drawing the glyphs eight
// times larger in each direction and counting the inked sub-pixels of each
// pixel's 8 x 8 cell.
#pragma once

#include <QRect>
#include <cstdint>
#include <vector>

#include "core/base/QzRect.h"
#include "core/base/QzString.h"
#include "framework/text/QzXFontInfo.h"

class QPainter;
class QWidget;
class QzPalette;
class QzView;
class QzXImage;
class QzXImageCoordinates;

class QzXText
{
public:
    static constexpr int kSupersampling = 8;

    QzXText();
    // A copy is the whole block: text, places, colour and font.
    QzXText(const QzXText& other);
    QzXText& operator=(const QzXText& other);
    virtual ~QzXText() = default;

    void SetText(const QzString& text) { text_ = text; }
    const QzString& GetText() const { return text_; }
    void SetFont(const QzXFontInfo& font) { font_ = font; }
    const QzXFontInfo& GetFont() const { return font_; }
    void SetTextColor(const uint8_t colour[3]);
    const uint8_t* GetTextColor() const { return colour_; }
    void SetFaceName(const QzString& face) { faceName_ = face; }
    const QzString& GetFaceName() const { return faceName_; }
    const QzRect& GetRect() const { return block_; }
    const QzRect& GetMeasuredRect() const { return measured_; }

    virtual void MoveTo(int x, int y);
    virtual void OffsetBy(int dx, int dy);
    virtual void SetSize(int width, int height);

    // 1 + the number of CR characters.
    virtual int GetLineCount() const;
    // Line index without its CR LF; an index past the last line answers the
    // last line.
    virtual void GetLine(QzString* out, int index) const;
    // The lines' extent in the block's font, wrapped as the widest line
    // allows; an empty line counts as one space. Nothing without a window.
    virtual void Measure(QWidget* window);
    // Measure, then the block takes the measured extent.
    void UpdateExtent(QWidget* window);

    // Draws the block on view while it is edited: item (picture
    // coordinates) through the view's mapping into client coordinates, the
    // font at the view's zoom, clipped to client. [DrawOnWindow]
    virtual void Draw(QzView* view, const QzXImageCoordinates& coordinates, const QzRect& item,
                      const QzRect& client) const;
    virtual void DrawOnWindow(QzView* view, const QzXImageCoordinates& coordinates,
                              const QzRect& item, const QzRect& client) const;
    // font with its height scaled by numerator / denominator, rounded half
    // away from zero.
    static QzLogFont ZoomedLogFont(const QzLogFont& font, int numerator, int denominator);

    // Draws the text in rect with the font and colour, lines broken at CR LF
    // and wrapped at the rectangle's width.
    void DrawLines(QPainter& painter, const QzLogFont& font, const QRect& rect,
                   const uint8_t colour[3]) const;

    // The text as a new tiled picture (the caller's) of pixelType and
    // palette, width by height, the text colour over all of it and the
    // glyphs' coverage in its mask; null when it cannot be made. Bilevel and
    // palette pictures get a hard-edged mask (no supersampling).
    virtual QzXImage* Render(int pixelType, const QzPalette* palette, int width, int height);

    // The coverage row of a glyph bitmap drawn factor times larger: for each
    // of width pixels, the inked sub-pixels of its factor x factor cell
    // counted and scaled to 0..255. glyph holds factor rows of 1-bit pixels,
    // most significant bit first, 1 for ink, rowBytes apart.
    static void CoverageRow(const uint8_t* glyph, size_t rowBytes, int factor, int width,
                            uint8_t* out);

private:
    // The text with its CR LF breaks as Qt's line breaks.
    QString DisplayText() const;

    QzString text_;
    QzRect block_;
    QzRect measured_;
    uint8_t colour_[3] = {0, 0, 0};
    QzXFontInfo font_;
    QzString faceName_;
    int16_t pointSize_ = 12;
    int16_t factor_ = kSupersampling;
};
