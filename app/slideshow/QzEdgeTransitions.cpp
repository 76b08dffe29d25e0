/*
 * Moves a band across an area by rewriting one pair of the rectangle's edges while the other pair
 * spans the area. The caller's rectangle holds the band's position between calls, so it must come
 * back to Next unchanged. The object keeps the area and, for the blinds, the pass number. Areas
 * start at 0, 0, as QzXSlide::Draw passes them.
 */
#include "app/slideshow/QzEdgeTransitions.h"

#include <algorithm>

namespace {

// The low and high edge of a rectangle along the band's direction of motion
// (vertical: top and bottom) or across it.
int16_t& BandLow(QzRect& r, bool vertical) { return vertical ? r.top : r.left; }
int16_t& BandHigh(QzRect& r, bool vertical) { return vertical ? r.bottom : r.right; }

}  // namespace

int QzWipeTransition::First(QzRect& rect) {
    m_area = rect;
    const bool v = m_motion.vertical;
    const int end = BandHigh(m_area, v);
    // The band spans the area across its motion.
    BandLow(rect, !v) = BandLow(m_area, !v);
    BandHigh(rect, !v) = BandHigh(m_area, !v);
    BandLow(rect, v) = Coordinate(m_motion.forward ? 0 : end - kStep);
    BandHigh(rect, v) = Coordinate(m_motion.forward ? kStep : end);
    return 1;
}

int QzWipeTransition::Next(QzRect& rect) {
    const bool v = m_motion.vertical;
    int16_t& low = BandLow(rect, v);
    int16_t& high = BandHigh(rect, v);
    if (m_motion.forward) {
        const int end = BandHigh(m_area, v);
        if (high == end) return 0;
        low = Coordinate(low + kStep);
        // The last band is cut at the edge: with end 20 the bands are 0 to 8, 8 to 16 and 16 to
        // 20.
        high = Coordinate(std::min(high + kStep, end));
    } else {
        if (low == 0) return 0;
        high = Coordinate(high - kStep);
        low = Coordinate(std::max(low - kStep, 0));
    }
    return 1;
}

int QzBlindsTransition::First(QzRect& rect) {
    m_area = rect;
    m_pass = 0;
    BandLow(rect, !m_vertical) = BandLow(m_area, !m_vertical);
    BandHigh(rect, !m_vertical) = BandHigh(m_area, !m_vertical);
    BandLow(rect, m_vertical) = BandLow(m_area, m_vertical);
    BandHigh(rect, m_vertical) = kStripe;
    return 1;
}

int QzBlindsTransition::Next(QzRect& rect) {
    const int start = BandLow(m_area, m_vertical);
    const int end = BandHigh(m_area, m_vertical);
    int low = BandLow(rect, m_vertical) + kPeriod;
    int high = BandHigh(rect, m_vertical) + kPeriod;
    if (low >= end) {
        if (++m_pass == kPasses) return 0;
        // Each pass starts one stripe further on, so 16 passes of 2 pixels fill the period of 32:
        // pass 1 paints 2 to 4, 34 to 36 and so on.
        low = start + m_pass * kStripe;
        high = low + kStripe;
    }
    BandLow(rect, m_vertical) = Coordinate(low);
    BandHigh(rect, m_vertical) = Coordinate(std::min(high, end));
    return 1;
}
