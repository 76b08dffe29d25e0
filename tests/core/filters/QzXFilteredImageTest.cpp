// The filtered view: the grown block it reads, the pipe's result at the
// picture's edges (the background feeds the margin), channel sets that pass
// unfiltered, the conversion chain for bilevel and indexed pictures, and its
// failures.
#include "PipeTestSupport.h"

#include "core/base/QzAllocator.h"
#include "core/filters/QzAdjustPipe.h"
#include "core/filters/QzImagePipeline.h"
#include "core/filters/QzMTF3x3.h"
#include "core/filters/QzSharpFilter.h"
#include "core/filters/QzSmoothFilter.h"
#include "core/filters/QzXFilteredImage.h"
#include "core/filters/QzXSobel.h"
#include "core/image/QzPalette.h"
#include "core/image/QzXMemoryImage.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>
#include "tests/core/CoreTestSupport.h"

namespace {

using namespace pipetest;

// A memory picture that remembers the rectangles read from its storage.
class RecordingImage : public QzXMemoryImage
{
public:
    // The record is kept in order, from one thread.
    bool AllowsConcurrentBlocks() override { return false; }
    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int flag) override {
        reads.push_back(rect);
        return QzXMemoryImage::DoGetPixels(buffer, rowBytes, rect, channels, flag);
    }
    std::vector<QzRect> reads;
};

// Fills a picture with the pixels of a block of the same size.
void Put(QzXImage& picture, const Block& b) {
    ASSERT_EQ(picture.PutPixels(b.px.data(), size_t(b.width) * b.bpp, R(0, 0, b.width, b.height),
                                picture.GetChannelMask(), 1, 0),
              kQzOk);
}

Block Read(QzXImage& picture, const QzRect& rect, int bpp, int* result = nullptr) {
    Block b = Flat(rect.Width(), rect.Height(), bpp, 0x33);
    const int r = picture.GetPixels(b.px.data(), size_t(b.width) * bpp, rect,
                                    picture.GetChannelMask() & kQzChanColorBits, 1);
    if (result)
        *result = r;
    else
        EXPECT_EQ(r, kQzOk);
    return b;
}

// What the view should give: the pipe run over the rectangle grown by its
// margin, with the background wherever that lies outside the picture.
Block Expected(QzImagePipe& pipe, const Block& picture, const QzRect& rect, uint8_t background) {
    const int m = QzImagePipe::MarginOf(pipe.GetKernelSize());
    Block grown = Flat(rect.Width() + 2 * m, rect.Height() + 2 * m, picture.bpp, background);
    for (int y = 0; y < grown.height; ++y)
        for (int x = 0; x < grown.width; ++x) {
            const int px = rect.left - m + x, py = rect.top - m + y;
            if (px >= 0 && py >= 0 && px < picture.width && py < picture.height)
                for (int c = 0; c < picture.bpp; ++c) grown.At(x, y, c) = picture.At(px, py, c);
        }
    return RunPipe(pipe, grown, rect.Width(), rect.Height()).out;
}

TEST(QzXFilteredImage, ReadsTheRectangleGrownByTheMargin) {
    const struct {
        int kernel;
        std::function<QzImagePipe*()> make;
    } pipes[] = {
        {1, [] { return new QzRemapPipe; }},
        {3, [] { return new QzMTF3x3; }},
        {7, [] { return new QzGaussianBlur2Pass7x7; }},
        {7,
         [] {  // a pipeline of 3 and 5 has kernel 7
             auto* p = new QzImagePipeline;
             p->Push(new QzBlur2Pass3x3);
             p->Push(new QzSharp2Pass5x5);
             return p;
         }},
    };
    for (const auto& p : pipes) {
        std::unique_ptr<QzImagePipe> pipe(p.make());
        ASSERT_EQ(pipe->GetKernelSize(), p.kernel);
        RecordingImage source;
        ASSERT_EQ(source.Create(kQzPixRGB, 40, 30, nullptr), kQzOk);
        QzXFilteredImage view;
        ASSERT_EQ(view.Attach(&source, pipe.get()), kQzOk);
        Read(view, R(10, 10, 20, 20), 3);
        const int m = p.kernel / 2;
        ASSERT_EQ(source.reads.size(), 1u);
        EXPECT_TRUE(QzRect::IsEqual(source.reads[0], R(10 - m, 10 - m, 20 + m, 20 + m)))
            << p.kernel;
    }
}

TEST(QzXFilteredImage, RunsThePipeWithTheBackgroundBeyondTheEdge) {
    const QzRect rects[] = {
        R(5, 4, 25, 17),    // inside
        R(0, 0, 40, 30),    // the whole picture: every edge
        R(-3, -2, 6, 5),    // over the top-left corner
        R(33, 20, 45, 34),  // over the bottom-right corner
        R(50, 50, 54, 53),  // all outside: the pipe over the background
        R(0, 29, 40, 30),   // the last row alone
    };
    for (int type : {kQzPixRGB, kQzPixGray}) {
        const int bpp = type == kQzPixRGB ? 3 : 1;
        QzXMemoryImage source;
        ASSERT_EQ(source.Create(type, 40, 30, nullptr), kQzOk);
        const Block picture = Random(40, 30, bpp, 21);
        Put(source, picture);
        for (uint8_t background : {uint8_t(255), uint8_t(0)}) {
            QzGaussianBlur2Pass7x7 blur;
            QzXOutline outline;
            for (QzImagePipe* pipe :
                 {static_cast<QzImagePipe*>(&blur), static_cast<QzImagePipe*>(&outline)}) {
                QzXFilteredImage view;
                ASSERT_EQ(view.Attach(&source, pipe), kQzOk);
                EXPECT_EQ(view.GetPixelType(), type);
                EXPECT_EQ(view.GetWidth(), 40);
                EXPECT_EQ(view.GetHeight(), 30);
                EXPECT_EQ(view.GetPipe(), pipe);
                view.SetBackground(background);
                for (const QzRect& rect : rects) {
                    SCOPED_TRACE(testing::Message()
                                 << "type " << type << " background " << int(background)
                                 << " kernel " << pipe->GetKernelSize() << " rect " << rect.left
                                 << "," << rect.top);
                    EXPECT_EQ(Read(view, rect, bpp).px,
                              Expected(*pipe, picture, rect, background).px);
                }
            }
        }
        EXPECT_EQ(Read(source, R(0, 0, 40, 30), bpp).px, picture.px);  // source untouched
    }
}

TEST(QzXFilteredImage, ReplicatedEdgesFeedTheNearestPixelBeyondTheEdge) {
    const QzRect rects[] = {
        R(5, 4, 25, 17),    // inside
        R(0, 0, 40, 30),    // the whole picture: every edge
        R(-3, -2, 6, 5),    // over the top-left corner
        R(33, 20, 45, 34),  // over the bottom-right corner
        R(0, 29, 40, 30),   // the last row alone
        R(39, 0, 40, 30),   // the last column alone
    };
    for (int type : {kQzPixRGB, kQzPixGray}) {
        const int bpp = type == kQzPixRGB ? 3 : 1;
        QzXMemoryImage source;
        ASSERT_EQ(source.Create(type, 40, 30, nullptr), kQzOk);
        const Block picture = Random(40, 30, bpp, 23);
        Put(source, picture);
        QzSharp2Pass7x7 sharp;
        sharp.SetAmount(90);
        QzXFilteredImage view;
        view.SetBackground(0);  // must not show anywhere
        view.SetEdgesReplicated(true);
        ASSERT_EQ(view.Attach(&source, &sharp), kQzOk);
        EXPECT_TRUE(view.AreEdgesReplicated());
        for (const QzRect& rect : rects) {
            SCOPED_TRACE(testing::Message()
                         << "type " << type << " rect " << rect.left << "," << rect.top);
            // The grown block as the pipe should see it: every pixel the
            // picture's pixel at the nearest place inside.
            Block grown = Flat(rect.Width() + 6, rect.Height() + 6, bpp, 0);
            for (int y = 0; y < grown.height; ++y)
                for (int x = 0; x < grown.width; ++x) {
                    const int px = std::clamp(rect.left - 3 + x, 0, 39);
                    const int py = std::clamp(rect.top - 3 + y, 0, 29);
                    for (int c = 0; c < bpp; ++c) grown.At(x, y, c) = picture.At(px, py, c);
                }
            EXPECT_EQ(Read(view, rect, bpp).px,
                      RunPipe(sharp, grown, rect.Width(), rect.Height()).out.px);
        }
    }
}

TEST(QzXFilteredImage, ReplicatedEdgesReachTheConversionChain) {
    QzMTF3x3 shift;  // every pixel from its right-hand neighbour
    const double right[9] = {0, 0, 0, 0, 0, 1, 0, 0, 0};
    shift.SetKernel(right);
    auto six = SixColours();
    QzXMemoryImage indexed;
    ASSERT_EQ(indexed.Create(kQzPixIndexed, 6, 2, six.get()), kQzOk);
    Block indexes = Flat(6, 2, 1, 0);
    for (int i = 0; i < 12; ++i) indexes.px[i] = uint8_t((i * 5 + 2) % 6);
    Put(indexed, indexes);
    for (bool beforeAttach : {true, false}) {
        SCOPED_TRACE(beforeAttach ? "set before attaching" : "set after attaching");
        QzXFilteredImage view;
        if (beforeAttach) view.SetEdgesReplicated(true);
        ASSERT_EQ(view.Attach(&indexed, &shift), kQzOk);
        if (!beforeAttach) view.SetEdgesReplicated(true);
        // The last column takes its own index again, not the background's
        // nearest colour.
        Block want = indexes;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x) want.At(x, y) = indexes.At(x + 1, y);
        EXPECT_EQ(Read(view, R(0, 0, 6, 2), 1).px, want.px);
    }
}

TEST(QzXFilteredImage, OtherChannelSetsPassUnfiltered) {
    QzXMemoryImage source;
    ASSERT_EQ(source.Create(kQzPixRGB, 12, 8, nullptr), kQzOk);
    const Block picture = Random(12, 8, 3, 4);
    Put(source, picture);
    QzRemapPipe invert;
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(255 - i);
    invert.SetTable(table);
    QzXFilteredImage view;
    ASSERT_EQ(view.Attach(&source, &invert), kQzOk);

    // Green alone is not the view's data channel set: it comes from the source.
    Bytes green(12 * 8);
    ASSERT_EQ(view.GetPixels(green.data(), 12, R(0, 0, 12, 8), kQzChan1, 1), kQzOk);
    for (int i = 0; i < 12 * 8; ++i) EXPECT_EQ(green[i], picture.px[3 * i + 1]);
    // All three are.
    const Block inverted = Read(view, R(0, 0, 12, 8), 3);
    for (size_t i = 0; i < inverted.px.size(); ++i) EXPECT_EQ(inverted.px[i], 255 - picture.px[i]);
}

// An RGB picture with a selection mask: channel set 0x87 reads M, R, G, B.
class MaskedRgbImage : public QzXImage
{
public:
    MaskedRgbImage(const Block& rgb, const Bytes& mask) : rgb_(rgb), mask_(mask) {
        pixelType_ = kQzPixRGB;
        width_ = int16_t(rgb.width);
        height_ = int16_t(rgb.height);
        channelMask_ = kQzChanThree | kQzChanMask;
    }
    int DoGetPixels(uint8_t* buffer, size_t rowBytes, const QzRect& rect, int channels,
                    int) override {
        for (int y = rect.top; y < rect.bottom; ++y) {
            uint8_t* d = buffer + size_t(y - rect.top) * rowBytes;
            for (int x = rect.left; x < rect.right; ++x) {
                if (channels & kQzChanMask) *d++ = mask_[size_t(y) * width_ + x];
                for (int c = 0; c < 3; ++c)
                    if (channels & (1 << c)) *d++ = rgb_.At(x, y, c);
            }
        }
        return kQzOk;
    }

private:
    Block rgb_;
    Bytes mask_;
};

TEST(QzXFilteredImage, MaskWithDataPassesUnfiltered) {
    const Block rgb = Random(7, 5, 3, 14);
    Bytes mask(7 * 5);
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = uint8_t(i * 9);
    MaskedRgbImage source(rgb, mask);
    QzXSobel edges;
    edges.SetAbsoluteMode(true);
    edges.SetGain(3);
    QzXFilteredImage view;
    ASSERT_EQ(view.Attach(&source, &edges), kQzOk);
    EXPECT_EQ(view.GetChannelMask(), kQzChanThree | kQzChanMask);

    Bytes got(7 * 5 * 4);
    ASSERT_EQ(view.GetPixels(got.data(), 7 * 4, R(0, 0, 7, 5), 0x87, 1), kQzOk);
    for (int i = 0; i < 7 * 5; ++i) {
        EXPECT_EQ(got[4 * i], mask[i]);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(got[4 * i + 1 + c], rgb.px[3 * i + c]);
    }
    // The colour channels alone are filtered.
    EXPECT_EQ(Read(view, R(0, 0, 7, 5), 3).px, Expected(edges, rgb, R(0, 0, 7, 5), 255).px);
}

TEST(QzXFilteredImage, WritesReachTheSourceUnfiltered) {
    QzXMemoryImage source;
    ASSERT_EQ(source.Create(kQzPixGray, 6, 4, nullptr), kQzOk);
    QzBrightnessAdjust brighter(50, 100);
    QzXFilteredImage view;
    ASSERT_EQ(view.Attach(&source, &brighter), kQzOk);
    const Block picture = Random(6, 4, 1, 12);
    Put(view, picture);
    EXPECT_EQ(Read(source, R(0, 0, 6, 4), 1).px, picture.px);
    Block brightened = picture;
    for (auto& v : brightened.px) v = uint8_t(std::min(255, v + 50));
    EXPECT_EQ(Read(view, R(0, 0, 6, 4), 1).px, brightened.px);

    view.Release();
    EXPECT_EQ(view.GetSource(), nullptr);
    EXPECT_EQ(view.GetPipe(), nullptr);
}

// An indexed picture is filtered in RGB and read back as the palette's
// nearest colours.
TEST(QzXFilteredImage, IndexedPicturesReadAsIndexesOfTheirPalette) {
    QzPalette palette(16);
    for (int i = 0; i < 16; ++i)
        palette.SetColor(i, uint8_t(i * 17), uint8_t(255 - i * 13), uint8_t((i * 71) % 256));
    QzXMemoryImage source;
    ASSERT_EQ(source.Create(kQzPixIndexed, 24, 18, &palette), kQzOk);
    Block indexes = Random(24, 18, 1, 31);
    for (auto& v : indexes.px) v %= 16;
    Put(source, indexes);

    // The same picture in RGB, to run the pipe on by hand.
    Block rgb = Flat(24, 18, 3, 0);
    for (size_t i = 0; i < indexes.px.size(); ++i) {
        const QzColorEntry& e = palette.Entry(indexes.px[i]);
        rgb.px[3 * i] = e.red;
        rgb.px[3 * i + 1] = e.green;
        rgb.px[3 * i + 2] = e.blue;
    }

    QzSharp2Pass5x5 sharp;
    sharp.SetAmount(50);
    QzXFilteredImage view;
    ASSERT_EQ(view.Attach(&source, &sharp), kQzOk);
    EXPECT_EQ(view.GetPixelType(), kQzPixIndexed);
    ASSERT_NE(view.GetPalette(), nullptr);
    EXPECT_TRUE(view.GetPalette()->IsEqual(palette));

    for (const QzRect& rect : {R(0, 0, 24, 18), R(3, 2, 13, 9), R(-2, 10, 5, 20)}) {
        const Block got = Read(view, rect, 1);
        const Block filtered = Expected(sharp, rgb, rect, 255);
        // Pixels beyond the picture read as the background byte, as from any
        // picture; the margin inside the picture is filtered like the rest.
        Block expected = got;
        for (int y = 0; y < got.height; ++y)
            for (int x = 0; x < got.width; ++x) {
                const int px = rect.left + x, py = rect.top + y;
                const size_t i = size_t(y) * got.width + x;
                expected.px[i] =
                    px < 0 || py < 0 || px >= 24 || py >= 18
                        ? 255
                        : uint8_t(palette.NearestIndex(filtered.px[3 * i], filtered.px[3 * i + 1],
                                                       filtered.px[3 * i + 2]));
            }
        EXPECT_EQ(got.px, expected.px) << rect.left << "," << rect.top;
    }
}

// A bilevel picture is filtered as gray and packed back into bits.
TEST(QzXFilteredImage, BilevelPicturesAreFilteredAsGray) {
    QzXMemoryImage source;
    ASSERT_EQ(source.Create(kQzPixBilevel, 21, 5, nullptr), kQzOk);
    // Bits 1 0 1 1 0 0 1 0 ... row by row.
    Block bits = Flat(3, 5, 1, 0);
    for (int y = 0; y < 5; ++y) {
        bits.At(0, y) = uint8_t(0xB2 ^ (y * 0x11));
        bits.At(1, y) = uint8_t(0x5C + y);
        bits.At(2, y) = uint8_t(0xA8 >> y);
    }
    ASSERT_EQ(source.PutPixels(bits.px.data(), 3, R(0, 0, 21, 5), kQzChan0, 1, 0), kQzOk);
    auto bit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= 21 || y >= 5) return 1;  // the background is white
        return (bits.At(x / 8, y) >> (7 - x % 8)) & 1;
    };

    // Take every pixel from its right-hand neighbour: exact in any packing.
    QzMTF3x3 shift;
    const double right[9] = {0, 0, 0, 0, 0, 1, 0, 0, 0};
    shift.SetKernel(right);
    QzXFilteredImage view;
    ASSERT_EQ(view.Attach(&source, &shift), kQzOk);
    EXPECT_EQ(view.GetPixelType(), kQzPixBilevel);
    Bytes out(3 * 5, 0);
    ASSERT_EQ(view.GetPixels(out.data(), 3, R(0, 0, 21, 5), kQzChan0, 1), kQzOk);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 21; ++x)
            EXPECT_EQ((out[y * 3 + x / 8] >> (7 - x % 8)) & 1, bit(x + 1, y)) << x << "," << y;
}

TEST(QzXFilteredImage, FailuresGiveOutOfMemory) {
    QzPalette palette(2);
    palette.SetColor(0, 0, 0, 0);
    palette.SetColor(1, 255, 255, 255);
    QzXMemoryImage indexed;
    ASSERT_EQ(indexed.Create(kQzPixIndexed, 8, 8, &palette), kQzOk);
    QzMTF3x3 pipe;

    // Every allocation of the attach failing in turn: each failure leaves the
    // view detached and nothing behind (the sanitizer checks for leaks).
    int failures = 0;
    for (long n = 1;; ++n) {
        QzXFilteredImage view;
        QzAllocationFailure fail(n);
        const int result = view.Attach(&indexed, &pipe);
        if (fail.Pending()) {
            EXPECT_EQ(result, kQzOk);
            break;
        }
        EXPECT_EQ(result, kQzOutOfMemory) << n;
        EXPECT_EQ(view.GetSource(), nullptr) << n;
        ++failures;
        ASSERT_LT(n, 200);
    }
    EXPECT_GT(failures, 3);

    // No scratch block, or a pipe that fails: 2.
    QzXMemoryImage gray;
    ASSERT_EQ(gray.Create(kQzPixGray, 8, 8, nullptr), kQzOk);
    QzXFilteredImage view;
    ASSERT_EQ(view.Attach(&gray, &pipe), kQzOk);
    Bytes out(64);
    {
        QzAllocationFailure fail(1);
        EXPECT_EQ(view.GetPixels(out.data(), 8, R(0, 0, 8, 8), kQzChan0, 1), kQzOutOfMemory);
    }
    QzGaussianBlur2Pass7x7 blur;
    ASSERT_EQ(view.Attach(&gray, &blur), kQzOk);
    {
        QzAllocationFailure fail(2);  // the blur's working row
        EXPECT_EQ(view.GetPixels(out.data(), 8, R(0, 0, 8, 8), kQzChan0, 1), kQzOutOfMemory);
    }
    EXPECT_EQ(view.GetPixels(out.data(), 8, R(0, 0, 8, 8), kQzChan0, 1), kQzOk);
}

// A filtered view of a filtered view runs both pipes, the inner one first,
// whichever way it is read.
TEST(QzXFilteredImage, StackedViewsRunEveryPipe) {
    QzXMemoryImage source;
    ASSERT_EQ(source.Create(kQzPixGray, 9, 5, nullptr), kQzOk);
    const Block picture = Random(9, 5, 1, 8);
    Put(source, picture);
    QzRemapPipe invert;
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(255 - i);
    invert.SetTable(table);
    QzMTF3x3 shift;  // every pixel from its right-hand neighbour
    const double right[9] = {0, 0, 0, 0, 0, 1, 0, 0, 0};
    shift.SetKernel(right);

    // Inverted, then shifted: the last column's neighbour is the outer
    // view's background (255), which the inner pipe never sees.
    // Shifted, then inverted: the inner view's background, inverted.
    struct Case {
        const char* name;
        QzImagePipe* inner;
        QzImagePipe* outer;
        std::function<int(int x, int y)> want;
    };
    const Case cases[] = {
        {"invert, then shift", &invert, &shift,
         [&](int x, int y) { return x + 1 < 9 ? 255 - picture.At(x + 1, y) : 255; }},
        {"shift, then invert", &shift, &invert,
         [&](int x, int y) { return 255 - (x + 1 < 9 ? picture.At(x + 1, y) : 255); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QzXFilteredImage inner, outer;
        ASSERT_EQ(inner.Attach(&source, c.inner), kQzOk);
        ASSERT_EQ(outer.Attach(&inner, c.outer), kQzOk);
        Block want = Flat(9, 5, 1, 0);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x) want.At(x, y) = uint8_t(c.want(x, y));
        EXPECT_EQ(Read(outer, R(0, 0, 9, 5), 1).px, want.px);
        Bytes clipped(9 * 5, 0x33);
        ASSERT_EQ(outer.GetPixelsClipped(clipped.data(), 9, R(0, 0, 9, 5), kQzChan0, 1), kQzOk);
        EXPECT_EQ(clipped, want.px);
    }
}

// The background reaches the chain of a bilevel or indexed view, set before
// or after the view is attached: the pipe's margin sees it, and pixels
// outside the picture read as it.
TEST(QzXFilteredImage, BackgroundReachesTheConversionChain) {
    QzMTF3x3 shift;  // every pixel from its right-hand neighbour
    const double right[9] = {0, 0, 0, 0, 0, 1, 0, 0, 0};
    shift.SetKernel(right);

    auto six = SixColours();  // black, white, red, green, blue, grey 128
    QzXMemoryImage indexed;
    ASSERT_EQ(indexed.Create(kQzPixIndexed, 6, 2, six.get()), kQzOk);
    Block indexes = Flat(6, 2, 1, 0);
    for (int i = 0; i < 12; ++i) indexes.px[i] = uint8_t((i * 5 + 2) % 6);
    Put(indexed, indexes);

    QzXMemoryImage bilevel;
    ASSERT_EQ(bilevel.Create(kQzPixBilevel, 8, 2, nullptr), kQzOk);
    const Bytes bits = {0xB7, 0x6D};  // 1011 0111, 0110 1101
    ASSERT_EQ(bilevel.PutPixels(bits.data(), 1, R(0, 0, 8, 2), kQzChan0, 1, 0), kQzOk);

    for (bool beforeAttach : {true, false}) {
        SCOPED_TRACE(beforeAttach ? "set before attaching" : "set after attaching");
        QzXFilteredImage a, b;
        if (beforeAttach) {
            a.SetBackground(0);
            b.SetBackground(0);
        }
        ASSERT_EQ(a.Attach(&indexed, &shift), kQzOk);
        ASSERT_EQ(b.Attach(&bilevel, &shift), kQzOk);
        if (!beforeAttach) {
            a.SetBackground(0);
            b.SetBackground(0);
        }
        EXPECT_EQ(a.GetBackground(), 0);

        // Indexed, read from one pixel left of the picture: that pixel is
        // the background index 0; each pixel of the picture takes its right
        // neighbour's index (a palette colour maps back to itself), the last
        // column the background grey 0 as the nearest colour, black (0).
        const Block got = Read(a, R(-1, 0, 6, 2), 1);
        Block want = Flat(7, 2, 1, 0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x) want.At(x + 1, y) = indexes.At(x + 1, y);
        EXPECT_EQ(got.px, want.px);

        // Bilevel: each row shifted left one bit, a black bit (0) coming in;
        // and the 8 bits left of the picture all black.
        Bytes row(2 * 2, 0x33);
        ASSERT_EQ(b.GetPixels(row.data(), 2, R(-8, 0, 8, 2), kQzChan0, 1), kQzOk);
        EXPECT_EQ(row, Bytes({0x00, 0x6E, 0x00, 0xDA}));
    }
}

}  // namespace
