// Compression of movie frames: 'jpeg' frames by libjpeg for movies made from
// pictures, 'cvid' frames by FFmpeg's Cinepak encoder for the tiles of VR
// panoramas. Frames are top-down rows of R, G, B bytes.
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

// One Cinepak key frame of the frame. Cinepak codes 4 x 4 blocks, so the
// frame is padded to multiples of 4 by copying its last column and row; the
// coded size goes to codedWidth and codedHeight. Every call has an encoder of
// its own, so calls may run on several threads at once.
bool QzCompressCinepakFrame(const uint8_t* rgb, size_t rowBytes, int width, int height,
                            std::string* out, int* codedWidth, int* codedHeight);
