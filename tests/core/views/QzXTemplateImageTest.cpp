// Template pictures: the window of pure black, the placement of the photo,
// zoom and move limits, and what reads show.
#include "core/image/QzXMemoryImage.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzXTmmImage.h"
#include "core/views/QzXTemplateImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>
#include "tests/core/CoreTestSupport.h"

namespace {

std::string Text(const QzRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

class QzXTemplateImageTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ASSERT_EQ(TmmInitialize(0, 256 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
    }
    void TearDown() override { TmmTerminate(); }

    // A white RGB template with a black rectangle (inclusive corners).
    static QzXImage* Template(int w, int h, QzRect black) {
        auto* t = new QzXMemoryImage();
        EXPECT_EQ(t->Create(kQzPixRGB, w, h, nullptr), kQzOk);
        if (!black.IsEmpty()) {
            const uint8_t zero[3] = {0, 0, 0};
            EXPECT_EQ(t->FillColor(zero, black, kQzChanThree, 0), kQzOk);
        }
        return t;
    }

    static QzXMemoryImage* Photo(int w, int h) {
        auto* p = new QzXMemoryImage();
        EXPECT_EQ(p->Create(kQzPixRGB, w, h, nullptr), kQzOk);
        std::vector<uint8_t> rows(size_t(w) * h * 3);
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = uint8_t(i % 3 == 0 ? (i / 3) % w : (i % 3 == 1 ? (i / 3) / w : 77));
        EXPECT_EQ(p->PutPixels(rows.data(), size_t(w) * 3, p->GetBounds(), 0, 1, 0), kQzOk);
        return p;
    }
};

TEST_F(QzXTemplateImageTest, WindowIsTheBoxOfPureBlack) {
    struct Case {
        QzRect black;
        QzRect window;
    };
    const Case cases[] = {
        {R(100, 50, 300, 200), R(100, 50, 300, 200)},  // black (100, 50) to (299, 199)
        {R(0, 0, 0, 0), R(0, 0, 400, 300)},            // no black: the whole template
        {R(399, 299, 400, 300), R(399, 299, 400, 300)},
    };
    for (const Case& c : cases) {
        QzXTemplateImage img;
        ASSERT_EQ(img.SetTemplate(Template(400, 300, c.black)), kQzOk);
        EXPECT_EQ(Text(img.GetWindow()), Text(c.window));
        EXPECT_EQ(img.GetWidth(), 400);
        EXPECT_EQ(img.GetChannelMask(), kQzChanThree);
    }
    QzXTemplateImage img;
    QzXMemoryImage gray;
    ASSERT_EQ(gray.Create(kQzPixGray, 4, 4, nullptr), kQzOk);
    EXPECT_EQ(img.SetTemplate(&gray), kQzWrongType);
}

// The photo shows where the template is pure black inside the window; a
// template byte of 1 reads as 0.
TEST_F(QzXTemplateImageTest, ReadsShowThePhotoThroughTheWindow) {
    std::unique_ptr<QzXMemoryImage> photo(Photo(4, 2));  // outlives the view of it
    QzXImage* templ = Template(8, 4, R(2, 1, 6, 3));
    const uint8_t nearBlack[3] = {1, 1, 40};
    ASSERT_EQ(templ->FillColor(nearBlack, R(0, 0, 1, 1), kQzChanThree, 0), kQzOk);
    QzXTemplateImage img;
    ASSERT_EQ(img.SetTemplate(templ), kQzOk);
    ASSERT_EQ(img.SetPhoto(photo.get(), new QzXTmmImage(), 0),
              1);  // the window's size: placed as it is
    EXPECT_EQ(Text(img.GetPlacement()), "0,0,4,2");

    std::vector<uint8_t> rows(8 * 4 * 3);
    ASSERT_EQ(img.GetPixels(rows.data(), 24, img.GetBounds(), 0, 1), kQzOk);
    EXPECT_EQ(std::vector<uint8_t>(rows.begin(), rows.begin() + 6),
              (std::vector<uint8_t>{0, 0, 40, 255, 255, 255}));
    for (int y = 1; y < 3; ++y)
        for (int x = 2; x < 6; ++x) {
            const uint8_t* p = &rows[(size_t(y) * 8 + x) * 3];
            EXPECT_EQ(std::vector<uint8_t>(p, p + 3),
                      (std::vector<uint8_t>{uint8_t(x - 2), uint8_t(y - 1), 77}));
        }
    uint8_t px[3] = {1, 2, 3};
    EXPECT_EQ(img.PutPixels(px, 3, R(0, 0, 1, 1), 0, 1, 0), kQzWrongType);
}

TEST_F(QzXTemplateImageTest, PlacementZoomAndMove) {
    std::unique_ptr<QzXMemoryImage> photo(Photo(400, 300));
    QzXTemplateImage img;
    ASSERT_EQ(img.SetTemplate(Template(600, 400, R(0, 0, 200, 150))), kQzOk);
    // Mode 1 keeps a photo larger than the window at its size, centred.
    ASSERT_EQ(img.SetPhoto(photo.get(), new QzXTmmImage(), 1), 1);
    EXPECT_EQ(Text(img.GetPlacedSize()), "0,0,400,300");
    EXPECT_EQ(Text(img.GetPlacement()), "100,75,300,225");

    // Moves stay inside the placed photo.
    struct Move {
        int dx, dy;
        int changed;
        const char* placement;
    };
    const Move moves[] = {
        {10, -5, 1, "110,70,310,220"},
        {-500, 0, 1, "0,70,200,220"},
        {-1, 0, 0, "0,70,200,220"},
        {1000, 1000, 1, "200,150,400,300"},
    };
    for (const Move& m : moves) {
        EXPECT_EQ(img.MovePhoto(m.dx, m.dy), m.changed);
        EXPECT_EQ(Text(img.GetPlacement()), m.placement);
    }

    // Zooming in by 10 never makes the placed photo more than twice the photo;
    // zooming far out never lets it be smaller than the window (fitted: the
    // larger factor, so it covers the window).
    EXPECT_EQ(img.ZoomAt(QzPoint{100, 75}, 10.0), 1);
    EXPECT_LE(img.GetPlacedSize().right, 800);
    EXPECT_LE(img.GetPlacedSize().bottom, 600);
    EXPECT_EQ(img.ZoomAt(QzPoint{0, 0}, 0.01), 1);
    EXPECT_EQ(Text(img.GetPlacedSize()), "0,0,200,150");
    EXPECT_EQ(Text(img.GetPlacement()), "0,0,200,150");
}

// However far it zooms in, the placed photo stays within twice the photo,
// also where ten times the photo is more than a 16-bit side.
TEST_F(QzXTemplateImageTest, ZoomStopsAtTwiceThePhoto) {
    struct Case {
        int w, h;
        int windowW, windowH;
        const char* placed;
    };
    const Case cases[] = {
        {400, 300, 200, 150, "0,0,800,600"},
        {4000, 20, 200, 10, "0,0,8000,40"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QzXMemoryImage> photo(Photo(c.w, c.h));
        QzXTemplateImage img;
        ASSERT_EQ(img.SetTemplate(
                      Template(c.windowW + 10, c.windowH + 10, R(0, 0, c.windowW, c.windowH))),
                  kQzOk);
        ASSERT_EQ(img.SetPhoto(photo.get(), new QzXTmmImage(), 1), 1);
        EXPECT_EQ(img.ZoomAt(QzPoint{0, 0}, 10.0), 1);
        EXPECT_EQ(Text(img.GetPlacedSize()), c.placed);
        const QzRect p = img.GetPlacement();
        EXPECT_TRUE(p.left >= 0 && p.top >= 0 && p.right <= img.GetPlacedSize().right &&
                    p.bottom <= img.GetPlacedSize().bottom);
    }
}

TEST_F(QzXTemplateImageTest, FittingTakesTheLargerFactor) {
    std::unique_ptr<QzXMemoryImage> photo(Photo(100, 100));
    QzXTemplateImage img;
    ASSERT_EQ(img.SetTemplate(Template(300, 300, R(0, 0, 200, 100))), kQzOk);
    // 100 x 100 into 200 x 100: factors 2 (width) and 1 (height); the larger
    // one makes it cover the window.
    auto* placed = new QzXTmmImage();
    ASSERT_EQ(img.SetPhoto(photo.get(), placed, 0), 1);
    EXPECT_EQ(Text(img.GetPlacedSize()), "0,0,200,200");
    EXPECT_EQ(Text(img.GetPlacement()), "0,50,200,150");
    EXPECT_EQ(placed->GetWidth(), 200);
    EXPECT_EQ(placed->GetHeight(), 200);
}

// A preview scale shows the template reduced and scales the window and the
// placement with it; the window still shows the placed photo.
TEST_F(QzXTemplateImageTest, PreviewScaleReducesEverything) {
    std::unique_ptr<QzXMemoryImage> photo(Photo(400, 300));
    QzXTemplateImage img;
    ASSERT_EQ(img.SetTemplate(Template(400, 300, R(100, 50, 300, 200))), kQzOk);
    auto* placed = new QzXTmmImage();
    ASSERT_EQ(img.SetPhoto(photo.get(), placed, 0), 1);
    EXPECT_EQ(Text(img.GetPlacedSize()), "0,0,200,150");
    img.SetPreviewScale(2);
    EXPECT_EQ(img.GetPreviewScale(), 2);
    EXPECT_EQ(img.GetWidth(), 200);
    EXPECT_EQ(img.GetHeight(), 150);
    EXPECT_EQ(Text(img.GetWindow()), "50,25,150,100");
    EXPECT_EQ(Text(img.GetPlacedSize()), "0,0,100,75");
    EXPECT_EQ(Text(img.GetPlacement()), "0,0,100,75");
    EXPECT_EQ(placed->GetWidth(), 100);

    std::vector<uint8_t> view(200 * 150 * 3), photoRows(100 * 75 * 3);
    ASSERT_EQ(img.GetPixels(view.data(), 600, img.GetBounds(), 0, 1), kQzOk);
    ASSERT_EQ(placed->GetPixels(photoRows.data(), 300, placed->GetBounds(), kQzChanThree, 1),
              kQzOk);
    EXPECT_EQ(
        std::vector<uint8_t>(&view[(30 * 200 + 60) * 3], &view[(30 * 200 + 60) * 3 + 3]),
        std::vector<uint8_t>(&photoRows[(5 * 100 + 10) * 3], &photoRows[(5 * 100 + 10) * 3 + 3]));
    EXPECT_EQ(std::vector<uint8_t>(&view[0], &view[3]), (std::vector<uint8_t>{255, 255, 255}));
}

// At a third of the size the reduced template's black window reaches one
// row (or column) past the window scaled down with truncation; the photo
// shows there too, so no black line is left along the window's edge.
TEST_F(QzXTemplateImageTest, AReducedPreviewLeavesNoBlackEdgeAlongTheWindow) {
    const uint8_t frame[3] = {200, 60, 40};
    struct Case {
        QzRect window;  // full-size template coordinates, exclusive
        int divisor;
    };
    const Case cases[] = {
        {R(160, 112, 480, 368), 3},  // 368 / 3 = 122.7: one black row below
        {R(161, 100, 479, 367), 3},  // and one black column on the right
        {R(100, 50, 300, 200), 2},   // exact halves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.window));
        auto* t = new QzXMemoryImage();
        ASSERT_EQ(t->Create(kQzPixRGB, 640, 480, nullptr), kQzOk);
        const uint8_t zero[3] = {0, 0, 0};
        ASSERT_EQ(t->FillColor(frame, t->GetBounds(), kQzChanThree, 0), kQzOk);
        ASSERT_EQ(t->FillColor(zero, c.window, kQzChanThree, 0), kQzOk);
        std::unique_ptr<QzXMemoryImage> photo(Photo(1600, 1200));
        QzXTemplateImage img;
        ASSERT_EQ(img.SetTemplate(t), kQzOk);
        img.SetPreviewScale(c.divisor);
        auto* placed = new QzXTmmImage();
        ASSERT_EQ(img.SetPhoto(photo.get(), placed, 0), 1);
        const int w = img.GetWidth(), h = img.GetHeight();
        std::vector<uint8_t> view(size_t(w) * h * 3);
        ASSERT_EQ(img.GetPixels(view.data(), size_t(w) * 3, img.GetBounds(), 0, 1), kQzOk);
        // The test photo's blue byte is 77 everywhere: a pixel is the photo's,
        // the frame's or a blend of the frame's edge, never black.
        int black = 0;
        for (size_t p = 0; p < view.size(); p += 3)
            black += view[p] == 0 && view[p + 1] == 0 && view[p + 2] == 0;
        EXPECT_EQ(black, 0);
        // The scaled window itself still shows the placed photo as it is.
        const QzRect win = img.GetWindow(), at = img.GetPlacement();
        std::vector<uint8_t> photoPixel(3), shown(3);
        ASSERT_EQ(
            placed->GetPixels(photoPixel.data(), 3,
                              R(at.left + 5, at.top + 5, at.left + 6, at.top + 6), kQzChanThree, 1),
            kQzOk);
        const size_t o = (size_t(win.top + 5) * w + win.left + 5) * 3;
        EXPECT_EQ(std::vector<uint8_t>(&view[o], &view[o + 3]), photoPixel);
    }
}

}  // namespace
