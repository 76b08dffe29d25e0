// Nearest-neighbour resampling: the one-axis QzXResample and the two-axis
// QzXBiResample that the resized view reads through.
//
// Target index i of an axis takes source index floor(source x i / target)
// (the same as computing it in floating point). The tables are made once per
// sampler; a sampler whose table could not be had for want of memory still
// works, computing each index as it goes.
//
// Source blocks: the block a target range needs runs from the first index
// used to one past the last, so a bilinear sampler, which blends each index
// with the next, finds its second neighbour inside the block. Past the
// source's edge that neighbour reads as the source's background.
#pragma once

#include <cstddef>
#include <cstdint>

class QzXResample
{
public:
    QzXResample(uint32_t targetCount, uint32_t sourceCount);
    virtual ~QzXResample();
    QzXResample(const QzXResample&) = delete;
    QzXResample& operator=(const QzXResample&) = delete;

    static void* operator new(size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    // The source range that target indexes start .. start + length - 1 need:
    // first = index(start), count = index(start + length - 1) - first + 2.
    virtual void SourceRange(int& first, int& count, int start, int length) const;
    // Copies the source pixel index(i) - srcOffset of src to the next pixel
    // of dst, for i from start to start + length - 1.
    virtual void ResampleRow(uint8_t* dst, int start, int length, const uint8_t* src, int srcOffset,
                             int channels) const;
    virtual int IsInterpolating() const { return 0; }

    int Index(int i) const { return table_ ? table_[i] : ComputeIndex(i); }
    uint32_t TargetCount() const { return targetCount_; }
    uint32_t SourceCount() const { return sourceCount_; }
    bool HasTable() const { return table_ != nullptr; }
    // Index(i) for every target index i, or null without the table.
    const int32_t* Indexes() const { return table_; }

private:
    int ComputeIndex(int i) const;

    uint32_t targetCount_;
    uint32_t sourceCount_;
    int32_t* table_ = nullptr;  // targetCount entries, owned; null when memory ran out
};

class QzXBiResample
{
public:
    QzXBiResample(uint32_t targetWidth, uint32_t targetHeight, uint32_t sourceWidth,
                  uint32_t sourceHeight);
    virtual ~QzXBiResample();
    QzXBiResample(const QzXBiResample&) = delete;
    QzXBiResample& operator=(const QzXBiResample&) = delete;

    static void* operator new(size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    // The source block (x0, y0, x0 + countX, y0 + countY) the target
    // rectangle (x, y, x + width, y + height) needs: SourceRange on both axes.
    virtual void SourceRect(int& x0, int& countX, int& y0, int& countY, int x, int width, int y,
                            int height) const;
    // The y part alone.
    virtual void SourceRows(int& y0, int& countY, int y, int height) const;
    // Fills the target rectangle (x, y, x + width, y + height) into dst
    // (pixels packed, rows dstStride apart) from the source block src whose
    // first pixel is source pixel (srcX0, srcY0).
    virtual void Resample(uint8_t* dst, int x, int width, int y, int height, size_t dstStride,
                          const uint8_t* src, int srcX0, int srcY0, size_t srcStride,
                          int channels) const;
    // Resample over the whole target width from a block that starts at column 0.
    virtual void ResampleRows(uint8_t* dst, int y, int height, size_t dstStride, const uint8_t* src,
                              int srcY0, size_t srcStride, int channels) const;
    virtual int IsInterpolating() const { return 0; }

    int XIndex(int i) const { return rows_.Index(i); }
    int YIndex(int j) const { return columns_.Index(j); }
    // XIndex and YIndex of every target column and row; null without tables.
    const int32_t* XIndexes() const { return rows_.Indexes(); }
    const int32_t* YIndexes() const { return columns_.Indexes(); }
    uint32_t TargetWidth() const { return rows_.TargetCount(); }
    uint32_t TargetHeight() const { return columns_.TargetCount(); }
    uint32_t SourceWidth() const { return rows_.SourceCount(); }
    uint32_t SourceHeight() const { return columns_.SourceCount(); }

private:
    QzXResample rows_;     // the x axis: samples each row
    QzXResample columns_;  // the y axis: picks the rows
};
