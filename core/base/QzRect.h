// The rectangle in which every image operation states its area: four signed
// 16-bit values, right and bottom exclusive (left <= x < right, top <= y <
// bottom). Picture sizes are 16-bit throughout, which is why a picture side is
// at most 32767 pixels. Arithmetic wraps at 16 bits, as the stored values do.
#pragma once

#include <cstdint>

struct QzPoint {
    int16_t x;
    int16_t y;
};

class QzRect
{
public:
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;

    QzRect() = default;
    QzRect(int16_t l, int16_t t, int16_t r, int16_t b) : left(l), top(t), right(r), bottom(b) {}

    int16_t Width() const { return static_cast<int16_t>(right - left); }
    int16_t Height() const { return static_cast<int16_t>(bottom - top); }

    void Offset(int16_t dx, int16_t dy);
    void Inflate(int16_t dx, int16_t dy);
    void Deflate(int16_t dx, int16_t dy);
    int Contains(int16_t x, int16_t y) const;
    int ContainsPoint(QzPoint point) const;
    // Empty unless top < bottom and left < right.
    int IsEmpty() const;
    static int IsEqual(const QzRect& a, const QzRect& b);
    // Swaps left/right and top/bottom where they are the wrong way round.
    void Normalize();
    // Grows to hold other as well; an absent or empty other changes nothing,
    // and an empty rectangle becomes other. Answers 1.
    int Union(const QzRect* other);
    int SetUnion(const QzRect& a, const QzRect* b);
    // Keeps the common part; answers 1 when it is not empty. Disjoint
    // rectangles leave left >= right or top >= bottom.
    int Intersect(const QzRect& other);
    int SetIntersection(const QzRect& a, const QzRect& b);
    // Moves the rectangle, keeping its size, against other: mode 1 aligns the
    // left (top) edges, 2 centres, 3 aligns the right (bottom) edges; any
    // other mode keeps that direction. Centring truncates toward zero. Answers
    // 0 and changes nothing when either rectangle is empty or other is absent.
    int AlignTo(const QzRect* other, int horizontal, int vertical);
    // Shrinks the rectangle, keeping its top-left corner, to the aspect ratio
    // a / b. A zero a or b has no ratio and changes nothing.
    void FitAspect(int16_t a, int16_t b);
};
