// Our reader of a QuickTime movie's structure: its tracks with their
// sample tables, edit lists, track references and the movie's user data; a
// compressed movie atom ('cmov', zlib) is inflated into memory first. VR
// movies are recognised and their panorama read from here, and the tests
// read back what our writer wrote.
//
// The reader never reads outside the bytes the source has and allocates
// nothing that the file's size does not back: a table's entry count must fit
// in its atom before a table is made, and an inflated movie atom may not
// grow past a cap (kMaxInflatedMovie) or differ from the size it states.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/movies/QzMovieHeader.h"

struct QzAtomTrack {
    uint32_t id = 0;
    bool enabled = false;
    uint64_t duration = 0;  // tkhd, in the movie's scale
    uint32_t width = 0;     // tkhd, whole pixels
    uint32_t height = 0;
    uint16_t volume = 0;
    uint32_t handler = 0;  // the media handler's subtype: 'vide', 'soun', 'qtvr', 'pano'
    uint32_t mediaTimeScale = 0;
    uint64_t mediaDuration = 0;

    struct Edit {
        uint64_t duration;  // movie scale
        int64_t mediaTime;  // -1: empty
        int32_t rate;       // 16.16
    };
    std::vector<Edit> edits;
    struct Reference {
        uint32_t type;
        std::vector<uint32_t> trackIds;
    };
    std::vector<Reference> references;
    // Each 'stsd' entry whole: size, format, 6 reserved, index, the rest.
    std::vector<std::string> descriptions;

    std::vector<std::pair<uint32_t, uint32_t>> timeToSample;  // (count, duration)
    std::vector<uint32_t> syncSamples;                        // empty: every sample
    struct ChunkRun {
        uint32_t firstChunk, samplesPerChunk, description;
    };
    std::vector<ChunkRun> sampleToChunk;
    uint32_t uniformSize = 0;
    uint32_t sampleCount = 0;
    std::vector<uint32_t> sampleSizes;  // when uniformSize is 0
    std::vector<uint64_t> chunkOffsets;
};

// Where one sample lies.
struct QzAtomSample {
    uint64_t offset = 0;
    uint32_t size = 0;
    uint32_t duration = 0;
    uint32_t description = 0;  // 1-based
};

struct QzAtomMovie {
    uint32_t timeScale = 0;
    uint64_t duration = 0;
    std::vector<QzAtomTrack> tracks;
    std::vector<std::pair<uint32_t, std::string>> userData;  // items of the movie's 'udta'
    bool compressed = false;                                 // came from a 'cmov'

    // The first track with the handler, or null.
    const QzAtomTrack* FindTrack(uint32_t handler) const;
    const QzAtomTrack* FindTrackById(uint32_t id) const;
};

enum QzAtomResult {
    kQzAtomOk = 0,
    kQzAtomReadError = 1,
    kQzAtomNoMovie = 2,   // no 'moov' (or no 'mvhd' in it)
    kQzAtomBadAtom = 3,   // an atom or a table does not fit where it lies
    kQzAtomTooLarge = 4,  // a compressed movie atom past the cap
    kQzAtomBadCompression = 5,
};

// The largest movie atom a 'cmov' may inflate to.
constexpr size_t kMaxInflatedMovie = 16u << 20;

int ReadQzAtomMovie(QzMovieByteSource& source, QzAtomMovie* out);

// The samples of a track, in order, from its tables; false when the tables
// disagree (more samples named than sizes or chunks hold) or a sample lies
// past dataLimit (the file's size).
bool QzAtomTrackSamples(const QzAtomTrack& track, uint64_t dataLimit,
                        std::vector<QzAtomSample>* out);

// One atom of a QT atom container.
struct QzQTAtom {
    uint32_t type = 0;
    uint32_t id = 0;
    std::string data;  // leaves only
    std::vector<QzQTAtom> children;
};
// Reads a serialized QT atom container (12-byte header, then 'sean');
// false when any atom does not fit its parent.
bool ReadQzQTAtomContainer(const std::string& bytes, QzQTAtom* root);
const QzQTAtom* FindQzQTAtom(const QzQTAtom& parent, uint32_t type, uint32_t id = 0);

// The panorama of a 'pano' sample's 'pdat' atom.
struct QzPanoramaData {
    uint16_t majorVersion = 0, minorVersion = 0;
    uint32_t imageTrackIndex = 0, hotSpotTrackIndex = 0;
    float minPan = 0, maxPan = 0, minTilt = 0, maxTilt = 0, minFieldOfView = 0, maxFieldOfView = 0,
          defaultPan = 0, defaultTilt = 0, defaultFieldOfView = 0;
    uint32_t imageSizeX = 0, imageSizeY = 0;
    uint16_t imageFramesX = 0, imageFramesY = 0;
    uint32_t hotSpotSizeX = 0, hotSpotSizeY = 0;
    uint16_t hotSpotFramesX = 0, hotSpotFramesY = 0;
    uint32_t flags = 0, panoType = 0, reserved = 0;
};
constexpr size_t kQzPdatSize = 84;
// Reads the 84 bytes of a 'pdat' atom's data; false when shorter.
bool ReadQzPanoramaData(const std::string& data, QzPanoramaData* out);
