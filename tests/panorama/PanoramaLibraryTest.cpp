/*
 * Exercises the panorama library below its dialogs: loading and unloading its resource module,
 * looking up strings, converting between pixel buffers and pictures, and computing byte counts.
 * The module is state shared by the whole process, so the test that loads it also shuts it down,
 * and the next one expects none to be loaded.
 */
#include "core/image/QzXMemoryImage.h"
#include "panorama/PanoBuffer.h"
#include "panorama/PanoStatus.h"
#include "panorama/PanoramaLibrary.h"
#include "panorama/PanoramaStringIds.h"
#include "resources/QzResourceModule.h"
#include "tests/panorama/PanoTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(PanoramaLibrary, LoadsItsOwnModuleFromTheInstallFolder) {
    std::string message;
    ASSERT_EQ(PanoramaInitialize(&message), 0) << message;
    ASSERT_NE(PanoramaResources(), nullptr);
    EXPECT_EQ(PanoramaResources()->Path(),
              std::string(VP_BINARY_DIR) + "/" + PanoramaResourceFileName());
    EXPECT_STREQ(PanoramaString(kIdsPanoOtherStitchError), "Other stitch error");
    {
        // An export's scope makes the library's module current and gives the
        // caller's back.
        QzResourceModule* before = QzResourceModule::Current();
        PanoramaResourceScope scope;
        EXPECT_EQ(QzResourceModule::Current(), PanoramaResources());
        EXPECT_STREQ(QzFindResourceString(kIdsPanoStitchErrorCaption), "Stitch error");
        (void)before;
    }
    PanoramaShutdown();
    EXPECT_EQ(PanoramaResources(), nullptr);
    // Without the module the library's own table still answers.
    EXPECT_STREQ(PanoramaString(kIdsPanoCaption360), "Panorama 360");
    // An id found nowhere gives null, not an empty string.
    EXPECT_EQ(PanoramaString(999), nullptr);
}

TEST(PanoramaLibrary, AMissingModuleGivesTheNotFoundMessage) {
    std::string message;
    EXPECT_NE(PanoramaInitializeFrom("NoSuchPanoramaModule.so", &message), 0);
    EXPECT_EQ(message, "NoSuchPanoramaModule.so is not found.");
    EXPECT_EQ(PanoramaResources(), nullptr);
}

TEST(PanoramaLibrary, BufferRoundTripsThroughAPicture) {
    PanoTestPicture pic(7, 5);
    // The largest value is 6 * 30 + 4 * 7 + 2 = 210, so nothing is cut off in a byte.
    PanoFill(&pic.buffer, [](int x, int y, int c) { return x * 30 + y * 7 + c; });
    QzXMemoryImage image;
    ASSERT_EQ(PanoBufferToImage(pic.buffer, &image), kPanoOk);
    EXPECT_EQ(image.GetWidth(), 7);
    PanoBuffer back;
    ASSERT_EQ(PanoBufferFromImage(&image, &back), kPanoOk);
    ASSERT_EQ(back.width, 7);
    ASSERT_EQ(back.height, 5);
    // 105 is 7 * 5 pixels of 3 bytes, the whole picture with its rows packed end to end.
    EXPECT_EQ(std::memcmp(back.data, pic.buffer.data, 105), 0);
    PanoBufferFree(&back);
    // A result wider than a picture can be is refused before anything is written.
    PanoBuffer wide;
    wide.width = 40000;
    wide.height = 1;
    // The pixels are borrowed from pic, so wide is not freed here.
    wide.data = pic.buffer.data;
    EXPECT_EQ(PanoBufferToImage(wide, &image), kPanoFailed);
    EXPECT_EQ(image.GetWidth(), 7);
}

TEST(PanoramaLibrary, ByteCountsRefuseOverflow) {
    std::size_t bytes = 0;
    // The product is 3,600,000,000, which signed 32-bit arithmetic could not hold.
    EXPECT_TRUE(PanoByteCount(40000, 30000, &bytes));
    EXPECT_EQ(bytes, 3ull * 40000 * 30000);  // past 32 bits
    EXPECT_FALSE(PanoByteCount(0, 5, &bytes));
    // The true product is 2^124; wrapped to 64 bits it would be 0 and look like a small size.
    EXPECT_FALSE(PanoByteCount(1ll << 62, 1ll << 62, &bytes));
}

}  // namespace
