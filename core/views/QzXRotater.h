// Free rotation by an angle in tenths of a degree, in 1/64-pixel fixed point.
//
// Angles: one unit is 0.0017453292519444444 radians. With c and s the cosine
// and sine, a point (x, y) about a centre (y pointing down) turns to
// (x c - y s, x s + y c): positive angles turn clockwise on screen.
//
// The rotater maps every target pixel back into the source: products of the
// inverse rotation, trunc(64 i cos) and trunc(64 i sin), are tabled per row
// and column index, so a pixel costs two lookups an axis and a 1/64 bilinear
// blend of its four source neighbours. Target pixels that fall outside the
// source take the fill byte. At the right and bottom edges the neighbourhood
// is pulled back inside the source, so that no read falls past its edge; the
// price is a last column and row that repeat the blend of the two before.
//
// The rotater handles turns of up to a quarter either way: its angle is
// reduced modulo 1800 and then into -900 .. 900. The rotated view shows
// larger angles through a half-turn view first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/QzMemory.h"
#include "core/base/QzRect.h"

// One tenth of a degree in radians.
constexpr double kQzTenthDegree = 0.0017453292519444444;

class QzXRotater
{
public:
    // Computes the size of the box that holds a sourceWidth x sourceHeight
    // picture turned by angle, answers it through targetWidth and
    // targetHeight, and builds the tables of the inverse turn. Without
    // memory for the tables the rotater computes each product as it goes.
    QzXRotater(int& targetWidth, int& targetHeight, int sourceWidth, int sourceHeight, int angle);
    virtual ~QzXRotater();
    QzXRotater(const QzXRotater&) = delete;
    QzXRotater& operator=(const QzXRotater&) = delete;

    static void* operator new(size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    // The byte of target pixels outside the source (255 at first).
    virtual void SetFill(uint8_t value);
    // 1 and the source block (x0, y0, x0 + countX, y0 + countY) that the
    // target rectangle (x, y, x + width, y + height) needs; 0 when no pixel
    // of it falls inside the source.
    virtual int SourceRect(int& x0, int& countX, int& y0, int& countY, int x, int width, int y,
                           int height) const;
    // Fills the target rectangle into dst (pixels packed, rows dstStride
    // apart) from the source block src whose first pixel is source pixel
    // (srcX0, srcY0); src may be null when SourceRect answered 0.
    virtual void Rotate(uint8_t* dst, int x, int width, int y, int height, size_t dstStride,
                        const uint8_t* src, int srcX0, int srcY0, size_t srcStride,
                        int channels) const;
    // Rotate with the fill byte given here rather than the one set: views
    // that several threads read at once keep the rotater unchanged.
    void RotateFilled(uint8_t* dst, int x, int width, int y, int height, size_t dstStride,
                      const uint8_t* src, int srcX0, int srcY0, size_t srcStride, int channels,
                      uint8_t fill) const;

    // The angle as the rotater uses it: modulo 1800, then into -900 .. 900.
    static int ReduceAngle(int angle);
    bool HasTables() const { return tables_ != nullptr; }

private:
    // trunc(64 i cos) and trunc(64 i sin) of the inverse angle, i in -half .. half.
    // Indexes past the tables (a rectangle reaching outside the target) are
    // computed rather than read.
    bool InTable(int i) const { return cosTable_ && unsigned(i + half_) <= unsigned(2 * half_); }
    int Cos(int i) const { return InTable(i) ? cosTable_[i] : Product(i, cos_); }
    int Sin(int i) const { return InTable(i) ? sinTable_[i] : Product(i, sin_); }
    static int Product(int i, double f);
    template <int B>
    void RotateRows(uint8_t* dst, int x, int width, int y, int height, size_t dstStride,
                    const uint8_t* src, int srcX0, int srcY0, size_t srcStride, int b,
                    uint8_t fill) const;

    double cos_ = 1;  // of the inverse angle
    double sin_ = 0;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    int targetWidth_ = 0;
    int targetHeight_ = 0;
    int half_ = 0;                       // the tables run from -half_ to half_
    QzMemHandle tables_ = nullptr;       // one block, locked for the rotater's life
    const int32_t* cosTable_ = nullptr;  // entry 0 of each table
    const int32_t* sinTable_ = nullptr;
    uint8_t fill_ = 255;
};

// Turns point about centre by angle (tenths of a degree) as the rotater turns
// pixels: in 1/64 steps, each sum shifted down (rounding toward minus infinity).
void RotatePoint(QzPoint& result, QzPoint point, QzPoint centre, int angle);
