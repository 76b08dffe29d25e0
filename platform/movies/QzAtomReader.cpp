/*
 * Reads the structure of a QuickTime movie from a byte source: its tracks, sample tables, edits,
 * references and user data, and separately the QT atom containers and panorama records stored in
 * samples. Children splits a range into atoms, Find picks one by type, and the readers go down
 * from 'moov' through each 'trak' to its 'stbl'; a 'cmov' is inflated and read as a source of its
 * own. Sizes and counts from the file are compared with the enclosing range before table memory is
 * made. QzAtomTrackSamples later combines a track's tables into one list of samples with offsets,
 * sizes and durations.
 */
#include "platform/movies/QzAtomReader.h"

#include <zlib.h>

#include <cstring>
#include <new>

#include "platform/movies/QzAtomWriter.h"

namespace qzatomread {

// No real movie has more than a few dozen atoms in one container, nor
// containers nested deeper than a dozen; a file of millions of empty atoms
// is not walked to its end.
constexpr int kMaxAtoms = 4096;
// Limits ReadContainerAtom, which calls itself as deep as the data says. The movie atoms are
// walked by a fixed chain of calls, and ReadMovieAtom limits 'cmov' separately.
constexpr int kMaxDepth = 16;

// Numbers in these files are big-endian: bytes 00 00 01 02 give 258. Each byte is widened before
// the shift, so a high first byte cannot overflow a signed int.
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint64_t Get64(const uint8_t* p) { return uint64_t(Get32(p)) << 32 | Get32(p + 4); }

// Positions are offsets into the source the atom was read from. A Span found in an inflated movie
// means nothing in the outer file.
struct Span {
    uint32_t type = 0;
    uint64_t body = 0;  // first byte of the body
    uint64_t end = 0;   // one past the last
    uint64_t Size() const { return end - body; }
};

// The atoms that fill [begin, end), in order; false when one does not fit.
bool Children(QzMovieByteSource& source, uint64_t begin, uint64_t end, std::vector<Span>* out) {
    // On failure the list may already hold the atoms found before the bad one; callers drop it.
    out->clear();
    uint64_t at = begin;
    // The first test guards the unsigned subtraction in the second. Fewer than 8 bytes cannot hold
    // an atom header, so the walk stops there.
    for (int n = 0; end > at && end - at >= 8; ++n) {
        if (n >= kMaxAtoms) return false;
        uint8_t head[16];
        if (source.ReadAt(at, head, 8) != 8) return false;
        uint64_t size = Get32(head);
        uint64_t headBytes = 8;
        // Size 1 means the true size follows the type as a 64-bit number, making the header 16
        // bytes; size 0 means the atom runs to the end of its container.
        if (size == 1) {
            if (end - at < 16 || source.ReadAt(at + 8, head + 8, 8) != 8) return false;
            size = Get64(head + 8);
            headBytes = 16;
        } else if (size == 0) {
            size = end - at;
        }
        // The size counts its own header, so anything smaller is broken; refusing it also
        // guarantees that each turn moves forward. Comparing with end - at, not at + size with
        // end, keeps a huge 64-bit size from wrapping round.
        if (size < headBytes || size > end - at) return false;
        out->push_back({Get32(head + 4), at + headBytes, at + size});
        at += size;
    }
    // A few bytes of padding after the last atom are allowed (QuickTime ends
    // user data with four zero bytes).
    return true;
}

// The first atom of a type wins. The pointer leads into the given vector and is good only while
// that is unchanged.
const Span* Find(const std::vector<Span>& spans, uint32_t type) {
    for (const Span& s : spans)
        if (s.type == type) return &s;
    return nullptr;
}

bool ReadBody(QzMovieByteSource& source, const Span& span, std::string* out, size_t cap) {
    // The cap is tested before the resize, so a large size in the file cannot force a large
    // allocation.
    if (span.Size() > cap) return false;
    out->resize(size_t(span.Size()));
    return span.Size() == 0 ||
           source.ReadAt(span.body, out->data(), size_t(span.Size())) == int64_t(span.Size());
}

// A full atom's table: version and flags, a 32-bit count, then count entries
// of entryBytes. The count must fit in the body before anything is made.
bool Table(QzMovieByteSource& source, const Span& span, size_t headBytes, size_t entryBytes,
           std::string* body, uint32_t* count) {
    if (span.Size() < headBytes) return false;
    uint8_t head[16];
    if (source.ReadAt(span.body, head, headBytes) != int64_t(headBytes)) return false;
    *count = Get32(head + headBytes - 4);
    // Multiplied in 64 bits, since a 32-bit count times the entry size could wrap and slip past
    // the test. With a body of 24 bytes, a head of 8 and entries of 8, a count of 2 fits and 3 is
    // refused.
    if (uint64_t(*count) * entryBytes > span.Size() - headBytes) return false;
    body->resize(size_t(*count) * entryBytes);
    return body->empty() || source.ReadAt(span.body + headBytes, body->data(), body->size()) ==
                                int64_t(body->size());
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Copies the tables as they stand, without comparing them with each other; QzAtomTrackSamples does
// that. A missing table leaves its vector empty and is no error here.
bool ReadSampleTable(QzMovieByteSource& source, const Span& stbl, QzAtomTrack* t) {
    std::vector<Span> atoms;
    if (!Children(source, stbl.body, stbl.end, &atoms)) return false;
    std::string body;
    uint32_t count = 0;
    if (const Span* stsd = Find(atoms, QzFourCc("stsd"))) {
        // Entry size 0: descriptions vary in length, so this only checks that the head is there,
        // and Children splits the entries from byte 8 on.
        if (!Table(source, *stsd, 8, 0, &body, &count)) return false;
        std::vector<Span> entries;
        if (!Children(source, stsd->body + 8, stsd->end, &entries)) return false;
        for (const Span& e : entries) {
            std::string entry;
            // Steps back over the size and type, so a description with the usual 8-byte header is
            // stored with that header.
            const Span whole{e.type, e.body - 8, e.end};
            if (e.body < stsd->body + 16 || !ReadBody(source, whole, &entry, whole.Size()))
                return false;
            t->descriptions.push_back(std::move(entry));
        }
    }
    if (const Span* stts = Find(atoms, QzFourCc("stts"))) {
        if (!Table(source, *stts, 8, 8, &body, &count)) return false;
        for (uint32_t i = 0; i < count; ++i)
            t->timeToSample.emplace_back(Get32(Bytes(body) + 8 * i),
                                         Get32(Bytes(body) + 8 * i + 4));
    }
    if (const Span* stss = Find(atoms, QzFourCc("stss"))) {
        if (!Table(source, *stss, 8, 4, &body, &count)) return false;
        for (uint32_t i = 0; i < count; ++i) t->syncSamples.push_back(Get32(Bytes(body) + 4 * i));
    }
    if (const Span* stsc = Find(atoms, QzFourCc("stsc"))) {
        if (!Table(source, *stsc, 8, 12, &body, &count)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* p = Bytes(body) + 12 * i;
            t->sampleToChunk.push_back({Get32(p), Get32(p + 4), Get32(p + 8)});
        }
    }
    if (const Span* stsz = Find(atoms, QzFourCc("stsz"))) {
        uint8_t head[12];
        if (stsz->Size() < 12 || source.ReadAt(stsz->body, head, 12) != 12) return false;
        t->uniformSize = Get32(head + 4);
        t->sampleCount = Get32(head + 8);
        // A non-zero uniform size applies to all samples and no table is read. With 0, one size
        // per sample follows, and the 12-byte head makes Table take the same count as sampleCount.
        if (t->uniformSize == 0) {
            if (!Table(source, *stsz, 12, 4, &body, &count)) return false;
            for (uint32_t i = 0; i < count; ++i)
                t->sampleSizes.push_back(Get32(Bytes(body) + 4 * i));
        }
    }
    const Span* stco = Find(atoms, QzFourCc("stco"));
    const Span* co64 = Find(atoms, QzFourCc("co64"));
    // Chunk offsets come in 32 bits ('stco') or 64 bits ('co64'); if both are present the 32-bit
    // table is used.
    if (stco) {
        if (!Table(source, *stco, 8, 4, &body, &count)) return false;
        for (uint32_t i = 0; i < count; ++i) t->chunkOffsets.push_back(Get32(Bytes(body) + 4 * i));
    } else if (co64) {
        if (!Table(source, *co64, 8, 8, &body, &count)) return false;
        for (uint32_t i = 0; i < count; ++i) t->chunkOffsets.push_back(Get64(Bytes(body) + 8 * i));
    }
    return true;
}

bool ReadTrack(QzMovieByteSource& source, const Span& trak, QzAtomTrack* t) {
    std::vector<Span> atoms;
    if (!Children(source, trak.body, trak.end, &atoms)) return false;
    const Span* tkhd = Find(atoms, QzFourCc("tkhd"));
    // The track header is the one atom a track must have.
    if (!tkhd) return false;
    uint8_t h[92];
    if (tkhd->Size() < 4 || source.ReadAt(tkhd->body, h, 4) != 4) return false;
    const bool v1 = h[0] == 1;
    const size_t need = v1 ? 92 : 84;
    if (tkhd->Size() < need || source.ReadAt(tkhd->body, h, need) != int64_t(need)) return false;
    // The first four bytes are the version and 24 bits of flags; the lowest flag bit marks the
    // track as enabled.
    t->enabled = (h[3] & 1) != 0;
    const uint8_t* p = h + 4 + (v1 ? 16 : 8);  // past the two times
    t->id = Get32(p);
    t->duration = v1 ? Get64(p + 8) : Get32(p + 8);
    p += v1 ? 16 : 12;
    p += 8;  // reserved
    p += 4;  // layer, alternate group
    t->volume = Get16(p);
    p += 4 + 36;
    t->width = Get32(p) >> 16;
    t->height = Get32(p + 4) >> 16;

    std::string body;
    uint32_t count = 0;
    if (const Span* edts = Find(atoms, QzFourCc("edts"))) {
        std::vector<Span> e;
        if (!Children(source, edts->body, edts->end, &e)) return false;
        if (const Span* elst = Find(e, QzFourCc("elst"))) {
            uint8_t version = 0;
            if (elst->Size() < 8 || source.ReadAt(elst->body, &version, 1) != 1) return false;
            // Version 1 entries hold 64-bit duration and media time and a 32-bit rate, 20 bytes;
            // version 0 has three 32-bit fields, 12 bytes. The media time is signed: in version 0,
            // 0xFFFFFFFF must widen to -1, the mark of an empty edit, and not to 4294967295.
            const size_t entry = version == 1 ? 20 : 12;
            if (!Table(source, *elst, 8, entry, &body, &count)) return false;
            for (uint32_t i = 0; i < count; ++i) {
                const uint8_t* q = Bytes(body) + entry * i;
                if (version == 1)
                    t->edits.push_back({Get64(q), int64_t(Get64(q + 8)), int32_t(Get32(q + 16))});
                else
                    t->edits.push_back(
                        {Get32(q), int64_t(int32_t(Get32(q + 4))), int32_t(Get32(q + 8))});
            }
        }
    }
    if (const Span* tref = Find(atoms, QzFourCc("tref"))) {
        std::vector<Span> refs;
        if (!Children(source, tref->body, tref->end, &refs)) return false;
        for (const Span& r : refs) {
            // The body is a plain list of 32-bit track ids, so its length must divide by 4; 4096
            // bytes allow 1024 ids.
            if (r.Size() % 4 || r.Size() > 4096) return false;
            std::string ids;
            if (!ReadBody(source, r, &ids, 4096)) return false;
            QzAtomTrack::Reference ref{r.type, {}};
            for (size_t i = 0; i < ids.size(); i += 4)
                ref.trackIds.push_back(Get32(Bytes(ids) + i));
            t->references.push_back(std::move(ref));
        }
    }
    const Span* mdia = Find(atoms, QzFourCc("mdia"));
    // A track without media is accepted; its handler and tables keep their defaults.
    if (!mdia) return true;
    std::vector<Span> m;
    if (!Children(source, mdia->body, mdia->end, &m)) return false;
    if (const Span* mdhd = Find(m, QzFourCc("mdhd"))) {
        uint8_t d[32];
        if (mdhd->Size() < 4 || source.ReadAt(mdhd->body, d, 4) != 4) return false;
        const bool mv1 = d[0] == 1;
        // Reads just far enough for time scale and duration. Version 0 has them at bytes 12 and
        // 16, version 1 at 20 and 24, because its two dates take 8 bytes each and its duration is
        // 64-bit.
        const size_t mneed = mv1 ? 32 : 20;
        if (mdhd->Size() < mneed || source.ReadAt(mdhd->body, d, mneed) != int64_t(mneed))
            return false;
        t->mediaTimeScale = Get32(d + (mv1 ? 20 : 12));
        t->mediaDuration = mv1 ? Get64(d + 24) : Get32(d + 16);
    }
    if (const Span* hdlr = Find(m, QzFourCc("hdlr"))) {
        uint8_t d[12];
        if (hdlr->Size() < 12 || source.ReadAt(hdlr->body, d, 12) != 12) return false;
        // The handler type at byte 8 tells what kind of media the track holds; FindTrack searches
        // by it.
        t->handler = Get32(d + 8);
    }
    if (const Span* minf = Find(m, QzFourCc("minf"))) {
        std::vector<Span> n;
        if (!Children(source, minf->body, minf->end, &n)) return false;
        if (const Span* stbl = Find(n, QzFourCc("stbl")))
            if (!ReadSampleTable(source, *stbl, t)) return false;
    }
    return true;
}

int ReadMovieAtom(QzMovieByteSource& source, const Span& moov, QzAtomMovie* movie, int depth);

// A 'cmov': 'dcom' names the method, 'cmvd' holds the inflated size and
// the zlib stream of a whole 'moov' atom.
int ReadCompressed(QzMovieByteSource& source, const Span& cmov, QzAtomMovie* movie, int depth) {
    std::vector<Span> atoms;
    if (!Children(source, cmov.body, cmov.end, &atoms)) return kQzAtomBadAtom;
    const Span* dcom = Find(atoms, QzFourCc("dcom"));
    const Span* cmvd = Find(atoms, QzFourCc("cmvd"));
    if (!dcom || !cmvd || dcom->Size() < 4 || cmvd->Size() < 4) return kQzAtomBadAtom;
    uint8_t method[4], size[4];
    if (source.ReadAt(dcom->body, method, 4) != 4 || source.ReadAt(cmvd->body, size, 4) != 4)
        return kQzAtomReadError;
    if (Get32(method) != QzFourCc("zlib")) return kQzAtomBadCompression;
    const uint32_t inflatedSize = Get32(size);
    // Checked before the buffer is made, as this number comes straight from the file. Less than 8
    // could not hold even an atom header.
    if (inflatedSize > kMaxInflatedMovie) return kQzAtomTooLarge;
    if (inflatedSize < 8) return kQzAtomBadCompression;
    std::string packed;
    if (!ReadBody(source, {0, cmvd->body + 4, cmvd->end}, &packed, kMaxInflatedMovie))
        return kQzAtomTooLarge;
    std::string inflated(inflatedSize, '\0');
    uLongf got = inflatedSize;
    const int rc = uncompress(reinterpret_cast<Bytef*>(inflated.data()), &got, Bytes(packed),
                              uLong(packed.size()));
    // The stream must inflate to exactly the stated size: a longer one makes uncompress fail, a
    // shorter one shows in got.
    if (rc != Z_OK || got != inflatedSize) return kQzAtomBadCompression;
    // inner reads from the inflated string, so everything kept in movie must be a copy, because
    // the string is gone on return.
    QzMovieMemorySource inner(Bytes(inflated), inflated.size());
    std::vector<Span> top;
    if (!Children(inner, 0, inflated.size(), &top)) return kQzAtomBadAtom;
    const Span* moov = Find(top, QzFourCc("moov"));
    if (!moov) return kQzAtomNoMovie;
    movie->compressed = true;
    return ReadMovieAtom(inner, *moov, movie, depth + 1);
}

// Reads the tracks and user data in file order, and one bad track fails the whole movie. A 'cmov'
// replaces everything else in the atom, so it is looked for first. The outer call has depth 0 and
// the inflated movie depth 1.
int ReadMovieAtom(QzMovieByteSource& source, const Span& moov, QzAtomMovie* movie, int depth) {
    if (depth > 1) return kQzAtomBadAtom;  // a 'cmov' inside an inflated 'cmov'
    std::vector<Span> atoms;
    if (!Children(source, moov.body, moov.end, &atoms)) return kQzAtomBadAtom;
    if (const Span* cmov = Find(atoms, QzFourCc("cmov")))
        return ReadCompressed(source, *cmov, movie, depth);
    if (!Find(atoms, QzFourCc("mvhd"))) return kQzAtomNoMovie;
    QzMovieHeaderInfo header;
    if (!ReadQzMovieHeader(source, &header)) {
        // The header reader walks from the source's start; an inflated
        // movie atom is its own source, so this only fails on a bad header.
        return kQzAtomBadAtom;
    }
    movie->timeScale = header.timeScale;
    movie->duration = header.duration;
    for (const Span& a : atoms) {
        if (a.type == QzFourCc("trak")) {
            QzAtomTrack track;
            if (!ReadTrack(source, a, &track)) return kQzAtomBadAtom;
            movie->tracks.push_back(std::move(track));
        } else if (a.type == QzFourCc("udta")) {
            std::vector<Span> items;
            if (!Children(source, a.body, a.end, &items)) return kQzAtomBadAtom;
            for (const Span& item : items) {
                std::string data;
                // One user data item may be at most 1 MiB; a larger one fails the movie.
                if (!ReadBody(source, item, &data, 1 << 20)) return kQzAtomBadAtom;
                movie->userData.emplace_back(item.type, std::move(data));
            }
        }
    }
    return kQzAtomOk;
}

// Reads one QT atom and, through itself, its children. The 20-byte header holds the size at 0,
// type at 4, id at 8 and child count at 14. next receives the position after the atom, where the
// caller looks for the following sibling.
bool ReadContainerAtom(const std::string& bytes, size_t at, size_t end, int depth, QzQTAtom* out,
                       size_t* next) {
    if (depth > kMaxDepth || end < at || end - at < 20) return false;
    const uint8_t* p = Bytes(bytes) + at;
    const uint32_t size = Get32(p);
    if (size < 20 || size > end - at) return false;
    out->type = Get32(p + 4);
    out->id = Get32(p + 8);
    const uint16_t childCount = Get16(p + 14);
    *next = at + size;
    // An atom holds either data or children. A leaf of size 24 has 4 bytes of data.
    if (childCount == 0) {
        out->data.assign(bytes, at + 20, size - 20);
        return true;
    }
    size_t child = at + 20;
    for (uint16_t i = 0; i < childCount; ++i) {
        QzQTAtom atom;
        size_t after = 0;
        // The parent's own end is the limit here, so a child cannot reach into a sibling of its
        // parent.
        if (!ReadContainerAtom(bytes, child, at + size, depth + 1, &atom, &after)) return false;
        out->children.push_back(std::move(atom));
        child = after;
    }
    return true;
}

}  // namespace qzatomread

// Gives the first match in file order. The pointer leads into tracks and is invalid once that
// vector changes or the movie is destroyed.
const QzAtomTrack* QzAtomMovie::FindTrack(uint32_t handler) const {
    for (const auto& t : tracks)
        if (t.handler == handler) return &t;
    return nullptr;
}

const QzAtomTrack* QzAtomMovie::FindTrackById(uint32_t id) const {
    for (const auto& t : tracks)
        if (t.id == id) return &t;
    return nullptr;
}

int ReadQzAtomMovie(QzMovieByteSource& source, QzAtomMovie* out) {
    using namespace qzatomread;
    if (!out) return kQzAtomNoMovie;
    std::vector<Span> top;
    if (!Children(source, 0, source.Size(), &top)) return kQzAtomBadAtom;
    const Span* moov = Find(top, QzFourCc("moov"));
    if (!moov) return kQzAtomNoMovie;
    // Filled apart from *out, so the caller's movie stays as it was unless reading succeeds
    // completely.
    QzAtomMovie movie;
    int result;
    // Damaged counts can still ask for more memory than there is; that becomes an error code and
    // does not leave as an exception.
    try {
        result = ReadMovieAtom(source, *moov, &movie, 0);
    } catch (const std::bad_alloc&) {
        result = kQzAtomTooLarge;
    }
    if (result == kQzAtomOk) *out = std::move(movie);
    return result;
}

// Walks the chunks in order and places each chunk's samples one after another from its offset. On
// false, out may hold the samples made so far and must not be used. A track with no samples gives
// true and an empty list.
bool QzAtomTrackSamples(const QzAtomTrack& t, uint64_t dataLimit, std::vector<QzAtomSample>* out) {
    out->clear();
    const uint32_t count = t.uniformSize ? t.sampleCount : uint32_t(t.sampleSizes.size());
    // With individual sizes, the stated count and the size list must agree.
    if (!t.uniformSize && t.sampleCount != t.sampleSizes.size()) return false;
    // Every sample holds at least a byte of the file, so a count past the
    // file's size is a lie, and nothing is made for it.
    if (count > dataLimit) return false;
    if (count && t.sampleToChunk.empty()) return false;
    uint32_t sample = 0;
    size_t run = 0, tts = 0;
    uint32_t ttsLeft = t.timeToSample.empty() ? 0 : t.timeToSample[0].first;
    for (size_t chunk = 0; chunk < t.chunkOffsets.size() && sample < count; ++chunk) {
        // A run stays in force until the next one's firstChunk, and chunks count from 1. If runs
        // start at chunks 1 and 3 with 4 and 2 samples per chunk, chunks 1 and 2 hold 4 samples
        // each and all later ones 2.
        while (run + 1 < t.sampleToChunk.size() && t.sampleToChunk[run + 1].firstChunk <= chunk + 1)
            ++run;
        const auto& r = t.sampleToChunk[run];
        uint64_t offset = t.chunkOffsets[chunk];
        for (uint32_t i = 0; i < r.samplesPerChunk && sample < count; ++i, ++sample) {
            // Moves to the next duration entry when the current one is spent; being a loop, it
            // also skips entries with count 0. Entries (3, 100) and (2, 200) give durations 100,
            // 100, 100, 200, 200. Samples beyond the table get 0.
            while (ttsLeft == 0 && tts + 1 < t.timeToSample.size())
                ttsLeft = t.timeToSample[++tts].first;
            QzAtomSample s;
            s.offset = offset;
            s.size = t.uniformSize ? t.uniformSize : t.sampleSizes[sample];
            s.duration = ttsLeft ? t.timeToSample[tts].second : 0;
            s.description = r.description;
            if (ttsLeft) --ttsLeft;
            // Tested by subtraction, since offset + size could wrap for a large 64-bit offset; the
            // size test first keeps the subtraction from going below 0.
            if (s.size > dataLimit || offset > dataLimit - s.size) return false;
            offset += s.size;
            out->push_back(s);
        }
    }
    // False when the chunks ran out before all samples had a place.
    return sample == count;
}

// Skips the 12 bytes ahead of the root atom, whose own header needs 20, hence the minimum of 32.
// The root must be of type 'sean', and root is written only on success.
bool ReadQzQTAtomContainer(const std::string& bytes, QzQTAtom* root) {
    if (!root || bytes.size() < 12 + 20) return false;
    size_t next = 0;
    QzQTAtom atom;
    if (!qzatomread::ReadContainerAtom(bytes, 12, bytes.size(), 0, &atom, &next)) return false;
    if (atom.type != QzFourCc("sean")) return false;
    *root = std::move(atom);
    return true;
}

// Looks at direct children only. An id of 0 matches any id, so it gives the first child of that
// type.
const QzQTAtom* FindQzQTAtom(const QzQTAtom& parent, uint32_t type, uint32_t id) {
    for (const auto& c : parent.children)
        if (c.type == type && (id == 0 || c.id == id)) return &c;
    return nullptr;
}

bool ReadQzPanoramaData(const std::string& data, QzPanoramaData* out) {
    using qzatomread::Get16;
    using qzatomread::Get32;
    if (!out || data.size() < kQzPdatSize) return false;
    const uint8_t* p = qzatomread::Bytes(data);
    // The file stores the float's bits in big-endian order. They are put together as an integer
    // first and then copied over, which avoids reading a float through a pointer of the wrong
    // type.
    auto f32 = [](const uint8_t* q) {
        const uint32_t bits = Get32(q);
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    };
    QzPanoramaData d;
    d.majorVersion = Get16(p);
    d.minorVersion = Get16(p + 2);
    d.imageTrackIndex = Get32(p + 4);
    d.hotSpotTrackIndex = Get32(p + 8);
    // The order of this list is the order in the record, so it must not be changed to suit the
    // struct.
    float* floats[9] = {&d.minPan,     &d.maxPan,         &d.minTilt,
                        &d.maxTilt,    &d.minFieldOfView, &d.maxFieldOfView,
                        &d.defaultPan, &d.defaultTilt,    &d.defaultFieldOfView};
    for (int i = 0; i < 9; ++i) *floats[i] = f32(p + 12 + 4 * i);
    // 12 bytes of versions and track indexes plus nine floats of 4 bytes make 48; the offsets
    // below count from there, and the last field ends at byte 84.
    p += 48;
    d.imageSizeX = Get32(p);
    d.imageSizeY = Get32(p + 4);
    d.imageFramesX = Get16(p + 8);
    d.imageFramesY = Get16(p + 10);
    d.hotSpotSizeX = Get32(p + 12);
    d.hotSpotSizeY = Get32(p + 16);
    d.hotSpotFramesX = Get16(p + 20);
    d.hotSpotFramesY = Get16(p + 22);
    d.flags = Get32(p + 24);
    d.panoType = Get32(p + 28);
    d.reserved = Get32(p + 32);
    *out = d;
    return true;
}
