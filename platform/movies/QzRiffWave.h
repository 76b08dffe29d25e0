// Our reader of a RIFF WAVE file's layout: where its format chunk and its
// sample data lie. The recording dialog's clips and the slide show's
// background sounds are checked with it before they play.
//
// A RIFF file is a 'RIFF' chunk whose body starts with a form type ('WAVE')
// and holds chunks of an id, a 32-bit little-endian size and the body, each
// body padded to an even length. The reader goes into the RIFF chunk of form
// 'WAVE', finds its 'fmt ' chunk, then the 'data' chunk that follows it,
// passing over anything else ('LIST', 'fact', padding). It never reads
// outside the bytes the source has, and it refuses a format or data chunk
// whose size runs past the end of the file instead of trusting it: callers
// allocate by these sizes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/movies/QzMovieHeader.h"

struct QzWaveLayout {
    uint64_t formatOffset = 0;  // first byte of the 'fmt ' body
    uint32_t formatSize = 0;
    uint64_t dataOffset = 0;  // first byte of the sample data
    uint32_t dataSize = 0;
    // From the format chunk when it holds at least the 16 bytes of a PCM
    // format; 0 otherwise.
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

// Answers of ReadQzWaveLayout.
enum QzWaveResult {
    kQzWaveOk = 0,
    kQzWaveReadError = 1,  // the source failed to read
    kQzWaveNotWave = 2,    // no RIFF chunk of form 'WAVE'
    kQzWaveNoFormat = 3,   // no 'fmt ' chunk, or one that runs past the end
    kQzWaveNoData = 4,     // no 'data' chunk after the format, or one past the end
    kQzWaveEmptyData = 5,  // the 'data' chunk is empty
};

int ReadQzWaveLayout(QzMovieByteSource& source, QzWaveLayout* out);
