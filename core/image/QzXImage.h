// The abstract picture every subsystem passes around.
//
// A picture has a pixel type, a 16-bit width and height, a resolution, a
// channel mask naming the one-byte channels a pixel carries, an optional
// palette it owns and, for views, a source picture it does not own. Pixels
// never leave a picture all at once: they move as rectangles of rows through
// GetPixels / PutPixels, one channel set at a time, in blocks. Storage
// pictures (memory, pixel map, bitmap, tiled memory) implement DoGetPixels /
// DoPutPixels; views override them to forward to their source, transforming
// on the way. Clipping, background filling, 64 x 64 fills, writes weighted by
// the selection mask and the selection queries live here in the base.
//
// Rows and channel sets
// ---------------------
// Rows are top-down, rowBytes apart; row 0 of a buffer is the rectangle's top
// row. A channel set (see QzImageTypes.h) names the channels an operation
// moves; each pixel of its rows holds one byte per set bit. When the set holds
// the selection mask (0x80) together with colour channels, the MASK BYTE COMES
// FIRST, then the colour bytes in bit order: channel set 0x87 is M, R, G, B.
// Bilevel pictures move their colour channel and their selection mask as bit
// rows, each on its own (8 pixels a byte, most significant bit first, a set
// bit white or selected, the last byte of a row partial); MovesBits is the
// one rule for that, which the tiled memory, the views and the copies follow.
// Every other channel set is a byte a channel a pixel. Storage pictures take
// a channel set of 0 as the picture's own mask.
//
// Status codes are those of QzImageTypes.h. Nothing throws: allocation goes
// through the core's allocator, and "new" of a picture answers null when
// memory runs out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/QzRect.h"
#include "core/image/QzImageTypes.h"

class QzPalette;
class QzProgress;

class QzXImage
{
public:
    QzXImage();
    // Pixel type, size, resolution, channel mask and a deep copy of the
    // palette (none when that copy fails); not the source, not the pixels.
    QzXImage(const QzXImage& other);
    QzXImage& operator=(const QzXImage&) = delete;
    virtual ~QzXImage();

    static void* operator new(size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    // ---- attributes ----
    int GetPixelType() const { return pixelType_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    int GetResolution() const { return resolution_; }
    void SetResolution(int dpi) { resolution_ = dpi; }
    int GetChannelMask() const { return channelMask_; }
    // The picture's palette (owned by the picture), or null.
    QzPalette* GetPalette() const { return palette_; }
    // A view's source (not owned), or null.
    QzXImage* GetSource() const { return source_; }
    // The sub-code of the last SetErrorCode.
    int GetErrorCode() const { return errorCode_; }
    // Stores the sub-code (kQzSubBadInput, kQzSubUnavailable) and answers kQzNotSupported.
    int SetErrorCode(int subCode);
    // The whole picture: (0, 0, width, height).
    QzRect GetBounds() const;

    // ---- virtual operations ----

    // A deep copy owned by the caller, or null (the base and views answer null).
    virtual QzXImage* Clone();

    // Creates this picture with other's pixel type, size and palette, takes its
    // resolution and copies the channels both carry. Releases on failure.
    virtual int CopyFrom(QzXImage* other, QzProgress* progress);

    // Storage for a picture of the type and size, filled with the background
    // byte; an indexed picture keeps its own copy of the palette. Sizes outside
    // 1..32767 answer kQzNotSupported with kQzSubBadInput. The base answers
    // SetErrorCode(kQzSubUnavailable).
    virtual int Create(int pixelType, int width, int height, const QzPalette* palette);
    // Create for a caller that writes every byte of every row before any is
    // read (CopyFrom of a whole picture): storage that can may leave the rows
    // as the allocator gave them, so that the first touch of a large new
    // picture's memory happens in the threads that write it, not in a fill
    // on this thread first. The base calls Create.
    virtual int CreateForOverwrite(int pixelType, int width, int height, const QzPalette* palette);

    // Frees the storage (views: what their attach made); the picture can be
    // created again. Every destructor calls it.
    virtual void Release();

    // Reads rect's rows into buffer. Parts outside the picture read as the
    // background byte; with the channel set exactly 0x80 (the mask alone) as 0.
    // flag is 1 in every call and handed on unchanged by views.
    virtual int GetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                          int flag);

    // Reads the pixels where the given columns and rows cross: row r of
    // buffer holds, for each i < count, the pixel (xs[i] + dx, ys[r] + dy),
    // pixels back to back, rows rowBytes apart. Both lists ascend; repeats
    // are allowed. Nearest-neighbour resizing reads through this so that
    // storage can hand over only the pixels picked instead of whole rows.
    // The base reads the rows' span through GetPixels (so pixels outside the
    // picture read as there) and picks from it; channel sets of bit rows
    // answer kQzNotSupported (kQzSubBadInput).
    virtual int GetSampledPixels(uint8_t* buffer, size_t rowBytes, const int32_t* xs, int count,
                                 const int32_t* ys, int rows, int dx, int dy, int channels,
                                 int flag);

    // The one pass of a copy into a window surface. Opaque words are the
    // surface's pixels, 0xFFRRGGBB in 32 bits; a copy of R, G, B pixels into
    // a picture that keeps its pixels so reads each block straight into the
    // surface's rows, where it would otherwise read the block's bytes into a
    // buffer and turn them into words on the way in.
    //
    // The first of rect's rows as opaque words that a copy may write in
    // place, rows rowBytes apart, when all of rect lies in such memory; null
    // otherwise (the base, and every picture that keeps its pixels as
    // bytes).
    virtual uint8_t* OpaqueWordRows(const QzRect& rect, size_t& rowBytes);
    // GetPixels of an R, G, B picture's colour channels (kQzPixRGB,
    // kQzChanThree) into rows of opaque words. The base reads the bytes and
    // turns them into words; other pixel types answer kQzNotSupported
    // (kQzSubBadInput).
    virtual int GetPixelsAsWords(uint8_t* words, size_t rowBytes, const QzRect& rect, int flag);
    // GetSampledPixels of the same channels into rows of opaque words, count
    // words a row. The base picks the bytes and turns them into words.
    virtual int GetSampledWords(uint8_t* words, size_t rowBytes, const int32_t* xs, int count,
                                const int32_t* ys, int rows, int dx, int dy, int flag);

    // Writes rect's rows from buffer (never changed); parts outside the
    // picture are ignored. With throughMask non-zero, on a picture that has a
    // mask channel and HasMask(), each new pixel is blended over the old one
    // weighted by the mask byte (255 new, 0 old, 128: (127 old + 129 new) >> 8).
    virtual int PutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                          int flag, int throughMask);

    // Fills rect with one colour (its bytes in the channel set's order) in
    // 64 x 64 blocks; indexed pictures through the palette's inverse map.
    // Channel sets of other than 1 or 3 bytes do nothing and answer 0.
    virtual int FillColor(const uint8_t* colour, const QzRect& rect, int channels, int throughMask);

    // Sets every byte of the channel set in rect to value, in 64 x 64 blocks.
    virtual int FillValue(int value, const QzRect& rect, int channels, int throughMask);

    // True when disjoint blocks of the picture may be read, and written, from
    // several threads at once: storage with no state but its pixels, and
    // views that keep nothing between reads over such storage. Block copies
    // spread over the core's worker threads only then. The base says no.
    virtual bool AllowsConcurrentBlocks();
    // For storage that answers one thread only: gets rect's rows of channels
    // ready to be read from several threads at once until EndSharedReads,
    // and answers whether they are. Views that know what part of their source
    // a read reaches pass it on. The base says no. Called, and ended, on the
    // thread that owns the storage; the picture is not written meanwhile.
    virtual bool BeginSharedReads(const QzRect& rect, int channels);
    virtual void EndSharedReads();

    // The block size copies use (128 x 128).
    virtual int GetBlockWidth();
    virtual int GetBlockHeight();

    // The byte of pixels outside the picture and of new storage (255 at first).
    virtual void SetBackground(uint8_t value);
    virtual uint8_t GetBackground();

    // The selection. Without a source: the whole picture, not valid, no mask,
    // mask not full, no point selected, and the setters do nothing. Views
    // answer with their source's; storage pictures with a mask override.
    virtual void GetSelectionRect(QzRect& out);
    virtual void SetSelectionRect(const QzRect& rect);
    virtual int IsSelectionRectValid();
    virtual void SetSelectionRectValid(int flag);
    virtual int HasMask();
    virtual void SetHasMask(int flag);
    virtual int IsMaskFull();
    virtual void SetMaskFull(int flag);
    virtual int IsPointSelected(QzPoint point);

    // GetPixels / PutPixels without the mask weighting: a rectangle inside the
    // picture goes straight to DoGetPixels / DoPutPixels; one that overlaps
    // moves only the overlap (reads fill the rest with the background); one
    // outside answers 0 (reads: all background).
    virtual int GetPixelsClipped(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                                 int flag);
    virtual int PutPixelsClipped(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                                 int channels, int flag);

    // The storage-level moves, only ever called with a rectangle inside the
    // picture. The base forwards to the source (kQzNotSupported with
    // kQzSubUnavailable without one).
    virtual int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                            int flag);
    virtual int DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                            int channels, int flag);

    // Takes width, height, pixel type, resolution and channel mask of other
    // and, when it has a palette, a copy of it (views call this from Attach).
    // Answers kQzOutOfMemory when the palette copy fails.
    virtual int CopyAttributes(const QzXImage& other);

    // Fill count pixels (or n bytes) of the channel set with the background,
    // with 0 when the channel set is exactly 0x80. Bit rows of count pixels
    // take whole bytes.
    virtual void FillBackgroundPixels(uint8_t* buffer, size_t count, int channels);
    virtual void FillBackgroundBytes(uint8_t* buffer, size_t n, int channels);

    // ---- other operations ----

    // Shrinks box to the picture's aspect ratio (at least 1 x 1) and centres
    // it where the box was.
    void FitRectToAspect(QzRect& box) const;

    // True when width and height are a size Create accepts (1..32767).
    static bool IsValidSize(int width, int height);

    // True when rows of this channel set are bit rows: a bilevel picture's
    // colour channel alone or its mask alone. A set that holds both moves a
    // mask byte and a colour byte (0 or 255) a pixel, which only masked
    // writes take. channels 0 is the picture's own mask.
    static bool MovesBits(int pixelType, int channels);
    bool MovesBits(int channels) const;
    // Bytes of one row of count pixels of the channel set (bit rows rounded up
    // to whole bytes). channels 0 is the picture's own mask.
    size_t RowLength(int count, int channels) const;

protected:
    // Replaces the owned palette (deleting the old one).
    void SetPalette(QzPalette* palette);

    // The paths of the base that go through a mode-changed view (defined
    // with that view): a masked write on an indexed picture in its index
    // channel or on a bilevel picture, and a fill of such a picture.
    int PutThroughMaskConverted(const uint8_t* buffer, size_t rowBytes, const QzRect& rect,
                                int channels, int flag);
    int FillValueConverted(int value, const QzRect& rect, int channels, int throughMask);

    // CopyFrom's copy of the channels both pictures carry, once this picture
    // has been created like other: the image-to-image copy, which resizes
    // and converts as needed.
    int CopyChannelsFrom(QzXImage* other, int channels, QzProgress* progress);

    int pixelType_ = kQzPixRGB;
    int16_t width_ = 0;
    int16_t height_ = 0;
    int resolution_ = 75;  // dots per inch
    int channelMask_ = 0;
    QzPalette* palette_ = nullptr;  // owned
    QzXImage* source_ = nullptr;    // not owned
    int errorCode_ = kQzSubNone;
    uint8_t background_ = 255;
};
