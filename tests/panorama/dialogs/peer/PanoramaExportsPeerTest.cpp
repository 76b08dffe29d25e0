/*
 * Runs PanoramaStitch with its dialog on crops of one photograph and compares the returned pixels
 * with the photograph. The driver must exist before the call, because the click on OK has to come
 * while the dialog is up. The expected picture runs from the first crop's left edge to the
 * fourth's right edge.
 */
#include "panorama/dialogs/CPanoramaDlg.h"
#include "panorama/dialogs/PanoramaExports.h"
#include "tests/panorama/dialogs/PanoDialogTestSupport.h"
#include "tests/support/TestTempDir.h"

#include <gtest/gtest.h>

namespace {

// The export as the program calls it, on crops of a real photograph: the
// dialog stitches on its own and OK writes the photograph's region.
TEST(PanoramaExportsPeer, StitchOfPhotographCropsWritesTheSourceRegion) {
    PanoEnsureApplication();
    TestTempDir dir;
    PanoTestPicture source;
    if (!PanoLoadPhotograph(dir.path(), 1000, &source.buffer))
        GTEST_SKIP() << "no photograph or ImageMagick";
    PanoCallerPictures pictures;
    for (const PanoPhotoCrop& crop : kPanoPhotoCrops) {
        PanoTestPicture picture;
        PanoCrop(source.buffer, crop.x, crop.y, kPanoPhotoCropWidth, kPanoPhotoCropHeight,
                 &picture.buffer);
        pictures.Add(picture.buffer);
    }
    PanoDialogDriver ok([](QWidget* modal) {
        auto* dialog = qobject_cast<CPanoramaDlg*>(modal);
        // Declining until the stitch has ended and OK is enabled keeps the click from landing on
        // an unfinished result.
        if (dialog == nullptr || dialog->Running() || !PanoButton(dialog, "ok")->isEnabled())
            return false;
        PanoButton(dialog, "ok")->click();
        return true;
    });
    QzXMemoryImage result;
    ASSERT_EQ(PanoramaStitch(pictures.Array(), pictures.Count(), &result, 0, 0, 0, "", nullptr), 0);
    PanoBuffer back;
    ASSERT_TRUE(PanoReadBack(&result, &back));
    // The shared rows run from the largest y to the smallest y plus height, so bottom starts far
    // above real values.
    int top = 0, bottom = 1 << 30;
    for (const PanoPhotoCrop& crop : kPanoPhotoCrops) {
        top = std::max(top, crop.y);
        bottom = std::min(bottom, crop.y + kPanoPhotoCropHeight);
    }
    const int left = kPanoPhotoCrops[0].x;
    EXPECT_EQ(back.width, kPanoPhotoCrops[3].x + kPanoPhotoCropWidth - left);
    EXPECT_EQ(back.height, bottom - top);
    int wrong = 0;
    // A wrong height does not stop the test, so the second bound keeps the source rows inside the
    // shared range.
    for (int y = 0; y < back.height && y < bottom - top; ++y)
        for (int x = 0; x < back.width; ++x)
            for (int c = 0; c < 3; ++c)
                wrong += PanoPixel(back, x, y)[c] != PanoPixel(source.buffer, left + x, top + y)[c];
    EXPECT_EQ(wrong, 0);
    PanoBufferFree(&back);
}

}  // namespace
