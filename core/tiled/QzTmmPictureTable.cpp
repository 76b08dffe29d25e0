// Pictures, layers and row access of the tiled memory manager; see
// QzTmmPictureTable.h.

#include "core/tiled/QzTmmPictureTable.h"

#include "core/image/QzPixelRows.h"
#include "core/tiled/QzTmmHeldRows.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace {

// Stores each picture as up to a few tiled layers whose slots name either a tile of the store or a
// fill marker, a single byte standing for a whole tile. A request goes through PlanRows or
// FindLayer, which turn a handle into a Ref and the layers to move, then CheckBounds, then a walk
// over the tiles touched. Reads fetch tiles through CurrentTile and writes through PrivateTile,
// which splits shared tiles. Store calls may run a callback that frees the picture, so the Ref's
// generation is looked up again after them.
constexpr int kColourBits = 0x0F;
constexpr int kMaskChannel = 0x80;

// bits must not be 0: countr_zero would answer the width of the type, 32, which is no channel.
// Callers test for an empty set first.
int LowestBit(int bits) { return std::countr_zero(static_cast<unsigned>(bits)); }
int Bits(int bits) { return std::popcount(static_cast<unsigned>(bits)); }

}  // namespace

// Raising the generation makes a Ref taken before the call fail in Lookup, even after the slot is
// used again.
void QzTmmPictureTable::Clear() {
    for (Picture& picture : m_pictures) {
        if (picture.used) {
            FreeLayers(picture);
            picture.used = false;
            ++picture.generation;
        }
    }
    m_count = 0;
}

// The generation tells a picture from a later one in the same slot: a Ref taken at generation 7
// answers null once the picture is freed and the slot stands at 8. The pointer holds good only
// until the next store call that may run the callback, so look up again after one.
QzTmmPictureTable::Picture* QzTmmPictureTable::Lookup(const Ref& ref) {
    Picture& picture = m_pictures[ref.index];
    return picture.used && picture.generation == ref.generation ? &picture : nullptr;
}

// A handle is the picture's index times kTmmHandlesPerPicture plus a channel's bit number.
// layerOfHandle turns that bit into a layer index, so all the colour channels of a picture lead to
// the same layer, and a negative entry means the picture lacks the channel. The outputs are set
// only on success.
int QzTmmPictureTable::FindLayer(int handle, Ref* ref, int* layer) {
    if (handle < kTmmFirstPicture || handle >= kTmmHandleLimit) return kTmmErrBadHandle;
    int index = handle / kTmmHandlesPerPicture;
    const Picture& picture = m_pictures[index];
    if (!picture.used || picture.layerOfHandle[handle % kTmmHandlesPerPicture] < 0)
        return kTmmErrBadHandle;
    ref->index = index;
    ref->generation = picture.generation;
    *layer = picture.layerOfHandle[handle % kTmmHandlesPerPicture];
    return kTmmOk;
}

// The colour channels (bits 0 to 3) share one interleaved layer, and each of bits 4 to 7 gets a
// one-byte layer of its own. Mask 0x87 gives layer 0 with three-byte pixels, named by handles 0, 1
// and 2 of the picture, and layer 1 for bit 7. The new handle is written only on success.
int QzTmmPictureTable::CreateImage(uint16_t* handle, int width, int height, int channelMask,
                                   int bits) {
    const int mask = channelMask & 0xFF;
    const int colour = mask & kColourBits;
    // At least one colour channel or the mask channel must be asked for: 0x10 alone is refused,
    // while 0x11 passes.
    if ((bits != 8 && bits != 1) || mask == 0 || (channelMask & ~0xFF) != 0 ||
        (mask & (kColourBits | kMaskChannel)) == 0)
        return kTmmErrBadArgument;
    // A bilevel picture packs one channel a layer into bits.
    if (bits == 1 && Bits(colour) > 1) return kTmmErrBadArgument;
    if (width < 1 || height < 1 || width > 32767 || height > 32767) return kTmmErrBadArgument;
    // The search starts at 1, so slot 0 is never given out and 0 is never the handle of a picture.
    int index = 1;
    while (index <= kTmmMaxPictures && m_pictures[index].used) ++index;
    if (index > kTmmMaxPictures) return kTmmErrNoHandle;

    // Built aside and moved into the table only when complete, so running out of memory halfway
    // leaves the slot and the count as they were.
    Picture fresh;
    // shape picks the tile's size from the tables by the number of channels interleaved in a
    // pixel. The answer is the new layer's index, which the caller stores in layerOfHandle.
    auto addLayer = [&](int channels, int pixelBytes, int shape) {
        Layer& layer = fresh.layers[fresh.layerCount];
        layer.channels = static_cast<uint8_t>(channels);
        layer.bits = static_cast<uint8_t>(bits);
        layer.width = width;
        layer.height = height;
        layer.pixelBytes = pixelBytes;
        layer.tileWidth = kTmmTileWidth[shape];
        layer.tileHeight = kTmmTileHeight[shape];
        // A bilevel tile row is tileWidth bytes (8 pixels each), yet the grid
        // is counted from the width in pixels, as for every other layer.
        layer.tilesAcross = (width + layer.tileWidth - 1) / layer.tileWidth;
        // Rounded up, so that a partly used last row of tiles counts: with tiles 100 rows high,
        // 250 rows need (250 + 99) / 100 = 3.
        layer.tilesDown = (height + layer.tileHeight - 1) / layer.tileHeight;
        // Each slot starts as the marker for byte 255, so a new picture takes no tile from the
        // store until something is written to it.
        layer.tiles.assign(std::size_t(layer.tilesAcross) * layer.tilesDown, TmmMarker(255));
        return fresh.layerCount++;
    };
    try {
        if (colour != 0) {
            int n = Bits(colour);
            int layer = addLayer(colour, bits == 1 ? 1 : n, n);
            for (int k = 0; k < 4; ++k)
                if (colour & (1 << k)) fresh.layerOfHandle[k] = static_cast<int8_t>(layer);
        }
        for (int k = 4; k < 8; ++k)
            if (mask & (1 << k))
                fresh.layerOfHandle[k] = static_cast<int8_t>(addLayer(1 << k, 1, 1));
    } catch (const std::bad_alloc&) {
        return kTmmErrNoMemory;
    }
    Picture& picture = m_pictures[index];
    fresh.used = true;
    // The move below overwrites the slot's generation, so the count is carried on from the old
    // one; starting afresh could make a stale Ref match again.
    fresh.generation = picture.generation + 1;
    picture = std::move(fresh);
    ++m_count;
    *handle = static_cast<uint16_t>(index * kTmmHandlesPerPicture);
    return kTmmOk;
}

// source may be any handle number within the picture, since only the picture index is taken from
// it. The copy costs a tile list per layer; PrivateTile separates the tiles later, one at a time,
// when either side writes.
int QzTmmPictureTable::CopyImage(uint16_t* handle, uint16_t source) {
    if (source < kTmmFirstPicture || source >= kTmmHandleLimit) return kTmmErrBadHandle;
    const int sourceIndex = source / kTmmHandlesPerPicture;
    if (!m_pictures[sourceIndex].used) return kTmmErrBadHandle;
    int index = 1;
    while (index <= kTmmMaxPictures && m_pictures[index].used) ++index;
    if (index > kTmmMaxPictures) return kTmmErrNoHandle;
    Picture copy;
    try {
        // The tile lists are copied before any reference is added, so a failed allocation has
        // nothing to undo in the store. The copy also brings used along, already true.
        copy = m_pictures[sourceIndex];
    } catch (const std::bad_alloc&) {
        return kTmmErrNoMemory;
    }
    // Nothing is copied until one side writes: both name the same tiles.
    for (int l = 0; l < copy.layerCount; ++l)
        for (uint32_t tile : copy.layers[l].tiles)
            if (!TmmIsMarker(tile)) m_store.AddRef(tile);
    Picture& picture = m_pictures[index];
    // The copied generation belongs to the source's slot; this slot has to go on from its own.
    copy.generation = picture.generation + 1;
    picture = std::move(copy);
    ++m_count;
    *handle = static_cast<uint16_t>(index * kTmmHandlesPerPicture);
    return kTmmOk;
}

// Gives back one reference for each slot that names a real tile, matching the one taken when the
// slot got it. A tile that a copied picture names too keeps that picture's reference.
void QzTmmPictureTable::FreeLayers(Picture& picture) {
    for (int l = 0; l < picture.layerCount; ++l) {
        for (uint32_t tile : picture.layers[l].tiles)
            if (!TmmIsMarker(tile)) m_store.Release(tile);
        picture.layers[l] = Layer();
    }
    picture.layerCount = 0;
    // -1 everywhere makes FindLayer refuse each handle of the picture.
    std::fill(std::begin(picture.layerOfHandle), std::end(picture.layerOfHandle), int8_t(-1));
}

int QzTmmPictureTable::FreeImage(uint16_t handle) {
    if (handle < kTmmFirstPicture || handle >= kTmmHandleLimit) return kTmmErrBadHandle;
    Picture& picture = m_pictures[handle / kTmmHandlesPerPicture];
    if (!picture.used) return kTmmErrBadHandle;
    picture.used = false;  // first, so that nothing the release sets off finds it
    ++picture.generation;
    --m_count;
    FreeLayers(picture);
    return kTmmOk;
}

// The current layer changes only when the handle leads to a layer; a bad handle leaves the earlier
// choice in place.
int QzTmmPictureTable::SelectImage(int layerHandle) {
    Ref ref;
    int layer = 0;
    int rc = FindLayer(layerHandle, &ref, &layer);
    if (rc == kTmmOk) m_store.SetCurrentLayer(layerHandle);
    return rc;
}

int QzTmmPictureTable::CheckBounds(const Layer& layer, const QzRect& rect) const {
    // Columns of a bilevel layer are bits; the bound is the tile grid's
    // 8 x width, which the layer's tile rows always hold.
    const int widthLimit = layer.bits == 1 ? 8 * layer.width : layer.width;
    // An empty rectangle inside the limits passes and one with its edges swapped is refused. For a
    // bilevel layer 100 pixels wide, right may go up to 800, which is 100 bytes of a tile row.
    if (rect.left < 0 || rect.top < 0 || rect.right > widthLimit || rect.bottom > layer.height ||
        rect.right < rect.left || rect.bottom < rect.top)
        return kTmmErrBadArgument;
    return kTmmOk;
}

// Turns a channel set into one or two moves. Each says which layer to walk, the first byte and the
// number of bytes taken from its pixels, and the step and offset of those bytes in the caller's
// rows. Only the picture part of handle counts; the channels choose the layer. Accepted are a
// single channel, exactly the colour set of the picture, or that set with the mask channel.
int QzTmmPictureTable::PlanRows(int channels, uint16_t handle, Ref* ref, Move moves[2],
                                int* moveCount, bool* bilevel) {
    const int picture = handle & ~(kTmmHandlesPerPicture - 1);
    if (channels <= 0 || channels > 0xFF) return kTmmErrBadArgument;
    *bilevel = false;
    int layer = 0;
    if (Bits(channels) == 1) {
        int bit = LowestBit(channels);
        int rc = FindLayer(picture + bit, ref, &layer);
        if (rc != kTmmOk) return rc;
        const Layer& l = m_pictures[ref->index].layers[layer];
        m_store.SetCurrentLayer(picture + bit);
        *bilevel = l.bits == 1;
        // The channel's place in the pixel is the number of lower channels in its layer: for
        // channel 0x04 of a 0x07 layer, 0x07 & 0x03 has two bits set, so its byte is at offset 2.
        moves[0] = Move{layer, Bits(l.channels & ((1 << bit) - 1)), 1, 1, 0};
        *moveCount = 1;
        return kTmmOk;
    }
    if ((channels & kColourBits) == 0) return kTmmErrBadArgument;
    int rc = FindLayer(picture + LowestBit(channels & kColourBits), ref, &layer);
    if (rc != kTmmOk) return rc;
    const Picture& p = m_pictures[ref->index];
    const Layer& colour = p.layers[layer];
    // A wide set must name every colour channel of the layer: 0x03 of a 0x07 layer is refused,
    // although each of the two could be read alone.
    if (colour.bits == 1 || (colour.channels & kColourBits) == 0 ||
        (channels & kColourBits) != colour.channels)
        return kTmmErrBadArgument;
    m_store.SetCurrentLayer(picture + LowestBit(colour.channels));
    const int n = colour.pixelBytes;
    if (channels == colour.channels) {
        moves[0] = Move{layer, 0, n, n, 0};
        *moveCount = 1;
        return kTmmOk;
    }
    // With three colour channels the caller's pixel is 4 bytes: the mask at 0 and the colours at 1
    // to 3. Without a mask layer the set is refused, not filled in.
    if (channels == (colour.channels | kMaskChannel) && p.layerOfHandle[7] >= 0) {
        // The mask byte leads each pixel, the colour bytes follow.
        moves[0] = Move{layer, 0, n, n + 1, 1};
        moves[1] = Move{p.layerOfHandle[7], 0, 1, n + 1, 0};
        *moveCount = 2;
        return kTmmOk;
    }
    return kTmmErrBadArgument;
}

QzTmmTileGrid QzTmmPictureTable::GridOf(const Layer& layer) {
    return QzTmmTileGrid{layer.tileWidth, layer.tileHeight, layer.pixelBytes, layer.tilesAcross};
}

// Answers one tile for the read walks: either null data and the byte that stands for the whole
// tile, or a pointer to its bytes in memory. The picture is looked up for each tile because
// fetching the one before may have run the callback.
int QzTmmPictureTable::CurrentTile(const Ref& ref, int layer, std::size_t index,
                                   const uint8_t** data, uint8_t* byte) {
    const Picture* picture = Lookup(ref);
    if (picture == nullptr) return kTmmErrPictureGone;
    const uint32_t tile = picture->layers[layer].tiles[index];
    if (TmmIsMarker(tile)) {
        *data = nullptr;
        *byte = TmmMarkerByte(tile);
        return kTmmOk;
    }
    const int rc = m_store.MakeCurrent(tile, 0);
    if (rc != kTmmOk) return rc;
    // The callback may have run: the picture must still be there.
    if (Lookup(ref) == nullptr) return kTmmErrPictureGone;
    *data = m_store.Data(tile);
    return kTmmOk;
}

// The grid is passed as a copy and the tile slots are reached through ref, so the walk keeps no
// pointer into a picture that may be freed on the way.
int QzTmmPictureTable::ReadLayer(const Ref& ref, const Move& move, int left, int top, int right,
                                 int bottom, uint8_t* buffer, size_t rowBytes) {
    const Picture* picture = Lookup(ref);
    if (picture == nullptr) return kTmmErrPictureGone;
    return QzTmmReadTiles(GridOf(picture->layers[move.layer]), RowMoveOf(move), left, top, right,
                          bottom, buffer, rowBytes,
                          [&](std::size_t index, const uint8_t** data, uint8_t* byte) {
                              return CurrentTile(ref, move.layer, index, data, byte);
                          });
}

// Answers bytes that may be written without changing another picture. A tile with a single
// reference is used in place; a marker or shared tile is first replaced by a new one with the same
// contents. Each store call that may run the callback is followed by a new look-up, and by a check
// that the slot still names the same tile where the old number is used again.
int QzTmmPictureTable::PrivateTile(const Ref& ref, int layerIndex, std::size_t index,
                                   uint8_t** data) {
    Picture* picture = Lookup(ref);
    if (picture == nullptr) return kTmmErrPictureGone;
    uint32_t tile = picture->layers[layerIndex].tiles[index];
    if (!TmmIsMarker(tile) && m_store.RefCount(tile) == 1) {
        int rc = m_store.MakeCurrent(tile, 0);
        if (rc != kTmmOk) return rc;
        picture = Lookup(ref);
        if (picture == nullptr || picture->layers[layerIndex].tiles[index] != tile)
            return kTmmErrPictureGone;
        // Marked when the pointer is handed out, because the caller then writes through it without
        // coming back to the store.
        m_store.MarkDirty(tile);
        *data = m_store.Data(tile);
        return kTmmOk;
    }
    // A fill marker, or a tile other layers name too: the layer gets a tile of
    // its own before anything is written.
    uint32_t fresh = 0;
    int rc = m_store.NewTile(0, &fresh);
    if (rc != kTmmOk) return rc;
    picture = Lookup(ref);
    if (picture == nullptr) return kTmmErrPictureGone;
    // Read again, since the slot may have changed while the new tile was being made.
    tile = picture->layers[layerIndex].tiles[index];
    if (TmmIsMarker(tile)) {
        // The whole tile takes the marker's byte, not just the part about to be written, so the
        // pixels around that part keep their value.
        std::memset(m_store.Data(fresh), TmmMarkerByte(tile), kTmmTileBytes);
    } else {
        // Slot 1, because slot 0 is taken by the new tile and both must be in memory for the copy.
        rc = m_store.MakeCurrent(tile, 1);
        if (rc != kTmmOk) return rc;
        picture = Lookup(ref);
        if (picture == nullptr || picture->layers[layerIndex].tiles[index] != tile)
            return kTmmErrPictureGone;
        std::memcpy(m_store.Data(fresh), m_store.Data(tile), kTmmTileBytes);
        m_store.Release(tile);  // still pinned in slot 1 until the operation ends
    }
    picture->layers[layerIndex].tiles[index] = fresh;
    // The reference that belongs to this slot. With it alone the count is 1, so the next write
    // takes the short way above, and FreeLayers gives it back in the end.
    m_store.AddRef(fresh);
    m_store.MarkDirty(fresh);
    *data = m_store.Data(fresh);
    return kTmmOk;
}

// Copies the caller's rows into the tiles they touch, making each tile private first. A failure
// stops the walk where it is: tiles written before it keep their new bytes.
int QzTmmPictureTable::WriteLayer(const Ref& ref, const Move& move, int left, int top, int right,
                                  int bottom, const uint8_t* buffer, size_t rowBytes) {
    Picture* picture = Lookup(ref);
    if (picture == nullptr) return kTmmErrPictureGone;
    const Layer& layer = picture->layers[move.layer];
    // The layer's sizes are copied out here because PrivateTile may run the callback, after which
    // the reference to the layer may no longer describe it.
    const int tw = layer.tileWidth;
    const int th = layer.tileHeight;
    const int n = layer.pixelBytes;
    const std::size_t tileRow = std::size_t(tw) * n;
    const int across = layer.tilesAcross;
    // Walks the tile rows the rectangle touches, cut to its edges. With tiles 100 rows high, rows
    // 150 to 319 are written as 150 to 199, 200 to 299 and 300 to 319.
    for (int ty = top / th; ty * th < bottom; ++ty) {
        const int y0 = std::max(top, ty * th);
        const int y1 = std::min(bottom, (ty + 1) * th);
        for (int tx = left / tw; tx * tw < right; ++tx) {
            const int x0 = std::max(left, tx * tw);
            const int x1 = std::min(right, (tx + 1) * tw);
            uint8_t* data = nullptr;
            int rc = PrivateTile(ref, move.layer, std::size_t(ty) * across + tx, &data);
            if (rc != kTmmOk) return rc;
            // Where this tile's first pixel lies in the caller's rows: with a step of 4 and an
            // offset of 1, the third column from left starts at byte 2 * 4 + 1 = 9.
            const uint8_t* src = buffer + std::size_t(y0 - top) * rowBytes +
                                 std::size_t(x0 - left) * move.callerStride + move.callerOffset;
            uint8_t* dest = data + std::size_t(y0 - ty * th) * tileRow +
                            std::size_t(x0 - tx * tw) * n + move.firstByte;
            const int count = x1 - x0;
            for (int y = y0; y < y1; ++y, src += rowBytes, dest += tileRow) {
                // Whole pixels lying side by side on both sides go as one copy a row. Otherwise
                // only move.count bytes of each pixel are touched, so the other channels in the
                // tile or the caller's row stay as they are.
                if (move.callerStride == n && move.count == n) {
                    std::memcpy(dest, src, std::size_t(count) * n);
                } else if (move.count == 1) {
                    for (int x = 0; x < count; ++x)
                        dest[std::size_t(x) * n] = src[std::size_t(x) * move.callerStride];
                } else {
                    for (int x = 0; x < count; ++x)
                        std::memcpy(dest + std::size_t(x) * n,
                                    src + std::size_t(x) * move.callerStride, move.count);
                }
            }
        }
    }
    return kTmmOk;
}

// source chooses the direction: null reads into buffer, anything else is written to the layer and
// buffer is not used.
int QzTmmPictureTable::BilevelRows(const Ref& ref, int layerIndex, const QzRect& rect,
                                   uint8_t* buffer, size_t rowBytes, const uint8_t* source) {
    // Bit rows move through the bytes that hold bits left .. right - 1, a band
    // of tile rows at a time: gathered from the tiles, the caller's bits are
    // taken out of them (reading) or put into them and the bytes written back.
    const Picture* picture = Lookup(ref);
    if (picture == nullptr) return kTmmErrPictureGone;
    const int th = picture->layers[layerIndex].tileHeight;
    const int left = rect.left;
    const int right = rect.right;
    if (right <= left || rect.bottom <= rect.top) return kTmmOk;
    // For bits 13 to 29 (left 13, right 30) these give bytes 1 to 3, so 3 bytes a row, and shift
    // 5: the caller's first bit is bit 5 of the band row, and its last is bit 21.
    const int firstByte = left / 8;
    const int endByte = (right + 7) / 8;
    const int bytes = endByte - firstByte;
    const int shift = left % 8;
    std::vector<uint8_t> band;
    try {
        band.resize(std::size_t(bytes) * th);
    } catch (const std::bad_alloc&) {
        return kTmmErrNoMemory;
    }
    // One byte a pixel with no gaps: from here on the columns given to ReadLayer and WriteLayer
    // are bytes, not bits.
    const Move move{layerIndex, 0, 1, 1, 0};
    for (int top = rect.top; top < rect.bottom;) {
        // Each band stops at the next tile edge, so it never has more than th rows, which is what
        // the buffer was sized for.
        const int bottom = std::min<int>(rect.bottom, (top / th + 1) * th);
        // Read even when writing: the first and last byte of a row may hold bits outside the
        // rectangle, and these must go back unchanged.
        int rc = ReadLayer(ref, move, firstByte, top, endByte, bottom, band.data(), bytes);
        if (rc != kTmmOk) return rc;
        for (int y = top; y < bottom; ++y) {
            uint8_t* bandRow = band.data() + std::size_t(y - top) * bytes;
            if (source == nullptr)
                ExtractBits(buffer + std::size_t(y - rect.top) * rowBytes, bandRow, shift,
                            shift + right - left);
            else
                InsertBits(bandRow, shift, shift + right - left,
                           source + std::size_t(y - rect.top) * rowBytes);
        }
        if (source != nullptr) {
            // The band is our own memory, so it stays valid whatever WriteLayer brings into or
            // moves out of the store.
            rc = WriteLayer(ref, move, firstByte, top, endByte, bottom, band.data(), bytes);
            if (rc != kTmmOk) return rc;
        }
        top = bottom;
    }
    return kTmmOk;
}

// Plans the request, checks it and runs one pass over the caller's rows for each move. On an error
// partway, the rows may be partly filled.
int QzTmmPictureTable::GetRows(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                               uint16_t handle) {
    Ref ref;
    Move moves[2];
    int moveCount = 0;
    bool bilevel = false;
    int rc = PlanRows(channels, handle, &ref, moves, &moveCount, &bilevel);
    if (rc != kTmmOk) return rc;
    // Checking the first layer is enough, because CreateImage gives all layers of a picture the
    // same width, height and bit depth.
    rc = CheckBounds(m_pictures[ref.index].layers[moves[0].layer], rect);
    if (rc != kTmmOk) return rc;
    if (bilevel) {
        // Clear the bytes of each row, not the gap after them: the last row
        // of a caller's buffer may end with its own bytes.
        const std::size_t rowLength = (std::size_t(std::max(rect.right - rect.left, 0)) + 7) / 8;
        // For 17 columns (17 + 7) / 8 = 3 bytes of each row are cleared.
        for (int y = rect.top; y < rect.bottom; ++y)
            std::memset(buffer + std::size_t(y - rect.top) * rowBytes, 0, rowLength);
        return BilevelRows(ref, moves[0].layer, rect, buffer, rowBytes, nullptr);
    }
    for (int m = 0; m < moveCount; ++m) {
        rc = ReadLayer(ref, moves[m], rect.left, rect.top, rect.right, rect.bottom, buffer,
                       rowBytes);
        if (rc != kTmmOk) return rc;
    }
    return kTmmOk;
}

// Reads the pixels where the columns xs + dx cross the rows ys + dy. An empty request succeeds
// before the handle is even looked at. Bilevel layers are refused, and so are opaque words for
// colour with mask, which would need two passes over the same words.
int QzTmmPictureTable::GetSampledRows(uint8_t* buffer, size_t rowBytes, const int32_t* xs,
                                      int count, const int32_t* ys, int rows, int dx, int dy,
                                      int channels, uint16_t handle, QzTmmSampleInto into) {
    if (count <= 0 || rows <= 0) return kTmmOk;
    Ref ref;
    Move moves[2];
    int moveCount = 0;
    bool bilevel = false;
    int rc = PlanRows(channels, handle, &ref, moves, &moveCount, &bilevel);
    if (rc != kTmmOk) return rc;
    if (bilevel || (into == QzTmmSampleInto::kOpaqueWords && moveCount != 1))
        return kTmmErrBadArgument;
    const Layer& layer = m_pictures[ref.index].layers[moves[0].layer];
    // Positions may repeat but not go back, and are tested after the offset is added: xs of 0, 0,
    // 3 with dx 2 read columns 2, 2 and 5, so the layer must be at least 6 wide. The 64-bit sum
    // cannot overflow.
    for (int i = 0; i < count; ++i)
        if ((i > 0 && xs[i] < xs[i - 1]) || int64_t(xs[i]) + dx < 0 ||
            int64_t(xs[i]) + dx >= layer.width)
            return kTmmErrBadArgument;
    for (int r = 0; r < rows; ++r)
        if ((r > 0 && ys[r] < ys[r - 1]) || int64_t(ys[r]) + dy < 0 ||
            int64_t(ys[r]) + dy >= layer.height)
            return kTmmErrBadArgument;
    for (int m = 0; m < moveCount; ++m) {
        rc = SampleLayer(ref, moves[m], xs, count, ys, rows, dx, dy, buffer, rowBytes, into);
        if (rc != kTmmOk) return rc;
    }
    return kTmmOk;
}

int QzTmmPictureTable::SampleLayer(const Ref& ref, const Move& move, const int32_t* xs, int count,
                                   const int32_t* ys, int rows, int dx, int dy, uint8_t* buffer,
                                   size_t rowBytes, QzTmmSampleInto into) {
    const Picture* picture = Lookup(ref);
    if (picture == nullptr) return kTmmErrPictureGone;
    return QzTmmSampleTiles(GridOf(picture->layers[move.layer]), RowMoveOf(move), xs, count, ys,
                            rows, dx, dy, buffer, rowBytes, into,
                            [&](std::size_t index, const uint8_t** data, uint8_t* byte) {
                                return CurrentTile(ref, move.layer, index, data, byte);
                            });
}

// Fills held so that its readers need neither this table nor the store. Whatever it held before is
// let go first, so after any failure it holds nothing. On success each real tile under the
// rectangle has one hold, recorded in held_ for LetGo to undo.
int QzTmmPictureTable::Hold(QzTmmHeldRows* held, const QzRect& rect, int channels,
                            uint16_t handle) {
    LetGo(held);
    Ref ref;
    Move moves[2];
    int moveCount = 0;
    bool bilevel = false;
    int rc = PlanRows(channels, handle, &ref, moves, &moveCount, &bilevel);
    if (rc != kTmmOk) return rc;
    if (bilevel) return kTmmErrBadArgument;  // bit rows are gathered through a band buffer
    rc = CheckBounds(m_pictures[ref.index].layers[moves[0].layer], rect);
    if (rc != kTmmOk) return rc;
    try {
        for (int m = 0; m < moveCount; ++m) {
            const Layer& layer = m_pictures[ref.index].layers[moves[m].layer];
            QzTmmHeldRows::Layer& out = held->layers_[m];
            out.grid = GridOf(layer);
            out.move = RowMoveOf(moves[m]);
            // A copy of the tile list, so that readers find markers and tile numbers without
            // touching the picture.
            out.tiles = layer.tiles;
            out.data.assign(layer.tiles.size(), nullptr);
        }
        held->held_.reserve(held->held_.size() + 64);
    } catch (const std::bad_alloc&) {
        LetGo(held);
        return kTmmErrNoMemory;
    }
    // Set before the tiles are held, so an empty rectangle also counts as held, with no tile
    // behind it.
    held->moveCount_ = moveCount;
    held->channels_ = channels;
    held->rect_ = rect;
    if (rect.right <= rect.left || rect.bottom <= rect.top) return kTmmOk;
    for (int m = 0; m < moveCount; ++m) {
        QzTmmHeldRows::Layer& out = held->layers_[m];
        const QzTmmTileGrid& g = out.grid;
        for (int ty = rect.top / g.tileHeight; ty * g.tileHeight < rect.bottom; ++ty) {
            for (int tx = rect.left / g.tileWidth; tx * g.tileWidth < rect.right; ++tx) {
                const std::size_t index = std::size_t(ty) * g.tilesAcross + tx;
                const uint32_t tile = out.tiles[index];
                // A marker has no bytes to keep in memory; TileAt answers it from the copied tile
                // number.
                if (TmmIsMarker(tile)) continue;
                try {
                    // The place in the list is made before the tile is held, so that running out
                    // of memory here cannot leave a hold nobody has recorded.
                    held->held_.push_back(0);
                } catch (const std::bad_alloc&) {
                    LetGo(held);
                    return kTmmErrNoMemory;
                }
                rc = m_store.Hold(tile);
                // The callback may have run: the picture must still be there.
                if (rc == kTmmOk && Lookup(ref) == nullptr) {
                    // This hold is not in the list yet, only the placeholder is, so LetGo would
                    // not undo it.
                    m_store.Unhold(tile);
                    rc = kTmmErrPictureGone;
                }
                if (rc != kTmmOk) {
                    // The placeholder goes first, or LetGo would take its 0 for a tile that was
                    // held.
                    held->held_.pop_back();
                    LetGo(held);
                    return rc;
                }
                held->held_.back() = tile;
                out.data[index] = m_store.Data(tile);
            }
        }
    }
    return kTmmOk;
}

// Undoes one hold for each entry of held_, then empties the object so that IsHeld answers false.
// Calling it on an object that holds nothing, or twice, does no harm, and Hold relies on that.
void QzTmmPictureTable::LetGo(QzTmmHeldRows* held) {
    for (uint32_t tile : held->held_) m_store.Unhold(tile);
    held->held_.clear();
    for (QzTmmHeldRows::Layer& layer : held->layers_) {
        layer.tiles.clear();
        layer.data.clear();
    }
    held->moveCount_ = 0;
    held->channels_ = 0;
    held->rect_ = QzRect();
}

// The same plan and checks as GetRows, with the bytes going the other way. For colour with mask
// the colour layer is written first, so if the second pass fails the colours are already changed.
int QzTmmPictureTable::PutRows(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                               int channels, uint16_t handle) {
    Ref ref;
    Move moves[2];
    int moveCount = 0;
    bool bilevel = false;
    int rc = PlanRows(channels, handle, &ref, moves, &moveCount, &bilevel);
    if (rc != kTmmOk) return rc;
    rc = CheckBounds(m_pictures[ref.index].layers[moves[0].layer], rect);
    if (rc != kTmmOk) return rc;
    if (bilevel) return BilevelRows(ref, moves[0].layer, rect, nullptr, rowBytes, buffer);
    for (int m = 0; m < moveCount; ++m) {
        rc = WriteLayer(ref, moves[m], rect.left, rect.top, rect.right, rect.bottom, buffer,
                        rowBytes);
        if (rc != kTmmOk) return rc;
    }
    return kTmmOk;
}

// Only the low byte of value counts: 261 fills with 5. The four equal bytes serve pixels of one to
// four bytes alike.
int QzTmmPictureTable::FillValue(int value, const QzRect& rect, int channels, uint16_t handle) {
    const uint8_t byte = static_cast<uint8_t>(value);
    const uint8_t pattern[4] = {byte, byte, byte, byte};
    return Fill(pattern, rect, channels, handle);
}

int QzTmmPictureTable::FillColor(const uint8_t* colour, const QzRect& rect, int channels,
                                 uint16_t handle) {
    if (colour == nullptr) return kTmmErrBadArgument;
    // colour must point to three bytes, even for a layer of one channel, which uses just the
    // first. A fourth channel gets 0.
    const uint8_t pattern[4] = {colour[0], colour[1], colour[2], 0};
    return Fill(pattern, rect, channels, handle);
}

// Fills one layer, whose channel set must be given exactly. Colour with mask cannot be filled in
// one call: the set leads to the colour layer and is then refused for not being equal to it.
int QzTmmPictureTable::Fill(const uint8_t pattern[4], const QzRect& rect, int channels,
                            uint16_t handle) {
    if (channels <= 0 || channels > 0xFF) return kTmmErrBadArgument;
    // A one-byte set names its own layer; a wider one the colour layer.
    const int picture = handle & ~(kTmmHandlesPerPicture - 1);
    if (Bits(channels) > 1 && (channels & kColourBits) == 0) return kTmmErrBadArgument;
    const int layerHandle =
        picture + LowestBit(Bits(channels) == 1 ? channels : channels & kColourBits);
    Ref ref;
    int layerIndex = 0;
    int rc = FindLayer(layerHandle, &ref, &layerIndex);
    if (rc != kTmmOk) return rc;
    m_store.SetCurrentLayer(layerHandle);
    const Layer& layer = m_pictures[ref.index].layers[layerIndex];
    if (channels != layer.channels)
        return kTmmErrBadArgument;  // a single channel of a multi-channel layer, among others
    rc = CheckBounds(layer, rect);
    if (rc != kTmmOk) return rc;
    if (rect.right <= rect.left || rect.bottom <= rect.top) return kTmmOk;
    // Bits take the top bit of the first byte: 128 sets them and 127 clears them.
    if (layer.bits == 1) return FillBits(ref, layerIndex, rect, (pattern[0] & 0x80) != 0);

    const int tw = layer.tileWidth;
    const int th = layer.tileHeight;
    const int n = layer.pixelBytes;
    const int across = layer.tilesAcross;
    const std::size_t tileRow = std::size_t(tw) * n;
    bool uniform = true;
    // Only the bytes a pixel really has are compared: 9, 9, 9, 0 is uniform for three-byte pixels
    // but not for four-byte ones.
    for (int i = 1; i < n; ++i) uniform = uniform && pattern[i] == pattern[0];
    for (int ty = rect.top / th; ty * th < rect.bottom; ++ty) {
        const int y0 = std::max<int>(rect.top, ty * th);
        const int y1 = std::min<int>(rect.bottom, (ty + 1) * th);
        for (int tx = rect.left / tw; tx * tw < rect.right; ++tx) {
            const int x0 = std::max<int>(rect.left, tx * tw);
            const int x1 = std::min<int>(rect.right, (tx + 1) * tw);
            const std::size_t index = std::size_t(ty) * across + tx;
            // Looked up for each tile, because making the last one private may have run the
            // callback and freed the picture.
            const Picture* p = Lookup(ref);
            if (p == nullptr) return kTmmErrPictureGone;
            const uint32_t tile = p->layers[layerIndex].tiles[index];
            // Filling a fill marker with its own byte changes nothing; it
            // needs no memory.
            if (uniform && TmmIsMarker(tile) && TmmMarkerByte(tile) == pattern[0]) continue;
            uint8_t* data = nullptr;
            rc = PrivateTile(ref, layerIndex, index, &data);
            if (rc != kTmmOk) return rc;
            uint8_t* row =
                data + std::size_t(y0 - ty * th) * tileRow + std::size_t(x0 - tx * tw) * n;
            const int count = x1 - x0;
            for (int y = y0; y < y1; ++y, row += tileRow) {
                if (uniform) {
                    std::memset(row, pattern[0], std::size_t(count) * n);
                } else {
                    for (int x = 0; x < count; ++x)
                        std::memcpy(row + std::size_t(x) * n, pattern, n);
                }
            }
        }
    }
    return kTmmOk;
}

// Fills bits, turning tiles that are wholly covered into markers and writing only the others.
// Columns are counted in bits, so a tile spans eight times its width in bytes.
int QzTmmPictureTable::FillBits(const Ref& ref, int layerIndex, const QzRect& rect, bool set) {
    const Picture* p = Lookup(ref);
    const Layer& layer = p->layers[layerIndex];
    const int tw = layer.tileWidth * 8;  // bits of a tile row
    const int th = layer.tileHeight;
    const int across = layer.tilesAcross;
    const std::size_t tileRow = std::size_t(layer.tileWidth);
    const uint32_t marker = TmmMarker(set ? 255 : 0);
    for (int ty = rect.top / th; ty * th < rect.bottom; ++ty) {
        const int y0 = std::max<int>(rect.top, ty * th);
        const int y1 = std::min<int>(rect.bottom, (ty + 1) * th);
        for (int tx = rect.left / tw; tx * tw < rect.right; ++tx) {
            const int x0 = std::max<int>(rect.left, tx * tw);
            const int x1 = std::min<int>(rect.right, (tx + 1) * tw);
            const std::size_t index = std::size_t(ty) * across + tx;
            Picture* picture = Lookup(ref);
            if (picture == nullptr) return kTmmErrPictureGone;
            // This reference is good only until PrivateTile is called, which may change the slot
            // or see the picture freed; it is not used after that.
            uint32_t& slot = picture->layers[layerIndex].tiles[index];
            if (slot == marker) continue;
            // Tested against the full tile, not the part inside the picture. A last row of tiles
            // that reaches below the picture is therefore filled bit by bit, even when all its
            // visible rows are covered.
            if (x0 == tx * tw && x1 == (tx + 1) * tw && y0 == ty * th && y1 == (ty + 1) * th) {
                // The whole tile: it becomes a fill marker and gives its memory back.
                const uint32_t old = slot;
                // The slot is changed before the reference goes back, so the layer never names a
                // tile it has already released.
                slot = marker;
                if (!TmmIsMarker(old)) m_store.Release(old);
                continue;
            }
            uint8_t* data = nullptr;
            int rc = PrivateTile(ref, layerIndex, index, &data);
            if (rc != kTmmOk) return rc;
            const int from = x0 - tx * tw;
            const int to = x1 - tx * tw;
            for (int y = y0; y < y1; ++y) {
                uint8_t* row = data + std::size_t(y - ty * th) * tileRow;
                // Single bits up to a byte edge, then whole bytes, then the bits left over. From 5
                // to 30: bits 5 to 7 one at a time, bytes 1 and 2 by memset, bits 24 to 29 one at
                // a time.
                for (int bit = from; bit < to;) {
                    const int byte = bit / 8;
                    if (bit % 8 == 0 && to - bit >= 8) {
                        const int whole = (to - bit) / 8;
                        std::memset(row + byte, set ? 0xFF : 0x00, whole);
                        bit += whole * 8;
                        continue;
                    }
                    // Bit 0 is the top bit of a byte, so bit 5 gives 0x80 >> 5 = 0x04.
                    const uint8_t m = static_cast<uint8_t>(0x80u >> (bit % 8));
                    row[byte] = set ? (row[byte] | m) : (row[byte] & ~m);
                    ++bit;
                }
            }
        }
    }
    return kTmmOk;
}

// Describes a layer without making it current or bringing any tile into memory. A null info gets
// the same answer as a bad handle.
int QzTmmPictureTable::GetLayerInfo(int layerHandle, LayerInfo* info) const {
    if (layerHandle < kTmmFirstPicture || layerHandle >= kTmmHandleLimit || info == nullptr)
        return kTmmErrBadHandle;
    const Picture& picture = m_pictures[layerHandle / kTmmHandlesPerPicture];
    const int index = picture.layerOfHandle[layerHandle % kTmmHandlesPerPicture];
    if (!picture.used || index < 0) return kTmmErrBadHandle;
    const Layer& layer = picture.layers[index];
    info->channels = layer.channels;
    info->bits = layer.bits;
    info->tileWidth = layer.tileWidth;
    info->tileHeight = layer.tileHeight;
    info->tilesAcross = layer.tilesAcross;
    info->tilesDown = layer.tilesDown;
    // Tiles that are neither markers nor resident are in neither count; their number is
    // tilesAcross * tilesDown less both.
    info->residentTiles = 0;
    info->markerTiles = 0;
    for (uint32_t tile : layer.tiles) {
        if (TmmIsMarker(tile))
            ++info->markerTiles;
        else if (m_store.IsResident(tile))
            ++info->residentTiles;
    }
    return kTmmOk;
}
