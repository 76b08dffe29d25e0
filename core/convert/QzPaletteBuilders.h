// The palettes the program makes for pictures that become indexed, and the
// tests that recognise them.
//
// The fixed palette is a 6 x 6 x 6 colour cube (levels 0, 51, ..., 255; index
// r * 36 + g * 6 + b, blue fastest) followed by ten greys that are multiples
// of 17 but not cube levels; the 16-colour palette is the VGA set; the optimal
// palette is a median cut of the picture's 5-bit-per-channel histogram.
#pragma once

#include <cstdint>
#include <memory>

class QzPalette;
class QzXImage;

// Palette ids of colour maps read from files: equal ids mean equal maps.
constexpr uint16_t kQzColorCubePaletteId = 1;

// A colour map as the TIFF layer keeps it.
struct QzColorMap {
    uint16_t id = 0;
    uint16_t count = 0;
    uint8_t entries[256][3] = {};
};

// bits 8: the fixed 226-colour palette; bits 4: the 16 VGA colours; other
// bits: 11 (nothing done) and no palette. 2 when out of memory.
int CreateStandardPalette(std::unique_ptr<QzPalette>& out, int bits);

// A palette of count entries cut from the picture's colours (seen through an
// RGB view). weighted adds a quarter of the picture's pixels to each of 15
// primary and secondary colour cells so they win boxes. Entries past the
// number of boxes found are black. 0, 2 when out of memory, or the view's
// attach status.
int CreateOptimalPalette(std::unique_ptr<QzPalette>& out, QzXImage* picture, int count,
                         int weighted);

// 1 when the palette has at least 216 colours, each one a cube colour or a
// grey, and all 216 cube colours occur.
int IsColorCubePalette(const QzPalette* palette);
// 1 when the palette is exactly the 16 VGA colours in order.
int IsVgaPalette(const QzPalette* palette);
// 1 when neither test above holds.
int IsCustomPalette(const QzPalette* palette);
// 1 when its first 216 entries are the cube in cube order, so a cube index
// is the palette index.
int IsColorCubeOrderedPalette(const QzPalette& palette);

// 1 when the colour map looks like the cube: its entries 0, 1, 6, 7, 12, 13,
// 18, 19 (or the same counted from the end) are the cube's first colours, or
// all components of a few sample entries are cube levels.
int IsColorCubeColorMap(const QzColorMap& map);

// A fresh palette id for a colour map read from a file. Starts at 2 and never
// hands out 0 or the cube's id 1, also after wrapping.
uint16_t NewPaletteId();
