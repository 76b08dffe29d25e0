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

    static void Nothing(QzXModeChanger&, const Block&) {}

    static void Copy(QzXModeChanger& self, const Block& b) {
        if (b.src == b.dst) return;
        if (self.m_from == kQzPixBilevel) {
            // Bits: only the row's own bytes, never a byte a pixel.
            const size_t bytes = (static_cast<size_t>(b.cols) + 7) / 8;
            for (int r = 0; r < b.rows; ++r)
                std::memmove(b.dst + r * b.dstStride, b.src + r * b.srcStride, bytes);
            return;
        }
        if (b.srcPixelBytes == b.dstPixelBytes) {
            const size_t bytes = static_cast<size_t>(b.cols) * b.srcPixelBytes;
            for (int r = 0; r < b.rows; ++r)
                std::memmove(b.dst + r * b.dstStride, b.src + r * b.srcStride, bytes);
            return;
        }
        // Different steps: copy the bytes both sides carry.
        const int n = std::min(b.srcPixelBytes, b.dstPixelBytes);
        for (int r = 0; r < b.rows; ++r) {
            const uint8_t* s = b.src + r * b.srcStride;
            uint8_t* d = b.dst + r * b.dstStride;
            for (int x = 0; x < b.cols; ++x, s += b.srcPixelBytes, d += b.dstPixelBytes)
                std::memmove(d, s, n);
        }
    }

    // ---- one-stage pairs ----

    static void SwapRedBlue(QzXModeChanger&, const Block& b) {
        SwapRedBlueRows(b.src, b.dst, b.rows, b.cols, b.srcStride, b.dstStride, b.srcPixelBytes,
                        b.dstPixelBytes);
    }
    static void RgbToGray(QzXModeChanger&, const Block& b) {
        ConvertRgbToGrayRows(b.src, b.dst, b.rows, b.cols, b.srcStride, b.dstStride,
                             b.srcPixelBytes, b.dstPixelBytes);
    }
    static void RgbToHsv(QzXModeChanger&, const Block& b) {
        ConvertRgbToHsvRows(b.src, b.dst, b.rows, b.cols, b.srcStride, b.dstStride, b.srcPixelBytes,
                            b.dstPixelBytes);
    }
    static void RgbToYcc(QzXModeChanger&, const Block& b) {
        ConvertRgbToYccRows(b.src, b.dst, b.rows, b.cols, b.srcStride, b.dstStride, b.srcPixelBytes,
                            b.dstPixelBytes);
    }
    static void RgbToIndexed(QzXModeChanger& self, const Block& b) {
        DitherRgbRowsToIndexed(b.src, b.dst, b.rows, b.cols, b.srcStride, b.dstStride,
                               self.m_dither.get(), self.m_toPalette, b.srcPixelBytes,
                               b.dstPixelBytes, b.y);
    }
    static void GrayToRgb(QzXModeChanger&, const Block& b) {
        ConvertGrayToRgbRows(b.src, b.dst, b.rows, b.cols, b.srcStride, b.dstStride,
                             b.srcPixelBytes, b.dstPixelBytes);
    }
    static void IndexedToRgb(QzXModeChanger& self, const Block& b) {
        ConvertIndexedToRgbRows(b.src, b.dst, b.rows, b.cols, b.srcStride, b.dstStride,
                                self.m_fromPalette, b.srcPixelBytes, b.dstPixelBytes);
    }
    static void HsvToRgb(QzXModeChanger&, const Block& b) {
        ConvertHsvToRgbRows(b.src, b.dst, b.rows, b.cols, b.srcStride, b.dstStride, b.srcPixelBytes,
                            b.dstPixelBytes);
    }
    static void YccToRgb(QzXModeChanger&, const Block& b) {
        ConvertYccToRgbRows(b.src, b.dst, b.rows, b.cols, b.srcStride, b.dstStride, b.srcPixelBytes,
                            b.dstPixelBytes);
    }
    static void BilevelToGray(QzXModeChanger&, const Block& b) {
        ConvertBilevelToGrayRowsStep(b.src, b.dst, b.rows, b.cols, b.srcStride, b.dstStride,
                                     b.dstPixelBytes);
    }

    // ---- two stages through the target ----

    static void IndexedToBgr(QzXModeChanger& self, const Block& b) {
        IndexedToRgb(self, b);
        SwapRedBlueRows(b.dst, b.dst, b.rows, b.cols, b.dstStride, b.dstStride, b.dstPixelBytes,
                        b.dstPixelBytes);
    }
    static void IndexedToHsv(QzXModeChanger& self, const Block& b) {
        IndexedToRgb(self, b);
        ConvertRgbToHsvRows(b.dst, b.dst, b.rows, b.cols, b.dstStride, b.dstStride, b.dstPixelBytes,
                            b.dstPixelBytes);
    }
    static void YccToHsv(QzXModeChanger& self, const Block& b) {
        YccToRgb(self, b);
        ConvertRgbToHsvRows(b.dst, b.dst, b.rows, b.cols, b.dstStride, b.dstStride, b.dstPixelBytes,
                            b.dstPixelBytes);
    }

    // ---- stages through the work buffer ----

    // Packed RGB rows of the block in work, from any source the first stage
    // can read; the caller's rows are never written as a scratch area.
    template <void (*ToRgb)(const uint8_t*, uint8_t*, int, int, size_t, size_t, int, int)>
    static uint8_t* RgbInWork(QzXModeChanger& self, const Block& b) {
        const size_t rowBytes = 3 * static_cast<size_t>(b.cols);
        uint8_t* work = self.GetWorkBuffer(b.rows, rowBytes);
        if (work) ToRgb(b.src, work, b.rows, b.cols, b.srcStride, rowBytes, b.srcPixelBytes, 3);
        return work;
    }

    static void RgbWorkToIndexed(QzXModeChanger& self, const Block& b, const uint8_t* work) {
        const size_t rowBytes = 3 * static_cast<size_t>(b.cols);
        DitherRgbRowsToIndexed(work, b.dst, b.rows, b.cols, rowBytes, b.dstStride,
                               self.m_dither.get(), self.m_toPalette, 3, b.dstPixelBytes, b.y);
    }

    // Grey rows packed in work, dithered to 0 and 255, then packed to bits.
    static void GrayWorkToBilevel(QzXModeChanger& self, const Block& b, uint8_t* gray) {
        const size_t rowBytes = static_cast<size_t>(b.cols);
        DitherGrayRowsToBlackWhite(gray, gray, b.rows, b.cols, rowBytes, rowBytes,
                                   self.m_dither.get(), b.y);
        ConvertGrayToBilevelRows(gray, b.dst, b.rows, b.cols, rowBytes, b.dstStride);
    }

    static void GrayToIndexed(QzXModeChanger& self, const Block& b) {
        if (const uint8_t* work = RgbInWork<ConvertGrayToRgbRows>(self, b))
            RgbWorkToIndexed(self, b, work);
    }
    static void HsvToIndexed(QzXModeChanger& self, const Block& b) {
        if (const uint8_t* work = RgbInWork<ConvertHsvToRgbRows>(self, b))
            RgbWorkToIndexed(self, b, work);
    }
    static void HsvToYcc(QzXModeChanger& self, const Block& b) {
        if (const uint8_t* work = RgbInWork<ConvertHsvToRgbRows>(self, b))
            ConvertRgbToYccRows(work, b.dst, b.rows, b.cols, 3 * static_cast<size_t>(b.cols),
                                b.dstStride, 3, b.dstPixelBytes);
    }

    static void IndexedToRgbWork(QzXModeChanger& self, const Block& b, uint8_t* work) {
        ConvertIndexedToRgbRows(b.src, work, b.rows, b.cols, b.srcStride,
                                3 * static_cast<size_t>(b.cols), self.m_fromPalette,
                                b.srcPixelBytes, 3);
    }
    static void IndexedToGray(QzXModeChanger& self, const Block& b) {
        const size_t rowBytes = 3 * static_cast<size_t>(b.cols);
        uint8_t* work = self.GetWorkBuffer(b.rows, rowBytes);
        if (!work) return;
        IndexedToRgbWork(self, b, work);
        ConvertRgbToGrayRows(work, b.dst, b.rows, b.cols, rowBytes, b.dstStride, 3,
                             b.dstPixelBytes);
    }
    static void IndexedToIndexed(QzXModeChanger& self, const Block& b) {
        uint8_t* work = self.GetWorkBuffer(b.rows, 3 * static_cast<size_t>(b.cols));
        if (!work) return;
        IndexedToRgbWork(self, b, work);
        RgbWorkToIndexed(self, b, work);
    }

    static void RgbToBilevel(QzXModeChanger& self, const Block& b) {
        if (!self.m_dither) return;
        uint8_t* gray = self.GetWorkBuffer(b.rows, static_cast<size_t>(b.cols));
        if (!gray) return;
        ConvertRgbToGrayRows(b.src, gray, b.rows, b.cols, b.srcStride, b.cols, b.srcPixelBytes, 1);
        GrayWorkToBilevel(self, b, gray);
    }
    static void GrayToBilevel(QzXModeChanger& self, const Block& b) {
        if (!self.m_dither) return;
        const size_t rowBytes = static_cast<size_t>(b.cols);
        uint8_t* gray = self.GetWorkBuffer(b.rows, rowBytes);
        if (!gray) return;
        // Gather with the source's pixel step, so grey bytes that sit behind a
        // mask byte convert as well as packed ones.
        for (int r = 0; r < b.rows; ++r) {
            const uint8_t* s = b.src + r * b.srcStride;
            uint8_t* d = gray + r * rowBytes;
            if (b.srcPixelBytes == 1) {
                std::memcpy(d, s, rowBytes);
            } else {
                for (int x = 0; x < b.cols; ++x, s += b.srcPixelBytes) d[x] = *s;
            }
        }
        GrayWorkToBilevel(self, b, gray);
    }
    static void IndexedToBilevel(QzXModeChanger& self, const Block& b) {
        if (!self.m_dither) return;
        const size_t rgbBytes = 3 * static_cast<size_t>(b.cols);
        uint8_t* work = self.GetWorkBuffer(b.rows, rgbBytes);
        if (!work) return;
        IndexedToRgbWork(self, b, work);
        // In place, 3 x cols bytes a row to cols: each grey row lies before the
        // RGB rows still to be read.
        ConvertRgbToGrayRows(work, work, b.rows, b.cols, rgbBytes, b.cols, 3, 1);
        GrayWorkToBilevel(self, b, work);
    }

    // Grey has R = G = B, so the same bytes serve RGB and BGR.
    static void BilevelToRgb(QzXModeChanger& self, const Block& b) {
        const size_t rowBytes = static_cast<size_t>(b.cols);
        uint8_t* gray = self.GetWorkBuffer(b.rows, rowBytes);
        if (!gray) return;
        ConvertBilevelToGrayRows(b.src, gray, b.rows, b.cols, b.srcStride, rowBytes);
        ConvertGrayToRgbRows(gray, b.dst, b.rows, b.cols, rowBytes, b.dstStride, 1,
                             b.dstPixelBytes);
    }
    static void BilevelToIndexed(QzXModeChanger& self, const Block& b) {
        // Grey rows first, then their RGB rows, both in the one work buffer.
        const size_t grayBytes = static_cast<size_t>(b.cols);
        const size_t rgbBytes = 3 * grayBytes;
        uint8_t* work = self.GetWorkBuffer(b.rows, grayBytes + rgbBytes);
        if (!work) return;
        uint8_t* gray = work;
        uint8_t* rgb = work + static_cast<size_t>(b.rows) * grayBytes;
        ConvertBilevelToGrayRows(b.src, gray, b.rows, b.cols, b.srcStride, grayBytes);
        ConvertGrayToRgbRows(gray, rgb, b.rows, b.cols, grayBytes, rgbBytes, 1, 3);
        RgbWorkToIndexed(self, b, rgb);
    }
};

namespace {

using K = QzModeChangerKernels;
using Kernel = QzXModeChanger::Kernel;

constexpr Kernel kNone = nullptr;  // no converter for the pair
constexpr Kernel kNot = &K::Nothing;
constexpr Kernel kCopy = &K::Copy;

// Rows: from-type, columns: to-type, both in pixel-type order
// bilevel, 4-bit grey, grey, indexed, RGB, BGR, RGB16, HSV, YIQ, YCC, CMYK.
constexpr Kernel kTable[kQzPixTypeCount][kQzPixTypeCount] = {
    // bilevel
    {kCopy, kNot, &K::BilevelToGray, &K::BilevelToIndexed, &K::BilevelToRgb, &K::BilevelToRgb, kNot,
     kNot, kNot, kNone, kNot},
    // 4-bit grey
    {kNot, kCopy, kNot, kNot, kNot, kNot, kNot, kNot, kNot, kNone, kNot},
    // grey
    {&K::GrayToBilevel, kNot, kCopy, &K::GrayToIndexed, &K::GrayToRgb, &K::GrayToRgb, kNot, kNot,
     kNot, kNone, kNot},
    // indexed
    {&K::IndexedToBilevel, kNot, &K::IndexedToGray, &K::IndexedToIndexed, &K::IndexedToRgb,
     &K::IndexedToBgr, kNot, &K::IndexedToHsv, kNot, kNone, kNot},
    // RGB
    {&K::RgbToBilevel, kNot, &K::RgbToGray, &K::RgbToIndexed, kCopy, &K::SwapRedBlue, kNot,
     &K::RgbToHsv, kNot, &K::RgbToYcc, kNot},
    // BGR
    {kNot, kNot, kNot, kNot, &K::SwapRedBlue, kCopy, kNot, kNot, kNot, kNone, kNot},
    // RGB16
    {kNot, kNot, kNot, kNot, kNot, kNot, kCopy, kNot, kNot, kNone, kNot},
    // HSV
    {kNot, kNot, kNot, &K::HsvToIndexed, &K::HsvToRgb, kNot, kNot, kCopy, kNot, &K::HsvToYcc, kNot},
    // YIQ
    {kNot, kNot, kNot, kNot, kNot, kNot, kNot, kNot, kCopy, kNone, kNot},
    // YCC
    {kNone, kNone, kNone, kNone, &K::YccToRgb, kNone, kNone, &K::YccToHsv, kNone, kCopy, kNone},
    // CMYK
    {kNot, kNot, kNot, kNot, kNot, kNot, kNot, kNot, kNot, kNone, kCopy},
};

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

QzXModeChanger::QzXModeChanger(int from, int to, Kernel kernel)
    : m_from(from), m_to(to), m_kernel(kernel) {}

QzXModeChanger::~QzXModeChanger() {
    if (m_dither) m_dither->End();
    QzRelease(m_work);
}

QzXModeChanger::Kind QzXModeChanger::GetKind() const {
    if (m_kernel == kNot) return Kind::Nothing;
    if (m_kernel == kCopy) return Kind::Copy;
    return Kind::Convert;
}

void QzXModeChanger::Convert(const uint8_t* src, uint8_t* dst, int rows, int cols, int y, int x,
                             size_t srcStride, size_t dstStride, int srcPixelBytes,
                             int dstPixelBytes) {
    if (!src || !dst || rows <= 0 || cols <= 0) return;
    const Block b{src, dst, rows, cols, y, x, srcStride, dstStride, srcPixelBytes, dstPixelBytes};
    m_kernel(*this, b);
}

uint8_t* QzXModeChanger::GetWorkBuffer(int rows, size_t rowBytes) {
    if (rows < 0) return nullptr;
    const size_t r = static_cast<size_t>(rows);
    if (rowBytes != 0 && r > SIZE_MAX / rowBytes) return nullptr;
    const size_t need = r * rowBytes;
    if (m_work && m_workSize >= need) return m_work;
    QzRelease(m_work);
    m_workSize = 0;
    m_work = static_cast<uint8_t*>(QzAllocate(need));
    if (m_work) m_workSize = need;
    return m_work;
}

std::unique_ptr<QzXModeChanger> CreateModeChanger(int fromType, const QzPalette* fromPalette,
                                                  int toType, QzPalette* toPalette, int dither) {
    if (fromType < 0 || fromType >= kQzPixTypeCount || toType < 0 || toType >= kQzPixTypeCount)
        return nullptr;
    Kernel kernel = kTable[fromType][toType];
    if (!kernel) return nullptr;
    // Indexed to indexed only has to dither when the palettes differ.
    if (kernel == &K::IndexedToIndexed && fromPalette && toPalette &&
        fromPalette->IsEqual(*toPalette))
        kernel = kCopy;

    std::unique_ptr<QzDither> ditherer;
    if (kernel != kCopy && kernel != kNot && (toType == kQzPixIndexed || toType == kQzPixBilevel)) {
        ditherer = MakeDitherer(toType, toPalette, dither);
        if (!ditherer) return nullptr;
    }
    std::unique_ptr<QzXModeChanger> changer(new (std::nothrow)
                                                QzXModeChanger(fromType, toType, kernel));
    if (!changer) return nullptr;
    if (fromType == kQzPixIndexed) changer->m_fromPalette = fromPalette;
    if (toType == kQzPixIndexed) changer->m_toPalette = toPalette;
    changer->m_dither = std::move(ditherer);
    return changer;
}
