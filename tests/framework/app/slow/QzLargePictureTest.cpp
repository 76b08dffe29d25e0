// A 100-megapixel picture is made, edited and the edit undone while the
// tiled memory holds a budget of about 20 MB: the rest of the picture lives
// in the spill file. The peak resident size is printed for the record.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <vector>

#include "core/image/QzImageTypes.h"
#include "core/tiled/QzXTmmImage.h"
#include "framework/documents/QzMUndoController.h"
#include "framework/documents/QzXDisplayList.h"
#include "tests/framework/support/ImageAppTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

long PeakResidentKB() {
    struct rusage usage {
    };
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::vector<uint8_t> PixelAt(QzXImage* picture, int x, int y) {
    std::vector<uint8_t> pixel(3);
    picture->GetPixels(pixel.data(), 3,
                       QzRect(int16_t(x), int16_t(y), int16_t(x + 1), int16_t(y + 1)), kQzChanThree,
                       1);
    return pixel;
}

}  // namespace

TEST(QzLargePicture, OneHundredMegapixelsAreEditedAndUndoneWithinTheBudget) {
    TestTempDir cache;
    ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    image_app_test::FakeMachineApp app;
    app.physicalBytes = 32ull << 20;  // a budget of (33554432 x 7 / 10) / 1024 - 2560 = 20377 KB
    ASSERT_EQ(app.StartTiledMemory(), 1);
    ASSERT_EQ(app.startedBudget, 20377ull * 1024);
    const long before = PeakResidentKB();
    {
        constexpr int kSide = 10000;
        const QzRect whole(0, 0, kSide, kSide);
        QzMUndoController undo;
        undo.Activate();
        auto* picture = new QzXTmmImage;
        ASSERT_EQ(picture->Create(kQzPixRGB, kSide, kSide, nullptr), kQzOk);
        const uint8_t grey[3] = {90, 90, 90};
        ASSERT_EQ(picture->FillColor(grey, whole, kQzChanThree, 0), kQzOk);
        auto* opened = new QzXDisplayList;
        opened->Append(new QzXImageDisplayItem(picture));
        undo.AddUndoObject(opened);

        // An edit works on a snapshot whose picture shares the tiles until
        // it writes them.
        auto* edited = new QzXDisplayList(*opened);
        undo.AddUndoObject(edited);
        auto* editedPicture = static_cast<QzXImageDisplayItem*>(edited->GetItem(0))->GetImage();
        const uint8_t red[3] = {250, 0, 0};
        ASSERT_EQ(editedPicture->FillColor(red, QzRect(0, 0, kSide, kSide / 2), kQzChanThree, 0),
                  kQzOk);
        EXPECT_EQ(PixelAt(editedPicture, 5000, 2500), (std::vector<uint8_t>{250, 0, 0}));
        EXPECT_EQ(PixelAt(editedPicture, 9999, 9999), (std::vector<uint8_t>{90, 90, 90}));

        auto* back = static_cast<QzXDisplayList*>(undo.Undo());
        ASSERT_EQ(back, opened);
        auto* shown = static_cast<QzXImageDisplayItem*>(back->GetItem(0))->GetImage();
        EXPECT_EQ(PixelAt(shown, 5000, 2500), (std::vector<uint8_t>{90, 90, 90}));
        EXPECT_EQ(PixelAt(shown, 0, 0), (std::vector<uint8_t>{90, 90, 90}));
    }
    app.StopTiledMemory();
    const long peak = PeakResidentKB();
    // 10000 x 10000 pixels of 3 colour bytes and a mask byte: 390625 KB.
    std::printf(
        "peak resident size: %ld KB (%ld KB before the picture); the picture holds "
        "390625 KB of pixels\n",
        peak, before);
    ::testing::Test::RecordProperty("PeakResidentKB", std::to_string(peak));
    // The picture alone is 400 MB with its mask; far less stays resident.
    EXPECT_LT(peak - before, 200 * 1024);
    ::unsetenv("XDG_CACHE_HOME");
}
