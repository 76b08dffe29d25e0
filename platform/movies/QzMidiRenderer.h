// MIDI files rendered to sound by FluidSynth with Debian's small General
// MIDI sound font, ahead of playing: background sounds are short, and a
// rendered file has an exact duration and plays through the same sink as
// every other sound.
#pragma once

#include <string>

#include "platform/movies/QzSoundDecoder.h"

class QzMidiRenderer
{
public:
    // Where the sound font is looked for, first found wins.
    static const char* const kSoundFonts[];
    static constexpr int kSampleRate = 44100;
    // A MIDI file longer than this is cut: 20 minutes of sound.
    static constexpr long kMaxFrames = 20L * 60 * kSampleRate;

    // Renders path to 16-bit stereo at 44.1 kHz; false when FluidSynth, the
    // sound font or the file is not usable.
    bool Render(const char* path, std::string* pcm, QzPcmFormat* format);
};
