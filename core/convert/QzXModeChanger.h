// Mode changers: convert blocks of pixel rows from one pixel type to another.
//
// CreateModeChanger makes the converter of one (from, to) pair, with the
// palettes of both sides and a dithering method; the converter keeps what the
// pair needs (borrowed palettes, an owned ditherer, a work buffer that only
// grows) and converts any number of blocks through Convert. The pairs are one
// table of row kernels rather than a class per pair.
//
// Every pair has one of three answers: no converter at all (any type to YCC
// but RGB, HSV and YCC; YCC to any type but YCC, RGB and HSV), a converter
// that converts nothing (the pairs from or to 4-bit grey, RGB16, YIQ and CMYK,
// and a few colour pairs the program never needed), or a real conversion.
// A converter that converts nothing leaves the target rows as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class QzDither;
class QzPalette;

// Dithering methods of CreateModeChanger, for bilevel and indexed targets.
constexpr int kQzDitherMethodThreshold = 0;
constexpr int kQzDitherMethodDiffusion = 2;
constexpr int kQzDitherMethodPattern = 3;  // any value but 0 and 2 selects the pattern

class QzXModeChanger
{
public:
    enum class Kind {
        Nothing,  // the pair converts nothing
        Copy,     // same type (and for indexed, an equal palette): rows are copied
        Convert,  // a real conversion
    };
    struct Block;
    using Kernel = int (*)(QzXModeChanger& self, const Block& block);

    QzXModeChanger(const QzXModeChanger&) = delete;
    QzXModeChanger& operator=(const QzXModeChanger&) = delete;
    virtual ~QzXModeChanger();

    // Converts rows x cols pixels. y and x are the picture coordinates of the
    // block's first pixel (y sets the phase of ordered dithering). Strides are
    // row distances in bytes, pixel steps the distance from one pixel to the
    // next inside a row. kQzOk; kQzOutOfMemory when a buffer it needs (its
    // work buffer, the ditherer's rows, the target palette's inverse map)
    // cannot be had, and then it writes nothing.
    virtual int Convert(const uint8_t* src, uint8_t* dst, int rows, int cols, int y, int x,
                        size_t srcStride, size_t dstStride, int srcPixelBytes, int dstPixelBytes);

    // The converter's work buffer with room for rows x rowBytes bytes; grows
    // only when the held one is smaller. Null when memory runs out.
    uint8_t* GetWorkBuffer(int rows, size_t rowBytes);

    // True when blocks may be converted from several threads at once: the
    // pair neither dithers nor goes through the work buffer.
    bool IsShareable() const;

    int FromType() const { return m_from; }
    int ToType() const { return m_to; }
    Kind GetKind() const;
    QzDither* Ditherer() const { return m_dither.get(); }

    struct Block {
        const uint8_t* src;
        uint8_t* dst;
        int rows, cols, y, x;
        size_t srcStride, dstStride;
        int srcPixelBytes, dstPixelBytes;
    };

private:
    friend std::unique_ptr<QzXModeChanger> CreateModeChanger(int, const QzPalette*, int, QzPalette*,
                                                             int);
    QzXModeChanger(int from, int to, Kernel kernel);

    int m_from;
    int m_to;
    Kernel m_kernel;
    const QzPalette* m_fromPalette = nullptr;  // borrowed, when the source is indexed
    QzPalette* m_toPalette = nullptr;          // borrowed, when the target is indexed
    std::unique_ptr<QzDither> m_dither;        // when the target is bilevel or indexed
    uint8_t* m_work = nullptr;
    size_t m_workSize = 0;

    friend struct QzModeChangerKernels;
};

// A converter for the pair, or null for a pair without one, a type outside
// 0..10 or when memory runs out. The palettes are borrowed and must outlive
// the converter; the target palette gets its inverse map built on first use.
// An indexed target with the pattern method uses the ordered cube pattern only
// when the palette begins with the 6 x 6 x 6 cube in cube order; any other
// palette is matched colour by colour through its inverse map.
std::unique_ptr<QzXModeChanger> CreateModeChanger(int fromType, const QzPalette* fromPalette,
                                                  int toType, QzPalette* toPalette, int dither);
