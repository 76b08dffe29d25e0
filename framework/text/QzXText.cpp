/*
 * Keeps a block of text with its font, colour and place, and turns it into pixels in two ways. For
 * editing, DrawOnWindow zooms the font, maps the place to client coordinates and lets DrawLines
 * paint. For placing, Render draws the glyphs enlarged in a 1-bit image, and CoverageRow reduces
 * them to the mask of a picture filled with the text colour. Both ways wrap at the width they are
 * given, so Measure looks for a width at which the wrap adds no breaks. The block rectangle and
 * the measured one are separate: moving shifts both, while SetSize changes the block alone.
 */
#include "framework/text/QzXText.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/image/QzImageTypes.h"
#include "core/tiled/QzXTmmImage.h"
#include "framework/documents/QzXDisplayList.h"
#include "framework/windows/QzXView.h"

QzXText::QzXText() = default;

QzXText::QzXText(const QzXText& other) { *this = other; }

QzXText& QzXText::operator=(const QzXText& other) {
    if (this == &other) return *this;
    text_ = other.text_;
    block_ = other.block_;
    measured_ = other.measured_;
    SetTextColor(other.colour_);
    // This assignment carries over the built font alone; the face, size and resolution inside
    // font_ stay those of this object, so a later setter on it would build from them.
    font_ = other.font_;
    faceName_ = other.faceName_;
    pointSize_ = other.pointSize_;
    factor_ = other.factor_;
    return *this;
}

void QzXText::SetTextColor(const uint8_t colour[3]) {
    for (int i = 0; i < 3; ++i) colour_[i] = colour[i];
}

// Goes through OffsetBy so that the measured rectangle keeps its distance from the block. With the
// block's left at 10, moving to x = 25 shifts both by 15.
void QzXText::MoveTo(int x, int y) { OffsetBy(x - block_.left, y - block_.top); }

void QzXText::OffsetBy(int dx, int dy) {
    block_.left += dx;
    block_.right += dx;
    block_.top += dy;
    block_.bottom += dy;
    measured_.left += dx;
    measured_.right += dx;
    measured_.top += dy;
    measured_.bottom += dy;
}

void QzXText::SetSize(int width, int height) {
    block_.right = block_.left + width;
    block_.bottom = block_.top + height;
}

int QzXText::GetLineCount() const {
    int count = 1;
    for (const char* p = text_.GetText(); *p; ++p)
        if (*p == '\r') ++count;
    return count;
}

// Length restarts after each LF, and the CR that ends the wanted line stops the scan. In "ab", CR,
// LF, "cd", index 0 stops at the CR with start 0 and length 2; index 1 passes it, restarts at 4
// and runs to the end with length 2. An index too large also runs to the end, which gives the last
// line.
void QzXText::GetLine(QzString* out, int index) const {
    const char* text = text_.GetText();
    int line = 0, start = 0, length = 0;
    for (int i = 0; text[i]; ++i) {
        if (text[i] == '\r') {
            if (line == index) break;
            ++line;
        } else if (text[i] == '\n') {
            start = i + 1;
            length = 0;
        } else {
            ++length;
        }
    }
    *out = QzString(std::string(text + start, static_cast<size_t>(length)).c_str());
}

QString QzXText::DisplayText() const {
    QString text = QString::fromUtf8(text_.GetText());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.remove('\r');
    return text;
}

void QzXText::Measure(QWidget* window) {
    // Without a window or a usable font the earlier measurement stays in place.
    if (!window) return;
    QFont font;
    if (!font_.GetLogFont().MakeFont(font)) return;
    const QFontMetrics metrics(font);
    int widest = 0, tallest = 0;
    QStringList lines;
    for (int i = 0; i < GetLineCount(); ++i) {
        QzString line;
        GetLine(&line, i);
        QString text = QString::fromUtf8(line.GetText());
        if (text.isEmpty()) text = QStringLiteral(" ");
        widest = std::max(widest, metrics.horizontalAdvance(text));
        tallest = std::max(tallest, metrics.height());
        lines << text;
    }
    const QString joined = lines.join('\n');
    const int flags = Qt::AlignLeft | Qt::AlignTop;
    // Unhinted advances are fractional, and the word wrap that draws the
    // text breaks a line that is a fraction of a pixel too wide: the block
    // is widened until the wrap keeps the lines as they are.
    const int oneBlock =
        metrics.boundingRect(QRect(0, 0, std::max(widest, 1), tallest), flags, joined).height();
    QRect bounds;
    // Tries up to 17 widths, one pixel apart. If two lines need a height of 40 and the wrap gives
    // 60 at slack 0 but 40 at slack 1, widest grows by 1. When no width succeeds, the bounds of
    // the last try stand and widest stays as it was.
    for (int slack = 0; slack <= 16; ++slack) {
        bounds = metrics.boundingRect(QRect(0, 0, std::max(widest + slack, 1), tallest),
                                      flags | Qt::TextWordWrap, joined);
        if (bounds.height() <= oneBlock) {
            widest += slack;
            break;
        }
    }
    int right = std::max(bounds.width(), widest);
    // Italic glyphs lean out past their advance.
    if (font_.GetLogFont().italic) right += metrics.averageCharWidth() / 2;
    measured_ = QzRect(0, 0, static_cast<int16_t>(right), static_cast<int16_t>(bounds.height()));
}

// A fresh measurement starts at 0,0, so the block loses its place here and has to be moved back
// afterwards. If Measure returns early, the block takes the previous measured extent.
void QzXText::UpdateExtent(QWidget* window) {
    Measure(window);
    block_ = measured_;
}

QzLogFont QzXText::ZoomedLogFont(const QzLogFont& font, int numerator, int denominator) {
    QzLogFont zoomed = font;
    if (numerator == denominator || denominator == 0) return zoomed;
    // Working in double keeps the fraction for the rounding: -25 at 1/2 is -12.5 and becomes -13.
    // A strong reduction can reach 0, as -24 at 1/64 does; MakeFont then refuses the font and
    // nothing is drawn.
    zoomed.height =
        static_cast<int>(std::lround(static_cast<double>(font.height) * numerator / denominator));
    return zoomed;
}

void QzXText::Draw(QzView* view, const QzXImageCoordinates& coordinates, const QzRect& item,
                   const QzRect& client) const {
    DrawOnWindow(view, coordinates, item, client);
}

void QzXText::DrawOnWindow(QzView* view, const QzXImageCoordinates& coordinates, const QzRect& item,
                           const QzRect& client) const {
    if (!view) return;
    int numerator = 1, denominator = 1;
    // A view that is not a QzXView has no zoom to ask for and is drawn at 1:1.
    if (auto* zoomed = dynamic_cast<QzXView*>(view)) zoomed->GetZoom(&numerator, &denominator);
    const QzLogFont font = ZoomedLogFont(font_.GetLogFont(), numerator, denominator);
    // The place comes from item and not from block_, so the caller decides where the text appears.
    const QzRect at = coordinates.ImageToClientRect(item);
    QzDC* dc = view->GetDC();
    QPainter* painter = dc->GetPainter();
    if (!painter) return;
    const QRect clip(client.left, client.top, client.Width(), client.Height());
    // The clip belongs to this drawing alone; without the save and restore it would stay on the
    // view's painter for whatever is drawn next.
    painter->save();
    painter->setClipRect(clip);
    DrawLines(*painter, font, QRect(at.left, at.top, at.Width(), at.Height()), colour_);
    painter->restore();
    dc->MarkDrawn(clip);
}

void QzXText::DrawLines(QPainter& painter, const QzLogFont& logFont, const QRect& rect,
                        const uint8_t colour[3]) const {
    QFont font;
    if (!logFont.MakeFont(font)) return;
    painter.save();
    painter.setFont(font);
    painter.setPen(QColor(colour[0], colour[1], colour[2]));
    painter.drawText(rect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, DisplayText());
    painter.restore();
}

// With factor 8 a cell has 64 sub-pixels: 32 inked ones give 32 * 255 / 64 = 127, and 64 give 255.
// With factor 1 the result is either 0 or 255.
void QzXText::CoverageRow(const uint8_t* glyph, size_t rowBytes, int factor, int width,
                          uint8_t* out) {
    // Every sub-pixel counts the same: the count of inked ones, scaled so a
    // full cell is 255.
    const int cell = factor * factor;
    for (int x = 0; x < width; ++x) {
        int count = 0;
        for (int r = 0; r < factor; ++r) {
            const uint8_t* row = glyph + static_cast<size_t>(r) * rowBytes;
            for (int s = 0; s < factor; ++s) {
                // The bit's number within the row: pixel 1, sub-pixel 2 at factor 8 is bit 10,
                // found in byte 1 after a shift by 5, since the highest bit is the leftmost.
                const int bit = x * factor + s;
                count += (row[bit >> 3] >> (7 - (bit & 7))) & 1;
            }
        }
        out[x] = static_cast<uint8_t>(count * 255 / cell);
    }
}

// The unique_ptr holds the picture until the very end, so each early return frees it and answers
// null; release hands it to the caller. If the font cannot be made the glyph image stays blank,
// and the result is a picture whose mask is 0 throughout.
QzXImage* QzXText::Render(int pixelType, const QzPalette* palette, int width, int height) {
    auto picture = std::make_unique<QzXTmmImage>();
    if (picture->Create(pixelType, width, height, palette) != kQzOk) return nullptr;
    const int factor = pixelType == kQzPixBilevel || pixelType == kQzPixIndexed ? 1 : factor_;
    QImage glyphs(width * factor, height * factor, QImage::Format_Mono);
    if (glyphs.isNull()) return nullptr;
    glyphs.fill(Qt::color0);
    glyphs.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});  // index 1 = ink
    {
        // The painter lives in its own scope so that it has finished with the image before the
        // rows are read.
        QPainter painter(&glyphs);
        QzLogFont big = font_.GetLogFont();
        // Font height and drawing rectangle grow by the same factor: -24 becomes -192 at factor 8,
        // in a rectangle eight times as wide.
        big.height *= factor;
        const uint8_t ink[3] = {0, 0, 0};
        QFont font;
        if (big.MakeFont(font)) {
            // A sub-pixel is either ink or not; the soft edges come from the counting. The pen is
            // black whatever the text colour, which goes into the picture through FillColor.
            font.setStyleStrategy(QFont::NoAntialias);
            painter.setFont(font);
            painter.setPen(QColor(ink[0], ink[1], ink[2]));
            painter.drawText(QRect(0, 0, width * factor, height * factor),
                             Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, DisplayText());
        }
    }
    const QzRect whole(0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height));
    const bool threeBytes = pixelType == kQzPixRGB || pixelType == kQzPixBGR ||
                            pixelType == kQzPixHSV || pixelType == kQzPixYIQ;
    if (picture->FillColor(colour_, whole, threeBytes ? kQzChanThree : kQzChanOne, 0) != kQzOk)
        return nullptr;
    std::vector<uint8_t> row(static_cast<size_t>(width));
    // Rows are held at the image's own stride, because QImage pads its lines and width * factor /
    // 8 could fall short of it.
    std::vector<uint8_t> cellRows(static_cast<size_t>(glyphs.bytesPerLine()) * factor);
    for (int y = 0; y < height; ++y) {
        // Gathers the glyph rows behind one picture row: at factor 8, row 3 is made from glyph
        // rows 24 to 31.
        for (int r = 0; r < factor; ++r)
            std::memcpy(cellRows.data() + static_cast<size_t>(r) * glyphs.bytesPerLine(),
                        glyphs.constScanLine(y * factor + r), glyphs.bytesPerLine());
        if (pixelType == kQzPixBilevel) {
            // Bit rows go in as they are.
            std::memcpy(row.data(), cellRows.data(), (width + 7) / 8);
        } else {
            CoverageRow(cellRows.data(), glyphs.bytesPerLine(), factor, width, row.data());
        }
        const QzRect line(0, static_cast<int16_t>(y), static_cast<int16_t>(width),
                          static_cast<int16_t>(y + 1));
        if (picture->PutPixels(row.data(), row.size(), line, kQzChanMask, 1, 0) != kQzOk)
            return nullptr;
    }
    picture->SetHasMask(1);
    return picture.release();
}
