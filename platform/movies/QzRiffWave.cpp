#include "platform/movies/QzRiffWave.h"

namespace {

// No WAVE file has more than a handful of chunks; a file of millions of empty
// chunks is not walked to its end.
constexpr int kMaxRiffChunks = 4096;

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool IdIs(const uint8_t* p, const char (&id)[5]) {
    return p[0] == uint8_t(id[0]) && p[1] == uint8_t(id[1]) && p[2] == uint8_t(id[2]) &&
           p[3] == uint8_t(id[3]);
}

struct Chunk {
    uint64_t body = 0;
    uint32_t size = 0;
};

enum class Find { kFound, kMissing, kPastEnd, kReadError };

// Looks for the chunk id among the chunks from at up to end; *next is left
// after the chunk found (its padding included).
Find FindChunk(QzMovieByteSource& source, uint64_t at, uint64_t end, const char (&id)[5],
               Chunk* out, uint64_t* next) {
    for (int n = 0; n < kMaxRiffChunks && end >= at && end - at >= 8; ++n) {
        uint8_t head[8];
        const int64_t got = source.ReadAt(at, head, 8);
        if (got < 0) return Find::kReadError;
        if (got != 8) return Find::kMissing;
        const uint32_t size = Le32(head + 4);
        const uint64_t body = at + 8;
        if (IdIs(head, id)) {
            if (size > end - body) return Find::kPastEnd;
            out->body = body;
            out->size = size;
            *next = body + size + (size & 1);
            return Find::kFound;
        }
        at = body + uint64_t(size) + (size & 1);
    }
    return Find::kMissing;
}

}  // namespace

int ReadQzWaveLayout(QzMovieByteSource& source, QzWaveLayout* out) {
    if (!out) return kQzWaveNotWave;
    const uint64_t fileSize = source.Size();
    uint8_t head[12];
    const int64_t got = source.ReadAt(0, head, 12);
    if (got < 0) return kQzWaveReadError;
    if (got != 12 || !IdIs(head, "RIFF") || !IdIs(head + 8, "WAVE")) return kQzWaveNotWave;
    // Programs that write while they record leave the RIFF size at 0 or too
    // large; the chunks inside are still bounded by the file.
    const uint64_t riffEnd = 8 + uint64_t(Le32(head + 4)) < fileSize && Le32(head + 4) >= 4
                                 ? 8 + uint64_t(Le32(head + 4))
                                 : fileSize;

    QzWaveLayout layout;
    Chunk fmt, data;
    uint64_t after = 0;
    switch (FindChunk(source, 12, riffEnd, "fmt ", &fmt, &after)) {
    case Find::kFound:
        break;
    case Find::kReadError:
        return kQzWaveReadError;
    default:
        return kQzWaveNoFormat;
    }
    layout.formatOffset = fmt.body;
    layout.formatSize = fmt.size;
    if (fmt.size >= 16) {
        uint8_t pcm[16];
        const int64_t n = source.ReadAt(fmt.body, pcm, 16);
        if (n < 0) return kQzWaveReadError;
        if (n != 16) return kQzWaveNoFormat;
        layout.formatTag = Le16(pcm);
        layout.channels = Le16(pcm + 2);
        layout.sampleRate = Le32(pcm + 4);
        layout.blockAlign = Le16(pcm + 12);
        layout.bitsPerSample = Le16(pcm + 14);
    }
    uint64_t ignored = 0;
    switch (FindChunk(source, after, riffEnd, "data", &data, &ignored)) {
    case Find::kFound:
        break;
    case Find::kReadError:
        return kQzWaveReadError;
    default:
        return kQzWaveNoData;
    }
    if (data.size == 0) return kQzWaveEmptyData;
    layout.dataOffset = data.body;
    layout.dataSize = data.size;
    *out = layout;
    return kQzWaveOk;
}
