// Turns a JPEG picture by a quarter or a half turn without decoding it: the
// coded blocks are moved, not coded again, so the turned picture has every
// pixel of the old one, and four quarter turns give the old picture back.
//
// A block can only move whole. The blocks along the right and the bottom
// edge are cut to the picture's size; a turn that would bring such an edge
// to the top or the left would shift every block by the part that is cut,
// so such a turn is not made: the caller codes the turned picture anew, with
// the file's own quantisation tables (QuantTables) so it keeps its quality.
// Which turns a size allows, with MCU the picture's largest block of
// samples (8 or 16 pixels each way, by its colour sampling):
//   right (clockwise):   the height is a multiple of the MCU's height;
//   left:                the width is a multiple of the MCU's width;
//   half:                both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class QzXFile;

enum class QzJpegTurn { kLeft, kRight, kHalf };

// A stream's quantisation tables in natural order, and the table each
// component uses.
struct QzJpegQuantTables {
    static constexpr int kMaxTables = 4;
    static constexpr int kMaxComponents = 4;
    bool defined[kMaxTables] = {};
    uint16_t values[kMaxTables][64] = {};
    int components = 0;
    int componentTable[kMaxComponents] = {};
};

class QzJpegLosslessTurn
{
public:
    enum Result {
        kTurned = 0,          // Coded() holds the turned stream
        kEdgeCannotTurn = 1,  // the size cuts a block that would come first
        kNotJpeg = 2,         // the stream could not be read or turned
    };

    // Reads the whole stream of file, which is opened and closed here; false
    // when it cannot be read.
    bool Load(QzXFile* file);
    // Takes the stream from memory.
    void Load(std::vector<uint8_t> stream) { stream_ = std::move(stream); }

    // Turns the loaded stream. On kTurned, Coded() holds the turned picture
    // from its tables on: no start marker, no JFIF header and none of the
    // file's own segments (Exif, picture information), which the writer
    // makes anew for the turned picture.
    Result Turn(QzJpegTurn turn);
    const std::vector<uint8_t>& Coded() const { return coded_; }

    // The loaded stream's quantisation tables; false when it has none that
    // a new encoding could take.
    bool QuantTables(QzJpegQuantTables* tables) const;

    // Whether a picture of that size, whose MCU is mcuWidth x mcuHeight,
    // turns with whole blocks only.
    static bool TurnsWhole(int width, int height, int mcuWidth, int mcuHeight, QzJpegTurn turn);

private:
    std::vector<uint8_t> stream_;
    std::vector<uint8_t> coded_;
};
