// Pictures of the tiled memory manager: layers of tiles with row access.
//
// A picture is one layer for its interleaved colour channels and one layer for
// each further one-byte channel (the selection mask). Every layer is a grid of
// 48 KB tiles whose shape depends on the bytes a pixel (see QzTmmConstants.h).
// Pictures are named by handles; rows move as rectangles in one channel set;
// fills go tile by tile; a copy shares every tile until one side writes, and
// only the tiles a write crosses are copied then. A tile never written reads
// as 255 and owns no memory.
#pragma once

#include "core/base/QzRect.h"
#include "core/tiled/QzTmmTileRows.h"
#include "core/tiled/QzTmmTileStore.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class QzTmmHeldRows;

class QzTmmPictureTable
{
public:
    explicit QzTmmPictureTable(QzTmmTileStore& store) : m_store(store) {}

    // Frees every picture's tiles and forgets the pictures.
    void Clear();

    int CreateImage(uint16_t* handle, int width, int height, int channelMask, int bits);
    int CopyImage(uint16_t* handle, uint16_t source);
    int FreeImage(uint16_t handle);
    int SelectImage(int layerHandle);
    int GetRows(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                uint16_t handle);
    int PutRows(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                uint16_t handle);
    // The pixels where the columns xs[i] + dx and rows ys[r] + dy cross (both
    // ascending, inside the picture), row r of buffer holding those of row
    // ys[r] + dy; byte channel sets only, and into opaque words one layer
    // of R, G, B bytes only.
    int GetSampledRows(uint8_t* buffer, size_t rowBytes, const int32_t* xs, int count,
                       const int32_t* ys, int rows, int dx, int dy, int channels, uint16_t handle,
                       QzTmmSampleInto into = QzTmmSampleInto::kBytes);
    // Holds every tile of rect in one byte channel set in memory for reads
    // from any thread through held; LetGo lets go of them.
    int Hold(QzTmmHeldRows* held, const QzRect& rect, int channels, uint16_t handle);
    void LetGo(QzTmmHeldRows* held);
    int FillValue(int value, const QzRect& rect, int channels, uint16_t handle);
    int FillColor(const uint8_t* colour, const QzRect& rect, int channels, uint16_t handle);

    int PictureCount() const { return m_count; }

    // Geometry of a picture's layer, for callers that size buffers and for
    // tests: bytes a pixel (1 for bilevel), tile shape and grid.
    struct LayerInfo {
        int channels = 0;
        int bits = 0;
        int tileWidth = 0;
        int tileHeight = 0;
        int tilesAcross = 0;
        int tilesDown = 0;
        int residentTiles = 0;  // tiles of the layer that hold memory now
        int markerTiles = 0;    // tiles that are fill markers
    };
    int GetLayerInfo(int layerHandle, LayerInfo* info) const;

private:
    struct Layer {
        uint8_t channels = 0;  // channel bits the layer holds
        uint8_t bits = 8;      // 8, or 1 for a bilevel picture
        int width = 0;         // pixels
        int height = 0;
        int pixelBytes = 1;  // bytes a pixel (1 for bilevel)
        int tileWidth = 0;   // pixels of a tile row (bytes for bilevel)
        int tileHeight = 0;
        int tilesAcross = 0;
        int tilesDown = 0;
        std::vector<uint32_t> tiles;  // row-major tile references
    };

    struct Picture {
        bool used = false;
        uint32_t generation = 0;  // changes whenever the handle is freed or taken
        int layerCount = 0;
        Layer layers[5];  // colour layer first, then 0x10 .. 0x80 in bit order
        int8_t layerOfHandle[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    };

    // A picture as an operation saw it: still the same picture when the
    // callback has run in between only if the generation is unchanged.
    struct Ref {
        int index = 0;
        uint32_t generation = 0;
    };

    // One move between caller rows and a layer: the layer's pixel bytes
    // [firstByte, firstByte + count) against the caller pixel bytes
    // [callerOffset, callerOffset + count) of pixels callerStride bytes apart.
    struct Move {
        int layer = 0;
        int firstByte = 0;
        int count = 0;
        int callerStride = 0;
        int callerOffset = 0;
    };

    Picture* Lookup(const Ref& ref);
    static QzTmmTileGrid GridOf(const Layer& layer);
    static QzTmmRowMove RowMoveOf(const Move& move) {
        return QzTmmRowMove{move.firstByte, move.count, move.callerStride, move.callerOffset};
    }
    // The tile at index of a layer, made current in working slot 0.
    int CurrentTile(const Ref& ref, int layer, std::size_t index, const uint8_t** data,
                    uint8_t* byte);
    int FindLayer(int handle, Ref* ref, int* layer);
    int CheckBounds(const Layer& layer, const QzRect& rect) const;
    int PlanRows(int channels, uint16_t handle, Ref* ref, Move moves[2], int* moveCount,
                 bool* bilevel);
    int ReadLayer(const Ref& ref, const Move& move, int left, int top, int right, int bottom,
                  uint8_t* buffer, size_t rowBytes);
    int SampleLayer(const Ref& ref, const Move& move, const int32_t* xs, int count,
                    const int32_t* ys, int rows, int dx, int dy, uint8_t* buffer, size_t rowBytes,
                    QzTmmSampleInto into);
    int WriteLayer(const Ref& ref, const Move& move, int left, int top, int right, int bottom,
                   const uint8_t* buffer, size_t rowBytes);
    int PrivateTile(const Ref& ref, int layer, std::size_t index, uint8_t** data);
    int BilevelRows(const Ref& ref, int layer, const QzRect& rect, uint8_t* buffer, size_t rowBytes,
                    const uint8_t* source);
    int Fill(const uint8_t pattern[4], const QzRect& rect, int channels, uint16_t handle);
    int FillBits(const Ref& ref, int layer, const QzRect& rect, bool set);
    void FreeLayers(Picture& picture);

    QzTmmTileStore& m_store;
    std::vector<Picture> m_pictures =
        std::vector<Picture>(kTmmMaxPictures + 1);  // index handle / 8
    int m_count = 0;
};
