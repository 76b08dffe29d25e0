// Draws the edges of selection shapes into a mask through two callbacks:
// hard lines (every pixel the plotter's value), and anti-aliased sloped
// edges whose pixels take a coverage by their distance from the ideal line,
// measured in 1/16384 pixel. A run of an anti-aliased edge whose ends are
// enclosed by selected pixels on their outer side lies inside the shape and
// takes the inner curve; otherwise the outer one.
#pragma once

#include <cstdint>

struct QzLinePlotter {
    using PutPixel = void (*)(int16_t x, int16_t y, uint8_t value, void* user);
    // Non-zero bytes count as inside the shape.
    using GetPixel = uint8_t (*)(int16_t x, int16_t y, void* user);

    PutPixel put = nullptr;
    GetPixel get = nullptr;
    void* user = nullptr;
    uint8_t value = 255;

    // The line from (x0, y0) to (x1, y1), both ends included. Horizontal and
    // vertical lines, and every line without smooth, are hard; smooth sloped
    // lines are anti-aliased (edgePass is passed by the mask builder's
    // second pass and changes nothing here).
    void PlotLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int smooth, int edgePass);

    // The coverage at distance d (1/16384 pixel) on the outer and the inner
    // curve.
    static uint8_t OuterCoverage(int d);
    static uint8_t InnerCoverage(int d);
};
