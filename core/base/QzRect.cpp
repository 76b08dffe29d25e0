/*
 * Does the rectangle arithmetic of image areas by changing the four edges in place. Sums are
 * formed in int and then narrowed to 16 bits. SetUnion and SetIntersection copy their first
 * operand and hand over to the in-place versions, and IsEmpty decides where an operand without
 * area needs its own path.
 */
#include "core/base/QzRect.h"

#include <algorithm>
#include <limits>

namespace {
int16_t Narrow(int value) { return static_cast<int16_t>(value); }

// A double made into a 16-bit side: truncated, at least 1, and kept inside
// the 16-bit range so the conversion is defined for any ratio.
int SideFrom(double value) {
    value = std::clamp(value, -32768.0, 32767.0);
    return std::max(1, static_cast<int>(value));
}
}  // namespace

void QzRect::Offset(int16_t dx, int16_t dy) {
    left = Narrow(left + dx);
    right = Narrow(right + dx);
    top = Narrow(top + dy);
    bottom = Narrow(bottom + dy);
}

void QzRect::Inflate(int16_t dx, int16_t dy) {
    left = Narrow(left - dx);
    top = Narrow(top - dy);
    right = Narrow(right + dx);
    bottom = Narrow(bottom + dy);
}

void QzRect::Deflate(int16_t dx, int16_t dy) {
    left = Narrow(left + dx);
    top = Narrow(top + dy);
    right = Narrow(right - dx);
    bottom = Narrow(bottom - dy);
}

int QzRect::Contains(int16_t x, int16_t y) const {
    return left <= x && x < right && top <= y && y < bottom;
}

int QzRect::ContainsPoint(QzPoint point) const { return Contains(point.x, point.y); }

int QzRect::IsEmpty() const { return !(top < bottom && left < right); }

int QzRect::IsEqual(const QzRect& a, const QzRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void QzRect::Normalize() {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
}

int QzRect::Union(const QzRect* other) {
    if (other == nullptr || other->IsEmpty()) return 1;
    // Without this case the edges of an empty rectangle would count: joining a default one with
    // (10, 10, 20, 20) would stretch the result to the origin.
    if (IsEmpty()) {
        *this = *other;
        return 1;
    }
    left = std::min(left, other->left);
    top = std::min(top, other->top);
    right = std::max(right, other->right);
    bottom = std::max(bottom, other->bottom);
    return 1;
}

int QzRect::SetUnion(const QzRect& a, const QzRect* b) {
    *this = a;
    // b is read after the copy, so it must not point at this rectangle.
    return Union(b);
}

int QzRect::Intersect(const QzRect& other) {
    left = std::max(left, other.left);
    top = std::max(top, other.top);
    right = std::min(right, other.right);
    bottom = std::min(bottom, other.bottom);
    return !IsEmpty();
}

int QzRect::SetIntersection(const QzRect& a, const QzRect& b) {
    *this = a;
    return Intersect(b);
}

int QzRect::AlignTo(const QzRect* other, int horizontal, int vertical) {
    if (IsEmpty() || other == nullptr || other->IsEmpty()) return 0;
    // The size is taken before an edge moves, and in int, so a side over 32767 is not cut.
    const int w = right - left;
    const int h = bottom - top;
    switch (horizontal) {
    case 1:
        left = other->left;
        right = Narrow(left + w);
        break;
    case 2:
        // The two halves are truncated separately: for other from 0 to 101 and w = 5, 50 + -2
        // gives left 48 and right 53.
        left = Narrow((other->right + other->left) / 2 + w / -2);
        right = Narrow(left + w);
        break;
    case 3:
        right = other->right;
        left = Narrow(right - w);
        break;
    default:
        break;
    }
    switch (vertical) {
    case 1:
        top = other->top;
        bottom = Narrow(top + h);
        break;
    case 2:
        top = Narrow((other->bottom + other->top) / 2 + h / -2);
        bottom = Narrow(top + h);
        break;
    case 3:
        bottom = other->bottom;
        top = Narrow(bottom - h);
        break;
    default:
        break;
    }
    return 1;
}

void QzRect::FitAspect(int16_t a, int16_t b) {
    if (a == 0 || b == 0) return;
    const double f = static_cast<double>(a) / b;
    const int w = right - left;
    const int h = bottom - top;
    // The ratio of a flat rectangle is what the floating-point division
    // would give: infinite, or no number at all for a 0 x 0 one.
    double ratio;
    if (h != 0)
        ratio = static_cast<double>(w) / h;
    else if (w != 0)
        ratio = w > 0 ? std::numeric_limits<double>::infinity()
                      : -std::numeric_limits<double>::infinity();
    else
        ratio = std::numeric_limits<double>::quiet_NaN();
    int newWidth;
    // A rectangle wider than wanted keeps its height: 400 x 100 at 1:1 becomes 100 x 100.
    // Otherwise the width leads: 100 x 400 at 2:1 becomes 100 x 50. A ratio that is no number
    // compares false and takes the second way.
    if (f < ratio)
        newWidth = SideFrom(f * h + 0.5);
    else
        newWidth = std::max(1, w);
    const int newHeight = SideFrom(newWidth / f + 0.5);
    // The minimum undoes growth from rounding or from the floor of 1, so a side of 0 stays 0.
    right = Narrow(left + std::min(newWidth, w));
    bottom = Narrow(top + std::min(newHeight, h));
}
