#pragma once
// The camera's sound clips: a 44-byte WAVE header, then 4-bit codes two to a
// byte (high nibble first) that expand to 8-bit samples. The decoder keeps a
// step and an accumulator; each code moves the accumulator by a multiple of
// the step and grows or shrinks the step.

#include <cstdint>

class SoundNibbleDecoder
{
public:
    void Reset() {
        step_ = 2;
        accumulator_ = 0;
    }
    // The 8-bit sample for one 4-bit code.
    uint8_t Decode(int code);

private:
    int step_ = 2;
    int accumulator_ = 0;
};

// Expands a clip in place. delivered is the size after expansion, header
// included (at least 44); the clip's buffer holds delivered bytes and its
// first 44 + (delivered - 44) / 2 bytes are the header and the packed codes.
void DecodeSoundClip(uint8_t* clip, uint32_t delivered);
