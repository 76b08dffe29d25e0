#include "imagefiles/jpeg/QzJpegLosslessTurn.h"

#include <turbojpeg.h>

#include <memory>

#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXFile.h"
#include "imagefiles/jpeg/QzJpegGlue.h"

namespace {

constexpr uint8_t kTurnStartMarker = 0xD8;  // SOI
constexpr uint8_t kTurnScanMarker = 0xDA;   // SOS
constexpr uint8_t kTurnDqtMarker = 0xDB;
constexpr uint8_t kTurnApp0Marker = 0xE0;
// A stream that large is no picture this program reads.
constexpr int64_t kMostTurnedStreamBytes = int64_t(1) << 31;

// The transform handle, given back however the turn ends.
struct TurnTransformHandle {
    tjhandle handle = tjInitTransform();
    ~TurnTransformHandle() {
        if (handle) tjDestroy(handle);
    }
};

struct TurnOutputBuffer {
    unsigned char* data = nullptr;
    unsigned long size = 0;
    ~TurnOutputBuffer() { tjFree(data); }
};

int TurnTransformOf(QzJpegTurn turn) {
    switch (turn) {
    case QzJpegTurn::kRight:
        return TJXOP_ROT90;  // clockwise
    case QzJpegTurn::kLeft:
        return TJXOP_ROT270;
    case QzJpegTurn::kHalf:
        return TJXOP_ROT180;
    }
    return TJXOP_NONE;
}

// Start-of-frame markers of every coding: C0..CF but DHT (C4), JPG (C8)
// and DAC (CC).
bool IsTurnFrameMarker(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool IsTurnStandaloneMarker(uint8_t marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// Reads the DQT segment's tables into tables; false when it is malformed.
bool ReadTurnDqt(const uint8_t* p, size_t length, QzJpegQuantTables* tables) {
    size_t at = 0;
    while (at < length) {
        const int precision = p[at] >> 4, number = p[at] & 0x0F;
        ++at;
        const size_t bytes = precision ? 128 : 64;
        if (precision > 1 || number >= QzJpegQuantTables::kMaxTables || length - at < bytes)
            return false;
        for (int i = 0; i < 64; ++i) {
            const uint16_t v =
                precision ? uint16_t(p[at + 2 * i] << 8 | p[at + 2 * i + 1]) : uint16_t(p[at + i]);
            tables->values[number][QzJpeg::kZigzagToNatural[i]] = v;
        }
        tables->defined[number] = true;
        at += bytes;
    }
    return true;
}

}  // namespace

bool QzJpegLosslessTurn::Load(QzXFile* file) {
    stream_.clear();
    if (!file || !file->Open(QzFile::kModeRead)) return false;
    const int64_t size = file->SeekToEnd();
    bool ok = size > 0 && size < kMostTurnedStreamBytes && file->Rewind() == 0;
    if (ok) {
        stream_.resize(static_cast<size_t>(size));
        ok = file->Read(stream_.data(), stream_.size()) == size;
    }
    file->Close(0);
    if (!ok) stream_.clear();
    return ok;
}

bool QzJpegLosslessTurn::TurnsWhole(int width, int height, int mcuWidth, int mcuHeight,
                                    QzJpegTurn turn) {
    if (width < 1 || height < 1 || mcuWidth < 1 || mcuHeight < 1) return false;
    const bool wholeColumns = width % mcuWidth == 0, wholeRows = height % mcuHeight == 0;
    switch (turn) {
    case QzJpegTurn::kRight:
        return wholeRows;  // the bottom row of blocks becomes the left column
    case QzJpegTurn::kLeft:
        return wholeColumns;  // the right column becomes the top row
    case QzJpegTurn::kHalf:
        return wholeColumns && wholeRows;
    }
    return false;
}

QzJpegLosslessTurn::Result QzJpegLosslessTurn::Turn(QzJpegTurn turn) {
    coded_.clear();
    if (stream_.size() < 4) return kNotJpeg;
    TurnTransformHandle transform;
    if (!transform.handle) return kNotJpeg;
    int width = 0, height = 0, sampling = 0, colourSpace = 0;
    // An unusual sampling has no MCU size here: such a picture is coded anew.
    if (tjDecompressHeader3(transform.handle, stream_.data(), stream_.size(), &width, &height,
                            &sampling, &colourSpace) != 0 ||
        width < 1 || height < 1 || sampling < 0 || sampling >= TJ_NUMSAMP)
        return kNotJpeg;
    if (!TurnsWhole(width, height, tjMCUWidth[sampling], tjMCUHeight[sampling], turn))
        return kEdgeCannotTurn;

    tjtransform how{};
    how.op = TurnTransformOf(turn);
    // The library checks the edges once more; the file's own segments are
    // left out, the writer makes them for the turned picture.
    how.options = TJXOPT_PERFECT | TJXOPT_COPYNONE;
    TurnOutputBuffer turned;
    if (tjTransform(transform.handle, stream_.data(), stream_.size(), 1, &turned.data, &turned.size,
                    &how, 0) != 0 ||
        !turned.data || turned.size < 4 || turned.data[0] != 0xFF ||
        turned.data[1] != kTurnStartMarker)
        return kNotJpeg;
    // The JFIF header the library wrote goes too: the writer writes its own
    // with the picture's resolution, or none before Exif.
    size_t at = 2;
    while (at + 4 <= turned.size && turned.data[at] == 0xFF &&
           turned.data[at + 1] == kTurnApp0Marker) {
        const size_t length = size_t(turned.data[at + 2]) << 8 | turned.data[at + 3];
        if (length < 2) return kNotJpeg;
        at += 2 + length;
    }
    if (at >= turned.size) return kNotJpeg;
    coded_.assign(turned.data + at, turned.data + turned.size);
    return kTurned;
}

bool QzJpegLosslessTurn::QuantTables(QzJpegQuantTables* tables) const {
    *tables = QzJpegQuantTables{};
    const uint8_t* b = stream_.data();
    const size_t n = stream_.size();
    if (n < 4 || b[0] != 0xFF || b[1] != kTurnStartMarker) return false;
    size_t at = 2;
    bool frame = false;
    while (at + 2 <= n) {
        if (b[at] != 0xFF) return false;
        const uint8_t marker = b[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        at += 2;
        if (IsTurnStandaloneMarker(marker)) continue;
        if (at + 2 > n) return false;
        const size_t length = size_t(b[at]) << 8 | b[at + 1];
        if (length < 2 || at + length > n) return false;
        const uint8_t* payload = b + at + 2;
        const size_t bytes = length - 2;
        if (marker == kTurnDqtMarker && !ReadTurnDqt(payload, bytes, tables)) return false;
        if (IsTurnFrameMarker(marker) && bytes >= 6) {
            const int count = payload[5];
            if (count < 1 || count > QzJpegQuantTables::kMaxComponents ||
                bytes < 6 + size_t(count) * 3)
                return false;
            tables->components = count;
            for (int c = 0; c < count; ++c) tables->componentTable[c] = payload[6 + c * 3 + 2];
            frame = true;
        }
        if (marker == kTurnScanMarker) break;
        at += length;
    }
    if (!frame) return false;
    // Every component's table must have come before the scan.
    for (int c = 0; c < tables->components; ++c) {
        const int table = tables->componentTable[c];
        if (table < 0 || table >= QzJpegQuantTables::kMaxTables || !tables->defined[table])
            return false;
    }
    return true;
}
