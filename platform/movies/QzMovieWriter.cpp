/*
 * Streams sample data straight to disk and keeps only the tables that locate it in memory. Create
 * writes the file's head and opens the 'mdat' atom; AddSample and AddSoundChunk then append bytes
 * through WriteData and record offset, size, duration and description in the Track. Finish patches
 * the 'mdat' size and appends the 'moov' that MovieAtom builds from those tables. m_offset follows
 * the end of the file, so it must advance with each write. The first failure stays in m_error and
 * stops later writes, so a caller can add many samples and learn the outcome from Finish.
 */
#include "platform/movies/QzMovieWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>

#include "platform/movies/QzAtomWriter.h"

namespace {

// Seconds from 1904-01-01, QuickTime's epoch, to 1970-01-01.
constexpr uint64_t kEpoch1904 = 2082844800ull;

// The first eight entries are 16.16 fixed, so 0x10000 is 1.0; the last is 2.30 fixed, where 1.0 is
// 0x40000000.
const uint32_t kIdentityMatrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};

void WriteMatrix(QzAtomBuffer& b) {
    for (uint32_t m : kIdentityMatrix) b.U32(m);
}

// a x b / c without overflow for the sizes movies have.
uint64_t ScaleTime(uint64_t value, uint32_t to, uint32_t from) {
    if (from == 0) return 0;
    // The product can need 96 bits, hence the 128-bit step. The result is rounded down: 1001 units
    // at scale 30000 become 20 at scale 600 (20.02 before rounding).
    return uint64_t((unsigned __int128)value * to / from);
}

}  // namespace

std::string QzPlainDescription(uint32_t format, const std::string& extra) {
    QzAtomBuffer b;
    const size_t start = b.Begin(format);
    b.Zeros(6);
    // Data reference index 1 is the single 'dref' entry that MovieAtom writes for each track.
    b.U16(1);
    b.Bytes(extra);
    b.End(start);
    return b.Data();
}

std::string QzVideoDescription(uint32_t codec, int width, int height, const char* compressorName,
                               uint32_t spatialQuality) {
    QzAtomBuffer b;
    b.U16(0);  // version
    b.U16(0);  // revision
    b.U32(0);  // vendor
    b.U32(0);  // temporal quality
    b.U32(spatialQuality);
    b.U16(uint16_t(width));
    b.U16(uint16_t(height));
    // 72 dpi in 16.16 fixed, horizontal and then vertical.
    b.U32(72u << 16);  // resolution
    b.U32(72u << 16);
    b.U32(0);  // data size
    b.U16(1);  // frames per sample
    b.PascalString(compressorName, 32);
    b.U16(24);      // depth
    b.U16(0xFFFF);  // no colour table
    return QzPlainDescription(codec, b.Data());
}

std::string QzSoundDescription(uint32_t format, int channels, int bits, uint32_t sampleRate) {
    QzAtomBuffer b;
    b.U16(0);  // version
    b.U16(0);  // revision
    b.U32(0);  // vendor
    b.U16(uint16_t(channels));
    b.U16(uint16_t(bits));
    b.U16(0);  // compression id
    b.U16(0);  // packet size
    // The field is 16.16 fixed, so the whole part has 16 bits: 44100 fits, while 96000 would lose
    // its top bit and read as 30464. Such rates are written as 0.
    b.U32(sampleRate > 0xFFFF ? 0 : sampleRate << 16);
    return QzPlainDescription(format, b.Data());
}

// What is known of one track while its samples arrive. Everything here stays in memory until
// MovieAtom turns it into the track's atoms; the sample bytes themselves are not kept.
struct QzMovieWriter::Track {
    uint32_t id = 0;
    uint32_t handler = 0;
    uint32_t timeScale = 600;
    int width = 0, height = 0, volume = 0;
    bool enabled = true;
    std::vector<std::string> descriptions;
    struct Chunk {
        uint64_t offset;
        uint32_t samples;
        uint32_t description;  // 1-based
    };
    // In file order, since each chunk is recorded right after its bytes are appended. A chunk's
    // number in the sample table is its index here plus 1.
    std::vector<Chunk> chunks;
    std::vector<uint32_t> sizes;  // per sample; empty when uniformSize applies
    uint32_t uniformSize = 0;     // sound: every sample this size
    uint64_t sampleCount = 0;
    std::vector<std::pair<uint32_t, uint32_t>> durations;  // runs of (count, duration)
    // Filled for each sync sample, but written only once allSync is false: a track without 'stss'
    // counts every sample as sync.
    std::vector<uint32_t> syncSamples;                     // 1-based
    bool allSync = true;
    uint64_t mediaDuration = 0;
    struct Edit {
        uint64_t duration;
        int64_t mediaTime;
        int32_t rate;
    };
    std::vector<Edit> edits;
    std::vector<std::pair<uint32_t, uint32_t>> references;  // (type, track id)

    // Answers the 1-based 'stsd' index for a description, comparing with the last entry only.
    // Samples described A, A, B, A therefore give three entries and the indices 1, 1, 2, 3.
    uint32_t DescriptionIndex(const std::string& description) {
        if (descriptions.empty() || descriptions.back() != description)
            descriptions.push_back(description);
        return uint32_t(descriptions.size());
    }
    // Extends the last run when the duration repeats, as 'stts' stores it. Three samples of 20 and
    // one of 40 become (3, 20), (1, 40), with a mediaDuration of 100.
    void AddDurations(uint32_t count, uint32_t duration) {
        if (!durations.empty() && durations.back().second == duration)
            durations.back().first += count;
        else
            durations.emplace_back(count, duration);
        // Widened before multiplying, since count times duration can pass 32 bits.
        mediaDuration += uint64_t(count) * duration;
    }
};

QzMovieWriter::QzMovieWriter(uint32_t movieTimeScale) : m_movieTimeScale(movieTimeScale) {}

QzMovieWriter::~QzMovieWriter() {
    // Finish sets m_fd to -1, so a descriptor still open here means the movie was never finished.
    // That includes a Create that opened the file but failed to write its head.
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_path.c_str());
    }
    // The tracks are owned through raw pointers, which is one reason the class cannot be copied.
    for (Track* t : m_tracks) delete t;
}

int QzMovieWriter::Create(const char* path) {
    // A failure here stays in m_error and Create does not reset it, so later writes fail too.
    // After an error, use a new writer rather than calling Create again.
    if (m_fd >= 0 || !path || !*path) return m_error = EINVAL;
    // O_EXCL also matters to the destructor: the file it unlinks is one this writer made, not one
    // that was already there.
    m_fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (m_fd < 0) return m_error = errno;
    m_path = path;
    QzAtomBuffer head;
    const size_t ftyp = head.Begin(QzFourCc("ftyp"));
    head.U32(QzFourCc("qt  "));
    head.U32(0x20050300);
    head.U32(QzFourCc("qt  "));
    head.End(ftyp);
    // The 'ftyp' atom takes 20 bytes, so 'mdat' starts at 20. Its 32-bit size of 1 says that a
    // 64-bit size follows the type, at 28, and the first sample lands at 36.
    m_dataStart = head.Size();
    // The sample data's atom, with a 64-bit size filled in by Finish.
    head.U32(1);
    head.U32(QzFourCc("mdat"));
    head.U64(0);
    if (!WriteData(head.Data().data(), head.Size())) return m_error;
    return 0;
}

// Appends size bytes at the end of the file, looping because write may take only part of them.
// m_offset grows by what was really written, so it matches the file position even when a later
// round fails.
bool QzMovieWriter::WriteData(const void* data, size_t size) {
    if (m_fd < 0) {
        if (!m_error) m_error = EBADF;
        return false;
    }
    if (m_error) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    while (size) {
        const ssize_t n = ::write(m_fd, p, size);
        // A signal interrupted the call before any byte was taken; the same bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so EIO stands for it.
            m_error = n < 0 ? errno : EIO;
            return false;
        }
        p += n;
        size -= size_t(n);
        m_offset += uint64_t(n);
    }
    return true;
}

// Ids start at 1, so id 1 is m_tracks[0]; 0, negative and unknown ids give null, which the callers
// check.
QzMovieWriter::Track* QzMovieWriter::Find(int track) {
    return track >= 1 && size_t(track) <= m_tracks.size() ? m_tracks[size_t(track) - 1] : nullptr;
}

const QzMovieWriter::Track* QzMovieWriter::Find(int track) const {
    return track >= 1 && size_t(track) <= m_tracks.size() ? m_tracks[size_t(track) - 1] : nullptr;
}

int QzMovieWriter::AddTrack(uint32_t handler, uint32_t mediaTimeScale, int width, int height,
                            int volume) {
    auto* t = new Track;
    // The id is the track's position plus 1. Find relies on this, so tracks must not be removed or
    // reordered.
    t->id = uint32_t(m_tracks.size() + 1);
    t->handler = handler;
    // A scale of 0 would make ScaleTime answer 0 for any duration, so 600 is used instead.
    t->timeScale = mediaTimeScale ? mediaTimeScale : 600;
    t->width = width;
    t->height = height;
    t->volume = volume;
    m_tracks.push_back(t);
    return int(t->id);
}

void QzMovieWriter::SetTrackEnabled(int track, bool enabled) {
    if (Track* t = Find(track)) t->enabled = enabled;
}

bool QzMovieWriter::AddSample(int track, const void* data, size_t size, uint32_t duration,
                              const std::string& description, bool sync) {
    Track* t = Find(track);
    // Sizes are 32-bit in 'stsz'. A track that already holds sound chunks is refused, because its
    // 'stsz' has one uniform size and no list of sizes.
    if (!t || size > UINT32_MAX || t->uniformSize) {
        if (!m_error) m_error = EINVAL;
        return false;
    }
    // Taken before WriteData moves m_offset. The tables are changed only after the whole write
    // succeeded, so a failed sample leaves no entry behind.
    const uint64_t at = m_offset;
    if (!WriteData(data, size)) return false;
    t->chunks.push_back({at, 1, t->DescriptionIndex(description)});
    t->sizes.push_back(uint32_t(size));
    ++t->sampleCount;
    t->AddDurations(1, duration);
    if (sync)
        t->syncSamples.push_back(uint32_t(t->sampleCount));
    else
        t->allSync = false;
    return true;
}

bool QzMovieWriter::AddSoundChunk(int track, const void* data, size_t frames, size_t bytesPerFrame,
                                  const std::string& description) {
    Track* t = Find(track);
    // The counterpart of AddSample's check: a track with individually sized samples takes no sound
    // chunks. The division keeps frames * bytesPerFrame from overflowing size_t.
    if (!t || !t->sizes.empty() || frames > UINT32_MAX || bytesPerFrame == 0 ||
        frames > SIZE_MAX / bytesPerFrame) {
        if (!m_error) m_error = EINVAL;
        return false;
    }
    // An empty chunk is left out of the tables, and uniformSize stays as it was.
    if (frames == 0) return true;
    const uint64_t at = m_offset;
    if (!WriteData(data, frames * bytesPerFrame)) return false;
    // As QuickTime stores uncompressed sound: one sample of size 1 per frame;
    // readers take the frame's bytes from the description.
    t->uniformSize = 1;
    // With 1024 frames of 4 bytes, 4096 bytes go to the file, but the tables gain one chunk of
    // 1024 samples, each lasting one unit of the media scale.
    t->chunks.push_back({at, uint32_t(frames), t->DescriptionIndex(description)});
    t->sampleCount += frames;
    t->AddDurations(uint32_t(frames), 1);
    return true;
}

uint64_t QzMovieWriter::GetMediaDuration(int track) const {
    const Track* t = Find(track);
    return t ? t->mediaDuration : 0;
}

void QzMovieWriter::AddEdit(int track, uint64_t duration, int64_t mediaTime, int32_t rate) {
    // Edits are kept in the order added, which is the order they play in. An unknown track is
    // ignored without setting an error.
    if (Track* t = Find(track)) t->edits.push_back({duration, mediaTime, rate});
}

uint64_t QzMovieWriter::GetTrackDuration(int track) const {
    const Track* t = Find(track);
    if (!t) return 0;
    // Without edits the whole media plays once: 48000 units at media scale 48000 give 600 at movie
    // scale 600. Edits are already in the movie's scale and SetMovieTimeScale does not convert
    // them, so set the scale before adding any.
    if (t->edits.empty()) return ScaleTime(t->mediaDuration, m_movieTimeScale, t->timeScale);
    uint64_t sum = 0;
    for (const auto& e : t->edits) sum += e.duration;
    return sum;
}

void QzMovieWriter::AddTrackReference(int track, uint32_t type, int target) {
    // The target id is written as given and not looked up, so it may name a track added later.
    if (Track* t = Find(track)) t->references.emplace_back(type, uint32_t(target));
}

void QzMovieWriter::AddUserData(uint32_t type, const std::string& data) {
    m_userData.emplace_back(type, data);
}

// Builds the whole 'moov' in memory from the tracks' tables. Begin and End calls must pair up and
// nest, inner atoms closing before outer ones. Durations too long for their 32-bit fields are
// written as the largest value instead of wrapping.
std::string QzMovieWriter::MovieAtom() const {
    const uint32_t now = uint32_t(uint64_t(std::time(nullptr)) + kEpoch1904);
    uint64_t movieDuration = 0;
    // The movie lasts as long as its longest track.
    for (size_t i = 0; i < m_tracks.size(); ++i)
        movieDuration = std::max(movieDuration, GetTrackDuration(int(i + 1)));
    // Finish calls this before the 'moov' is appended, so m_offset is still the end of the sample
    // data and no chunk starts beyond it. One choice serves all tracks, and since 'moov' follows
    // the data, its own size shifts no offset.
    const bool wide = m_offset > UINT32_MAX;

    QzAtomBuffer b;
    const size_t moov = b.Begin(QzFourCc("moov"));
    const size_t mvhd = b.Begin(QzFourCc("mvhd"));
    b.U32(0);  // version, flags
    b.U32(now);
    b.U32(now);
    b.U32(m_movieTimeScale);
    b.U32(uint32_t(std::min<uint64_t>(movieDuration, UINT32_MAX)));
    b.U32(0x10000);  // rate
    b.U16(0x100);    // volume
    b.Zeros(10);
    WriteMatrix(b);
    b.Zeros(24);  // preview, poster, selection, current time
    // The next free track id.
    b.U32(uint32_t(m_tracks.size() + 1));
    b.End(mvhd);

    for (const Track* t : m_tracks) {
        const uint64_t trackDuration = GetTrackDuration(int(t->id));
        const size_t trak = b.Begin(QzFourCc("trak"));
        const size_t tkhd = b.Begin(QzFourCc("tkhd"));
        // Flags: enabled, in the movie, in the preview, in the poster.
        b.U32(t->enabled ? 0xF : 0xE);
        b.U32(now);
        b.U32(now);
        b.U32(t->id);
        b.U32(0);
        b.U32(uint32_t(std::min<uint64_t>(trackDuration, UINT32_MAX)));
        b.Zeros(8);
        b.U16(0);  // layer
        b.U16(0);  // alternate group
        b.U16(uint16_t(t->volume));
        b.U16(0);
        WriteMatrix(b);
        // Pixels as 16.16 fixed: 320 is written as 0x01400000.
        b.U32(uint32_t(t->width) << 16);
        b.U32(uint32_t(t->height) << 16);
        b.End(tkhd);

        // Left out without edits; the media then plays from its start, which agrees with
        // GetTrackDuration.
        if (!t->edits.empty()) {
            const size_t edts = b.Begin(QzFourCc("edts"));
            const size_t elst = b.Begin(QzFourCc("elst"));
            b.U32(0);
            b.U32(uint32_t(t->edits.size()));
            for (const auto& e : t->edits) {
                b.U32(uint32_t(std::min<uint64_t>(e.duration, UINT32_MAX)));
                // Narrowing keeps -1 as 0xFFFFFFFF, the mark of an empty edit.
                b.U32(uint32_t(int32_t(e.mediaTime)));
                b.U32(uint32_t(e.rate));
            }
            b.End(elst);
            b.End(edts);
        }
        if (!t->references.empty()) {
            const size_t tref = b.Begin(QzFourCc("tref"));
            for (const auto& [type, target] : t->references) {
                // Each reference gets an atom of its own, even when two share a type.
                const size_t r = b.Begin(type);
                b.U32(target);
                b.End(r);
            }
            b.End(tref);
        }

        const size_t mdia = b.Begin(QzFourCc("mdia"));
        const size_t mdhd = b.Begin(QzFourCc("mdhd"));
        b.U32(0);
        b.U32(now);
        b.U32(now);
        b.U32(t->timeScale);
        b.U32(uint32_t(std::min<uint64_t>(t->mediaDuration, UINT32_MAX)));
        b.U16(0);  // language
        b.U16(0);  // quality
        b.End(mdhd);
        const size_t hdlr = b.Begin(QzFourCc("hdlr"));
        b.U32(0);
        b.U32(QzFourCc("mhlr"));
        b.U32(t->handler);
        b.Zeros(12);
        // 22 is the length byte plus the 21 characters of the name; the data handler's 21 is
        // counted the same way.
        b.PascalString("Velmora media handler", 22);
        b.End(hdlr);

        const size_t minf = b.Begin(QzFourCc("minf"));
        if (t->handler == QzFourCc("vide")) {
            const size_t vmhd = b.Begin(QzFourCc("vmhd"));
            b.U32(1);
            b.U16(0x40);  // dither copy
            b.U16(0x8000);
            b.U16(0x8000);
            b.U16(0x8000);
            b.End(vmhd);
        } else if (t->handler == QzFourCc("soun")) {
            const size_t smhd = b.Begin(QzFourCc("smhd"));
            b.U32(0);
            b.U16(0);  // balance
            b.U16(0);
            b.End(smhd);
        } else {
            const size_t gmhd = b.Begin(QzFourCc("gmhd"));
            const size_t gmin = b.Begin(QzFourCc("gmin"));
            b.U32(0);
            b.U16(0x40);
            b.U16(0x8000);
            b.U16(0x8000);
            b.U16(0x8000);
            b.U16(0);
            b.U16(0);
            b.End(gmin);
            b.End(gmhd);
        }
        // A second 'hdlr', inside 'minf': this one names the handler that fetches the data, the
        // earlier one the handler for the media type.
        const size_t dhlr = b.Begin(QzFourCc("hdlr"));
        b.U32(0);
        b.U32(QzFourCc("dhlr"));
        b.U32(QzFourCc("alis"));
        b.Zeros(12);
        b.PascalString("Velmora data handler", 21);
        b.End(dhlr);
        // The data is in this file: one alias reference flagged "self".
        const size_t dinf = b.Begin(QzFourCc("dinf"));
        const size_t dref = b.Begin(QzFourCc("dref"));
        b.U32(0);
        b.U32(1);
        const size_t alis = b.Begin(QzFourCc("alis"));
        b.U32(1);
        b.End(alis);
        b.End(dref);
        b.End(dinf);

        const size_t stbl = b.Begin(QzFourCc("stbl"));
        const size_t stsd = b.Begin(QzFourCc("stsd"));
        b.U32(0);
        b.U32(uint32_t(t->descriptions.size()));
        // Each description is already a complete entry with its own size and format, so it is
        // copied as it is.
        for (const auto& d : t->descriptions) b.Bytes(d);
        b.End(stsd);
        const size_t stts = b.Begin(QzFourCc("stts"));
        b.U32(0);
        b.U32(uint32_t(t->durations.size()));
        for (const auto& [count, duration] : t->durations) {
            b.U32(count);
            b.U32(duration);
        }
        b.End(stts);
        if (!t->allSync) {
            const size_t stss = b.Begin(QzFourCc("stss"));
            b.U32(0);
            b.U32(uint32_t(t->syncSamples.size()));
            for (uint32_t s : t->syncSamples) b.U32(s);
            b.End(stss);
        }
        // Runs of chunks with the same sample count and description.
        std::vector<std::array<uint32_t, 3>> runs;
        // A run holds its first chunk's number, and lasts until the next run's first chunk. Chunks
        // of 1024, 1024 and 512 samples with description 1 give (1, 1024, 1) and (3, 512, 1).
        for (size_t i = 0; i < t->chunks.size(); ++i) {
            const auto& c = t->chunks[i];
            if (runs.empty() || runs.back()[1] != c.samples || runs.back()[2] != c.description)
                runs.push_back({uint32_t(i + 1), c.samples, c.description});
        }
        const size_t stsc = b.Begin(QzFourCc("stsc"));
        b.U32(0);
        b.U32(uint32_t(runs.size()));
        for (const auto& r : runs) {
            b.U32(r[0]);
            b.U32(r[1]);
            b.U32(r[2]);
        }
        b.End(stsc);
        const size_t stsz = b.Begin(QzFourCc("stsz"));
        b.U32(0);
        b.U32(t->uniformSize);
        b.U32(uint32_t(t->sampleCount));
        // A nonzero uniform size stands for every sample, so the list of sizes follows only when
        // it is 0.
        if (!t->uniformSize)
            for (uint32_t s : t->sizes) b.U32(s);
        b.End(stsz);
        const size_t stco = b.Begin(QzFourCc(wide ? "co64" : "stco"));
        b.U32(0);
        b.U32(uint32_t(t->chunks.size()));
        for (const auto& c : t->chunks) {
            if (wide)
                b.U64(c.offset);
            else
                b.U32(uint32_t(c.offset));
        }
        b.End(stco);
        b.End(stbl);
        b.End(minf);
        b.End(mdia);
        b.End(trak);
    }

    if (!m_userData.empty()) {
        const size_t udta = b.Begin(QzFourCc("udta"));
        for (const auto& [type, data] : m_userData) {
            const size_t item = b.Begin(type);
            b.Bytes(data);
            b.End(item);
        }
        b.End(udta);
    }
    b.End(moov);
    return b.Data();
}

// Sets the 'mdat' size, appends the 'moov' and closes the file, skipping the first two after an
// earlier error. Calling it again after success answers EBADF, as the file is closed.
int QzMovieWriter::Finish() {
    if (m_fd < 0) return m_error ? m_error : EBADF;
    if (!m_error) {
        // The sample data's size, now that it is known.
        const uint64_t mdatSize = m_offset - m_dataStart;
        uint8_t size[8];
        for (int i = 0; i < 8; ++i) size[i] = uint8_t(mdatSize >> (56 - 8 * i));
        // The 64-bit size sits after the 4-byte size and the type. pwrite leaves the file position
        // alone, so the 'moov' still goes to the end.
        if (::pwrite(m_fd, size, 8, off_t(m_dataStart + 8)) != 8) m_error = errno ? errno : EIO;
    }
    if (!m_error) {
        const std::string moov = MovieAtom();
        WriteData(moov.data(), moov.size());
    }
    // close can report a write error that was held back until now; it counts only when nothing
    // failed before.
    if (::close(m_fd) != 0 && !m_error) m_error = errno;
    // Cleared even after a failure, so the destructor neither closes the descriptor again nor
    // removes the file.
    m_fd = -1;
    return m_error;
}
