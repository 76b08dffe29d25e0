// The transitions that move a band across the area: the four wipes (one
// band of 8 pixels sweeping from one side to the other) and the two blinds
// (stripes of 2 pixels, every 32nd first, in 16 passes). Each kind is one
// row of a table saying which edges move and which way.
#pragma once

#include "app/slideshow/QzXTransition.h"

// Which pair of edges a band moves and which way it goes.
struct QzBandMotion {
    bool vertical;  // true: the band moves up or down (top and bottom edges)
    bool forward;   // true: towards larger coordinates
};

class QzWipeTransition final : public QzXTransition
{
public:
    static constexpr int kStep = 8;
    explicit QzWipeTransition(QzBandMotion motion) : m_motion(motion) {}
    int First(QzRect& rect) override;
    int Next(QzRect& rect) override;

private:
    QzBandMotion m_motion;
};

class QzBlindsTransition final : public QzXTransition
{
public:
    static constexpr int kPeriod = 32;
    static constexpr int kStripe = 2;
    static constexpr int kPasses = 16;
    // vertical: horizontal stripes (the top and bottom edges move), as the
    // horizontal blinds have them.
    explicit QzBlindsTransition(bool vertical) : m_vertical(vertical) {}
    int First(QzRect& rect) override;
    int Next(QzRect& rect) override;

private:
    bool m_vertical;
    int m_pass = 0;
};
