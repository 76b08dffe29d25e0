/*
 * Each function is independent and keeps no state: the two colour ones allocate an image and fill
 * it row by row, while the grey one only points at the caller's memory.
 */
#include "framework/drawing/QzBlockImage.h"

QImage BgrBlockImage(const uint8_t* rows, size_t rowBytes, int width, int height) {
    QImage block(width, height, QImage::Format_RGB32);
    // Also taken when width or height is zero or less, since such an image has no rows to write.
    if (block.isNull()) return block;
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = rows + size_t(y) * rowBytes;
        auto* out = reinterpret_cast<QRgb*>(block.scanLine(y));
        // Bytes 1, 2, 3 become 0xFF030201.
        for (int x = 0; x < width; ++x)
            out[x] =
                0xFF000000u | uint32_t(p[3 * x + 2]) << 16 | uint32_t(p[3 * x + 1]) << 8 | p[3 * x];
    }
    return block;
}

QImage KeyedBgrBlockImage(const uint8_t* rows, size_t rowBytes, int width, int height,
                          const uint8_t* keyRgb) {
    QImage block(width, height, QImage::Format_ARGB32_Premultiplied);
    if (block.isNull()) return block;
    // Transparent pixels are all zero once premultiplied; the rest opaque.
    const uint32_t key = uint32_t(keyRgb[0]) << 16 | uint32_t(keyRgb[1]) << 8 | keyRgb[2];
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = rows + size_t(y) * rowBytes;
        auto* out = reinterpret_cast<QRgb*>(block.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uint32_t rgb =
                uint32_t(p[3 * x + 2]) << 16 | uint32_t(p[3 * x + 1]) << 8 | p[3 * x];
            // The comparison comes before alpha is added, as key has none; black under another key
            // becomes 0xFF000000, distinct from transparent 0.
            out[x] = rgb == key ? 0u : 0xFF000000u | rgb;
        }
    }
    return block;
}

QImage GrayBlockImage(const uint8_t* rows, size_t rowBytes, int width, int height) {
    // Passing rowBytes lets rows have any spacing, not just Qt's default 4-byte alignment.
    return QImage(rows, width, height, qsizetype(rowBytes), QImage::Format_Grayscale8);
}
