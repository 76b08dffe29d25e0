// Rows of a tiled picture held for reads from several threads; see
// QzTmmHeldRows.h.

#include "core/tiled/QzTmmHeldRows.h"

#include "core/tiled/QzTmm.h"

// Serves reads from copied tile lists and direct byte pointers, with no look-up in the picture
// table, and the const readers change no member, so threads can share one object.
// QzTmmPictureTable::Hold fills the layers; GetRows and GetSampledRows check the request, then run
// the shared tile walks once per layer, with TileAt answering for each tile. Destruction lets go
// of the tiles, so it must come after the last reader is done.
QzTmmHeldRows::~QzTmmHeldRows() { TmmLetGoRows(this); }

// The channel set must equal the held one, not just be part of it, because the moves were planned
// for that set alone.
bool QzTmmHeldRows::Covers(const QzRect& rect, int channels) const {
    return IsHeld() && channels == channels_ && rect.left >= rect_.left && rect.top >= rect_.top &&
           rect.right <= rect_.right && rect.bottom <= rect_.bottom;
}

int QzTmmHeldRows::TileAt(const Layer& layer, std::size_t index, const uint8_t** data,
                          uint8_t* byte) const {
    const uint32_t tile = layer.tiles[index];
    *data = layer.data[index];
    if (TmmIsMarker(tile)) {
        *byte = TmmMarkerByte(tile);
        return kTmmOk;
    }
    // A tile outside the held rectangle is not in memory for this thread.
    return *data != nullptr ? kTmmOk : kTmmErrBadArgument;
}

int QzTmmHeldRows::GetRows(uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                           int channels) const {
    if (buffer == nullptr || !Covers(rect, channels) || rect.right < rect.left ||
        rect.bottom < rect.top)
        return kTmmErrBadArgument;
    // With colour and mask held there are two moves, and each fills its own bytes of the same
    // interleaved rows.
    for (int m = 0; m < moveCount_; ++m) {
        const Layer& layer = layers_[m];
        const int rc = QzTmmReadTiles(layer.grid, layer.move, rect.left, rect.top, rect.right,
                                      rect.bottom, buffer, rowBytes,
                                      [&](std::size_t index, const uint8_t** data, uint8_t* byte) {
                                          return TileAt(layer, index, data, byte);
                                      });
        if (rc != kTmmOk) return rc;
    }
    return kTmmOk;
}

int QzTmmHeldRows::GetSampledRows(uint8_t* buffer, size_t rowBytes, const int32_t* xs, int count,
                                  const int32_t* ys, int rows, int dx, int dy, int channels,
                                  QzTmmSampleInto into) const {
    if (count <= 0 || rows <= 0) return kTmmOk;
    if (buffer == nullptr || xs == nullptr || ys == nullptr || !IsHeld() || channels != channels_ ||
        (into == QzTmmSampleInto::kOpaqueWords && moveCount_ != 1))
        return kTmmErrBadArgument;
    // Columns may repeat but not go back, and each must land inside the held rectangle. The 64-bit
    // sum keeps xs[i] + dx from overflowing before it is compared.
    for (int i = 0; i < count; ++i)
        if ((i > 0 && xs[i] < xs[i - 1]) || int64_t(xs[i]) + dx < rect_.left ||
            int64_t(xs[i]) + dx >= rect_.right)
            return kTmmErrBadArgument;
    for (int r = 0; r < rows; ++r)
        if ((r > 0 && ys[r] < ys[r - 1]) || int64_t(ys[r]) + dy < rect_.top ||
            int64_t(ys[r]) + dy >= rect_.bottom)
            return kTmmErrBadArgument;
    for (int m = 0; m < moveCount_; ++m) {
        const Layer& layer = layers_[m];
        const int rc =
            QzTmmSampleTiles(layer.grid, layer.move, xs, count, ys, rows, dx, dy, buffer, rowBytes,
                             into, [&](std::size_t index, const uint8_t** data, uint8_t* byte) {
                                 return TileAt(layer, index, data, byte);
                             });
        if (rc != kTmmOk) return rc;
    }
    return kTmmOk;
}
