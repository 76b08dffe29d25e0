// The crop, flip, mirror, half-turn, quarter-turn and one-channel views: every
// pixel of a 300 x 200 picture lands where the view's mapping says, for
// reads and writes, on byte pixels and through the bilevel chains.
#include "ViewTestSupport.h"

#include "core/base/QzAllocator.h"
#include "core/views/QzX180Image.h"
#include "core/views/QzX90LImage.h"
#include "core/views/QzX90RImage.h"
#include "core/views/QzXFlipImage.h"
#include "core/views/QzXFramedImage.h"
#include "core/views/QzXMirrorImage.h"
#include "core/views/QzXOneChannelImage.h"

#include <memory>
#include <string>

namespace {

using namespace viewtest;

// Unequal sides make a quarter turn that forgets to swap width and height fail the size checks.
// 300 is no multiple of 8, so a bilevel row ends four bits into its last byte, and reversing it
// takes bit shifts as well as byte swaps.
constexpr int W = 300, H = 200;

// One row of the table the tests loop over. The expected mapping is written out by hand here, so a
// view is never checked against its own arithmetic.
struct ViewCase {
    const char* name;
    // Makes the view over source; answers the status of its Attach.
    std::function<int(std::unique_ptr<QzXImage>&, QzXImage*)> make;
    int width, height;
    // The source pixel that view pixel (x, y) shows.
    std::function<std::pair<int, int>(int, int)> map;
};

// Builds the maker for views whose Attach takes only the source. Ownership passes to out before
// Attach runs, so a view whose Attach fails still reaches the caller, which can probe it and frees
// it.
template <typename View>
std::function<int(std::unique_ptr<QzXImage>&, QzXImage*)> Turned() {
    return [](std::unique_ptr<QzXImage>& out, QzXImage* src) {
        auto* v = new View;
        out.reset(v);
        return v ? v->Attach(src) : kQzOutOfMemory;
    };
}

// The table holds no picture or view, only makers and formulas, so each test can attach to a
// source of its own. The formulas also hold for coordinates outside the view, which the background
// test relies on.
std::vector<ViewCase> Views() {
    return {
        {"framed",
         [](std::unique_ptr<QzXImage>& out, QzXImage* src) {
             auto* v = new QzXFramedImage;
             out.reset(v);
             return v ? v->Attach(src, R(10, 20, 250, 180)) : kQzOutOfMemory;
         },
         240, 160,
         [](int x, int y) {
             // The frame's right and bottom edges are exclusive: view pixel (239, 159) is source
             // pixel (249, 179), the last one inside.
             return std::pair{x + 10, y + 20};
         }},
        {"flip", Turned<QzXFlipImage>(), W, H,
         [](int x, int y) {
             return std::pair{x, H - 1 - y};
         }},
        {"mirror", Turned<QzXMirrorImage>(), W, H,
         [](int x, int y) {
             return std::pair{W - 1 - x, y};
         }},
        {"180", Turned<QzX180Image>(), W, H,
         [](int x, int y) {
             return std::pair{W - 1 - x, H - 1 - y};
         }},
        {"90L", Turned<QzX90LImage>(), H, W,
         [](int x, int y) {
             // The view's top row is the source's right column read downwards: (0, 0) shows (299,
             // 0) and (199, 0) shows (299, 199).
             return std::pair{W - 1 - y, x};
         }},
        {"90R", Turned<QzX90RImage>(), H, W,
         [](int x, int y) {
             // The view's top row is the source's left column read upwards: (0, 0) shows (0, 199)
             // and (199, 0) shows (0, 0).
             return std::pair{y, H - 1 - x};
         }},
    };
}

TEST(QzGeometricViews, EveryPixelLandsWhereTheMappingSays) {
    for (int type : {kQzPixRGB, kQzPixBilevel, kQzPixGray, kQzPixCMYK}) {
        QzXMemoryImage src;
        MakeCoordinatePicture(src, type, W, H);
        // Bilevel pixels are compared as one whole byte each, not as packed bits, so dividing a
        // byte offset by bpp gives a pixel number for every type.
        const int bpp = type == kQzPixBilevel ? 1 : BytesPerPixel(src.GetChannelMask());
        for (const ViewCase& c : Views()) {
            SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(type));
            std::unique_ptr<QzXImage> view;
            ASSERT_EQ(c.make(view, &src), kQzOk);
            ASSERT_EQ(view->GetWidth(), c.width);
            ASSERT_EQ(view->GetHeight(), c.height);
            EXPECT_EQ(view->GetPixelType(), type);
            Bytes want;
            want.reserve(size_t(c.width) * c.height * bpp);
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    const auto [sx, sy] = c.map(x, y);
                    const Bytes p = CoordinatePixel(type, sx, sy);
                    want.insert(want.end(), p.begin(), p.end());
                }
            // Whole at once, and in blocks whose bit rows start inside bytes.
            for (int block : {0, 128, 37}) {
                // Width 37 puts the second block's left edge at bit 5 of byte 4, while 128 stays
                // on byte boundaries; 0 reads the view in one go.
                const Bytes got = ReadAll(*view, 0, block);
                // This has to stop the test before the comparison below, because std::mismatch is
                // given no end for want and would run past a shorter one.
                ASSERT_EQ(got.size(), want.size());
                // Yields one failure for the first wrong byte instead of one for each pixel. For
                // an RGB view 300 wide, offset 905 is pixel 301, reported as 1,1.
                const size_t at =
                    size_t(std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin());
                EXPECT_EQ(at, got.size()) << "block " << block << ": first wrong pixel "
                                          << (at / bpp) % c.width << "," << (at / bpp) / c.width;
            }
        }
    }
}

TEST(QzGeometricViews, TheSpotChecksOfTheQuarterTurns) {
    QzXMemoryImage src;
    MakeCoordinatePicture(src, kQzPixRGB, W, H);
    QzX90LImage left;
    ASSERT_EQ(left.Attach(&src), kQzOk);
    // Three corners worked out by hand, so that a slip in the table's 90L formula cannot hide the
    // same slip in the view.
    struct Case {
        int x, y, sx, sy;
    } cases[] = {{0, 0, 299, 0}, {199, 299, 0, 199}, {199, 0, 299, 199}};
    for (const Case& c : cases)
        EXPECT_EQ(Read(left, R(c.x, c.y, c.x + 1, c.y + 1), 0),
                  CoordinatePixel(kQzPixRGB, c.sx, c.sy));
}

TEST(QzGeometricViews, ReadsPastTheViewGiveTheSourceBackgroundOrItsPixels) {
    QzXMemoryImage src;
    MakeCoordinatePicture(src, kQzPixRGB, W, H);
    src.SetBackground(77);
    for (const ViewCase& c : Views()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QzXImage> view;
        ASSERT_EQ(c.make(view, &src), kQzOk);
        // A rectangle hanging over the top-left corner of the view.
        const Bytes got = Read(*view, R(-3, -2, 4, 3), 0);
        for (int y = -2; y < 3; ++y)
            for (int x = -3; x < 4; ++x) {
                // The crop differs from the others here: its (-3, -2) is source pixel (7, 18), a
                // real pixel outside the frame, while the flip's (-3, -2) is (-3, 201) and must
                // give the background.
                const auto [sx, sy] = c.map(x, y);
                const bool inside = sx >= 0 && sy >= 0 && sx < W && sy < H;
                const Bytes want = inside ? CoordinatePixel(kQzPixRGB, sx, sy) : Bytes(3, 77);
                // The rectangle is 7 pixels wide and starts at (-3, -2), so view pixel (0, 0) sits
                // at byte (2 * 7 + 3) * 3 = 51.
                const size_t at = (size_t(y + 2) * 7 + (x + 3)) * 3;
                EXPECT_EQ(Bytes(got.begin() + at, got.begin() + at + 3), want) << x << "," << y;
            }
    }
}

TEST(QzGeometricViews, WritesLandOnTheMappedPixelsAndLeaveTheCallerRows) {
    for (int type : {kQzPixRGB, kQzPixBilevel}) {
        for (const ViewCase& c : Views()) {
            SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(type));
            // A fresh source for each view, since the write below changes it.
            QzXMemoryImage src;
            MakeCoordinatePicture(src, type, W, H);
            std::unique_ptr<QzXImage> view;
            ASSERT_EQ(c.make(view, &src), kQzOk);
            // A block of new pixels at (5, 7), 21 x 13, with padded rows.
            const QzRect rect = R(5, 7, 26, 20);
            const bool bits = type == kQzPixBilevel;
            const int bpp = bits ? 1 : 3;
            // Both strides exceed what 21 pixels need (3 bytes of bits, 63 of RGB), so a view that
            // assumes tight rows picks up wrong pixels from the second row on.
            const size_t rb = bits ? 8 : 21 * 3 + 5;
            Bytes buf(rb * 13, 0);
            auto newPixel = [&](int x, int y) {
                return bits ? Bytes{uint8_t(Hash(x, y, 9) & 1 ? 255 : 0)}
                            : Bytes{Hash(x, y, 7), Hash(x, y, 8), Hash(x, y, 9)};
            };
            for (int y = 0; y < 13; ++y)
                for (int x = 0; x < 21; ++x) {
                    const Bytes p = newPixel(x, y);
                    if (bits) {
                        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                        if (p[0]) buf[y * rb + x / 8] |= uint8_t(0x80 >> (x % 8));
                    } else {
                        std::copy(p.begin(), p.end(), buf.begin() + y * rb + x * bpp);
                    }
                }
            // A view may have to reverse or turn the rows before passing them on. It must do so in
            // memory of its own, so the whole buffer, padding included, is compared afterwards.
            const Bytes before = buf;
            ASSERT_EQ(view->PutPixels(buf.data(), rb, rect, 0, 1, 0), kQzOk);
            EXPECT_EQ(buf, before);

            Bytes want;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const Bytes p = CoordinatePixel(type, x, y);
                    want.insert(want.end(), p.begin(), p.end());
                }
            for (int y = rect.top; y < rect.bottom; ++y)
                for (int x = rect.left; x < rect.right; ++x) {
                    const auto [sx, sy] = c.map(x, y);
                    const Bytes p = newPixel(x - 5, y - 7);
                    // The offset uses the source's width, not the view's. Through 90L, view pixel
                    // (5, 7) is source pixel (292, 5), at byte (5 * 300 + 292) * 3 = 5376.
                    std::copy(p.begin(), p.end(), want.begin() + (size_t(sy) * W + sx) * bpp);
                }
            // Reads the source directly: read back through the view, a wrong mapping shared by
            // reads and writes would cancel out. Comparing the full picture also catches stray
            // writes outside the block.
            const Bytes all = ReadAll(src, 0);
            const size_t at =
                size_t(std::mismatch(all.begin(), all.end(), want.begin()).first - all.begin());
            EXPECT_EQ(at, all.size())
                << "first wrong source pixel " << (at / bpp) % W << "," << (at / bpp) / W;
        }
    }
}

TEST(QzGeometricViews, MaskedWritesThroughEveryViewKeepToTheSelection) {
    for (const ViewCase& c : Views()) {
        SCOPED_TRACE(c.name);
        MaskedImage src(kQzPixRGB, W, H);
        // The left half of the source is selected.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint8_t* p = src.Pixel(x, y);
                // Byte 0 of a MaskedImage pixel is the selection and the colours follow it, so the
                // mask splits the source between columns 149 and 150.
                p[0] = x < W / 2 ? 255 : 0;
                p[1] = p[2] = p[3] = 10;
            }
        std::unique_ptr<QzXImage> view;
        ASSERT_EQ(c.make(view, &src), kQzOk);
        Bytes white(size_t(c.width) * c.height * 3, 250);
        ASSERT_EQ(view->PutPixels(white.data(), size_t(c.width) * 3, view->GetBounds(),
                                  kQzChanThree, 1, 1),
                  kQzOk);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const auto [sx, sy] = c.map(x, y);
                // The selection belongs to source coordinates, so the expected value depends on
                // sx, wherever the view shows that pixel.
                ASSERT_EQ(src.Pixel(sx, sy)[1], sx < W / 2 ? 250 : 10) << sx << "," << sy;
            }
    }
}

TEST(QzGeometricViews, CropWritesStayInsideTheFrame) {
    QzXMemoryImage src;
    MakeCoordinatePicture(src, kQzPixGray, 60, 50);
    QzXFramedImage crop;
    ASSERT_EQ(crop.Attach(&src, R(10, 10, 50, 30)), kQzOk);
    EXPECT_EQ(crop.GetWidth(), 40);
    EXPECT_EQ(crop.GetHeight(), 20);
    Bytes ones(30 * 30, 1);
    // The rectangle is 30 x 30, but only view columns 30 to 39 and rows 10 to 19 lie in the 40 x
    // 20 frame. With the frame's origin added, that leaves source columns 40 to 49 and rows 20 to
    // 29.
    ASSERT_EQ(crop.PutPixels(ones.data(), 30, R(30, 10, 60, 40), 0, 1, 0), kQzOk);
    const Bytes all = ReadAll(src, 0);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool hit = x >= 40 && x < 50 && y >= 20 && y < 30;
            ASSERT_EQ(all[y * 60 + x], hit ? 1 : Hash(x, y)) << x << "," << y;
        }
}

TEST(QzGeometricViews, OneChannelShowsOneByteWithTheMask) {
    struct Case {
        // byte is the channel's index within a colour pixel without its mask. The HSV row expects
        // the view to keep its source's type, where RGB and CMYK turn grey.
        int type, channel, viewType, byte;
    } cases[] = {
        {kQzPixRGB, kQzChan1, kQzPixGray, 1},
        {kQzPixHSV, kQzChan2, kQzPixHSV, 2},
        {kQzPixCMYK, kQzChan3, kQzPixGray, 3},
    };
    for (const Case& c : cases) {
        MaskedImage src(c.type, 40, 30);
        Paint(src, [&](int x, int y) { return CoordinatePixel(c.type, x, y); });
        QzXOneChannelImage view;
        ASSERT_EQ(view.Attach(&src, c.channel), kQzOk);
        EXPECT_EQ(view.GetPixelType(), c.viewType);
        EXPECT_EQ(view.GetChannelMask(), kQzChanOne | kQzChanMask);
        EXPECT_EQ(view.GetPalette(), nullptr);
        const Bytes got = ReadAll(view, kQzChanOne);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(got[y * 40 + x], CoordinatePixel(c.type, x, y)[c.byte]);
        // A write changes that byte alone.
        const uint8_t v = 3;
        ASSERT_EQ(view.PutPixels(&v, 1, R(2, 2, 3, 3), kQzChanOne, 1, 0), kQzOk);
        Bytes want = CoordinatePixel(c.type, 2, 2);
        want[c.byte] = 3;
        // The mask channel is stripped from the request so that the result lines up with want,
        // which holds colours only.
        EXPECT_EQ(Read(src, R(2, 2, 3, 3), src.GetChannelMask() & kQzChanColorBits), want);
    }

    // With a mask, bit 0 and the mask read as M, value.
    MaskedImage masked(kQzPixRGB, 4, 1);
    for (int x = 0; x < 4; ++x) {
        uint8_t* p = masked.Pixel(x, 0);
        p[0] = uint8_t(x * 80);
        // The neighbouring channels hold constants, so a view picking the wrong one would read all
        // 1 or all 9 instead of 0, 1, 2, 3.
        p[1] = 1, p[2] = uint8_t(x), p[3] = 9;
    }
    QzXOneChannelImage view;
    ASSERT_EQ(view.Attach(&masked, kQzChan1), kQzOk);
    EXPECT_EQ(view.GetChannelMask(), kQzChanOne | kQzChanMask);
    EXPECT_EQ(ReadAll(view, kQzChanOne | kQzChanMask), (Bytes{0, 0, 80, 1, 160, 2, 240, 3}));
    EXPECT_EQ(ReadAll(view, kQzChanMask), (Bytes{0, 80, 160, 240}));
}

TEST(QzGeometricViews, AttachRefusesBadInputAndCleansUpWhenMemoryRunsOut) {
    QzXMemoryImage src;
    MakeCoordinatePicture(src, kQzPixBilevel, 20, 10);
    QzXFramedImage crop;
    // Left equals right, so the frame is empty although its height is 4.
    EXPECT_EQ(crop.Attach(&src, R(5, 5, 5, 9)), kQzNotSupported);
    EXPECT_EQ(crop.Attach(nullptr, R(0, 0, 1, 1)), kQzNotSupported);
    QzXOneChannelImage one;
    EXPECT_EQ(one.Attach(&src, kQzChan1), kQzNotSupported);  // bilevel has bit 0 only

    // Every allocation of a bilevel chain may fail: 2, and nothing attached.
    for (const ViewCase& c : Views()) {
        if (std::string(c.name) == "framed" || std::string(c.name) == "flip") continue;
        // Fails the first allocation, then the second, and so on. If making a view takes k
        // allocations, rounds 1 to k must report the failure, and round k + 1 finds it still
        // pending and ends the loop.
        for (long n = 1;; ++n) {
            std::unique_ptr<QzXImage> view;
            int err;
            {
                // The inner braces limit the forced failure to making the view, so the checks
                // below run with normal allocation.
                QzAllocationFailure fail(n);
                err = c.make(view, &src);
                if (fail.Pending()) break;
            }
            EXPECT_EQ(err, kQzOutOfMemory) << c.name << " allocation " << n;
            uint8_t b = 0;
            // view is empty when the view object itself could not be allocated. Otherwise Attach
            // failed part-way, and reading must report an error rather than use a half-built
            // chain.
            if (view) {
                EXPECT_NE(view->GetPixels(&b, 1, R(0, 0, 1, 1), 0, 1), kQzOk);
            }
            // Stops the loop should the failure never be left pending.
            ASSERT_LT(n, 50);
        }
    }
}

}  // namespace
