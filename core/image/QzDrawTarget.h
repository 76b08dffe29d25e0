// Where a device-context picture draws: the small drawing interface through
// which the core puts pixels on a screen, printer or offscreen surface
// without knowing the toolkit. The framework implements it with QPainter.
#pragma once

#include <cstdint>

class QzDrawTarget
{
public:
    virtual ~QzDrawTarget() = default;

    // Draws one row of count pixels, 3 bytes each in the order B, G, R, with
    // its first pixel at device position (x, y).
    virtual void DrawRowBgr(int x, int y, const uint8_t* bgr, int count) = 0;
};
