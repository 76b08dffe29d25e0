// The two box transitions: a ring of bands 8 pixels wide at the sides and 6
// high at the top and bottom, painted a band at a time, either shrinking from
// the area's edge towards its centre or growing from a small box at the
// centre out to the edge.
#pragma once

#include "app/slideshow/QzXTransition.h"

class QzBoxTransition final : public QzXTransition
{
public:
    static constexpr int kStepWidth = 8;
    static constexpr int kStepHeight = 6;
    // outward: grows from the centre; else shrinks towards it.
    explicit QzBoxTransition(bool outward) : m_outward(outward) {}
    int First(QzRect& rect) override;
    int Next(QzRect& rect) override;

private:
    int NextInward(QzRect& rect);
    int NextOutward(QzRect& rect);

    bool m_outward;
    QzRect m_box;
    int m_phase = 1;  // which band of the ring comes next, 1..4
};
