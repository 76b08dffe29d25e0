// The red-eye tool on a real view: a red pupil in skin, touched by a yellow
// band that runs out of the click's search area, is mended inside the area
// only; too little saturation, grey pictures and clicks outside the
// selection do nothing and take no snapshot; the user's selection comes
// back; one click is one undo step.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/filters/QzXRedEye.h"
#include "core/views/QzCopyImage.h"
#include "editing/tools/fill/QzXToolRedEye.h"
#include "tests/app/image/PictureWindowTestSupport.h"

namespace red_eye_test {

constexpr int kW = 180, kH = 120;
constexpr uint8_t kSkin[3] = {220, 170, 140};   // saturation 93
constexpr uint8_t kYellow[3] = {230, 220, 30};  // saturation 222, green byte 220
constexpr int kEyeX = 60, kEyeY = 60, kEyeR = 8;

bool InDisc(int x, int y) {
    return (x - kEyeX) * (x - kEyeX) + (y - kEyeY) * (y - kEyeY) <= kEyeR * kEyeR;
}
// A band from the disc's right edge to the picture's right edge.
bool InBand(int x, int y) { return y >= kEyeY - 2 && y <= kEyeY + 2 && x > kEyeX && x < kW; }

// Skin, a disc of pupil colour about (60, 60) and the yellow band.
QzXTmmImage* Face(const uint8_t pupil[3]) {
    QzXTmmImage* picture = picture_window_test::FilledPicture(kW, kH, kSkin[0], kSkin[1], kSkin[2]);
    std::vector<uint8_t> rgb(size_t(kW) * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8_t* c = InDisc(x, y) ? pupil : InBand(x, y) ? kYellow : kSkin;
            std::copy(c, c + 3, &rgb[(size_t(y) * kW + x) * 3]);
        }
    picture->PutPixels(rgb.data(), size_t(kW) * 3, picture->GetBounds(), kQzChanThree, 1, 0);
    return picture;
}

// The red-eye pipe at the tool's strength on one colour.
std::vector<uint8_t> Mended(const uint8_t c[3]) {
    QzXRedEye pipe(60);
    uint8_t out[3];
    pipe.ProcessRgb(out, c, 1, 1, 3, 3);
    return {out[0], out[1], out[2]};
}

class QzXToolRedEyeTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(world_.Started()); }
    QzXToolRedEye* Tool() {
        return static_cast<QzXToolRedEye*>(world_.Select(QzXToolRedEye::kKind));
    }
    picture_window_test::PictureWindow world_;
};

TEST_F(QzXToolRedEyeTest, ThePupilIsMendedAndNothingOutsideTheSearchAreaChanges) {
    const uint8_t red[3] = {200, 40, 40};
    world_.Open(Face(red), 200, 140);
    QzXToolRedEye* tool = Tool();
    ASSERT_NE(tool, nullptr);
    QzXImageDocument* document = world_.Document();
    const std::vector<uint8_t> before = picture_window_test::AllPixels(document->GetTopImage());
    const int undo = document->GetUndoCount();
    world_.Click(QPoint(kEyeX, kEyeY));
    QzXImage* after = document->GetTopImage();
    EXPECT_EQ(document->GetUndoCount(), undo + 1);
    EXPECT_TRUE(document->IsModified());
    const std::vector<uint8_t> now = picture_window_test::AllPixels(after);
    // No selection: the area is (10, 10) up to, not including, (110, 110).
    const std::vector<uint8_t> redMended = Mended(red), yellowMended = Mended(kYellow);
    const int feather = 2;
    int mendedPupil = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const size_t i = (size_t(y) * kW + x) * 3;
            const std::vector<uint8_t> got(now.begin() + long(i), now.begin() + long(i) + 3);
            const std::vector<uint8_t> was(before.begin() + long(i), before.begin() + long(i) + 3);
            const bool inArea = x >= 10 && x < 110 && y >= 10 && y < 110;
            if (!inArea) {
                ASSERT_EQ(got, was) << "outside the area at " << x << "," << y;
                continue;
            }
            // Well inside the region (past the feather) the pipe's colour.
            bool deep = true;
            for (int dy = -feather - 1; dy <= feather + 1 && deep; ++dy)
                for (int dx = -feather - 1; dx <= feather + 1 && deep; ++dx) {
                    const int u = x + dx, v = y + dy;
                    const bool inside = u >= 10 && u < 110 && v >= 10 && v < 110;
                    deep = inside && (InDisc(u, v) || InBand(u, v));
                }
            if (deep && InDisc(x, y)) {
                ASSERT_EQ(got, redMended) << x << "," << y;
                ++mendedPupil;
            }
            if (deep && !InDisc(x, y)) {
                ASSERT_EQ(got, yellowMended) << x << "," << y;
            }
            // Skin is below the pipe's bands: it never changes.
            if (!InDisc(x, y) && !InBand(x, y)) {
                ASSERT_EQ(got, was) << x << "," << y;
            }
        }
    EXPECT_GT(mendedPupil, 30);
    EXPECT_FALSE(after->HasMask());  // the picture had no selection, and has none

    document->Undo();
    EXPECT_EQ(picture_window_test::AllPixels(document->GetTopImage()), before);
}

TEST_F(QzXToolRedEyeTest, TooLittleSaturationOrAGreyPictureDoNothing) {
    struct Case {
        const char* what;
        uint8_t pupil[3];
        bool grey;
        bool mended;
    };
    // Saturation round(255 (max - min) / max): 137/200 -> 175, 138/200 -> 176.
    const Case cases[] = {
        {"saturation 175", {200, 63, 63}, false, false},
        {"saturation 176", {200, 62, 62}, false, true},
        {"grey picture", {200, 40, 40}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QzXImage* picture = Face(c.pupil);
        if (c.grey) {
            auto* grey = new QzXTmmImage;
            ASSERT_EQ(grey->Create(kQzPixGray, kW, kH, nullptr), kQzOk);
            ASSERT_EQ(CopyImage(grey, picture, kQzChanOne, 0, nullptr, 0), kQzOk);
            delete picture;
            picture = grey;
        }
        world_.Open(picture, 200, 140);
        QzXToolRedEye* tool = Tool();
        QzXImageDocument* document = world_.Document();
        const int bytes = c.grey ? 1 : 3, channels = c.grey ? kQzChanOne : kQzChanThree;
        const auto before =
            picture_window_test::AllPixels(document->GetTopImage(), channels, bytes);
        const int undo = document->GetUndoCount();
        world_.Click(QPoint(kEyeX, kEyeY));
        EXPECT_EQ(document->GetUndoCount(), undo + (c.mended ? 1 : 0));
        const auto after = picture_window_test::AllPixels(document->GetTopImage(), channels, bytes);
        EXPECT_EQ(after != before, c.mended);
        if (c.mended) {
            const size_t i = (size_t(kEyeY) * kW + kEyeX) * 3;
            EXPECT_EQ(std::vector<uint8_t>(after.begin() + long(i), after.begin() + long(i) + 3),
                      Mended(c.pupil));
        }
        EXPECT_EQ(tool->GetParameterSize(), 18);
    }
}

TEST_F(QzXToolRedEyeTest, ASelectionBoundsTheRepairAndComesBackUnchanged) {
    const uint8_t red[3] = {200, 40, 40};
    QzXTmmImage* picture = Face(red);
    // The selection holds the left half of the pupil and a little skin.
    const QzRect selected(40, 40, kEyeX + 1, 80);
    world_.Open(picture, 200, 140);
    world_.SelectRect(selected);
    Tool();
    QzXImageDocument* document = world_.Document();
    QzXImage* top = document->GetTopImage();
    const auto mask = picture_window_test::AllPixels(top, kQzChanMask, 1);
    const auto before = picture_window_test::AllPixels(top);
    QzRect rect;
    top->GetSelectionRect(rect);
    const int undo = document->GetUndoCount();

    world_.Click(QPoint(kEyeX + 4, kEyeY));  // on the pupil, outside the selection
    EXPECT_EQ(document->GetUndoCount(), undo);
    world_.Click(QPoint(kEyeX - 4, kEyeY));
    ASSERT_EQ(document->GetUndoCount(), undo + 1);

    QzXImage* after = document->GetTopImage();
    EXPECT_EQ(picture_window_test::AllPixels(after, kQzChanMask, 1), mask);
    EXPECT_EQ(after->HasMask(), 1);
    QzRect now;
    after->GetSelectionRect(now);
    EXPECT_TRUE(QzRect::IsEqual(now, rect));
    const auto pixels = picture_window_test::AllPixels(after);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const size_t i = (size_t(y) * kW + x) * 3;
            const bool changed = !std::equal(pixels.begin() + long(i), pixels.begin() + long(i) + 3,
                                             before.begin() + long(i));
            if (!selected.Contains(int16_t(x), int16_t(y))) {
                ASSERT_FALSE(changed) << x << "," << y;
            }
        }
    const size_t eye = (size_t(kEyeY) * kW + kEyeX - 4) * 3;
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + long(eye), pixels.begin() + long(eye) + 3),
              Mended(red));
}

}  // namespace red_eye_test
