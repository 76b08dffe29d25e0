// The image-to-image copy: resizing and converting on the way, the mask in a
// step of its own, nested progress, cancelling between blocks, and copies
// between rectangles.
#include "ViewTestSupport.h"

#include "core/base/QzAllocator.h"
#include "core/convert/QzXModeChangedImage.h"
#include "core/image/QzPalette.h"
#include "core/image/QzProgress.h"
#include "core/views/QzCopyImage.h"

#include <memory>
#include <string>

namespace {

using namespace viewtest;

// Records what a copy tells its progress, level by level; cancels once
// IsCancelled has been asked cancelAfter times (on any level).
class RecordingProgress : public QzProgress
{
public:
    RecordingProgress(std::vector<std::string>& log, int& asked, int cancelAfter, int level = 0)
        : log_(log), asked_(asked), cancelAfter_(cancelAfter), level_(level) {}
    void SetRange(int min, int max) override {
        Note("range " + std::to_string(min) + ".." + std::to_string(max));
    }
    void SetBusy() override {}
    void SetStep(int) override {}
    void Step(int) override {}
    void SetPos(int pos) override {
        if (level_ == 0) Note("pos " + std::to_string(pos));
    }
    void Finish() override { Note("finish"); }
    void SetText(const char*) override {}
    void SetTextId(int) override {}
    int IsCancelled() override { return cancelAfter_ >= 0 && ++asked_ > cancelAfter_ ? 1 : 0; }
    std::unique_ptr<QzProgress> MakeChild() override {
        Note("child");
        return std::make_unique<RecordingProgress>(log_, asked_, cancelAfter_, level_ + 1);
    }

private:
    // Only the outer two levels: the blocks' own positions are noise here.
    void Note(const std::string& s) {
        if (level_ <= 1) log_.push_back(std::to_string(level_) + " " + s);
    }
    std::vector<std::string>& log_;
    int& asked_;
    int cancelAfter_;
    int level_;
};

TEST(QzCopyImage, MaskAndColoursAreTwoStepsAcrossTypesAndSizes) {
    struct Case {
        int sourceType, targetType, sw, sh, tw, th;
    } cases[] = {
        {kQzPixRGB, kQzPixRGB, 40, 30, 40, 30},
        {kQzPixRGB, kQzPixGray, 40, 30, 40, 30},
        {kQzPixRGB, kQzPixGray, 40, 30, 17, 61},
        {kQzPixGray, kQzPixRGB, 64, 32, 32, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sourceType) + "->" + std::to_string(c.targetType) + " " +
                     std::to_string(c.tw) + "x" + std::to_string(c.th));
        MaskedImage src(c.sourceType, c.sw, c.sh);
        Paint(src, [&](int x, int y) { return CoordinatePixel(c.sourceType, x, y); });
        for (int y = 0; y < c.sh; ++y)
            for (int x = 0; x < c.sw; ++x) src.Pixel(x, y)[0] = Hash(x, y, 5);
        MaskedImage dst(c.targetType, c.tw, c.th);

        std::vector<std::string> log;
        int asked = 0;
        RecordingProgress progress(log, asked, -1);
        // The source's channels: its colours convert into the target's.
        ASSERT_EQ(CopyImage(&dst, &src, src.GetChannelMask(), 0, &progress, 0), kQzOk);
        // The mask first, then the colours (converted in their own nested copy).
        const bool converts = c.sourceType != c.targetType;
        std::vector<std::string> want = {
            "0 range 0..2", "0 pos 0", "0 child", "1 range 0.." + std::to_string(c.th),
            "1 finish",     "0 pos 1", "0 child"};
        if (converts)
            want.insert(want.end(), {"1 range 0..1", "1 child", "1 finish"});
        else
            want.insert(want.end(), {"1 range 0.." + std::to_string(c.th), "1 finish"});
        want.push_back("0 finish");
        EXPECT_EQ(log, want);

        // Target pixel (x, y) is source pixel (sw x / tw, sh y / th), whole
        // numbers (the nearest neighbour), its colour converted: grey from
        // RGB is (77 R + 150 G + 29 B) >> 8, RGB from grey repeats the grey.
        // The mask byte comes from the same source pixel, unconverted.
        Bytes wantColours, wantMask;
        for (int y = 0; y < c.th; ++y)
            for (int x = 0; x < c.tw; ++x) {
                const int sx = c.sw * x / c.tw, sy = c.sh * y / c.th;
                const Bytes p = CoordinatePixel(c.sourceType, sx, sy);
                Bytes q = p;
                if (c.sourceType == kQzPixRGB && c.targetType == kQzPixGray)
                    q = {uint8_t((77 * p[0] + 150 * p[1] + 29 * p[2]) >> 8)};
                else if (c.sourceType == kQzPixGray && c.targetType == kQzPixRGB)
                    q = {p[0], p[0], p[0]};
                wantColours.insert(wantColours.end(), q.begin(), q.end());
                wantMask.push_back(Hash(sx, sy, 5));
            }
        EXPECT_EQ(ReadAll(dst, dst.GetChannelMask() & kQzChanColorBits), wantColours);
        EXPECT_EQ(ReadAll(dst, kQzChanMask), wantMask);
    }
}

TEST(QzCopyImage, CancellingAfterTheFirstBlockLeavesTheOtherBlocks) {
    // On one thread the blocks go in order (several threads: see the
    // parallel copy's tests).
    const SharedPoolThreads alone(1);
    QzXMemoryImage src, dst;
    MakeCoordinatePicture(src, kQzPixRGB, 300, 300);
    ASSERT_EQ(dst.Create(kQzPixRGB, 300, 300, nullptr), kQzOk);
    std::vector<std::string> log;
    int asked = 0;
    RecordingProgress progress(log, asked, 0);
    EXPECT_EQ(CopyImage(&dst, &src, kQzChanThree, 0, &progress, 1), kQzCancelled);
    EXPECT_EQ(asked, 1);
    const Bytes all = ReadAll(dst, 0);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            const Bytes want =
                x < 128 && y < 128 ? CoordinatePixel(kQzPixRGB, x, y) : Bytes(3, 255);
            ASSERT_EQ(Bytes(all.begin() + (y * 300 + x) * 3, all.begin() + (y * 300 + x + 1) * 3),
                      want)
                << x << "," << y;
        }
}

TEST(QzCopyImage, AViewThatReadsNothingCopiesAsItsBackground) {
    // RGB shown as CMYK converts nothing: the view leaves the rows it is
    // handed alone. Three blocks, so a stale block would show as well as
    // bytes never written.
    const SharedPoolThreads alone(1);
    QzXMemoryImage rgb, dst;
    MakeCoordinatePicture(rgb, kQzPixRGB, 300, 20);
    QzXModeChangedImage cmyk;
    ASSERT_EQ(cmyk.Attach(&rgb, kQzPixCMYK, nullptr, 0), kQzOk);
    dst.SetBackground(0);
    ASSERT_EQ(dst.Create(kQzPixCMYK, 300, 20, nullptr), kQzOk);
    ASSERT_EQ(CopyImageBlocks(&dst, 0, &cmyk, 0, 0, nullptr), kQzOk);
    EXPECT_TRUE(ReadAll(dst, 0) == Bytes(300 * 20 * 4, 255));
}

TEST(QzCopyImage, SingleChannelsCopyOneAtATime) {
    QzXMemoryImage src, dst;
    MakeCoordinatePicture(src, kQzPixRGB, 50, 40);
    ASSERT_EQ(dst.Create(kQzPixRGB, 50, 40, nullptr), kQzOk);
    std::vector<std::string> log;
    int asked = 0;
    RecordingProgress progress(log, asked, -1);
    ASSERT_EQ(CopyImage(&dst, &src, kQzChan0 | kQzChan2, 0, &progress, 0), kQzOk);
    // Two steps, one a channel; the green bytes stay as they were.
    EXPECT_EQ(log.front(), "0 range 0..2");
    const Bytes all = ReadAll(dst, 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            const Bytes p = CoordinatePixel(kQzPixRGB, x, y);
            ASSERT_EQ(Bytes(all.begin() + (y * 50 + x) * 3, all.begin() + (y * 50 + x + 1) * 3),
                      (Bytes{p[0], 255, p[2]}));
        }
}

TEST(QzCopyImage, RectanglesCopyThroughCropViews) {
    QzXMemoryImage src, dst;
    MakeCoordinatePicture(src, kQzPixRGB, 80, 60);
    ASSERT_EQ(dst.Create(kQzPixRGB, 100, 100, nullptr), kQzOk);
    struct Case {
        QzRect from, to;
    } cases[] = {
        {R(10, 5, 30, 25), R(50, 60, 70, 80)},   // same size: pixel for pixel
        {R(0, 0, 80, 60), R(0, 0, 40, 30)},      // whole source into a corner, halved
        {R(20, 20, 40, 30), R(0, 0, 100, 100)},  // part of the source onto the whole target
    };
    for (const Case& c : cases) {
        ASSERT_EQ(dst.FillValue(255, dst.GetBounds(), 0, 0), kQzOk);
        ASSERT_EQ(CopyImageRect(&dst, c.to, &src, c.from, kQzChanThree, 0, nullptr, 0), kQzOk);
        const Bytes all = ReadAll(dst, 0);
        const int fw = c.from.Width(), fh = c.from.Height(), tw = c.to.Width(), th = c.to.Height();
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                Bytes want(3, 255);
                if (c.to.Contains(int16_t(x), int16_t(y))) {
                    const int sx = c.from.left + (x - c.to.left) * fw / tw;
                    const int sy = c.from.top + (y - c.to.top) * fh / th;
                    want = CoordinatePixel(kQzPixRGB, sx, sy);
                }
                ASSERT_EQ(
                    Bytes(all.begin() + (y * 100 + x) * 3, all.begin() + (y * 100 + x + 1) * 3),
                    want)
                    << x << "," << y;
            }
    }
}

TEST(QzCopyImage, IndexedPicturesWithOtherPalettesCopyTheirColours) {
    QzPalette a(4), b(4);
    const uint8_t colours[4][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int i = 0; i < 4; ++i) {
        a.SetColor(i, colours[i][0], colours[i][1], colours[i][2]);
        b.SetColor(3 - i, colours[i][0], colours[i][1], colours[i][2]);  // reversed order
    }
    QzXMemoryImage src, dst;
    ASSERT_EQ(src.Create(kQzPixIndexed, 8, 2, &a), kQzOk);
    Paint(src, [](int x, int) { return Bytes{uint8_t(x % 4)}; });
    ASSERT_EQ(dst.Create(kQzPixIndexed, 8, 2, &b), kQzOk);
    ASSERT_EQ(CopyImage(&dst, &src, kQzChanOne, 0, nullptr, 0), kQzOk);
    const Bytes got = ReadAll(dst, 0);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(got[x], 3 - x % 4) << x;
}

TEST(QzCopyImage, OutOfMemoryAnywhereAnswersTwoOrStillCopies) {
    // Samplers that cannot have their tables compute each index instead, so
    // a failed allocation either stops the copy with 2 or changes nothing.
    // (Of the same type: a converter short of memory is another story.)
    QzXMemoryImage src, want;
    MakeCoordinatePicture(src, kQzPixRGB, 40, 30);
    ASSERT_EQ(want.Create(kQzPixRGB, 25, 35, nullptr), kQzOk);
    ASSERT_EQ(CopyImage(&want, &src, kQzChanThree, 0, nullptr, 1), kQzOk);
    for (long n = 1;; ++n) {
        QzXMemoryImage dst;
        ASSERT_EQ(dst.Create(kQzPixRGB, 25, 35, nullptr), kQzOk);
        QzAllocationFailure fail(n);
        const int err = CopyImage(&dst, &src, kQzChanThree, 0, nullptr, 1);
        const bool done = fail.Pending();
        QzFailNthAllocation(0);
        if (err == kQzOk)
            EXPECT_EQ(ReadAll(dst, 0), ReadAll(want, 0)) << "allocation " << n;
        else
            EXPECT_EQ(err, kQzOutOfMemory) << "allocation " << n;
        if (done) break;
        ASSERT_LT(n, 100);
    }
}

}  // namespace
