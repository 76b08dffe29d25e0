// Compression of movie frames: 'jpeg' frames by libjpeg for movies made from
// pictures. Frames are top-down rows of R, G, B bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// QuickTime's quality scale (0..1023, 512 "normal") on libjpeg's 1..100:
// round(q x 100 / 1023), so 512 gives 50.
int QzJpegQualityFromCodecQuality(int quality);

// One baseline JFIF picture of the frame; false when libjpeg failed (out of
// memory) or the size is outside 1..32767.
bool QzCompressJpegFrame(const uint8_t* rgb, size_t rowBytes, int width, int height,
                         int codecQuality, std::string* out);
