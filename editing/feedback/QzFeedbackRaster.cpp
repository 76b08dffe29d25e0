/*
 * Turns rectangles, ellipses and lines into pixel spans in a Coverage, then changes those pixels
 * on a 32-bit image with one raster operation. The figure functions only add spans, overlapping or
 * not; the first read sorts and merges them, so Apply visits each pixel once. That is what lets
 * kNot undo itself when the same coverage is applied again with the same clip and paint. For equal
 * pen widths of at least 1, a figure's outline and inside meet without sharing a pixel.
 */
#include "editing/feedback/QzFeedbackRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace QzFeedbackRaster {

void Coverage::Add(int y, int x0, int x1) {
    // The return comes before rows_[y] can create an entry, so stored rows are never empty.
    // IsEmpty and Merge both rely on that.
    if (x1 <= x0) return;
    rows_[y].emplace_back(x0, x1);
    merged_ = false;
}

// Const because the covered set stays the same, though it rewrites the mutable rows: two threads
// reading one Coverage would need a lock. Spans [5,8), [1,3), [3,6) sort to [1,3), [3,6), [5,8)
// and become [1,8).
void Coverage::Merge() const {
    if (merged_) return;
    for (auto& [y, spans] : rows_) {
        std::sort(spans.begin(), spans.end());
        size_t out = 0;
        for (size_t i = 1; i < spans.size(); ++i) {
            // Less-or-equal also joins spans that only touch, since x1 is exclusive.
            if (spans[i].first <= spans[out].second)
                spans[out].second = std::max(spans[out].second, spans[i].second);
            else
                spans[++out] = spans[i];
        }
        spans.resize(out + 1);
    }
    merged_ = true;
}

bool Coverage::Get(int x, int y) const {
    Merge();
    const auto row = rows_.find(y);
    if (row == rows_.end()) return false;
    for (const auto& span : row->second)
        if (x >= span.first && x < span.second) return true;
    return false;
}

// A null QRect united with another yields the other, so the origin does not creep into the box;
// empty coverage answers a null rectangle.
QRect Coverage::Box() const {
    QRect box;
    ForEachSpan([&box](int y, int x0, int x1) { box |= QRect(x0, y, x1 - x0, 1); });
    return box;
}

QRect BoxOf(const QzRect& rect, int margin) {
    const int left = std::min(rect.left, rect.right), right = std::max(rect.left, rect.right);
    const int top = std::min(rect.top, rect.bottom), bottom = std::max(rect.top, rect.bottom);
    // A rectangle without area has no box, whatever the margin.
    if (right <= left || bottom <= top) return QRect();
    // The two-point QRect constructor takes inclusive corners, hence the - 1. Left 10, right 20
    // and margin 2 give columns 8 to 21, a width of 14.
    return QRect(QPoint(left - margin, top - margin),
                 QPoint(right - 1 + margin, bottom - 1 + margin));
}

namespace {

// The normalised rectangle, right and bottom exclusive.
void Normalise(const QzRect& rect, int* l, int* t, int* r, int* b) {
    *l = std::min(rect.left, rect.right);
    *r = std::max(rect.left, rect.right);
    *t = std::min(rect.top, rect.bottom);
    *b = std::max(rect.top, rect.bottom);
}

// The rows of the ellipse that fills the box l..r-1, t..b-1 edge to edge:
// the pixels whose centres lie inside it, as one span a row.
class EllipseSpans
{
public:
    // Solves the ellipse equation exactly for each row. A 4 x 4 box at the origin has cx2 = cy2 =
    // 3; row 0 gives dy = -3, limit = 256 - 144 = 112 and reach = 2, so x is 1 or 2 and the span
    // is [1,3). Row 1 gives limit 240, reach 3 and [0,4). The products fit int64 while width times
    // height stays below about 3.0e9.
    EllipseSpans(int l, int t, int r, int b) : t_(t), b_(b) {
        // Twice the coordinates keep the centre and the radii whole.
        const int64_t cx2 = l + r - 1, cy2 = t + b - 1;
        const int64_t dx2 = r - l, dy2 = b - t;  // the diameters
        for (int y = t; y < b; ++y) {
            const int64_t dy = 2 * int64_t(y) - cy2;
            // The widest |2x - cx2| with dx^2 dy2^2 + dy^2 dx2^2 <= dx2^2 dy2^2.
            const int64_t limit = dx2 * dx2 * dy2 * dy2 - dy * dy * dx2 * dx2;
            int64_t reach = -1;
            if (limit >= 0) {
                // The square root in double can land one off, so the two loops settle reach with
                // whole numbers.
                reach = int64_t(std::sqrt(double(limit) / double(dy2 * dy2)));
                while (reach > 0 && reach * reach * dy2 * dy2 > limit) --reach;
                while ((reach + 1) * (reach + 1) * dy2 * dy2 <= limit) ++reach;
            }
            // Pixels x with |2x - cx2| <= reach.
            if (reach < 0) {
                spans_.emplace_back(0, 0);
                continue;
            }
            // Integer division truncates towards zero, so negative values need their own branch:
            // -3 must give -2, not -1. Boxes left of the origin depend on it.
            auto floorHalf = [](int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
            const int64_t x0 = -floorHalf(-(cx2 - reach));  // the ceiling
            // With an even width a reach of 0 hits no pixel centre; x0 then equals x1 and
            // Coverage::Add drops the span.
            const int64_t x1 = floorHalf(cx2 + reach) + 1;
            spans_.emplace_back(int(x0), int(x1));
        }
    }
    // Row y's span, empty outside the ellipse's rows.
    std::pair<int, int> Row(int y) const {
        if (y < t_ || y >= b_) return {0, 0};
        return spans_[size_t(y - t_)];
    }
    // What stays of row y when the outline of pen width is taken away: the
    // pixels whose neighbours up to width away on the row and the column
    // are all inside.
    std::pair<int, int> Inner(int y, int width) const {
        // In the 4 x 4 ellipse with width 1, row 1 shrinks from [0,4) to [1,3), and rows 0 and 2
        // leave that unchanged. Row 0 has row -1 as neighbour, whose {0, 0} forces x0 >= 0 and x1
        // <= 0, so nothing is left.
        auto [x0, x1] = Row(y);
        x0 += width;
        x1 -= width;
        for (int d = 1; d <= width; ++d)
            for (int other : {y - d, y + d}) {
                const auto span = Row(other);
                x0 = std::max(x0, span.first);
                x1 = std::min(x1, span.second);
            }
        return x1 > x0 ? std::make_pair(x0, x1) : std::make_pair(0, 0);
    }

private:
    int t_, b_;
    std::vector<std::pair<int, int>> spans_;
};

}  // namespace

void RectFrame(Coverage* frame, const QzRect& rect, int penWidth) {
    int l, t, r, b;
    Normalise(rect, &l, &t, &r, &b);
    const int w = std::max(1, penWidth);
    for (int y = t; y < b; ++y) {
        // The first and last w rows are solid, and so is every row too narrow for a gap between
        // the sides: at w = 3 a width of 6 is filled, a width of 7 leaves one column open.
        if (y < t + w || y >= b - w || r - l <= 2 * w) {
            frame->Add(y, l, r);
        } else {
            frame->Add(y, l, l + w);
            frame->Add(y, r - w, r);
        }
    }
}

void RectInside(Coverage* inside, const QzRect& rect, int penWidth) {
    int l, t, r, b;
    Normalise(rect, &l, &t, &r, &b);
    // Unlike RectFrame, a width of 0 is kept, and then the whole rectangle is inside. If the pen
    // eats up the height the loop does not run; if it eats up the width, Add drops the spans.
    const int w = std::max(0, penWidth);
    for (int y = t + w; y < b - w; ++y) inside->Add(y, l + w, r - w);
}

void EllipseOutline(Coverage* outline, const QzRect& rect, int penWidth) {
    int l, t, r, b;
    Normalise(rect, &l, &t, &r, &b);
    if (r <= l || b <= t) return;
    const EllipseSpans ellipse(l, t, r, b);
    const int w = std::max(1, penWidth);
    for (int y = t; y < b; ++y) {
        const auto [x0, x1] = ellipse.Row(y);
        const auto [i0, i1] = ellipse.Inner(y, w);
        // With no inside on this row, as at the top and bottom, the whole row belongs to the
        // outline.
        if (i1 <= i0) {
            outline->Add(y, x0, x1);
        } else {
            outline->Add(y, x0, i0);
            outline->Add(y, i1, x1);
        }
    }
}

void EllipseInside(Coverage* inside, const QzRect& rect, int penWidth) {
    int l, t, r, b;
    Normalise(rect, &l, &t, &r, &b);
    if (r <= l || b <= t) return;
    const EllipseSpans ellipse(l, t, r, b);
    for (int y = t; y < b; ++y) {
        // Zero or less means no outline to take away, so the full ellipse is covered, whereas
        // EllipseOutline raises such a width to 1.
        const auto span = penWidth > 0 ? ellipse.Inner(y, penWidth) : ellipse.Row(y);
        inside->Add(y, span.first, span.second);
    }
}

void Line(Coverage* line, QPoint from, QPoint to, int penWidth) {
    // Bresenham's steps from the start; the end point itself is left out.
    int x = from.x(), y = from.y();
    const int dx = std::abs(to.x() - x), dy = -std::abs(to.y() - y);
    const int sx = x < to.x() ? 1 : -1, sy = y < to.y() ? 1 : -1;
    // An even pen has its extra pixel to the right and below: w = 4 gives one pixel before and two
    // after.
    const int w = std::max(1, penWidth), before = (w - 1) / 2, after = w - 1 - before;
    int error = dx + dy;
    // Equal end points cover nothing, whatever the pen width.
    while (x != to.x() || y != to.y()) {
        for (int py = y - before; py <= y + after; ++py)
            for (int px = x - before; px <= x + after; ++px) line->Set(px, py);
        // Both tests use the error from before the step, so both can pass and make a diagonal
        // move. From (0,0) to (3,1) the error starts at 2 and the pixels are (0,0), (1,0) and
        // (2,1).
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y += sy;
        }
    }
}

QRect Apply(QImage* surface, const QRect& clip, const Coverage& covered, Rop rop,
            const Paint& paint) {
    if (!surface || surface->isNull() || rop == Rop::kNop) return QRect();
    const QRect area = clip.intersected(surface->rect());
    if (area.isEmpty()) return QRect();
    QRect changed;
    covered.ForEachSpan([&](int y, int x0, int x1) {
        if (y < area.top() || y > area.bottom()) return;
        x0 = std::max(x0, area.left());
        // QRect::right() is the last column inside, while x1 is one past the end.
        x1 = std::min(x1, area.right() + 1);
        if (x1 <= x0) return;
        auto* row = reinterpret_cast<QRgb*>(surface->scanLine(y));
        for (int x = x0; x < x1; ++x) {
            QRgb colour = paint.colour;
            // The pattern is indexed by surface position, not by figure, so adjoining figures
            // continue it. For x = 10 the mask is 0x80 >> 2 = 0x20. A skipped 0 bit leaves the
            // pixel alone under every operation, kNot and kBlack included.
            if (paint.patterned && !(paint.rows[y & 7] & (0x80 >> (x & 7)))) {
                if (!paint.opaqueBackground) continue;
                colour = paint.background;
            }
            QRgb& p = row[x];
            switch (rop) {
            case Rop::kBlack:
                p = 0xFF000000;
                break;
            case Rop::kNot:
                // Inverting would clear an opaque alpha byte, so it is set again; the colour bits
                // alone toggle.
                p = ~p | 0xFF000000;
                break;
            case Rop::kCopyPen:
                p = colour | 0xFF000000;
                break;
            case Rop::kNotCopyPen:
                p = ~colour | 0xFF000000;
                break;
            case Rop::kNop:
                break;
            }
        }
        // Counts the whole clipped span, including pixels a transparent pattern skipped.
        changed |= QRect(x0, y, x1 - x0, 1);
    });
    return changed;
}

}  // namespace QzFeedbackRaster
