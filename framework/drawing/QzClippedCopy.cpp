#include "framework/drawing/QzClippedCopy.h"

#include <algorithm>
#include <numeric>

#include "core/image/QzImageTypes.h"
#include "core/image/QzXImage.h"
#include "core/views/QzCopyImage.h"
#include "core/views/QzXFramedImage.h"
#include "core/views/QzXResizedImage.h"

namespace {

// One axis of a cut: the source span [srcStart, srcEnd) that, resized to
// [dstStart, dstEnd) of the destination, covers the visible span.
struct Span {
    int srcStart;
    int srcEnd;
    int dstStart;
    int dstEnd;
};

// Resizing samples destination index i at source position s x i / d. That
// position repeats its fraction every d / gcd(s, d) destination pixels, so a
// cut on such a period boundary samples exactly as the whole destination.
// Falls back to a cut in proportion (close, not exact) when a period span
// would itself be too large.
Span Cut(int source, int dest, int visibleStart, int visibleEnd) {
    const int64_t g = std::gcd(int64_t(source), int64_t(dest));
    const int64_t p = dest / g;  // destination pixels of one period
    const int64_t q = source / g;
    const int64_t a = visibleStart / p * p;
    const int64_t b = (visibleEnd + p - 1) / p * p;
    if (b - a <= kQzMaxSide && b / p * q - a / p * q <= kQzMaxSide)
        return {int(a / p * q), int(b / p * q), int(a), int(b)};
    const int64_t s0 = int64_t(visibleStart) * source / dest;
    const int64_t s1 = std::min<int64_t>(source, (int64_t(visibleEnd) * source + dest - 1) / dest);
    const int64_t d0 = s0 * dest / source;
    const int64_t d1 = std::min<int64_t>(dest, (s1 * dest + source - 1) / source);
    return {int(s0), int(s1), int(d0), int(d1)};
}

bool IsWhole(const QzXImage& picture, const QzRect& rect) {
    return rect.left == 0 && rect.top == 0 && rect.right == picture.GetWidth() &&
           rect.bottom == picture.GetHeight();
}

}  // namespace

int CopyImageRectClipped(QzXImage* target, const QzRect& targetRect, QzXImage* source,
                         const QzRect& sourceRect, int destWidth, int destHeight, int visibleX,
                         int visibleY, int channels, int throughMask, QzProgress* progress,
                         int quality) {
    if (!target || !source) return kQzNotSupported;
    const int width = int(targetRect.right) - int(targetRect.left);
    const int height = int(targetRect.bottom) - int(targetRect.top);
    const int srcWidth = int(sourceRect.right) - int(sourceRect.left);
    const int srcHeight = int(sourceRect.bottom) - int(sourceRect.top);
    if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0 || destWidth <= 0 ||
        destHeight <= 0)
        return kQzOk;

    // One size: the visible part is the same part of the source.
    if (srcWidth == destWidth && srcHeight == destHeight) {
        const QzRect part(int16_t(sourceRect.left + visibleX), int16_t(sourceRect.top + visibleY),
                          int16_t(sourceRect.left + visibleX + width),
                          int16_t(sourceRect.top + visibleY + height));
        return CopyImageRect(target, targetRect, source, part, channels, throughMask, progress,
                             quality);
    }

    // The source rectangle as a picture of its own.
    QzXFramedImage frame;
    QzXImage* whole = source;
    if (!IsWhole(*source, sourceRect)) {
        const int err = frame.Attach(source, sourceRect);
        if (err != kQzOk) return err;
        whole = &frame;
    }

    // The destination as a lazy resized view, cut first when too large.
    Span x{0, srcWidth, 0, destWidth};
    Span y{0, srcHeight, 0, destHeight};
    if (destWidth > kQzMaxSide) x = Cut(srcWidth, destWidth, visibleX, visibleX + width);
    if (destHeight > kQzMaxSide) y = Cut(srcHeight, destHeight, visibleY, visibleY + height);
    QzXFramedImage cut;
    QzXImage* resizeSource = whole;
    if (x.srcStart != 0 || x.srcEnd != srcWidth || y.srcStart != 0 || y.srcEnd != srcHeight) {
        const int err = cut.Attach(whole, QzRect(int16_t(x.srcStart), int16_t(y.srcStart),
                                                 int16_t(x.srcEnd), int16_t(y.srcEnd)));
        if (err != kQzOk) return err;
        resizeSource = &cut;
    }
    QzXResizedImage sized;
    const int err =
        sized.Attach(resizeSource, x.dstEnd - x.dstStart, y.dstEnd - y.dstStart, quality);
    if (err != kQzOk) return err;
    const int px = visibleX - x.dstStart;
    const int py = visibleY - y.dstStart;
    return CopyImageRect(
        target, targetRect, &sized,
        QzRect(int16_t(px), int16_t(py), int16_t(px + width), int16_t(py + height)), channels,
        throughMask, progress, quality);
}
