// Turns, flips and crop of a photograph-like JPEG made here, run through the
// image document, against ImageMagick's -rotate, -flop, -flip and -crop on
// the same file, byte for byte (both read the JPEG with the same decoder).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "editing/filters/base/QzFilterTable.h"
#include "platform/ui/QzCmdUI.h"
#include "tests/framework/support/ImageDocTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

// Sends one generated JPEG down two paths and requires the same RGB bytes from both. ImageMagick
// makes the photo and its decoded pixels; those pixels are loaded into a document, changed by a
// command and read back for comparison with ImageMagick's own result. The shell helper returns
// whatever the command printed, and an empty string when the pipe can't be opened, so its callers
// detect a failure from the content or length of the output.
std::string GeometryPeerOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char chunk[1 << 16];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    pclose(pipe);
    return out;
}

TEST(QzXGeometryFiltersPeerTest, TurnsFlipsAndCropEqualImageMagick) {
    image_doc_test::ImageDocWorld world;
    ASSERT_TRUE(world.Started());
    ASSERT_EQ(QzRegisterEditingFilters(world.Registry()), 1);
    TestTempDir temp;
    const std::string jpeg = temp.Path("photo.jpg");
    // Odd sides, so a turn that loses a row or a column shows.
    const int w = 331, h = 217;
    // The helper drops the exit status, so the shell echoes "made" only when convert succeeds.
    ASSERT_NE(GeometryPeerOutput("convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                                 " -seed 11 plasma:tomato-teal -quality 90 '" + jpeg +
                                 "' 2>&1 && echo made")
                  .find("made"),
              std::string::npos);
    const std::string decoded =
        GeometryPeerOutput("convert '" + jpeg + "' -depth 8 rgb:- 2>/dev/null");
    // Three bytes a pixel: 331 * 217 * 3 = 215481. A short decode stops here, before PutPixels
    // reads past the end of the string.
    ASSERT_EQ(decoded.size(), size_t(w) * h * 3);

    struct Case {
        const char* name;
        unsigned command;
        const char* magick;  // ImageMagick's options for the same change
        int width, height;
        QzRect selection;  // empty: none
    };
    // Quarter turns swap the expected sides. The crop rectangle's right and bottom are exclusive:
    // 37 + 150 = 187 and 52 + 101 = 153.
    const Case cases[] = {
        {"left", 32889, "-rotate -90", h, w, {}},
        {"right", 32890, "-rotate 90", h, w, {}},
        {"half", 32888, "-rotate 180", w, h, {}},
        {"mirror", 32837, "-flop", w, h, {}},
        {"upside down", 32838, "-flip", w, h, {}},
        {"crop", 33524, "-crop 150x101+37+52 +repage", 150, 101, QzRect(37, 52, 187, 153)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh picture and document, so one change does not feed the
        // next.
        QzXTmmImage* picture = image_doc_test::MakeTmmPicture(w, h, 0, 0, 0);
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(picture->PutPixels(reinterpret_cast<const uint8_t*>(decoded.data()),
                                     size_t(w) * 3, picture->GetBounds(), kQzChanThree, 1, 0),
                  kQzOk);
        if (c.selection.Width() > 0) image_doc_test::SelectRect(picture, c.selection);
        auto document = image_doc_test::DocumentOf(picture);
        image_doc_test::FixedView view;
        view.SetClient(400, 400);
        document->AddView(&view);
        ASSERT_TRUE(document->OnCmdMsg(c.command, QzCmdCode::kCommand, nullptr));

        QzXImage* result = document->GetBaseImage();
        ASSERT_EQ(result->GetWidth(), c.width);
        ASSERT_EQ(result->GetHeight(), c.height);
        std::string ours(size_t(c.width) * c.height * 3, '\0');
        ASSERT_EQ(result->GetPixels(reinterpret_cast<uint8_t*>(ours.data()), size_t(c.width) * 3,
                                    result->GetBounds(), kQzChanThree, 1),
                  kQzOk);
        const std::string peer = GeometryPeerOutput("convert '" + jpeg + "' " + c.magick +
                                                    " -depth 8 rgb:- 2>/dev/null");
        // A convert that failed gives no bytes and is caught here by length, before the contents
        // are compared.
        ASSERT_EQ(peer.size(), ours.size());
        EXPECT_TRUE(peer == ours);
    }
}

}  // namespace
