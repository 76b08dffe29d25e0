// AttachDib takes packed bitmaps from outside (the clipboard, drops). The input
// is the bitmap followed by kParameterBytes that steer what is done with it:
// whether it is attached over a picture that already holds one, a rectangle
// (reaching outside the picture on any side, or empty), a channel set (one,
// two or three channels, or one the picture lacks), the bytes written, and
// whether the picture is cloned, detached and attached again, and read as RGB.
//
// What each answer must be: a refused block stays the caller's, byte for byte,
// and the picture keeps what it held; an accepted one gives the size and type
// its header says, every write changes exactly the pixels of the rectangle
// inside the picture in the channels written, a refused write changes nothing,
// a clone reads the same and is independent, a detached block attaches again
// to the same pixels, and the colours read through an RGB view are the
// bitmap's own table entries.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/base/QzMemory.h"
#include "core/convert/QzXModeChangedImage.h"
#include "core/convert/QzXModeChanger.h"
#include "core/image/QzDibLayout.h"
#include "core/image/QzXBitmapImage.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr size_t kParameterBytes = 12;

struct Parameters {
    bool overExisting = false;
    uint16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint8_t channelChoice = 0;
    uint8_t pattern = 0;
    bool clone = false;
    bool detach = false;
    bool asRgb = false;
};

Parameters TakeParameters(const uint8_t* p) {
    auto u16 = [p](int at) { return uint16_t(p[at] | p[at + 1] << 8); };
    Parameters r;
    r.overExisting = (p[0] & 1) != 0;
    r.x0 = u16(1), r.y0 = u16(3), r.x1 = u16(5), r.y1 = u16(7);
    r.channelChoice = p[9];
    r.pattern = p[10];
    r.clone = (p[11] & 1) != 0;
    r.detach = (p[11] & 2) != 0;
    r.asRgb = (p[11] & 4) != 0;
    return r;
}

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The picture's whole colour channels, read at once.
std::vector<uint8_t> ReadAll(QzXImage& picture) {
    const int channels = picture.GetChannelMask() & kQzChanColorBits;
    const size_t rowBytes = picture.RowLength(picture.GetWidth(), channels);
    std::vector<uint8_t> all(rowBytes * size_t(picture.GetHeight()));
    FUZZ_CHECK(picture.GetPixels(all.data(), rowBytes, picture.GetBounds(), channels, 1) == kQzOk);
    return all;
}

// Pixels of two whole reads agree (bit rows only as far as the picture goes).
bool SamePixels(QzXImage& picture, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const int channels = picture.GetChannelMask() & kQzChanColorBits;
    if (!picture.MovesBits(channels)) return a == b;
    const int w = picture.GetWidth();
    const size_t rowBytes = picture.RowLength(w, channels);
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < w; ++x) {
            const size_t at = size_t(y) * rowBytes + size_t(x >> 3);
            const int bit = 0x80 >> (x & 7);
            if ((a[at] & bit) != (b[at] & bit)) return false;
        }
    return true;
}

// A rectangle from -4 to 4 past each side of the picture.
QzRect RectFor(const QzXImage& picture, const Parameters& p) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    const int xa = p.x0 % (w + 9) - 4, xb = p.x1 % (w + 9) - 4;
    const int ya = p.y0 % (h + 9) - 4, yb = p.y1 % (h + 9) - 4;
    return QzRect(int16_t(std::min(xa, xb)), int16_t(std::min(ya, yb)), int16_t(std::max(xa, xb)),
                  int16_t(std::max(ya, yb)));
}

int ChannelsFor(const QzXImage& picture, uint8_t choice) {
    // Two of every eight choices ask for channels the picture does not have.
    static const int kThree[8] = {1, 2, 4, 3, 5, 6, 7, 0x87};
    static const int kOne[8] = {1, 1, 1, 1, 1, 1, 0x80, 0x07};
    return picture.GetPixelType() == kQzPixRGB ? kThree[choice % 8] : kOne[choice % 8];
}

// The whole read after writing pattern into rect's part inside the picture.
void ApplyWrite(QzXImage& picture, std::vector<uint8_t>& all, const QzRect& rect, int channels,
                const std::vector<uint8_t>& pattern, size_t patternRowBytes) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    const int mask = picture.GetChannelMask() & kQzChanColorBits;
    const size_t allRowBytes = picture.RowLength(w, mask);
    const int left = std::max<int>(rect.left, 0), right = std::min<int>(rect.right, w);
    const int top = std::max<int>(rect.top, 0), bottom = std::min<int>(rect.bottom, h);
    const bool bits = picture.MovesBits(channels);
    const int n = std::popcount(unsigned(channels)), nAll = std::popcount(unsigned(mask));
    for (int y = top; y < bottom; ++y) {
        const uint8_t* src = pattern.data() + size_t(y - rect.top) * patternRowBytes;
        uint8_t* dst = all.data() + size_t(y) * allRowBytes;
        for (int x = left; x < right; ++x) {
            const int i = x - rect.left;
            if (bits) {
                const int on = (src[i >> 3] >> (7 - (i & 7))) & 1;
                const uint8_t bit = uint8_t(0x80 >> (x & 7));
                dst[x >> 3] = uint8_t(on ? dst[x >> 3] | bit : dst[x >> 3] & ~bit);
                continue;
            }
            int k = 0;  // the k-th channel of the write
            for (int c = 0; c < 4; ++c) {
                if ((channels & (1 << c)) == 0) continue;
                const int j = std::popcount(unsigned(mask) & ((1u << c) - 1));
                dst[size_t(x) * nAll + j] = src[size_t(i) * n + k++];
            }
        }
    }
}

// Writes into rect and checks that exactly the written pixels changed, or
// nothing when the write was refused.
void WriteAndCheck(QzXBitmapImage& picture, const QzRect& rect, int channels, uint8_t seed) {
    std::vector<uint8_t> expected = ReadAll(picture);
    const int w = std::max(0, int(rect.right) - int(rect.left));
    const int h = std::max(0, int(rect.bottom) - int(rect.top));
    const size_t rowBytes = std::max<size_t>(picture.RowLength(w, channels), 1);
    std::vector<uint8_t> pattern(rowBytes * size_t(std::max(h, 1)));
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& b : pattern) {
        state = state * 1103515245u + 12345u;
        b = uint8_t(state >> 16);
    }
    const bool known = (channels & ~picture.GetChannelMask()) == 0;
    const int rc = picture.PutPixels(pattern.data(), rowBytes, rect, channels, 1, 0);
    if (known) {
        FUZZ_CHECK(rc == kQzOk);
        ApplyWrite(picture, expected, rect, channels, pattern, rowBytes);
    }
    // A refused write leaves the picture as it was.
    const std::vector<uint8_t> after = ReadAll(picture);
    FUZZ_CHECK(SamePixels(picture, after, expected));

    // The rectangle reads back what was written wherever it lies inside.
    std::vector<uint8_t> back(pattern.size());
    const int got = picture.GetPixels(back.data(), rowBytes, rect, channels, 1);
    if (!known) return;
    FUZZ_CHECK(got == kQzOk);
    std::vector<uint8_t> fromBack = ReadAll(picture);
    ApplyWrite(picture, fromBack, rect, channels, back, rowBytes);
    FUZZ_CHECK(SamePixels(picture, fromBack, expected));
}

// An RGB view shows each pixel in the colour the bitmap's table gives it.
void CheckAsRgb(QzXBitmapImage& picture, const uint8_t* dib) {
    const int type = picture.GetPixelType();
    if (type == kQzPixRGB) return;
    QzXModeChangedImage view;
    if (view.Attach(&picture, kQzPixRGB, nullptr, kQzDitherMethodThreshold) != kQzOk) return;
    const int w = picture.GetWidth(), h = picture.GetHeight();
    std::vector<uint8_t> rgb(size_t(w) * 3 * size_t(h));
    FUZZ_CHECK(view.GetPixels(rgb.data(), size_t(w) * 3, view.GetBounds(), kQzChanThree, 1) ==
               kQzOk);
    const std::vector<uint8_t> own = ReadAll(picture);
    const size_t ownRowBytes = picture.RowLength(w, kQzChanOne);
    const uint32_t colorsUsed = Le32(dib + kDibColorsUsedAt);
    const uint32_t entries = colorsUsed != 0 ? colorsUsed : (type == kQzPixBilevel ? 2 : 256);
    const uint8_t* table = dib + Le32(dib + kDibSizeAt);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* got = rgb.data() + (size_t(y) * w + x) * 3;
            const uint8_t* row = own.data() + size_t(y) * ownRowBytes;
            if (type == kQzPixBilevel) {
                const uint8_t v = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
                FUZZ_CHECK(got[0] == v && got[1] == v && got[2] == v);
            } else if (type == kQzPixGray) {
                FUZZ_CHECK(got[0] == row[x] && got[1] == row[x] && got[2] == row[x]);
            } else if (row[x] <
                       entries) {  // indices past a short table have no colour of their own
                const uint8_t* e = table + size_t(row[x]) * kDibColorEntryBytes;
                FUZZ_CHECK(got[0] == e[2] && got[1] == e[1] && got[2] == e[0]);
            }
        }
}

void Run(const uint8_t* dib, size_t size, const Parameters& p) {
    QzMemHandle block = GlobalMemAlloc(size);
    if (block == nullptr) return;
    if (size != 0) std::memcpy(GlobalMemLock(block), dib, size);
    GlobalMemUnlock(block);

    QzXBitmapImage picture;
    std::vector<uint8_t> held;
    if (p.overExisting) {
        if (picture.Create(kQzPixGray, 3, 2, nullptr) != kQzOk) {
            GlobalMemFree(block);
            return;
        }
        const uint8_t rows[6] = {1, 2, 3, 4, 5, 6};
        FUZZ_CHECK(picture.PutPixels(rows, 3, picture.GetBounds(), kQzChanOne, 1, 0) == kQzOk);
        held = ReadAll(picture);
    }
    if (picture.AttachDib(block) != kQzOk) {
        // The block stays the caller's, untouched, and the picture keeps its own.
        FUZZ_CHECK(GlobalMemSize(block) == size);
        const auto* bytes = static_cast<const uint8_t*>(GlobalMemLock(block));
        FUZZ_CHECK(size == 0 || std::memcmp(bytes, dib, size) == 0);
        GlobalMemUnlock(block);
        GlobalMemFree(block);
        if (p.overExisting) {
            FUZZ_CHECK(picture.GetPixelType() == kQzPixGray);
            FUZZ_CHECK(picture.GetWidth() == 3 && picture.GetHeight() == 2);
            FUZZ_CHECK(ReadAll(picture) == held);
        } else {
            FUZZ_CHECK(picture.GetHandle() == nullptr && picture.GetWidth() == 0);
        }
        return;
    }
    FUZZ_CHECK(picture.GetHandle() == block);
    const int32_t height = int32_t(Le32(dib + kDibHeightAt));
    FUZZ_CHECK(picture.GetWidth() == int32_t(Le32(dib + kDibWidthAt)));
    FUZZ_CHECK(picture.GetHeight() == (height < 0 ? -height : height));
    const int bits = dib[kDibBitCountAt];
    const int type = picture.GetPixelType();
    FUZZ_CHECK(bits == 1   ? type == kQzPixBilevel
               : bits == 8 ? type == kQzPixGray || type == kQzPixIndexed
                           : type == kQzPixRGB);

    if (p.asRgb) CheckAsRgb(picture, dib);
    WriteAndCheck(picture, RectFor(picture, p), ChannelsFor(picture, p.channelChoice), p.pattern);
    const std::vector<uint8_t> now = ReadAll(picture);

    if (p.clone) {
        std::unique_ptr<QzXImage> copy(picture.Clone());
        if (copy) {
            FUZZ_CHECK(copy->GetPixelType() == type);
            FUZZ_CHECK(copy->GetWidth() == picture.GetWidth());
            FUZZ_CHECK(copy->GetHeight() == picture.GetHeight());
            FUZZ_CHECK(SamePixels(picture, ReadAll(*copy), now));
            // Writing the copy leaves the original alone.
            auto* bitmap = static_cast<QzXBitmapImage*>(copy.get());
            WriteAndCheck(*bitmap, copy->GetBounds(), copy->GetChannelMask(), uint8_t(~p.pattern));
            FUZZ_CHECK(ReadAll(picture) == now);
        }
    }
    if (p.detach) {
        QzMemHandle handed = picture.DetachDib();
        FUZZ_CHECK(handed == block);
        FUZZ_CHECK(picture.GetHandle() == nullptr && picture.GetWidth() == 0);
        QzXBitmapImage again;
        FUZZ_CHECK(again.AttachDib(handed) == kQzOk);
        FUZZ_CHECK(again.GetPixelType() == type);
        FUZZ_CHECK(SamePixels(again, ReadAll(again), now));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    fuzzsupport::CountHeldBytes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kParameterBytes) return 0;
    const size_t dibBytes = size - kParameterBytes;
    const long long before = fuzzsupport::HeldBytes();
    Run(data, dibBytes, TakeParameters(data + dibBytes));
    FUZZ_CHECK(fuzzsupport::HeldBytes() == before);
    return 0;
}
