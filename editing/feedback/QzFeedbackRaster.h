// The pixels of transient feedback: rubber bands, paths, handles and frames
// drawn straight onto a window's surface image with raster operations, so
// that drawing a figure twice in invert mode restores the screen.
//
// Figures follow the pixel rules of the classic desktop drawing API the
// tools were designed for: rectangles and ellipses cover their left and top
// edges and stop short of the right and bottom ones, a line covers its start
// and not its end. Each figure first collects its pixels in a coverage map
// (outline and inside apart, each pixel once), then one raster operation
// changes exactly those pixels. Surfaces are 32-bit RGB images.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/base/QzRect.h"

namespace QzFeedbackRaster {

// What a raster operation does to a covered pixel.
enum class Rop {
    kNop,         // nothing
    kBlack,       // black
    kNot,         // the pixel inverted
    kCopyPen,     // the pen or brush colour
    kNotCopyPen,  // the pen or brush colour inverted
};

// The pixels one figure covers, as spans of rows; a pixel added twice is
// still covered once.
class Coverage
{
public:
    // Pixels x0 .. x1 - 1 of row y.
    void Add(int y, int x0, int x1);
    void Set(int x, int y) { Add(y, x, x + 1); }
    bool Get(int x, int y) const;
    bool IsEmpty() const { return rows_.empty(); }
    // The smallest rectangle holding every covered pixel.
    QRect Box() const;
    // Each row's spans, sorted and merged: f(y, x0, x1) with x1 exclusive.
    template <typename F>
    void ForEachSpan(F f) const {
        Merge();
        for (const auto& [y, spans] : rows_)
            for (const auto& span : spans) f(y, span.first, span.second);
    }

private:
    void Merge() const;
    mutable std::map<int, std::vector<std::pair<int, int>>> rows_;
    mutable bool merged_ = true;
};

// How covered pixels are painted: a solid colour, or an 8 x 8 pattern
// aligned to the surface's origin whose 1 bits take the colour and whose 0
// bits take the background colour (or stay untouched when transparent).
struct Paint {
    QRgb colour = 0xFF000000;
    bool patterned = false;
    uint8_t rows[8] = {};  // most significant bit leftmost
    bool opaqueBackground = false;
    QRgb background = 0xFFFFFFFF;
};

// The rectangle's frame of pen width (>= 1) inside rect (right and bottom
// exclusive), and what the frame encloses.
void RectFrame(Coverage* frame, const QzRect& rect, int penWidth);
void RectInside(Coverage* inside, const QzRect& rect, int penWidth);
// The ellipse within rect (right and bottom exclusive): its outline of pen
// width and the pixels inside the outline.
void EllipseOutline(Coverage* outline, const QzRect& rect, int penWidth);
void EllipseInside(Coverage* inside, const QzRect& rect, int penWidth);
// A line from from up to, but not including, to; wider pens are square
// brushes centred on the line.
void Line(Coverage* line, QPoint from, QPoint to, int penWidth);

// The pixel box of rect (right and bottom exclusive), widened by margin.
QRect BoxOf(const QzRect& rect, int margin = 0);

// Changes the covered pixels of surface inside clip; answers the rectangle
// changed (empty when none).
QRect Apply(QImage* surface, const QRect& clip, const Coverage& covered, Rop rop,
            const Paint& paint);

}  // namespace QzFeedbackRaster
