/*
 * Splits an area into bands that paint it ring by ring. First copies the area and returns a
 * starting rectangle; Next then returns a band at a time, steps m_phase through 1 to 4, tests for
 * the end only before a new ring and gives 0 there. The position is kept in m_box, not in the
 * caller's rectangle. The area must start at 0, 0, as QzXSlide::Draw arranges.
 */
#include "app/slideshow/QzBoxTransitions.h"

#include <algorithm>

int QzBoxTransition::First(QzRect& rect) {
    m_area = rect;
    m_phase = 1;
    if (m_outward) {
        const int left = (m_area.right - m_area.left) / 2 - kStepWidth / 2;
        const int top = (m_area.bottom - m_area.top) / 2 - kStepHeight / 2;
        m_box = MakeRect(left, top, left + kStepWidth, top + kStepHeight);
        rect = m_box;
    } else {
        m_box = m_area;
        rect = MakeRect(0, 0, 1, 1);
    }
    return 1;
}

int QzBoxTransition::Next(QzRect& rect) { return m_outward ? NextOutward(rect) : NextInward(rect); }

int QzBoxTransition::NextInward(QzRect& rect) {
    const int l = m_box.left, t = m_box.top, r = m_box.right, b = m_box.bottom;
    switch (m_phase) {
    case 1:
        if (m_box.IsEmpty()) return 0;
        rect = MakeRect(l, t, r, t + kStepHeight);
        break;
    case 2:
        rect = MakeRect(r - kStepWidth, t + kStepHeight, r, b - kStepHeight);
        break;
    case 3:
        rect = MakeRect(l, b - kStepHeight, r, b);
        break;
    default:
        rect = MakeRect(l, t + kStepHeight, l + kStepWidth, b - kStepHeight);
        // The ring is complete, so the box moves in past it: 0, 0, 40, 30 becomes 8, 6, 32, 24.
        m_box = MakeRect(l + kStepWidth, t + kStepHeight, r - kStepWidth, b - kStepHeight);
        break;
    }
    m_phase = m_phase % 4 + 1;
    return 1;
}

int QzBoxTransition::NextOutward(QzRect& rect) {
    if (m_phase == 1) {
        if (QzRect::IsEqual(m_box, m_area)) return 0;
        // The box grows before its ring is painted, held at the area's edges so that it ends equal
        // to m_area. In a 40 x 30 area it goes from 16, 12, 24, 18 to 8, 6, 32, 24 and then to the
        // whole area.
        m_box = MakeRect(std::max(m_box.left - kStepWidth, int(m_area.left)),
                         std::max(m_box.top - kStepHeight, int(m_area.top)),
                         std::min(m_box.right + kStepWidth, int(m_area.right)),
                         std::min(m_box.bottom + kStepHeight, int(m_area.bottom)));
    }
    const int l = m_box.left, t = m_box.top, r = m_box.right, b = m_box.bottom;
    switch (m_phase) {
    case 1:
        rect = MakeRect(l + kStepWidth, t, r - kStepWidth, t + kStepHeight);
        break;
    case 2:
        rect = MakeRect(r - kStepWidth, t, r, b - kStepHeight);
        break;
    case 3:
        rect = MakeRect(l + kStepWidth, b - kStepHeight, r, b);
        break;
    default:
        rect = MakeRect(l, t, l + kStepWidth, b);
        break;
    }
    m_phase = m_phase % 4 + 1;
    return 1;
}
