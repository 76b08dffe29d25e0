// The picture whose pixels live in the tiled memory manager: the working
// picture of every image document, every undo snapshot, the clipboard's copy
// and pasted pictures.
//
// It always carries the selection mask (channel 0x80) beside its colours and
// caches the selection rectangle (the bounding box of the non-zero mask
// bytes) with two flags, whether the picture has a selection at all and
// whether the mask is full, so tools and filters learn cheaply where to work.
// Copies (the copy constructor, Clone) share tiles with their original until
// either side writes. A bilevel picture keeps its mask as bits, as its colour.
//
// Used on the user-interface thread only, as the manager.
#pragma once

#include <cstdint>

#include "core/image/QzXImage.h"
#include "core/tiled/QzTmmHeldRows.h"

class QzXTmmImage : public QzXImage
{
public:
    QzXTmmImage() = default;
    // A picture sharing every tile of source; without storage when the
    // manager cannot make it (Clone then answers null).
    QzXTmmImage(const QzXTmmImage& source);
    ~QzXTmmImage() override;

    QzXImage* Clone() override;
    // The base copy; then the other picture's selection answers.
    int CopyFrom(QzXImage* other, QzProgress* progress) override;
    // Every pixel and mask byte 255; no selection flag set. kQzTmmFailure when
    // the manager cannot make it.
    int Create(int pixelType, int width, int height, const QzPalette* palette) override;
    void Release() override;
    int FillColor(const uint8_t* colour, const QzRect& rect, int channels,
                  int throughMask) override;
    int FillValue(int value, const QzRect& rect, int channels, int throughMask) override;

    // The bounding box of the non-zero mask bytes (the whole picture when
    // there are none), from the cache when it is valid.
    void GetSelectionRect(QzRect& out) override;
    void SetSelectionRect(const QzRect& rect) override;
    int IsSelectionRectValid() override { return selectionValid_; }
    void SetSelectionRectValid(int flag) override { selectionValid_ = flag; }
    int HasMask() override { return hasMask_; }
    void SetHasMask(int flag) override { hasMask_ = flag; }
    int IsMaskFull() override { return maskFull_; }
    void SetMaskFull(int flag) override { maskFull_ = flag; }
    int IsPointSelected(QzPoint point) override;

    // Channel sets must be given: 0 is refused.
    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;
    int DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override;
    // Picks the pixels inside the tiles, without reading whole rows.
    int GetSampledPixels(uint8_t* buffer, size_t rowBytes, const int32_t* xs, int count,
                         const int32_t* ys, int rows, int dx, int dy, int channels,
                         int flag) override;
    // R, G, B pixels picked inside the tiles straight into the words.
    int GetSampledWords(uint8_t* words, size_t rowBytes, const int32_t* xs, int count,
                        const int32_t* ys, int rows, int dx, int dy, int flag) override;

    // Holds the tiles under rect of channels in memory, so that reads of
    // them may come from any thread until EndSharedReads. No when rows are
    // held already, for bit rows, or when the tiles would not fit the
    // manager's budget.
    bool BeginSharedReads(const QzRect& rect, int channels) override;
    void EndSharedReads() override;

    // The manager's picture handle; 0 without storage.
    uint16_t GetHandle() const { return handle_; }

private:
    // Reads the mask's rows from top on into bytes (bilevel masks are bits).
    int ReadMaskRows(uint8_t* rows, int top, int count);
    int ColourBits() const { return channelMask_ & kQzChanColorBits; }
    // True with storage when both lists ascend and every pixel they name lies
    // in the picture: the picks the tiles answer themselves.
    bool PicksInside(const int32_t* xs, int count, const int32_t* ys, int rows, int dx,
                     int dy) const;
    // The picks from the rows held for the workers where they cover them,
    // from the manager otherwise.
    int SampleRows(uint8_t* buffer, size_t rowBytes, const int32_t* xs, int count,
                   const int32_t* ys, int rows, int dx, int dy, int channels, QzTmmSampleInto into);

    uint16_t handle_ = 0;     // the manager's picture; 0 without storage
    QzTmmHeldRows held_;      // rows readable from any thread meanwhile
    int selectionValid_ = 0;  // the cached rectangle is up to date
    QzRect selectionRect_;    // the cached bounding box of the selection
    int hasMask_ = 0;         // tools and masked writes honour the selection
    int maskFull_ = 0;        // every mask byte is 255
};
