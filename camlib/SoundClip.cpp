/*
 * Expands packed 4-bit codes behind a header into twice as many 8-bit samples, inside the same
 * buffer. The codes are first moved to the buffer's end, then fed in order through one freshly
 * reset decoder. Its step and accumulator carry over from code to code, so decoding cannot start
 * midway.
 */
#include "camlib/SoundClip.h"

#include <algorithm>
#include <cstring>

#include "camlib/CamCommandTable.h"

namespace {
constexpr int kAccumulatorLow = -512;
constexpr int kAccumulatorHigh = 511;
constexpr int kStepLow = 1;
constexpr int kStepHigh = 48;
}  // namespace

uint8_t SoundNibbleDecoder::Decode(int code) {
    code &= 0x0F;
    const bool negative = code >= 8;
    // Codes 8 to 15 stand for -8 to -1. From a fresh decoder, code 7 adds 21, giving sample 133
    // and step 5; code 9 would subtract 19.
    const int m = negative ? 16 - code : code;
    const int s = step_;
    int delta = 0;
    int next = s;
    switch (m) {
    case 0:
        delta = 0;
        next = (3 * s) >> 2;
        break;
    case 1:
        delta = s;
        next = (3 * s) >> 2;
        break;
    case 2:
    case 3:
    case 4:
        delta = m * s;
        break;
    case 5:
        delta = 5 * s + (s >> 1);
        next = s + (s >> 2);
        break;
    case 6:
        delta = (15 * s) >> 1;
        next = 2 * s;
        break;
    case 7:
        // Code 7 and code 9 share a magnitude but not a delta.
        delta = (code == 7 ? 10 * s : 9 * s) + (s >> 1);
        next = 2 * s + (s >> 1);
        break;
    default:  // code 8
        delta = 12 * s + (s >> 1);
        next = 5 * s;
        break;
    }
    accumulator_ += negative ? -delta : delta;
    // The limits make the shifted value -128 to 127, so the sample fits 0 to 255 without wrapping.
    accumulator_ = std::clamp(accumulator_, kAccumulatorLow, kAccumulatorHigh);
    // A step of 0 could never grow again, and (3 * 1) >> 2 would produce one.
    step_ = std::clamp(next, kStepLow, kStepHigh);
    return static_cast<uint8_t>((accumulator_ >> 2) + 128);
}

void DecodeSoundClip(uint8_t* clip, uint32_t delivered) {
    const uint32_t header = dravlink::kWaveHeaderBytes;
    if (delivered < header) return;
    const uint32_t n = (delivered - header) / 2;
    // Move the codes up out of the way of the samples, which then never
    // overtake the code they come from.
    std::memmove(clip + header + n, clip + header, n);
    SoundNibbleDecoder decoder;
    decoder.Reset();
    uint8_t* out = clip + header;
    const uint8_t* in = clip + header + n;
    for (uint32_t i = 0; i < n; ++i) {
        // Taken out before the writes: in the last round the second sample lands on this very
        // byte.
        const uint8_t packed = in[i];
        *out++ = decoder.Decode(packed >> 4);
        *out++ = decoder.Decode(packed & 0x0F);
    }
}
