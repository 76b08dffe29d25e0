/*
 * Draws feedback figures in two stages: a figure is first turned into a Coverage, the set of
 * pixels it touches, and ApplyTo then combines that set with the image through a raster operation
 * and a Paint. Rectangles and ellipses share DrawShape, which keeps outline and inside as separate
 * coverages; lines and brushed frames build a single one. ApplyTo is the one place that changes
 * pixels, and it reports the changed rectangle to the device through Drawn. The forms taking a
 * view build a surface with QzFeedbackSurface::Of and pass it on.
 */
#include "editing/feedback/QzFeedbackDraw.h"

#include "editing/feedback/QzFeedbackRaster.h"
#include "framework/drawing/QzMarchingAnts.h"
#include "framework/windows/QzXView.h"
#include "platform/ui/QzDC.h"

using QzFeedbackRaster::Coverage;
using QzFeedbackRaster::Paint;
using QzFeedbackRaster::Rop;

namespace {

// Hatch patterns, eight rows, most significant bit leftmost.
constexpr uint8_t kBackDiagonal[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
// A full top row and the leftmost bit of the other rows: repeated side by side, this makes a grid
// with lines eight pixels apart.
constexpr uint8_t kCross[8] = {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
// Two bits in each row, moving inward to the middle and out again, so both diagonals cross in the
// tile.
constexpr uint8_t kDiagonalCross[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
constexpr uint8_t kForwardDiagonal[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
constexpr uint8_t kHorizontal[8] = {0xFF, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kVertical[8] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

// Turns eight pattern rows into a brush. The rows are copied into the Paint, so a caller may pass
// a local array, as the dash style does.
Paint Patterned(const uint8_t rows[8], QRgb colour) {
    Paint paint;
    paint.colour = colour;
    paint.patterned = true;
    for (int i = 0; i < 8; ++i) paint.rows[i] = rows[i];
    // Brushes paint on an opaque white background.
    paint.opaqueBackground = true;
    return paint;
}

void ApplyTo(const QzFeedbackSurface& surface, const Coverage& covered, Rop rop,
             const Paint& paint) {
    // The pixels change under any painter the device has open.
    if (surface.dc && !covered.IsEmpty()) surface.dc->EndPainting();
    // The result is the area that really changed within the clip, and an empty one is not reported
    // to the device.
    const QRect changed = QzFeedbackRaster::Apply(surface.image, surface.clip, covered, rop, paint);
    if (!changed.isEmpty()) surface.Drawn(changed);
}

// A rectangle or an ellipse: outline with the pen, inside with the brush.
void DrawShape(const QzFeedbackSurface& surface, const QzRect& rect, int flags, int penWidth,
               bool ellipse) {
    // Two coverages let the inside and the outline take different paints. They must not share
    // pixels when inverting, since a pixel in both would flip twice and look untouched; that is
    // why the pen width is also handed to the inside functions.
    Coverage outline, inside;
    const bool pen = penWidth > 0;
    if (pen) {
        if (ellipse)
            QzFeedbackRaster::EllipseOutline(&outline, rect, penWidth);
        else
            QzFeedbackRaster::RectFrame(&outline, rect, penWidth);
    }
    // Invert outranks black, and black outranks hatched. Invert with hatched alone leaves the
    // inside empty and flips just the outline; with none of the three flags, only a black outline
    // is drawn.
    const bool invert = flags & QzFeedback::kInvert;
    const bool black = flags & QzFeedback::kFillBlack;
    const bool hatched = !invert && !black && (flags & QzFeedback::kHatched);
    if (black || hatched) {
        // Without a pen the filled shape stops a pixel short on the right
        // and at the bottom.
        QzRect area = rect;
        if (!pen) {
            // The corners may come in either order while the user drags, so they are sorted before
            // the pixel is taken off: 20 to 10 becomes 10 to 19.
            area = QzRect(std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
                          int16_t(std::max(rect.left, rect.right) - 1),
                          int16_t(std::max(rect.top, rect.bottom) - 1));
        }
        if (ellipse)
            QzFeedbackRaster::EllipseInside(&inside, area, pen ? penWidth : 0);
        else
            QzFeedbackRaster::RectInside(&inside, area, pen ? penWidth : 0);
    }
    Paint solid;
    if (invert) {
        ApplyTo(surface, inside, Rop::kNot, solid);
        ApplyTo(surface, outline, Rop::kNot, solid);
    } else if (hatched) {
        ApplyTo(surface, inside, Rop::kCopyPen, Patterned(kForwardDiagonal, 0xFF000000));
        ApplyTo(surface, outline, Rop::kCopyPen, solid);
    } else {
        ApplyTo(surface, inside, Rop::kBlack, solid);
        ApplyTo(surface, outline, Rop::kBlack, solid);
    }
}

}  // namespace

// Collects what drawing needs from the view at the time of the call. The image and device pointers
// are borrowed, so the surface is meant for immediate use, and a null view gives one with neither.
QzFeedbackSurface QzFeedbackSurface::Of(QzXView* view) {
    QzFeedbackSurface surface;
    if (!view) return surface;
    QzWindowSurface& windowSurface = view->GetSurface();
    // GetImage hands out a const image, but feedback goes straight into its pixels, so the const
    // is cast away.
    surface.image = const_cast<QImage*>(&windowSurface.GetImage());
    const QzRect& client = view->GetClientRect();
    // Only the size of the client area is used; the clip starts at 0, 0.
    surface.clip = QRect(0, 0, client.Width(), client.Height());
    surface.dc = view->GetDC();
    return surface;
}

void QzFeedbackSurface::Drawn(const QRect& rect) const {
    if (dc) dc->MarkDrawn(rect);
}

void DrawFeedbackRect(const QzFeedbackSurface& surface, const QzRect& rect, int flags,
                      int penWidth) {
    DrawShape(surface, rect, flags, penWidth, false);
}

void DrawFeedbackEllipse(const QzFeedbackSurface& surface, const QzRect& rect, int flags,
                         int penWidth) {
    DrawShape(surface, rect, flags, penWidth, true);
}

// Only the invert flag matters for a line; without it the line is black. The whole line is one
// coverage applied once, so inverting it a second time restores the pixels.
void DrawFeedbackLine(const QzFeedbackSurface& surface, QzPoint from, QzPoint to, int flags,
                      int penWidth) {
    if (penWidth <= 0) return;
    Coverage line;
    QzFeedbackRaster::Line(&line, QPoint(from.x, from.y), QPoint(to.x, to.y), penWidth);
    ApplyTo(surface, line, (flags & QzFeedback::kInvert) ? Rop::kNot : Rop::kBlack, Paint());
}

void FrameFeedbackRect(const QzFeedbackSurface& surface, const QzRect& rect, int mode, int style,
                       const uint8_t* colour) {
    // This pair skips the brush entirely, so colour has no effect on it.
    if (mode == 3 && style == QzFeedback::kStyleSolid) {
        DrawFeedbackRect(surface, rect, QzFeedback::kInvert, 1);
        return;
    }
    if (style == QzFeedback::kStyleNone) return;
    // Mode 0 still runs through ApplyTo with an operation that changes nothing, so an open painter
    // on the device is ended all the same.
    const Rop rop = mode == 0   ? Rop::kNop
                    : mode == 1 ? Rop::kCopyPen
                    : mode == 2 ? Rop::kNotCopyPen
                                : Rop::kNot;
    const QRgb rgb = colour ? qRgb(colour[0], colour[1], colour[2]) : qRgb(0, 0, 0);
    Paint paint;
    paint.colour = rgb;
    switch (style) {
    // The paint already holds the plain colour, so nothing is added.
    case QzFeedback::kStyleSolid:
        break;
    case 2:
        paint = Patterned(kBackDiagonal, rgb);
        break;
    case 3:
        paint = Patterned(kCross, rgb);
        break;
    case 4:
        paint = Patterned(kDiagonalCross, rgb);
        break;
    case 5:
        paint = Patterned(kForwardDiagonal, rgb);
        break;
    case 6:
        paint = Patterned(kHorizontal, rgb);
        break;
    // Dashes are black on white whatever colour was passed.
    case QzFeedback::kStyleDashes: {
        // The pattern as it stands: the application's dash clock moves it.
        uint16_t rows[8];
        // An advance of 0 reads the pattern without moving it, so drawing a frame does not speed
        // up the dashes.
        MakeDashPattern(rows, 0);
        uint8_t bytes[8];
        // Each row's pattern sits in the low byte of its 16-bit word, so the narrowing drops only
        // the unused high byte.
        for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(rows[i]);
        paint = Patterned(bytes, qRgb(0, 0, 0));
        break;
    }
    // Style 7, negative values and everything above 8 end up here; 0 has already returned.
    default:
        paint = Patterned(kVertical, rgb);
        break;
    }
    Coverage frame;
    QzFeedbackRaster::RectFrame(&frame, rect, 1);
    ApplyTo(surface, frame, rop, paint);
}

// The forms taking a view fetch the surface anew on each call, so a client area resized between
// two calls is clipped to its current size.
void DrawFeedbackRect(QzXView* view, const QzRect& rect, int flags, int penWidth) {
    DrawFeedbackRect(QzFeedbackSurface::Of(view), rect, flags, penWidth);
}

void DrawFeedbackEllipse(QzXView* view, const QzRect& rect, int flags, int penWidth) {
    DrawFeedbackEllipse(QzFeedbackSurface::Of(view), rect, flags, penWidth);
}

void DrawFeedbackLine(QzXView* view, QzPoint from, QzPoint to, int flags, int penWidth) {
    DrawFeedbackLine(QzFeedbackSurface::Of(view), from, to, flags, penWidth);
}

void FrameFeedbackRect(QzXView* view, const QzRect& rect, int mode, int style,
                       const uint8_t* colour) {
    FrameFeedbackRect(QzFeedbackSurface::Of(view), rect, mode, style, colour);
}

void MakeDashPattern(uint16_t rows[8], int advance) { QzMarchingAntsPattern(rows, advance); }
