// Rows of a tiled picture held in memory so that several threads may read
// them at once. The manager answers only the thread that started it; a block
// copy that spreads a tiled picture's reads over worker threads first holds
// every tile of the rectangle it reads (on that thread), hands the workers
// this read-only map of tile bytes, and lets go when the copy ends.
//
// Reads give exactly the bytes TmmGetRows and TmmGetSampledRows would. While
// rows are held the picture must not be written or freed: the map names the
// tiles as they were when held.
#pragma once

#include "core/base/QzRect.h"
#include "core/tiled/QzTmmTileRows.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class QzTmmHeldRows
{
public:
    QzTmmHeldRows() = default;
    ~QzTmmHeldRows();
    QzTmmHeldRows(const QzTmmHeldRows&) = delete;
    QzTmmHeldRows& operator=(const QzTmmHeldRows&) = delete;

    bool IsHeld() const { return moveCount_ > 0; }
    // True when rect of channels lies inside what is held.
    bool Covers(const QzRect& rect, int channels) const;

    // From any thread: rect's rows of the channel set held, as TmmGetRows
    // moves them; the held rectangle and channel set only (kTmmErrBadArgument
    // otherwise).
    int GetRows(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels) const;
    // From any thread: as TmmGetSampledRows, inside the held rectangle.
    int GetSampledRows(uint8_t* buffer, size_t rowBytes, const int32_t* xs, int count,
                       const int32_t* ys, int rows, int dx, int dy, int channels,
                       QzTmmSampleInto into = QzTmmSampleInto::kBytes) const;

private:
    friend class QzTmmPictureTable;

    struct Layer {
        QzTmmTileGrid grid;
        QzTmmRowMove move;
        std::vector<uint32_t> tiles;       // the layer's tile references when held
        std::vector<const uint8_t*> data;  // bytes of the tiles held; null elsewhere
    };

    int TileAt(const Layer& layer, std::size_t index, const uint8_t** data, uint8_t* byte) const;

    Layer layers_[2];
    int moveCount_ = 0;
    int channels_ = 0;
    QzRect rect_;
    std::vector<uint32_t> held_;  // every tile held, to let go of
};
