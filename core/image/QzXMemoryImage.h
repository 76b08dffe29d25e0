// A picture whose rows lie in one movable memory block: the picture of
// thumbnails, previews, pipeline buffers and every short-lived copy.
//
// Rows are top-down, one after the other, not padded:
//   bilevel            (width + 7) / 8 bytes, bits most significant first   mask 1
//   RGB, BGR           3 x width                                            mask 7
//   CMYK               4 x width                                            mask 15
//   every other type   width (one byte a pixel)                             mask 1
// The picture moves whole pixels or any subset of its channels; a channel it
// does not carry answers kQzNotSupported (kQzSubUnavailable).
#pragma once

#include "core/base/QzMemory.h"
#include "core/image/QzXImage.h"

class QzXMemoryImage : public QzXImage
{
public:
    QzXMemoryImage() = default;
    ~QzXMemoryImage() override;

    // A new memory picture with a copy of the pixels, or null when out of memory.
    QzXImage* Clone() override;
    // Sizes outside 1..32767 and unknown types: kQzNotSupported, kQzSubBadInput.
    // No memory: kQzOutOfMemory and no storage. The rows start as the
    // background byte; the resolution stays as it was.
    int Create(int pixelType, int width, int height, const QzPalette* palette) override;
    // Create (as the picture overrides it), but the rows are not filled:
    // they hold what the allocator gave until the caller has written every
    // byte.
    int CreateForOverwrite(int pixelType, int width, int height, const QzPalette* palette) override;
    // Frees the block and the palette; the picture is empty again (0 x 0).
    void Release() override;
    bool AllowsConcurrentBlocks() override;
    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;
    int DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;
    // Picks the pixels straight from the stored rows.
    int GetSampledPixels(uint8_t* buffer, size_t rowBytes, const int32_t* xs, int count,
                         const int32_t* ys, int rows, int dx, int dy, int channels,
                         int flag) override;
    // R, G, B pixels picked straight from the stored rows into the words.
    int GetSampledWords(uint8_t* words, size_t rowBytes, const int32_t* xs, int count,
                        const int32_t* ys, int rows, int dx, int dy, int flag) override;

    size_t GetRowBytes() const { return rowBytes_; }
    // The stored rows (GetRowBytes apart), for a writer that makes whole
    // rows in this very layout and would otherwise copy each one in: null
    // without storage. The block stays put until the matching UnlockRows.
    uint8_t* LockRows();
    void UnlockRows();
    bool HasStorage() const { return block_ != nullptr; }

    // Row bytes and channel mask a memory picture of the type and width gets.
    static size_t RowBytesFor(int pixelType, int width);
    static int ChannelMaskFor(int pixelType);

private:
    int MoveRows(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels, bool put);
    // True when both lists ascend and every pixel they name lies in the
    // stored rows, which take picks of bytes.
    bool PicksInside(const int32_t* xs, int count, const int32_t* ys, int rows, int dx,
                     int dy) const;

    QzMemHandle block_ = nullptr;
    size_t rowBytes_ = 0;
    bool skipFill_ = false;  // set by CreateForOverwrite around its Create
};
