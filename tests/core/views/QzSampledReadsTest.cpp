// Sampled reads: the pixels where a list of columns and a list of rows cross,
// as nearest-neighbour resizing takes them. Every storage must hand over the
// same pixels a one-pixel GetPixels would, tiles never written and pixels
// outside the picture included, and resized views of tiled pictures must
// take the floored source pixel like those of memory pictures.
#include "ViewTestSupport.h"

#include "core/tiled/QzTmm.h"
#include "core/tiled/QzXTmmImage.h"
#include "core/views/QzCopyImage.h"
#include "core/views/QzXFramedImage.h"
#include "core/views/QzXResizedImage.h"

#include <string>

namespace {

using namespace viewtest;

class SampledReads : public ::testing::Test
{
protected:
    void SetUp() override {
        ASSERT_EQ(TmmInitialize(0, 256 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
    }
    void TearDown() override { TmmTerminate(); }

    // A tiled picture of coordinate pixels over its left `painted` columns;
    // the tiles right of them are never written. The mask holds Hash(x, y, 7)
    // in the top half.
    static void MakeTiled(QzXTmmImage& img, int type, int w, int h, int painted) {
        ASSERT_EQ(img.Create(type, w, h, nullptr), kQzOk);
        QzXFramedImage left;
        ASSERT_EQ(left.Attach(&img, R(0, 0, painted, h)), kQzOk);
        Paint(left, [type](int x, int y) { return CoordinatePixel(type, x, y); });
        Bytes mask(size_t(w) * (h / 2));
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w; ++x) mask[size_t(y) * w + x] = Hash(x, y, 7);
        ASSERT_EQ(img.PutPixels(mask.data(), size_t(w), R(0, 0, w, h / 2), kQzChanMask, 1, 0),
                  kQzOk);
    }

    // What a one-pixel read gives at every crossing, rows tight.
    static Bytes OnePixelReads(QzXImage& img, const std::vector<int32_t>& xs,
                               const std::vector<int32_t>& ys, int dx, int dy, int channels) {
        const int bpp = BytesPerPixel(channels);
        Bytes out;
        for (int32_t y : ys)
            for (int32_t x : xs) {
                Bytes pixel(size_t(bpp), 0x5A);
                const QzRect at = R(x + dx, y + dy, x + dx + 1, y + dy + 1);
                EXPECT_EQ(img.GetPixels(pixel.data(), size_t(bpp), at, channels, 1), kQzOk);
                out.insert(out.end(), pixel.begin(), pixel.end());
            }
        return out;
    }

    static Bytes Sampled(QzXImage& img, const std::vector<int32_t>& xs,
                         const std::vector<int32_t>& ys, int dx, int dy, int channels) {
        const size_t row = xs.size() * size_t(BytesPerPixel(channels));
        Bytes out(row * ys.size() + 1, 0x5A);
        EXPECT_EQ(img.GetSampledPixels(out.data(), row, xs.data(), int(xs.size()), ys.data(),
                                       int(ys.size()), dx, dy, channels, 1),
                  kQzOk);
        EXPECT_EQ(out.back(), 0x5A) << "wrote past the rows";
        out.pop_back();
        return out;
    }
};

// Columns every `step` from `first`, each `repeat` times.
std::vector<int32_t> SampleSteps(int first, int last, int step, int repeat = 1) {
    std::vector<int32_t> v;
    for (int i = first; i <= last; i += step)
        for (int k = 0; k < repeat; ++k) v.push_back(i);
    return v;
}

TEST_F(SampledReads, EveryStorageHandsOverThePixelsAtTheCrossings) {
    // 700 x 500 spans six tiles across and four down for three-byte pixels;
    // the right part (from column 450) was never written.
    QzXTmmImage tiledRgb, tiledGray;
    MakeTiled(tiledRgb, kQzPixRGB, 700, 500, 450);
    MakeTiled(tiledGray, kQzPixGray, 700, 500, 450);
    QzXMemoryImage memoryRgb, memoryCmyk;
    MakeCoordinatePicture(memoryRgb, kQzPixRGB, 700, 500);
    MakeCoordinatePicture(memoryCmyk, kQzPixCMYK, 300, 200);
    MaskedImage other(kQzPixRGB, 300, 200);  // storage of its own: the general way
    Paint(other, [](int x, int y) { return CoordinatePixel(kQzPixRGB, x, y); });

    struct Lists {
        const char* name;
        std::vector<int32_t> xs, ys;
        int dx, dy;
    };
    const Lists lists[] = {
        {"a big reduction across tiles", SampleSteps(3, 690, 9), SampleSteps(1, 490, 7), 0, 0},
        {"an enlargement, with repeats", SampleSteps(120, 140, 1, 3), SampleSteps(120, 135, 1, 4),
         0, 0},
        {"a span inside one tile", SampleSteps(10, 60, 5), SampleSteps(5, 50, 5), 0, 0},
        {"moved by an offset", SampleSteps(0, 200, 11), SampleSteps(0, 150, 13), 97, 41},
        {"reaching past the edges", SampleSteps(0, 90, 6), SampleSteps(0, 60, 4), 260, 170},
        {"starting left of and above the picture", SampleSteps(0, 40, 3), SampleSteps(0, 30, 3),
         -20, -9},
    };
    struct Source {
        const char* name;
        QzXImage* img;
        int channels;
    };
    const Source sources[] = {
        {"tiled RGB", &tiledRgb, kQzChanThree},
        {"tiled RGB with its mask", &tiledRgb, kQzChanThree | kQzChanMask},
        {"tiled RGB's mask alone", &tiledRgb, kQzChanMask},
        {"tiled grey", &tiledGray, kQzChanOne},
        {"memory RGB", &memoryRgb, kQzChanThree},
        {"memory RGB, green alone", &memoryRgb, kQzChan1},
        {"memory CMYK", &memoryCmyk, kQzChanFour},
        {"storage with no picker of its own", &other, kQzChanThree | kQzChanMask},
    };
    for (const Source& s : sources)
        for (const Lists& l : lists) {
            SCOPED_TRACE(std::string(s.name) + ", " + l.name);
            EXPECT_EQ(Sampled(*s.img, l.xs, l.ys, l.dx, l.dy, s.channels),
                      OnePixelReads(*s.img, l.xs, l.ys, l.dx, l.dy, s.channels));
        }
}

TEST_F(SampledReads, FramedViewsPassTheirOffsetOn) {
    QzXTmmImage tiled;
    MakeTiled(tiled, kQzPixRGB, 700, 500, 700);
    QzXFramedImage frame;
    ASSERT_EQ(frame.Attach(&tiled, R(333, 129, 650, 480)), kQzOk);
    const std::vector<int32_t> xs = SampleSteps(0, 316, 5), ys = SampleSteps(0, 350, 7);
    const Bytes got = Sampled(frame, xs, ys, 2, 1, kQzChanThree);
    Bytes want;
    for (int32_t y : ys)
        for (int32_t x : xs) {
            const Bytes p = CoordinatePixel(kQzPixRGB, x + 2 + 333, y + 1 + 129);
            want.insert(want.end(), p.begin(), p.end());
        }
    EXPECT_EQ(got, want);
}

TEST_F(SampledReads, ListsOutOfOrderAndBitRowsAreRefused) {
    QzXTmmImage tiled, bilevel;
    MakeTiled(tiled, kQzPixRGB, 300, 200, 300);
    ASSERT_EQ(bilevel.Create(kQzPixBilevel, 64, 8, nullptr), kQzOk);
    QzXMemoryImage memory;
    MakeCoordinatePicture(memory, kQzPixRGB, 300, 200);
    const int32_t up[] = {1, 2, 3}, down[] = {3, 2, 1};
    uint8_t buf[64] = {};
    for (QzXImage* img : {static_cast<QzXImage*>(&tiled), static_cast<QzXImage*>(&memory)}) {
        EXPECT_EQ(img->GetSampledPixels(buf, 9, down, 3, up, 3, 0, 0, kQzChanThree, 1),
                  kQzNotSupported);
        EXPECT_EQ(img->GetSampledPixels(buf, 9, up, 3, down, 3, 0, 0, kQzChanThree, 1),
                  kQzNotSupported);
    }
    EXPECT_EQ(bilevel.GetSampledPixels(buf, 3, up, 3, up, 3, 0, 0, kQzChanOne, 1), kQzNotSupported);
    EXPECT_EQ(bilevel.GetErrorCode(), kQzSubBadInput);
}

TEST_F(SampledReads, ResizedTiledPicturesTakeTheFlooredSourcePixel) {
    QzXTmmImage tiled;
    MakeTiled(tiled, kQzPixRGB, 700, 500, 700);
    struct Case {
        QzRect part;  // of the tiled picture
        int tw, th;
    } cases[] = {
        {R(0, 0, 700, 500), 77, 55},       // 1:9, rows picked one at a time
        {R(0, 0, 700, 500), 350, 250},     // 1:2
        {R(0, 0, 700, 500), 175, 500},     // across only
        {R(200, 100, 260, 150), 181, 97},  // an enlargement of a part
        {R(5, 7, 690, 499), 100, 61},      // a part, reduced
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tw) + "x" + std::to_string(c.th));
        QzXMemoryImage out;
        ASSERT_EQ(out.Create(kQzPixRGB, c.tw, c.th, nullptr), kQzOk);
        ASSERT_EQ(CopyImageRect(&out, out.GetBounds(), &tiled, c.part, kQzChanThree, 0, nullptr, 0),
                  kQzOk);
        const Bytes got = ReadAll(out, 0);
        const int sw = c.part.Width(), sh = c.part.Height();
        for (int y = 0; y < c.th; ++y)
            for (int x = 0; x < c.tw; ++x) {
                const Bytes want = CoordinatePixel(kQzPixRGB, c.part.left + x * sw / c.tw,
                                                   c.part.top + y * sh / c.th);
                ASSERT_EQ(
                    Bytes(got.begin() + (y * c.tw + x) * 3, got.begin() + (y * c.tw + x + 1) * 3),
                    want)
                    << "at " << x << "," << y;
            }
    }
}

}  // namespace
