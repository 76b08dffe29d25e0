// Ditherers: reduce rows of grey pixels to black and white, and rows of RGB
// pixels to palette indexes.
//
// The mode changers make one per conversion to a bilevel or indexed picture
// and run it block by block: End, Begin with the block's width, then the rows.
// Grey: ordered patterns (Bayer or a flat threshold) and error diffusion with
// a little noise and serpentine order. Colour: nearest colour through the
// palette's inverse map, an ordered pattern into the 6 x 6 x 6 cube, and
// Floyd-Steinberg diffusion.
//
// The diffusion direction toggle and the noise position carry over from one
// row, block and picture to the next, so diffusing the same rows twice can
// differ. They are kept per thread: thumbnail threads and the interface thread
// dither at the same time. QzDitherResetThreadState() puts the calling
// thread's state back to where a new thread starts, so results can be compared.
#pragma once

#include <cstddef>
#include <cstdint>

struct QzColorEntry;

// Threshold matrices, row index first.
extern const uint8_t kQzDitherBayer[4][4];
extern const uint8_t kQzDitherThreshold[4][4];
// The colour pattern: a channel moves up a level when its fraction reaches
// the entry (1..16).
extern const uint8_t kQzDitherColorMatrix[4][4];
// Noise bytes of the grey diffusion, read as big-endian pairs.
extern const uint8_t kQzDitherNoise[257];

// Puts the calling thread's direction toggle and noise position back to 0.
void QzDitherResetThreadState();

class QzDither
{
public:
    QzDither() = default;
    QzDither(const QzDither&) = delete;
    QzDither& operator=(const QzDither&) = delete;
    virtual ~QzDither();

    // Prepares a run over rows of width pixels. 1 on success, 0 when a work
    // buffer cannot be had (the ditherer then writes nothing).
    virtual int Begin(int width, const uint8_t* inverseMap, const QzColorEntry* entries);
    // Dithers rowCount grey rows of count bytes in place, stride bytes apart,
    // the first being image row y; each byte becomes 0 or 255. Colour ditherers
    // take the rows as packed RGB and write indexes.
    virtual void DitherGrayRows(uint8_t* rows, int count, size_t stride, int y, int rowCount);
    virtual void End();
    // Reads rowCount rows of count packed RGB pixels, rgbStride bytes apart, and
    // writes count palette indexes per row into the same buffer, indexStride
    // bytes apart from its start (indexStride <= rgbStride). 1 when it wrote
    // the indexes, 0 when it could not (no inverse map, no work buffer, not a
    // colour ditherer).
    virtual int DitherColorRows(uint8_t* rows, int count, size_t indexStride, size_t rgbStride,
                                int y, int rowCount);
};

// Ordered grey pattern: pixel >= threshold of matrix[y % 4][column % 4] becomes
// 255. The column phase starts at the block's first pixel.
class QzDitherGrayPattern : public QzDither
{
public:
    explicit QzDitherGrayPattern(int patternIndex);
    int Begin(int width, const uint8_t* inverseMap, const QzColorEntry* entries) override;
    void DitherGrayRows(uint8_t* rows, int count, size_t stride, int y, int rowCount) override;
    int PatternIndex() const { return m_patternIndex; }

private:
    int m_patternIndex;  // 3 Bayer, 4 flat threshold
};

class QzDitherGrayPatternBayer : public QzDitherGrayPattern
{
public:
    QzDitherGrayPatternBayer() : QzDitherGrayPattern(3) {}
};

class QzDitherGrayPatternThreshold : public QzDitherGrayPattern
{
public:
    QzDitherGrayPatternThreshold() : QzDitherGrayPattern(4) {}
};

// Grey error diffusion in 16-bit fixed point, serpentine, with noise.
class QzDitherGrayDiffusion : public QzDither
{
public:
    ~QzDitherGrayDiffusion() override;
    int Begin(int width, const uint8_t* inverseMap, const QzColorEntry* entries) override;
    void DitherGrayRows(uint8_t* rows, int count, size_t stride, int y, int rowCount) override;
    void End() override;

private:
    uint16_t* m_work = nullptr;  // current row, then next row; width + 2 cells each
    int m_width = 0;
};

// Floyd-Steinberg colour diffusion through the inverse map, left to right.
class QzDitherColorDiffusion : public QzDither
{
public:
    ~QzDitherColorDiffusion() override;
    int Begin(int width, const uint8_t* inverseMap, const QzColorEntry* entries) override;
    void DitherGrayRows(uint8_t* rows, int count, size_t stride, int y, int rowCount) override;
    void End() override;
    int DitherColorRows(uint8_t* rows, int count, size_t indexStride, size_t rgbStride, int y,
                        int rowCount) override;

private:
    uint8_t* m_work = nullptr;  // current RGB row, then the error row biased by 128
    int m_width = 0;
    const QzColorEntry* m_entries = nullptr;  // borrowed
    const uint8_t* m_inverseMap = nullptr;    // borrowed
};

// Ordered colour pattern into a colour cube whose first 216 entries are
// r * 36 + g * 6 + b. It does not look at the palette.
class QzDitherColorPattern : public QzDither
{
public:
    // Flag bits: 0x0001 pattern on (else the fraction is dropped), 0x1000 six
    // levels a channel.
    QzDitherColorPattern(uint32_t flags);
    int Begin(int width, const uint8_t* inverseMap, const QzColorEntry* entries) override;
    void DitherGrayRows(uint8_t* rows, int count, size_t stride, int y, int rowCount) override;
    int DitherColorRows(uint8_t* rows, int count, size_t indexStride, size_t rgbStride, int y,
                        int rowCount) override;
    const uint8_t* LevelTable() const { return m_levels; }
    uint32_t Flags() const { return m_flags; }

private:
    uint8_t m_levels[256];  // high nibble the level, low nibble the fraction
    uint32_t m_flags;
};

class QzDitherColorPattern6 : public QzDitherColorPattern
{
public:
    QzDitherColorPattern6() : QzDitherColorPattern(0x1001) {}
};

// Nearest palette colour through the inverse map.
class QzDitherColorThreshold : public QzDither
{
public:
    int Begin(int width, const uint8_t* inverseMap, const QzColorEntry* entries) override;
    void DitherGrayRows(uint8_t* rows, int count, size_t stride, int y, int rowCount) override;
    int DitherColorRows(uint8_t* rows, int count, size_t indexStride, size_t rgbStride, int y,
                        int rowCount) override;

private:
    const uint8_t* m_inverseMap = nullptr;  // borrowed
};
