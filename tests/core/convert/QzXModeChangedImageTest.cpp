// The mode-changed view: when it converts, how it splits and converts the
// selection mask, what reaches the source on writes; and the picture base's
// masked writes, fills and copies that go through it.
#include "core/convert/QzXModeChangedImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/QzAllocator.h"
#include "core/image/QzPalette.h"
#include "core/image/QzPixelRows.h"
#include "core/image/QzXMemoryImage.h"
#include "tests/core/CoreTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A storage picture that keeps a selection mask beside its colours, as the
// working pictures of documents do: a byte a pixel, bits for bilevel.
class MaskedPicture : public QzXImage
{
public:
    int Create(int type, int width, int height, const QzPalette* palette) override {
        int err = data_.Create(type, width, height, palette);
        if (err == kQzOk)
            err = mask_.Create(type == kQzPixBilevel ? kQzPixBilevel : kQzPixGray, width, height,
                               nullptr);
        if (err != kQzOk) return err;
        CopyAttributes(data_);
        channelMask_ = data_.GetChannelMask() | kQzChanMask;
        return kQzOk;
    }
    int HasMask() override { return hasMask_; }
    void SetHasMask(int flag) override { hasMask_ = flag; }
    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override {
        return Move(buffer, rowBytes, rect, channels, flag, false);
    }
    int DoPutPixels(const uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override {
        return Move(const_cast<uint8_t*>(buffer), rowBytes, rect, channels, flag, true);
    }
    QzXMemoryImage& Data() { return data_; }
    QzXMemoryImage& Mask() { return mask_; }
    int puts = 0;  // writes that reached the storage

private:
    int Move(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels, int flag,
             bool put) {
        if (channels == 0) channels = channelMask_;
        const int data = channels & kQzChanColorBits;
        if (put) ++puts;
        auto move = [&](QzXImage& p, uint8_t* b, size_t rb, int ch) {
            return put ? p.PutPixels(b, rb, rect, ch, flag, 0) : p.GetPixels(b, rb, rect, ch, flag);
        };
        if (!(channels & kQzChanMask)) return move(data_, buffer, rowBytes, data);
        if (!data) return move(mask_, buffer, rowBytes, kQzChanOne);
        // Mask byte first, then the data bytes.
        const int w = rect.Width(), h = rect.Height(), db = BytesPerPixel(data);
        Bytes d(size_t(w) * db * h), m(size_t(w) * h);
        if (put)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint8_t* p = buffer + y * rowBytes + x * (db + 1);
                    m[y * w + x] = p[0];
                    std::copy(p + 1, p + 1 + db, &d[(y * w + x) * db]);
                }
        int err = move(data_, d.data(), size_t(w) * db, data);
        if (err == kQzOk) err = move(mask_, m.data(), size_t(w), kQzChanOne);
        if (!put)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint8_t* p = buffer + y * rowBytes + x * (db + 1);
                    p[0] = m[y * w + x];
                    std::copy(&d[(y * w + x) * db], &d[(y * w + x) * db] + db, p + 1);
                }
        return err;
    }

    QzXMemoryImage data_, mask_;
    int hasMask_ = 0;
};

// Bit rows keep the bits past their end as the buffer held them: 0 here.
Bytes Read(QzXImage& p, const QzRect& r, int channels, size_t rowBytes, uint8_t fill = 0xEE) {
    Bytes b(rowBytes * r.Height(), fill);
    EXPECT_EQ(p.GetPixels(b.data(), rowBytes, r, channels, 1), kQzOk);
    return b;
}

void Write(QzXImage& p, const QzRect& r, int channels, size_t rowBytes, const Bytes& b,
           int throughMask = 0) {
    ASSERT_EQ(p.PutPixels(b.data(), rowBytes, r, channels, 1, throughMask), kQzOk);
}

TEST(ModeChangedImage, AttachDecidesWhetherToConvert) {
    auto six = SixColours();
    auto other = SixColours();
    other->SetColor(5, 100, 100, 100);
    QzXMemoryImage rgb, gray, indexed, ycc;
    ASSERT_EQ(rgb.Create(kQzPixRGB, 4, 2, nullptr), kQzOk);
    ASSERT_EQ(gray.Create(kQzPixGray, 4, 2, nullptr), kQzOk);
    ASSERT_EQ(indexed.Create(kQzPixIndexed, 4, 2, six.get()), kQzOk);
    ASSERT_EQ(ycc.Create(kQzPixRGB, 4, 2, nullptr), kQzOk);
    struct Case {
        const char* name;
        QzXImage* source;
        int type;
        const QzPalette* palette;
        int status, subCode;
        bool converts, convertsMask;
        int channelMask;
    };
    const Case cases[] = {
        {"rgb as rgb", &rgb, kQzPixRGB, nullptr, kQzOk, 0, false, false, 7},
        {"rgb as gray", &rgb, kQzPixGray, nullptr, kQzOk, 0, true, false, 1},
        {"gray as bilevel", &gray, kQzPixBilevel, nullptr, kQzOk, 0, true, true, 1},
        {"gray as hsv", &gray, kQzPixHSV, nullptr, kQzOk, 0, true, false, 7},
        {"gray as cmyk", &gray, kQzPixCMYK, nullptr, kQzOk, 0, true, false, 15},
        {"indexed, same palette", &indexed, kQzPixIndexed, six.get(), kQzOk, 0, false, false, 1},
        {"indexed, other palette", &indexed, kQzPixIndexed, other.get(), kQzOk, 0, true, false, 1},
        {"indexed without palette", &rgb, kQzPixIndexed, nullptr, kQzNotSupported, kQzSubBadInput,
         false, false, -1},
        {"gray as ycc", &gray, kQzPixYCC, nullptr, kQzOutOfMemory, 0, false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QzXModeChangedImage view;
        EXPECT_EQ(view.Attach(c.source, c.type, c.palette, 0), c.status);
        if (c.status == kQzNotSupported) {
            EXPECT_EQ(view.GetErrorCode(), c.subCode);
        }
        EXPECT_EQ(view.Converts(), c.converts);
        EXPECT_EQ(view.ConvertsMask(), c.convertsMask);
        if (c.status != kQzOk) {
            EXPECT_EQ(view.GetSource(), nullptr);
            continue;
        }
        EXPECT_EQ(view.GetSource(), c.source);
        EXPECT_EQ(view.GetPixelType(), c.type);
        EXPECT_EQ(view.GetWidth(), 4);
        EXPECT_EQ(view.GetChannelMask(), c.channelMask);
        if (c.palette) {
            EXPECT_TRUE(view.GetPalette()->IsEqual(*c.palette));
        }
    }
    // A YCC source shown as grey has no converter either.
    QzXModeChangedImage yccView, grayOfYcc;
    ASSERT_EQ(yccView.Attach(&ycc, kQzPixYCC, nullptr, 0), kQzOk);
    EXPECT_EQ(grayOfYcc.Attach(&yccView, kQzPixGray, nullptr, 0), kQzOutOfMemory);

    // Out of memory while attaching releases everything.
    for (int n = 1;; ++n) {
        QzXModeChangedImage view;
        QzAllocationFailure fail(n);
        const int err = view.Attach(&indexed, kQzPixIndexed, other.get(), 2);
        if (!fail.Pending()) {
            EXPECT_EQ(err, kQzOutOfMemory) << "allocation " << n;
            EXPECT_EQ(view.GetSource(), nullptr);
            continue;
        }
        EXPECT_EQ(err, kQzOk);
        break;
    }
}

TEST(ModeChangedImage, ReadsConvertAndPutTheMaskFirst) {
    MaskedPicture gray;
    ASSERT_EQ(gray.Create(kQzPixGray, 3, 2, nullptr), kQzOk);
    Write(gray.Data(), R(0, 0, 3, 2), 1, 3, {10, 128, 250, 0, 129, 255});
    Write(gray.Mask(), R(0, 0, 3, 2), 1, 3, {255, 0, 128, 7, 200, 255});

    QzXModeChangedImage rgb;
    ASSERT_EQ(rgb.Attach(&gray, kQzPixRGB, nullptr, 0), kQzOk);
    EXPECT_EQ(rgb.GetChannelMask(), 0x87);
    // Rows 14 bytes apart: the two spare bytes of each row stay as they were.
    EXPECT_EQ(Read(rgb, R(0, 0, 3, 2), 0x87, 14),
              Bytes({255, 10, 10, 10, 0,   128, 128, 128, 128, 250, 250, 250, 0xEE, 0xEE,
                     7,   0,  0,  0,  200, 129, 129, 129, 255, 255, 255, 255, 0xEE, 0xEE}));
    EXPECT_EQ(Read(rgb, R(1, 1, 3, 2), 0x07, 6), Bytes({129, 129, 129, 255, 255, 255}));
    EXPECT_EQ(Read(rgb, R(0, 0, 2, 1), 0x80, 2), Bytes({255, 0}));

    // The same source seen as bilevel: data and mask both come as bits
    // (threshold: 128 and up is white).
    QzXModeChangedImage bilevel;
    ASSERT_EQ(bilevel.Attach(&gray, kQzPixBilevel, nullptr, 0), kQzOk);
    EXPECT_EQ(bilevel.GetChannelMask(), 0x81);
    EXPECT_EQ(Read(bilevel, R(0, 0, 3, 2), 0x01, 1), Bytes({0x60, 0x60}));
    EXPECT_EQ(Read(bilevel, R(0, 0, 3, 2), 0x80, 1), Bytes({0xA0, 0x60}));
    // Bits and mask bytes cannot share a pixel.
    Bytes untouched(8, 0xEE);
    EXPECT_EQ(bilevel.GetPixels(untouched.data(), 4, R(0, 0, 3, 2), 0x81, 1), kQzNotSupported);
    EXPECT_EQ(untouched, Bytes(8, 0xEE));
}

TEST(ModeChangedImage, BilevelSourceMaskBecomesBytesAndBack) {
    MaskedPicture bits;
    ASSERT_EQ(bits.Create(kQzPixBilevel, 10, 2, nullptr), kQzOk);
    Write(bits.Data(), R(0, 0, 10, 2), 1, 2, {0xF0, 0x40, 0x0F, 0x80});
    Write(bits.Mask(), R(0, 0, 10, 2), 1, 2, {0xAA, 0xC0, 0x55, 0x00});
    QzXModeChangedImage gray;
    ASSERT_EQ(gray.Attach(&bits, kQzPixGray, nullptr, 0), kQzOk);
    EXPECT_EQ(Read(gray, R(6, 0, 10, 2), 0x81, 8),
              Bytes({255, 0, 0, 0, 255, 0, 255, 255, 0, 255, 255, 255, 0, 255, 0, 0}));
    EXPECT_EQ(Read(gray, R(0, 1, 4, 2), 0x80, 4), Bytes({0, 255, 0, 255}));

    // Mask and data written together reach the source apart: the data bits
    // from the data bytes, the mask bits from the mask bytes.
    Write(gray, R(6, 0, 10, 2), 0x81, 8,
          {255, 0, 0, 255, 255, 200, 0, 10, 0, 255, 255, 0, 0, 0, 255, 255});
    EXPECT_EQ(Read(bits.Data(), R(0, 0, 10, 2), 1, 2, 0), Bytes({0xF1, 0x80, 0x0E, 0x40}));
    EXPECT_EQ(Read(bits.Mask(), R(0, 0, 10, 2), 1, 2, 0), Bytes({0xAA, 0x80, 0x55, 0x40}));
}

TEST(ModeChangedImage, WritesWithAWideStrideTouchOnlyTheRectangle) {
    QzXMemoryImage bits;
    ASSERT_EQ(bits.Create(kQzPixBilevel, 16, 3, nullptr), kQzOk);  // all white
    QzXModeChangedImage gray;
    ASSERT_EQ(gray.Attach(&bits, kQzPixGray, nullptr, 0), kQzOk);
    // Two rows of four grey pixels, 7 bytes apart; the last row is just long
    // enough for its pixels.
    const Bytes rows = {0, 200, 0, 100, 0, 0, 0, 255, 0, 255, 0};
    ASSERT_EQ(gray.PutPixels(rows.data(), 7, R(5, 1, 9, 3), 1, 1, 0), kQzOk);
    EXPECT_EQ(Read(bits, R(0, 0, 16, 3), 1, 2, 0), Bytes({0xFF, 0xFF, 0xFA, 0x7F, 0xFD, 0x7F}));
}

TEST(ModeChangedImage, WritesConvertBack) {
    auto six = SixColours();
    QzXMemoryImage indexed;
    ASSERT_EQ(indexed.Create(kQzPixIndexed, 3, 1, six.get()), kQzOk);
    QzXModeChangedImage rgb;
    ASSERT_EQ(rgb.Attach(&indexed, kQzPixRGB, nullptr, 0), kQzOk);
    Write(rgb, R(0, 0, 3, 1), 7, 9, {250, 5, 5, 120, 130, 125, 10, 10, 10});
    EXPECT_EQ(Read(indexed, R(0, 0, 3, 1), 1, 3), Bytes({2, 5, 0}));

    // A view whose pair converts nothing (RGB as CMYK) reads nothing and
    // writes nothing.
    QzXMemoryImage colour;
    ASSERT_EQ(colour.Create(kQzPixRGB, 2, 1, nullptr), kQzOk);
    Write(colour, R(0, 0, 2, 1), 7, 6, {1, 2, 3, 4, 5, 6});
    QzXModeChangedImage cmyk;
    ASSERT_EQ(cmyk.Attach(&colour, kQzPixCMYK, nullptr, 0), kQzOk);
    EXPECT_EQ(Read(cmyk, R(0, 0, 2, 1), 15, 8), Bytes(8, 0xEE));
    Write(cmyk, R(0, 0, 2, 1), 15, 8, Bytes(8, 0x77));
    EXPECT_EQ(Read(colour, R(0, 0, 2, 1), 7, 6), Bytes({1, 2, 3, 4, 5, 6}));
}

TEST(ModeChangedImage, NoScratchMeansNothingMoved) {
    QzXMemoryImage gray;
    ASSERT_EQ(gray.Create(kQzPixGray, 4, 4, nullptr), kQzOk);
    QzXModeChangedImage rgb;
    ASSERT_EQ(rgb.Attach(&gray, kQzPixRGB, nullptr, 0), kQzOk);
    Bytes buf(48, 0xEE);
    {
        QzAllocationFailure fail(1);
        EXPECT_EQ(rgb.GetPixels(buf.data(), 12, R(0, 0, 4, 4), 7, 1), kQzOutOfMemory);
        EXPECT_EQ(buf, Bytes(48, 0xEE));
    }
    {
        QzAllocationFailure fail(1);
        EXPECT_EQ(rgb.PutPixels(Bytes(48, 0).data(), 12, R(0, 0, 4, 4), 7, 1, 0), kQzOutOfMemory);
    }
    EXPECT_EQ(Read(gray, R(0, 0, 4, 4), 1, 4), Bytes(16, 255));
}

// Conversions that need the changer's work buffer (indexed through RGB to
// grey, grey dithered in the work rows to bits, grey through RGB to indexed):
// every allocation of a read or write failing in turn either answers out of
// memory and moves nothing, or (where a slower way exists, as for a palette's
// inverse map) moves the right pixels.
TEST(ModeChangedImage, ConversionsWithoutTheirBuffersAnswerOutOfMemory) {
    auto six = SixColours();  // black, white, red, green, blue, grey 128
    QzXMemoryImage indexed, gray;
    ASSERT_EQ(indexed.Create(kQzPixIndexed, 6, 1, six.get()), kQzOk);
    const Bytes indexes = {0, 1, 2, 3, 4, 5};
    Write(indexed, R(0, 0, 6, 1), 1, 6, indexes);
    ASSERT_EQ(gray.Create(kQzPixGray, 8, 1, nullptr), kQzOk);
    Write(gray, R(0, 0, 8, 1), 1, 8, {0, 127, 128, 255, 200, 10, 130, 90});

    struct Case {
        const char* name;
        QzXImage* source;
        int type;
        int width;
        size_t rowBytes;
        Bytes want;
    };
    const Case reads[] = {
        // (77 R + 150 G + 29 B) >> 8 of each palette colour.
        {"indexed as grey", &indexed, kQzPixGray, 6, 6, {0, 255, 76, 149, 28, 128}},
        // The flat threshold: 128 and up is white; bits 0 0 1 1 1 0 1 0.
        {"grey as bilevel", &gray, kQzPixBilevel, 8, 1, {0x3A}},
    };
    for (const Case& c : reads) {
        SCOPED_TRACE(c.name);
        int failures = 0;
        for (long n = 1;; ++n) {
            ASSERT_LT(n, 20);
            QzXModeChangedImage view;
            ASSERT_EQ(view.Attach(c.source, c.type, nullptr, kQzDitherMethodThreshold), kQzOk);
            Bytes got(c.rowBytes, 0xEE);
            QzAllocationFailure fail(n);
            const int err = view.GetPixels(got.data(), c.rowBytes, R(0, 0, c.width, 1), 1, 1);
            if (fail.Pending() || err == kQzOk) {
                EXPECT_EQ(err, kQzOk);
                EXPECT_EQ(got, c.want);
                if (fail.Pending()) break;
                continue;
            }
            EXPECT_EQ(err, kQzOutOfMemory) << "allocation " << n;
            EXPECT_EQ(got, Bytes(c.rowBytes, 0xEE)) << "allocation " << n;
            ++failures;
        }
        EXPECT_GE(failures, 2);  // the scratch block and the work buffer at least
    }

    // Grey written into the indexed picture: through RGB in the work buffer,
    // then the nearest palette colour.
    const Bytes grey = {255, 0, 128, 250, 5, 120};
    const Bytes written = {1, 0, 5, 1, 0, 5};
    int failures = 0;
    for (long n = 1;; ++n) {
        ASSERT_LT(n, 20);
        Write(indexed, R(0, 0, 6, 1), 1, 6, indexes);
        QzXModeChangedImage view;
        ASSERT_EQ(view.Attach(&indexed, kQzPixGray, nullptr, kQzDitherMethodThreshold), kQzOk);
        int err;
        bool done;
        {
            QzAllocationFailure fail(n);
            err = view.PutPixels(grey.data(), 6, R(0, 0, 6, 1), 1, 1, 0);
            done = fail.Pending();
        }
        if (done || err == kQzOk) {
            EXPECT_EQ(err, kQzOk);
            EXPECT_EQ(Read(indexed, R(0, 0, 6, 1), 1, 6), written);
            if (done) break;
            continue;
        }
        EXPECT_EQ(err, kQzOutOfMemory) << "allocation " << n;
        EXPECT_EQ(Read(indexed, R(0, 0, 6, 1), 1, 6), indexes) << "allocation " << n;
        ++failures;
    }
    EXPECT_GE(failures, 2);
}

// ---- the picture base's paths through the view ----

TEST(ConvertedPaths, MaskedWritesOnIndexedAndBilevelPictures) {
    auto six = SixColours();
    struct Case {
        const char* name;
        int type;
        Bytes old, fresh, mask, want;  // one row of four pixels
    };
    const Case cases[] = {
        // Indexed: blended in RGB, then the nearest palette colour.
        {"indexed, mask 0", kQzPixIndexed, {0, 1, 2, 3}, {1, 0, 4, 4}, {0, 0, 0, 0}, {0, 1, 2, 3}},
        {"indexed, mask 255",
         kQzPixIndexed,
         {0, 1, 2, 3},
         {1, 0, 4, 4},
         {255, 255, 255, 255},
         {1, 0, 4, 4}},
        {"indexed, mask 128",
         kQzPixIndexed,
         {0, 1, 0, 1},
         {1, 0, 1, 0},
         {128, 128, 0, 255},
         {5, 5, 0, 0}},
        // Bilevel: blended in grey, then threshold at 128.
        {"bilevel, mask 0", kQzPixBilevel, {0xA0}, {0x50}, {0x00}, {0xA0}},
        {"bilevel, mask 255", kQzPixBilevel, {0xA0}, {0x50}, {0xF0}, {0x50}},
        {"bilevel, mask 255 on two", kQzPixBilevel, {0xA0}, {0x50}, {0xC0}, {0x60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MaskedPicture p;
        ASSERT_EQ(p.Create(c.type, 4, 1, c.type == kQzPixIndexed ? six.get() : nullptr), kQzOk);
        p.SetHasMask(1);
        Write(p.Data(), R(0, 0, 4, 1), 1, 4, c.old);
        Write(p.Mask(), R(0, 0, 4, 1), 1, 4, c.mask);
        Write(p, R(0, 0, 4, 1), 1, 4, c.fresh, 1);
        EXPECT_EQ(Read(p.Data(), R(0, 0, 4, 1), 1, c.want.size(), 0), c.want);
        EXPECT_EQ(Read(p.Mask(), R(0, 0, 4, 1), 1, c.mask.size(), 0), c.mask);
    }
}

TEST(ConvertedPaths, FillsOfIndexedAndBilevelPictures) {
    auto six = SixColours();
    six->SetColor(4, 255, 0, 0);  // the same red as index 2: the lower index wins
    QzXMemoryImage indexed;
    ASSERT_EQ(indexed.Create(kQzPixIndexed, 5, 2, six.get()), kQzOk);
    EXPECT_EQ(indexed.FillValue(5, R(1, 0, 4, 2), 1, 0), kQzOk);
    EXPECT_EQ(indexed.FillValue(4, R(0, 1, 2, 2), 1, 0), kQzOk);
    EXPECT_EQ(Read(indexed, R(0, 0, 5, 2), 1, 5), Bytes({255, 5, 5, 5, 255, 2, 2, 5, 5, 255}));

    QzXMemoryImage bits;
    ASSERT_EQ(bits.Create(kQzPixBilevel, 12, 2, nullptr), kQzOk);
    EXPECT_EQ(bits.FillValue(0, R(2, 0, 11, 1), 1, 0), kQzOk);
    EXPECT_EQ(bits.FillValue(127, R(0, 1, 3, 2), 1, 0), kQzOk);
    EXPECT_EQ(Read(bits, R(0, 0, 12, 2), 1, 2, 0), Bytes({0xC0, 0x10, 0x1F, 0xF0}));
}

// A picture that can only hold RGB, as a movie frame buffer: copying
// another type into it converts.
class RgbOnlyPicture : public QzXMemoryImage
{
public:
    int Create(int, int width, int height, const QzPalette*) override {
        return QzXMemoryImage::Create(kQzPixRGB, width, height, nullptr);
    }
};

TEST(ConvertedPaths, CopyFromAcrossTypes) {
    auto six = SixColours();
    QzXMemoryImage indexed;
    ASSERT_EQ(indexed.Create(kQzPixIndexed, 3, 1, six.get()), kQzOk);
    Write(indexed, R(0, 0, 3, 1), 1, 3, {2, 5, 4});
    indexed.SetResolution(300);
    RgbOnlyPicture rgb;
    ASSERT_EQ(rgb.CopyFrom(&indexed, nullptr), kQzOk);
    EXPECT_EQ(rgb.GetResolution(), 300);
    EXPECT_EQ(Read(rgb, R(0, 0, 3, 1), 7, 9), Bytes({255, 0, 0, 128, 128, 128, 0, 0, 255}));
}

}  // namespace
