// One block of rows that a sink received, as the image the surface draws in
// one go. Colour blocks are converted to the surface's own 32-bit format
// while copying: drawing B, G, R rows directly makes the painter convert them
// itself at several times the cost. The caller's rows are never changed.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>

// width x height pixels of B, G, R rows rowBytes apart, opaque. A null image
// when memory runs out.
QImage BgrBlockImage(const uint8_t* rows, size_t rowBytes, int width, int height);

// The same with every pixel of exactly the key colour (R, G, B) transparent.
QImage KeyedBgrBlockImage(const uint8_t* rows, size_t rowBytes, int width, int height,
                          const uint8_t* keyRgb);

// One-byte grey rows, wrapped without a copy: the image is valid while rows is.
QImage GrayBlockImage(const uint8_t* rows, size_t rowBytes, int width, int height);
