/*
 * Turns pictures by inverse mapping: the constructor sizes the target box and tables the inverse
 * products, SourceRect tells which source block a target rectangle needs, and Rotate or
 * RotateFilled blends that block into the target. Coordinates count from the centre pixel, size /
 * 2, in 1/64 pixel. SourceRect and RotateRows must agree on centre and edge handling, or reads
 * would leave the block. After construction only SetFill changes the object.
 */
#include "core/views/QzXRotater.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/QzAllocator.h"
#include "core/image/QzPixelRows.h"

namespace {

// Right shifts of negative values round toward minus infinity (C++20).
int Floor64(int v) { return v >> 6; }
// Rounds up: 130 gives 3 and -130 gives -2.
int Ceil64(int v) { return (v >> 6) + ((v & 63) != 0 ? 1 : 0); }

}  // namespace

// Truncation toward zero keeps the products symmetric: with a cosine of 0.7071, 3 gives 135 and -3
// gives -135.
int QzXRotater::Product(int i, double f) { return int(std::trunc(double(64 * i) * f)); }

// Angles a half turn apart come out alike: 1350 becomes -450. The cosine of the result is not
// negative, and the choice of corners in the constructor and SourceRect rests on that.
int QzXRotater::ReduceAngle(int angle) {
    int d = int(int16_t(angle % 1800));
    if (d > 900)
        d -= 1800;
    else if (d < -900)
        d += 1800;
    return d;
}

QzXRotater::QzXRotater(int& targetWidth, int& targetHeight, int sourceWidth, int sourceHeight,
                       int angle)
    : sourceWidth_(sourceWidth), sourceHeight_(sourceHeight) {
    const int d = ReduceAngle(angle);
    const double c = std::cos(d * kQzTenthDegree), s = std::sin(d * kQzTenthDegree);
    const int w = sourceWidth, h = sourceHeight;
    const int x0 = -(w / 2), x1 = w - w / 2 - 1, y0 = -(h / 2), y1 = h - h / 2 - 1;
    auto X = [&](int x, int y) { return Product(x, c) - Product(y, s); };
    auto Y = [&](int x, int y) { return Product(x, s) + Product(y, c); };
    // X grows with x and Y with y, so two corners settle each extreme. A 100 x 50 picture turned
    // by 900 gives X from -24 to 25 and Y from -50 to 49, a box of 50 x 100.
    const int minX = Floor64(std::min(X(x0, y0), X(x0, y1)));
    const int maxX = Ceil64(std::max(X(x1, y0), X(x1, y1)));
    const int minY = Floor64(std::min(Y(x0, y0), Y(x1, y0)));
    const int maxY = Ceil64(std::max(Y(x0, y1), Y(x1, y1)));
    targetWidth_ = targetWidth = maxX - minX + 1;
    targetHeight_ = targetHeight = maxY - minY + 1;

    cos_ = std::cos(-d * kQzTenthDegree);
    sin_ = std::sin(-d * kQzTenthDegree);
    // Both axes use the same tables, so the longer one sets their reach.
    half_ = std::max(targetWidth_ / 2, targetHeight_ / 2);
    const size_t entries = 2 * size_t(half_) + 1;
    tables_ = GlobalMemAlloc(2 * entries * sizeof(int32_t));
    int32_t* block = tables_ ? static_cast<int32_t*>(GlobalMemLock(tables_)) : nullptr;
    if (!block) {
        // cosTable_ stays null, which sends Cos and Sin to Product.
        tables_ = GlobalMemFree(tables_);
        return;
    }
    // Entry 0 sits in the middle, so indexes down to -half_ stay inside the block.
    int32_t* cosTable = block + half_;
    int32_t* sinTable = block + entries + half_;
    for (int i = -half_; i <= half_; ++i) {
        cosTable[i] = Product(i, cos_);
        sinTable[i] = Product(i, sin_);
    }
    cosTable_ = cosTable;
    sinTable_ = sinTable;
}

QzXRotater::~QzXRotater() {
    if (tables_) {
        GlobalMemUnlock(tables_);
        GlobalMemFree(tables_);
    }
}

// May answer null; being noexcept, it then makes the new expression yield null without running the
// constructor.
void* QzXRotater::operator new(size_t bytes) noexcept { return QzAllocate(bytes); }
void QzXRotater::operator delete(void* block) noexcept { QzRelease(block); }

void QzXRotater::SetFill(uint8_t value) { fill_ = value; }

int QzXRotater::SourceRect(int& x0, int& countX, int& y0, int& countY, int x, int width, int y,
                           int height) const {
    const int w = sourceWidth_, h = sourceHeight_;
    const int left = x - targetWidth_ / 2, right = x + width - 1 - targetWidth_ / 2;
    const int top = y - targetHeight_ / 2, bottom = y + height - 1 - targetHeight_ / 2;
    int lowX = Floor64(std::min(Cos(left) - Sin(top), Cos(left) - Sin(bottom)));
    int highX = Ceil64(std::max(Cos(right) - Sin(top), Cos(right) - Sin(bottom)));
    int lowY = Floor64(std::min(Sin(left) + Cos(top), Sin(right) + Cos(top)));
    int highY = Ceil64(std::max(Sin(left) + Cos(bottom), Sin(right) + Cos(bottom)));
    const int minX = -(w / 2), maxX = w - w / 2 - 1, minY = -(h / 2), maxY = h - h / 2 - 1;
    if (highX < minX || lowX > maxX || highY < minY || lowY > maxY) return 0;
    lowX = std::max(lowX, minX);
    highX = std::min(highX, maxX);
    lowY = std::max(lowY, minY);
    highY = std::min(highY, maxY);
    if (lowX > highX || lowY > highY) return 0;
    // A pixel in the source's last column or row is blended from the one
    // before it (see Rotate), so the block must hold that one too.
    if (highX == maxX && w >= 2) lowX = std::min(lowX, maxX - 1);
    if (highY == maxY && h >= 2) lowY = std::min(lowY, maxY - 1);
    x0 = w / 2 + lowX;
    y0 = h / 2 + lowY;
    // The second extra pixel is the neighbour the blend reads. With a source 10 wide and no turn,
    // target columns 0 to 3 give x0 = 0 and countX = 5; column 9 alone gives x0 = 8 and countX =
    // 3, one past the last column, which the caller has to clip.
    countX = highX - lowX + 2;
    countY = highY - lowY + 2;
    return 1;
}

template <int B>
void QzXRotater::RotateRows(uint8_t* dst, int x, int width, int y, int height, size_t dstStride,
                            const uint8_t* src, int srcX0, int srcY0, size_t srcStride, int b,
                            uint8_t fill) const {
    const int n = B ? B : b;
    const int w = sourceWidth_, h = sourceHeight_;
    const int minX = -(w / 2), endX = w - w / 2, minY = -(h / 2), endY = h - h / 2;
    // The neighbourhood of the last column or row is pulled back one; a
    // source one pixel wide has no pixel before, so its neighbour is the
    // pixel itself.
    const size_t stepX = w >= 2 ? size_t(n) : 0;
    const size_t stepY = h >= 2 ? srcStride : 0;
    for (int r = 0; r < height; ++r) {
        const int yt = y + r - targetHeight_ / 2;
        const int sinY = Sin(yt), cosY = Cos(yt);
        uint8_t* out = dst + size_t(r) * dstStride;
        for (int i = x; i < x + width; ++i, out += n) {
            const int xt = i - targetWidth_ / 2;
            const int ax = Cos(xt) - sinY, ay = cosY + Sin(xt);
            const int bx = ax >> 6, by = ay >> 6;
            // Tested before a source pointer is formed, so src may be null when nothing falls
            // inside.
            if (bx < minX || by < minY || bx >= endX || by >= endY) {
                std::memset(out, fill, size_t(n));
                continue;
            }
            int sx = w / 2 + bx, sy = h / 2 + by;
            if (sx == w - 1 && w >= 2) --sx;
            if (sy == h - 1 && h >= 2) --sy;
            // This holds below zero too: ax = -10 gives bx = -1 and fx = 54.
            const int fx = ax & 63, fy = ay & 63;
            const int e = ((64 - fx) * fy + 32) >> 6;
            const int f = (fx * fy + 32) >> 6;
            // The weights add up to 64, so a flat area keeps its value and the blend stays within
            // a byte. With fx = 16 and fy = 32, w00 and e are 24, w10 and f are 8.
            const int w00 = 64 - e - fx, w10 = fx - f;
            const uint8_t* p00 = src + size_t(sy - srcY0) * srcStride + size_t(sx - srcX0) * n;
            const uint8_t* p10 = p00 + stepX;
            const uint8_t* p01 = p00 + stepY;
            const uint8_t* p11 = p01 + stepX;
            for (int c = 0; c < n; ++c)
                out[c] = uint8_t((w00 * p00[c] + w10 * p10[c] + e * p01[c] + f * p11[c]) >> 6);
        }
    }
}

void QzXRotater::Rotate(uint8_t* dst, int x, int width, int y, int height, size_t dstStride,
                        const uint8_t* src, int srcX0, int srcY0, size_t srcStride,
                        int channels) const {
    RotateFilled(dst, x, width, y, height, dstStride, src, srcX0, srcY0, srcStride, channels,
                 fill_);
}

void QzXRotater::RotateFilled(uint8_t* dst, int x, int width, int y, int height, size_t dstStride,
                              const uint8_t* src, int srcX0, int srcY0, size_t srcStride,
                              int channels, uint8_t fill) const {
    const int b = BytesPerPixel(channels);
    switch (b) {
    case 1:
        RotateRows<1>(dst, x, width, y, height, dstStride, src, srcX0, srcY0, srcStride, b, fill);
        return;
    case 2:
        RotateRows<2>(dst, x, width, y, height, dstStride, src, srcX0, srcY0, srcStride, b, fill);
        return;
    case 3:
        RotateRows<3>(dst, x, width, y, height, dstStride, src, srcX0, srcY0, srcStride, b, fill);
        return;
    case 4:
        RotateRows<4>(dst, x, width, y, height, dstStride, src, srcX0, srcY0, srcStride, b, fill);
        return;
    default:
        RotateRows<0>(dst, x, width, y, height, dstStride, src, srcX0, srcY0, srcStride, b, fill);
        return;
    }
}

// The points are passed by value, so result may be the same variable as point. Turned by 900 about
// (10, 10), (20, 10) comes to (10, 20).
void RotatePoint(QzPoint& result, QzPoint point, QzPoint centre, int angle) {
    const double c = std::cos(angle * kQzTenthDegree), s = std::sin(angle * kQzTenthDegree);
    const int dx = point.x - centre.x, dy = point.y - centre.y;
    auto T = [](int v, double f) { return int(std::trunc(double(64 * v) * f)); };
    result.x = int16_t(centre.x + ((T(dx, c) - T(dy, s)) >> 6));
    result.y = int16_t(centre.y + ((T(dx, s) + T(dy, c)) >> 6));
}
