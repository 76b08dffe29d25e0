/*
 * Converts rectangular blocks of pixels between pixel types through a table of kernels indexed by
 * source and target type. CreateModeChanger picks the kernel, adds a ditherer when a converting
 * pair ends in indexed or bilevel pixels, and attaches the palettes; Convert then packs its
 * arguments into a Block and runs the kernel. Kernels without a direct recipe go through RGB or
 * grey rows, held either in the target itself or in a work buffer that the converter keeps between
 * calls. That buffer and the ditherer are state shared by successive calls, which is why
 * IsShareable exists. Palettes are held as plain pointers and have to outlive the converter.
 */
#include "core/convert/QzXModeChanger.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/base/QzAllocator.h"
#include "core/convert/QzConvertRows.h"
#include "core/convert/QzDither.h"
#include "core/convert/QzPaletteBuilders.h"
#include "core/image/QzImageTypes.h"
#include "core/image/QzPalette.h"

// The row kernels of every pair. Each is a short recipe over the row
// functions of QzConvertRows; stages that need room in between use the
// converter's work buffer, packed rows of cols pixels.
struct QzModeChangerKernels {
    using Block = QzXModeChanger::Block;

    // Every kernel answers kQzOk, or kQzOutOfMemory when a buffer it needs
    // (the work buffer, the ditherer's rows, the palette's inverse map)
    // cannot be had; it then writes nothing.

    static int Nothing(QzXModeChanger&, const Block&) { return kQzOk; }

    // Serves the pairs of equal type, and indexed pairs whose palettes are equal. Rows are moved
    // one at a time, so padding between rows in the target keeps its old bytes.
    static int Copy(QzXModeChanger& self, const Block& b) {
        // An equal start address is taken to mean that the data is already in place; strides and
        // pixel steps are not compared, so a caller that copies in place has to pass the same
        // layout for both sides.
        if (b.src == b.dst) return kQzOk;
        if (self.m_from == kQzPixBilevel) {
            // Bits: only the row's own bytes, never a byte a pixel.
            const size_t bytes = (static_cast<size_t>(b.cols) + 7) / 8;
            // The byte count is rounded up: 10 columns give (10 + 7) / 8 = 2 bytes. The 6 unused
            // bits of the last byte are copied along with the row, and both rows have to begin on
            // a byte boundary.
            for (int r = 0; r < b.rows; ++r)
                std::memmove(b.dst + r * b.dstStride, b.src + r * b.srcStride, bytes);
            return kQzOk;
        }
        if (b.srcPixelBytes == b.dstPixelBytes) {
            // With equal steps the pixels of a row form one run, so everything inside a pixel is
            // copied, including a byte that is not colour data.
            const size_t bytes = static_cast<size_t>(b.cols) * b.srcPixelBytes;
            for (int r = 0; r < b.rows; ++r)
                std::memmove(b.dst + r * b.dstStride, b.src + r * b.srcStride, bytes);
            return kQzOk;
        }
        // Different steps: copy the bytes both sides carry.
        const int n = std::min(b.srcPixelBytes, b.dstPixelBytes);
        // The shared bytes are counted from the start of each pixel. From 3-byte to 4-byte pixels,
        // bytes 0 to 2 are copied and the target's byte 3 stays as it was; from 4 to 3, the
        // source's byte 3 is dropped.
        for (int r = 0; r < b.rows; ++r) {
            const uint8_t* s = b.src + r * b.srcStride;
            uint8_t* d = b.dst + r * b.dstStride;
            for (int x = 0; x < b.cols; ++x, s += b.srcPixelBytes, d += b.dstPixelBytes)
                std::memmove(d, s, n);
        }
        return kQzOk;
    }

    // ---- one-stage pairs ----

    static int SwapRedBlue(QzXModeChanger&, const Block& b) {
        // Exchanging the two channels is its own inverse, so the table uses this kernel for RGB to
        // BGR and for BGR to RGB.
        SwapRedBlueRows(b.src, b.dst, b.rows, b.cols, b.srcStride, b.dstStride, b.srcPixelBytes,
                        b.dstPixelBytes);
        return kQzOk;
    }
    static int RgbToGray(QzXModeChanger&, const Block& b) {
        ConvertRgbToGrayRows(b.src, b.dst, b.rows, b.cols, b.srcStride, b.dstStride,
                             b.srcPixelBytes, b.dstPixelBytes);
        return kQzOk;
    }
    static int RgbToHsv(QzXModeChanger&, const Block& b) {
        ConvertRgbToHsvRows(b.src, b.dst, b.rows, b.cols, b.srcStride, b.dstStride, b.srcPixelBytes,
                            b.dstPixelBytes);
        return kQzOk;
    }
    static int RgbToYcc(QzXModeChanger&, const Block& b) {
        ConvertRgbToYccRows(b.src, b.dst, b.rows, b.cols, b.srcStride, b.dstStride, b.srcPixelBytes,
                            b.dstPixelBytes);
        return kQzOk;
    }
    static int RgbToIndexed(QzXModeChanger& self, const Block& b) {
        // The ditherer receives b.y, the block's row within the picture, beside the rows
        // themselves. Unlike the other one-stage kernels, this one hands on the status of its row
        // function, because dithering can run out of memory.
        return DitherRgbRowsToIndexed(b.src, b.dst, b.rows, b.cols, b.srcStride, b.dstStride,
                                      self.m_dither.get(), self.m_toPalette, b.srcPixelBytes,
                                      b.dstPixelBytes, b.y);
    }
    static int GrayToRgb(QzXModeChanger&, const Block& b) {
        ConvertGrayToRgbRows(b.src, b.dst, b.rows, b.cols, b.srcStride, b.dstStride,
                             b.srcPixelBytes, b.dstPixelBytes);
        return kQzOk;
    }
    static int IndexedToRgb(QzXModeChanger& self, const Block& b) {
        // The palette is the one CreateModeChanger stored for an indexed source; the pixels alone
        // carry no colours.
        ConvertIndexedToRgbRows(b.src, b.dst, b.rows, b.cols, b.srcStride, b.dstStride,
                                self.m_fromPalette, b.srcPixelBytes, b.dstPixelBytes);
        return kQzOk;
    }
    static int HsvToRgb(QzXModeChanger&, const Block& b) {
        ConvertHsvToRgbRows(b.src, b.dst, b.rows, b.cols, b.srcStride, b.dstStride, b.srcPixelBytes,
                            b.dstPixelBytes);
        return kQzOk;
    }
    static int YccToRgb(QzXModeChanger&, const Block& b) {
        ConvertYccToRgbRows(b.src, b.dst, b.rows, b.cols, b.srcStride, b.dstStride, b.srcPixelBytes,
                            b.dstPixelBytes);
        return kQzOk;
    }
    static int BilevelToGray(QzXModeChanger&, const Block& b) {
        // There is no source step to pass, since bilevel pixels are bits. The target step is
        // passed, so grey bytes can be written behind a mask byte.
        ConvertBilevelToGrayRowsStep(b.src, b.dst, b.rows, b.cols, b.srcStride, b.dstStride,
                                     b.dstPixelBytes);
        return kQzOk;
    }

    // ---- two stages through the target ----

    static int IndexedToBgr(QzXModeChanger& self, const Block& b) {
        // The RGB stage is written straight into the target, whose pixels have room for three
        // bytes, and is then changed in place with identical strides and steps. No work buffer is
        // touched, so this pair stays shareable; IndexedToHsv and YccToHsv work the same way.
        IndexedToRgb(self, b);
        SwapRedBlueRows(b.dst, b.dst, b.rows, b.cols, b.dstStride, b.dstStride, b.dstPixelBytes,
                        b.dstPixelBytes);
        return kQzOk;
    }
    static int IndexedToHsv(QzXModeChanger& self, const Block& b) {
        IndexedToRgb(self, b);
        ConvertRgbToHsvRows(b.dst, b.dst, b.rows, b.cols, b.dstStride, b.dstStride, b.dstPixelBytes,
                            b.dstPixelBytes);
        return kQzOk;
    }
    static int YccToHsv(QzXModeChanger& self, const Block& b) {
        // YCC reaches HSV by way of RGB, so the second stage has to read the rows just written to
        // b.dst and not b.src.
        YccToRgb(self, b);
        ConvertRgbToHsvRows(b.dst, b.dst, b.rows, b.cols, b.dstStride, b.dstStride, b.dstPixelBytes,
                            b.dstPixelBytes);
        return kQzOk;
    }

    // ---- stages through the work buffer ----

    // Packed RGB rows of the block in work, from any source the first stage
    // can read; the caller's rows are never written as a scratch area.
    template <void (*ToRgb)(const uint8_t*, uint8_t*, int, int, size_t, size_t, int, int)>
    static uint8_t* RgbInWork(QzXModeChanger& self, const Block& b) {
        // The row function is a template argument, so one body serves grey and HSV sources. An
        // indexed source cannot use it, because its row function also needs a palette;
        // IndexedToRgbWork covers that case. A null result means the buffer could not be had, and
        // callers turn it into kQzOutOfMemory.
        const size_t rowBytes = 3 * static_cast<size_t>(b.cols);
        uint8_t* work = self.GetWorkBuffer(b.rows, rowBytes);
        if (work) ToRgb(b.src, work, b.rows, b.cols, b.srcStride, rowBytes, b.srcPixelBytes, 3);
        return work;
    }

    // Final stage shared by the kernels that reach indexed pixels through packed RGB. The source
    // step is 3 and the stride 3 * cols, whatever the caller's own source layout was; using
    // b.srcPixelBytes or b.srcStride here would misread the work rows.
    static int RgbWorkToIndexed(QzXModeChanger& self, const Block& b, const uint8_t* work) {
        const size_t rowBytes = 3 * static_cast<size_t>(b.cols);
        return DitherRgbRowsToIndexed(work, b.dst, b.rows, b.cols, rowBytes, b.dstStride,
                                      self.m_dither.get(), self.m_toPalette, 3, b.dstPixelBytes,
                                      b.y);
    }

    // Grey rows packed in work, dithered to 0 and 255, then packed to bits.
    static int GrayWorkToBilevel(QzXModeChanger& self, const Block& b, uint8_t* gray) {
        const size_t rowBytes = static_cast<size_t>(b.cols);
        // Dithering overwrites the grey rows, so gray has to be a buffer the converter may spoil,
        // not the caller's source. The status is checked before anything is packed, which leaves
        // b.dst untouched on failure.
        const int err = DitherGrayRowsToBlackWhite(gray, gray, b.rows, b.cols, rowBytes, rowBytes,
                                                   self.m_dither.get(), b.y);
        if (err != kQzOk) return err;
        ConvertGrayToBilevelRows(gray, b.dst, b.rows, b.cols, rowBytes, b.dstStride);
        return kQzOk;
    }

    static int GrayToIndexed(QzXModeChanger& self, const Block& b) {
        // Dithering to a palette compares RGB colours, so grey is first spread to three equal
        // channels.
        const uint8_t* work = RgbInWork<ConvertGrayToRgbRows>(self, b);
        return work ? RgbWorkToIndexed(self, b, work) : kQzOutOfMemory;
    }
    static int HsvToIndexed(QzXModeChanger& self, const Block& b) {
        const uint8_t* work = RgbInWork<ConvertHsvToRgbRows>(self, b);
        return work ? RgbWorkToIndexed(self, b, work) : kQzOutOfMemory;
    }
    static int HsvToYcc(QzXModeChanger& self, const Block& b) {
        const uint8_t* work = RgbInWork<ConvertHsvToRgbRows>(self, b);
        if (!work) return kQzOutOfMemory;
        // The source here is the packed work buffer, hence the literal 3 for both stride and step,
        // while the target keeps the caller's layout.
        ConvertRgbToYccRows(work, b.dst, b.rows, b.cols, 3 * static_cast<size_t>(b.cols),
                            b.dstStride, 3, b.dstPixelBytes);
        return kQzOk;
    }

    // Fills a buffer the caller has already obtained and checked for null. It needs 3 * cols bytes
    // for each row.
    static void IndexedToRgbWork(QzXModeChanger& self, const Block& b, uint8_t* work) {
        ConvertIndexedToRgbRows(b.src, work, b.rows, b.cols, b.srcStride,
                                3 * static_cast<size_t>(b.cols), self.m_fromPalette,
                                b.srcPixelBytes, 3);
    }
    static int IndexedToGray(QzXModeChanger& self, const Block& b) {
        const size_t rowBytes = 3 * static_cast<size_t>(b.cols);
        // The RGB stage cannot go through the target as in IndexedToBgr: grey pixels may be one
        // byte wide and have no room for three channels.
        uint8_t* work = self.GetWorkBuffer(b.rows, rowBytes);
        if (!work) return kQzOutOfMemory;
        IndexedToRgbWork(self, b, work);
        ConvertRgbToGrayRows(work, b.dst, b.rows, b.cols, rowBytes, b.dstStride, 3,
                             b.dstPixelBytes);
        return kQzOk;
    }
    static int IndexedToIndexed(QzXModeChanger& self, const Block& b) {
        // An index means nothing under another palette, so each pixel goes back to its colour and
        // is matched anew. CreateModeChanger swaps this kernel for Copy when both palettes are
        // given and equal.
        uint8_t* work = self.GetWorkBuffer(b.rows, 3 * static_cast<size_t>(b.cols));
        if (!work) return kQzOutOfMemory;
        IndexedToRgbWork(self, b, work);
        return RgbWorkToIndexed(self, b, work);
    }

    static int RgbToBilevel(QzXModeChanger& self, const Block& b) {
        // Only grey has to be kept, so one byte a pixel is enough: the RGB rows are read straight
        // from the source and reduced on the way in.
        uint8_t* gray = self.GetWorkBuffer(b.rows, static_cast<size_t>(b.cols));
        if (!gray) return kQzOutOfMemory;
        ConvertRgbToGrayRows(b.src, gray, b.rows, b.cols, b.srcStride, b.cols, b.srcPixelBytes, 1);
        return GrayWorkToBilevel(self, b, gray);
    }
    static int GrayToBilevel(QzXModeChanger& self, const Block& b) {
        const size_t rowBytes = static_cast<size_t>(b.cols);
        // The grey source is copied although it already has the right type, because
        // GrayWorkToBilevel dithers in place and the caller's rows are read-only.
        uint8_t* gray = self.GetWorkBuffer(b.rows, rowBytes);
        if (!gray) return kQzOutOfMemory;
        // Gather with the source's pixel step, so grey bytes that sit behind a
        // mask byte convert as well as packed ones.
        for (int r = 0; r < b.rows; ++r) {
            const uint8_t* s = b.src + r * b.srcStride;
            uint8_t* d = gray + r * rowBytes;
            if (b.srcPixelBytes == 1) {
                std::memcpy(d, s, rowBytes);
            } else {
                // Takes the first byte of each step. With 2-byte pixels the values come from
                // offsets 0, 2, 4 and so on, so a caller with a leading mask byte passes a pointer
                // to the grey byte.
                for (int x = 0; x < b.cols; ++x, s += b.srcPixelBytes) d[x] = *s;
            }
        }
        return GrayWorkToBilevel(self, b, gray);
    }
    static int IndexedToBilevel(QzXModeChanger& self, const Block& b) {
        // The buffer is sized for the RGB stage and then reused for grey. With 4 columns, grey row
        // 1 lands in bytes 4 to 7 while RGB row 1 starts at byte 12, so nothing is overwritten
        // before it is read.
        const size_t rgbBytes = 3 * static_cast<size_t>(b.cols);
        uint8_t* work = self.GetWorkBuffer(b.rows, rgbBytes);
        if (!work) return kQzOutOfMemory;
        IndexedToRgbWork(self, b, work);
        // In place, 3 x cols bytes a row to cols: each grey row lies before the
        // RGB rows still to be read.
        ConvertRgbToGrayRows(work, work, b.rows, b.cols, rgbBytes, b.cols, 3, 1);
        return GrayWorkToBilevel(self, b, work);
    }

    // Grey has R = G = B, so the same bytes serve RGB and BGR.
    static int BilevelToRgb(QzXModeChanger& self, const Block& b) {
        const size_t rowBytes = static_cast<size_t>(b.cols);
        // Bits are first widened to a grey byte a pixel, since the grey to RGB row function reads
        // bytes.
        uint8_t* gray = self.GetWorkBuffer(b.rows, rowBytes);
        if (!gray) return kQzOutOfMemory;
        ConvertBilevelToGrayRows(b.src, gray, b.rows, b.cols, b.srcStride, rowBytes);
        ConvertGrayToRgbRows(gray, b.dst, b.rows, b.cols, rowBytes, b.dstStride, 1,
                             b.dstPixelBytes);
        return kQzOk;
    }
    static int BilevelToIndexed(QzXModeChanger& self, const Block& b) {
        // Grey rows first, then their RGB rows, both in the one work buffer.
        const size_t grayBytes = static_cast<size_t>(b.cols);
        const size_t rgbBytes = 3 * grayBytes;
        // Both stages come from a single request, because a second GetWorkBuffer call could return
        // the same block or free the first. For 2 rows of 5 columns it asks for 2 * (5 + 15) = 40
        // bytes: grey in bytes 0 to 9, RGB from byte 10 on.
        uint8_t* work = self.GetWorkBuffer(b.rows, grayBytes + rgbBytes);
        if (!work) return kQzOutOfMemory;
        uint8_t* gray = work;
        uint8_t* rgb = work + static_cast<size_t>(b.rows) * grayBytes;
        ConvertBilevelToGrayRows(b.src, gray, b.rows, b.cols, b.srcStride, grayBytes);
        ConvertGrayToRgbRows(gray, rgb, b.rows, b.cols, grayBytes, rgbBytes, 1, 3);
        return RgbWorkToIndexed(self, b, rgb);
    }
};

namespace {

using K = QzModeChangerKernels;
using Kernel = QzXModeChanger::Kernel;

constexpr Kernel kNoConverter = nullptr;          // CreateModeChanger answers null for the pair
// Unlike a missing converter, this gives a working object whose Convert answers kQzOk with the
// target unchanged. The status cannot show the difference, so a caller that would go on to store
// the target asks GetKind first, as the view's write path does.
constexpr Kernel kConvertsNothing = &K::Nothing;  // a converter that leaves the target alone
// Fills the table's diagonal except for indexed to indexed, where equal types may still have
// different palettes.
constexpr Kernel kCopy = &K::Copy;

// Rows: from-type, columns: to-type, both in pixel-type order
// bilevel, 4-bit grey, grey, indexed, RGB, BGR, RGB16, HSV, YIQ, YCC, CMYK.
constexpr Kernel kTable[kQzPixTypeCount][kQzPixTypeCount] = {
    // bilevel
    {kCopy, kConvertsNothing, &K::BilevelToGray, &K::BilevelToIndexed, &K::BilevelToRgb,
     &K::BilevelToRgb, kConvertsNothing, kConvertsNothing, kConvertsNothing, kNoConverter,
     kConvertsNothing},
    // 4-bit grey
    {kConvertsNothing, kCopy, kConvertsNothing, kConvertsNothing, kConvertsNothing,
     kConvertsNothing, kConvertsNothing, kConvertsNothing, kConvertsNothing, kNoConverter,
     kConvertsNothing},
    // grey
    {&K::GrayToBilevel, kConvertsNothing, kCopy, &K::GrayToIndexed, &K::GrayToRgb, &K::GrayToRgb,
     kConvertsNothing, kConvertsNothing, kConvertsNothing, kNoConverter, kConvertsNothing},
    // indexed
    {&K::IndexedToBilevel, kConvertsNothing, &K::IndexedToGray, &K::IndexedToIndexed,
     &K::IndexedToRgb, &K::IndexedToBgr, kConvertsNothing, &K::IndexedToHsv, kConvertsNothing,
     kNoConverter, kConvertsNothing},
    // RGB
    {&K::RgbToBilevel, kConvertsNothing, &K::RgbToGray, &K::RgbToIndexed, kCopy, &K::SwapRedBlue,
     kConvertsNothing, &K::RgbToHsv, kConvertsNothing, &K::RgbToYcc, kConvertsNothing},
    // BGR
    {kConvertsNothing, kConvertsNothing, kConvertsNothing, kConvertsNothing, &K::SwapRedBlue, kCopy,
     kConvertsNothing, kConvertsNothing, kConvertsNothing, kNoConverter, kConvertsNothing},
    // RGB16
    {kConvertsNothing, kConvertsNothing, kConvertsNothing, kConvertsNothing, kConvertsNothing,
     kConvertsNothing, kCopy, kConvertsNothing, kConvertsNothing, kNoConverter, kConvertsNothing},
    // HSV
    {kConvertsNothing, kConvertsNothing, kConvertsNothing, &K::HsvToIndexed, &K::HsvToRgb,
     kConvertsNothing, kConvertsNothing, kCopy, kConvertsNothing, &K::HsvToYcc, kConvertsNothing},
    // YIQ
    {kConvertsNothing, kConvertsNothing, kConvertsNothing, kConvertsNothing, kConvertsNothing,
     kConvertsNothing, kConvertsNothing, kConvertsNothing, kCopy, kNoConverter, kConvertsNothing},
    // YCC
    {kNoConverter, kNoConverter, kNoConverter, kNoConverter, &K::YccToRgb, kNoConverter,
     kNoConverter, &K::YccToHsv, kNoConverter, kCopy, kNoConverter},
    // CMYK
    {kConvertsNothing, kConvertsNothing, kConvertsNothing, kConvertsNothing, kConvertsNothing,
     kConvertsNothing, kConvertsNothing, kConvertsNothing, kConvertsNothing, kNoConverter, kCopy},
};

// Chooses the ditherer from the target type and the requested method. The cube pattern is used
// only when palette index and cube index agree for the first 216 entries: level steps 1, 2, 3 for
// red, green and blue must be entry 1 * 36 + 2 * 6 + 3 = 51. For target types other than indexed
// and bilevel the result is null, which the caller would take for a failed allocation, so it asks
// for those two only.
std::unique_ptr<QzDither> MakeDitherer(int toType, const QzPalette* toPalette, int dither) {
    QzDither* d = nullptr;
    if (toType == kQzPixIndexed) {
        if (dither == kQzDitherMethodThreshold)
            d = new (std::nothrow) QzDitherColorThreshold;
        else if (dither == kQzDitherMethodDiffusion)
            d = new (std::nothrow) QzDitherColorDiffusion;
        else if (toPalette && IsColorCubeOrderedPalette(*toPalette))
            d = new (std::nothrow) QzDitherColorPattern6;
        else
            d = new (std::nothrow)
                QzDitherColorThreshold;  // the cube pattern would pick foreign indexes
    } else if (toType == kQzPixBilevel) {
        // A method that is neither threshold nor diffusion means the Bayer pattern. Two fixed
        // output values need no palette test like the one above.
        if (dither == kQzDitherMethodThreshold)
            d = new (std::nothrow) QzDitherGrayPatternThreshold;
        else if (dither == kQzDitherMethodDiffusion)
            d = new (std::nothrow) QzDitherGrayDiffusion;
        else
            d = new (std::nothrow) QzDitherGrayPatternBayer;
    }
    return std::unique_ptr<QzDither>(d);
}

}  // namespace

// Sets the types and the kernel only; CreateModeChanger attaches the palettes and the ditherer
// afterwards, before the object is handed out.
QzXModeChanger::QzXModeChanger(int from, int to, Kernel kernel)
    : m_from(from), m_to(to), m_kernel(kernel) {}

// End has to run here, while the ditherer still exists; its owning pointer deletes it after this
// body. The work buffer is a raw allocation that nothing else gives back.
QzXModeChanger::~QzXModeChanger() {
    if (m_dither) m_dither->End();
    QzRelease(m_work);
}

// A converter is shareable when its calls leave no state behind. The list names the kernels that
// use the work buffer, and a new kernel calling GetWorkBuffer has to be added, or two threads
// would write into the same rows. RgbToIndexed is absent because its ditherer already answers
// false; the list itself decides for pairs without one, such as IndexedToGray.
bool QzXModeChanger::IsShareable() const {
    if (m_dither) return false;
    for (Kernel staged :
         {Kernel(&K::GrayToIndexed), Kernel(&K::HsvToIndexed), Kernel(&K::HsvToYcc),
          Kernel(&K::IndexedToGray), Kernel(&K::IndexedToIndexed), Kernel(&K::RgbToBilevel),
          Kernel(&K::GrayToBilevel), Kernel(&K::IndexedToBilevel), Kernel(&K::BilevelToRgb),
          Kernel(&K::BilevelToIndexed)})
        if (m_kernel == staged) return false;
    return true;
}

// Judged by the chosen kernel and not by the types, so an indexed pair with equal palettes reports
// Copy, and one with different palettes reports Convert.
QzXModeChanger::Kind QzXModeChanger::GetKind() const {
    if (m_kernel == kConvertsNothing) return Kind::Nothing;
    if (m_kernel == kCopy) return Kind::Copy;
    return Kind::Convert;
}

int QzXModeChanger::Convert(const uint8_t* src, uint8_t* dst, int rows, int cols, int y, int x,
                            size_t srcStride, size_t dstStride, int srcPixelBytes,
                            int dstPixelBytes) {
    // Null pointers and empty blocks count as success with nothing written, so kernels can rely on
    // real pointers and at least one row and column.
    if (!src || !dst || rows <= 0 || cols <= 0) return kQzOk;
    // The initialisers are positional and have to follow the order in which Block declares its
    // fields; several neighbours share a type, so a swap would compile unnoticed.
    const Block b{src, dst, rows, cols, y, x, srcStride, dstStride, srcPixelBytes, dstPixelBytes};
    return m_kernel(*this, b);
}

// Returns a buffer of at least rows * rowBytes bytes, or null. It grows when needed and is
// otherwise reused, so it may hold data from an earlier call; kernels have to write it before
// reading. The pointer is good until the next request, and the converter keeps ownership.
uint8_t* QzXModeChanger::GetWorkBuffer(int rows, size_t rowBytes) {
    if (rows < 0) return nullptr;
    const size_t r = static_cast<size_t>(rows);
    // Tests by division, because the product itself could wrap to a small size. With a 32-bit
    // size_t, 70000 rows of 70000 bytes exceed the limit: 4294967295 / 70000 is 61356, less than
    // 70000, so the request is refused. The zero test keeps the division valid.
    if (rowBytes != 0 && r > SIZE_MAX / rowBytes) return nullptr;
    const size_t need = r * rowBytes;
    if (m_work && m_workSize >= need) return m_work;
    // The old block goes first, so both are never held at once; its contents are not carried over.
    // The size is cleared with it, so a failed allocation leaves a null buffer of size 0 and a
    // later call simply tries again.
    QzRelease(m_work);
    m_workSize = 0;
    m_work = static_cast<uint8_t*>(QzAllocate(need));
    if (m_work) m_workSize = need;
    return m_work;
}

// Null stands for a type out of range, a pair without a converter, or memory running out, and the
// caller cannot tell these apart. The palettes are not copied.
std::unique_ptr<QzXModeChanger> CreateModeChanger(int fromType, const QzPalette* fromPalette,
                                                  int toType, QzPalette* toPalette, int dither) {
    // Has to come before the lookup, as both types are used directly as table indexes.
    if (fromType < 0 || fromType >= kQzPixTypeCount || toType < 0 || toType >= kQzPixTypeCount)
        return nullptr;
    Kernel kernel = kTable[fromType][toType];
    if (!kernel) return nullptr;
    // Indexed to indexed only has to dither when the palettes differ.
    if (kernel == &K::IndexedToIndexed && fromPalette && toPalette &&
        fromPalette->IsEqual(*toPalette))
        kernel = kCopy;

    std::unique_ptr<QzDither> ditherer;
    // Tests the final kernel, after a possible change to Copy. Copying bilevel rows or doing
    // nothing needs no ditherer, and leaving it out keeps those converters shareable.
    if (kernel != kCopy && kernel != kConvertsNothing &&
        (toType == kQzPixIndexed || toType == kQzPixBilevel)) {
        ditherer = MakeDitherer(toType, toPalette, dither);
        if (!ditherer) return nullptr;
    }
    std::unique_ptr<QzXModeChanger> changer(new (std::nothrow)
                                                QzXModeChanger(fromType, toType, kernel));
    if (!changer) return nullptr;
    // A palette is kept only for a side that is indexed; one passed for another type is ignored.
    if (fromType == kQzPixIndexed) changer->m_fromPalette = fromPalette;
    if (toType == kQzPixIndexed) changer->m_toPalette = toPalette;
    changer->m_dither = std::move(ditherer);
    return changer;
}
