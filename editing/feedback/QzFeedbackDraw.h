// Transient feedback on an image view's window: rubber-band rectangles and
// ellipses, lines of paths, frames and handles, drawn straight onto the
// view's surface outside painting. Drawn with the invert flag, a figure drawn
// twice leaves the window as it was; the view removes and restores tool
// feedback around its own painting.
//
// Every function also has a form that draws on any surface image inside a
// clip rectangle, which is what the view's forms use.
#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>

#include "core/base/QzRect.h"

class QzDC;
class QzXView;

// A surface to draw feedback on: the image, the part that may change, and
// the drawing device told what changed (null for plain images).
struct QzFeedbackSurface {
    QImage* image = nullptr;
    QRect clip;
    QzDC* dc = nullptr;

    // The view's window surface, clipped to its client area.
    static QzFeedbackSurface Of(QzXView* view);
    // Tells the device (if any) that rect changed.
    void Drawn(const QRect& rect) const;
};

namespace QzFeedback {
// Drawing flags of rectangles, ellipses and lines.
constexpr int kInvert = 0x002;     // invert what is under the figure
constexpr int kFillBlack = 0x100;  // fill with black (inverted with kInvert)
constexpr int kHatched = 0x200;    // without the two above: black pen, hatched white inside
// FrameFeedbackRect's brush styles.
constexpr int kStyleNone = 0;
constexpr int kStyleSolid = 1;
constexpr int kStyleDashes = 8;
}  // namespace QzFeedback

void DrawFeedbackRect(const QzFeedbackSurface& surface, const QzRect& rect, int flags,
                      int penWidth);
void DrawFeedbackEllipse(const QzFeedbackSurface& surface, const QzRect& rect, int flags,
                         int penWidth);
void DrawFeedbackLine(const QzFeedbackSurface& surface, QzPoint from, QzPoint to, int flags,
                      int penWidth);
// A one-pixel frame painted with a brush. Mode: 0 leaves the screen, 1
// paints, 2 paints inverted colours, other values invert; mode 3 with the
// solid style draws an inverted rectangle instead. Style: 0 nothing, 1 solid,
// 2..6 hatches (backward diagonal, cross, diagonal cross, forward diagonal,
// horizontal), 8 the marching dash pattern as it stands, others
// vertical hatch. Colour: red, green, blue; black when null.
void FrameFeedbackRect(const QzFeedbackSurface& surface, const QzRect& rect, int mode, int style,
                       const uint8_t* colour);

void DrawFeedbackRect(QzXView* view, const QzRect& rect, int flags, int penWidth);
void DrawFeedbackEllipse(QzXView* view, const QzRect& rect, int flags, int penWidth);
void DrawFeedbackLine(QzXView* view, QzPoint from, QzPoint to, int flags, int penWidth);
void FrameFeedbackRect(QzXView* view, const QzRect& rect, int mode, int style,
                       const uint8_t* colour);

// The dash pattern of the selection outline: eight rows, each in the low
// byte; with advance, the pattern moves a pixel first.
void MakeDashPattern(uint16_t rows[8], int advance);
