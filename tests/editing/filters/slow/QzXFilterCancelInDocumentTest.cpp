// A long filter run through the image document, cancelled half-way from its
// progress dialog: the picture comes back byte for byte, with nothing left in
// the undo list or the recent filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "editing/filters/base/QzFilterTable.h"
#include "editing/filters/base/QzXImageFilterBase.h"
#include "framework/app/QzXUIContext.h"
#include "platform/ui/QzCmdUI.h"
#include "tests/framework/support/ImageDocTestSupport.h"

namespace {

// Shows nothing; asks to cancel once the run has reported half its work.
class CancelAtHalfContext : public QzXUIContext
{
public:
    void Begin() override {}
    void SetPercent(int percent) override { highest = std::max(highest, percent); }
    int IsCancelled() override { return highest >= 50 ? 1 : 0; }
    int highest = 0;
};

TEST(QzXFilterCancelInDocumentTest, ABlurOf24MegapixelsCancelledHalfWayLeavesThePictureAsItWas) {
    CancelAtHalfContext context;
    ASSERT_EQ(QzXUIContext::GetDefault(), &context);
    image_doc_test::ImageDocWorld world;
    ASSERT_TRUE(world.Started());
    // The tiled memory sized as on a machine of 2 GB, which holds the
    // picture and its undo snapshot.
    world.App().StopTiledMemory();
    world.App().physicalBytes = 2ull << 30;
    ASSERT_EQ(world.App().StartTiledMemory(), 1);
    ASSERT_EQ(QzRegisterEditingFilters(world.Registry()), 1);

    // Bands of colour, so the blur changes every band edge it reaches.
    const int w = 6000, h = 4000;
    QzXTmmImage* picture = image_doc_test::MakeTmmPicture(w, h, 30, 140, 220);
    ASSERT_NE(picture, nullptr);
    for (int x = 0; x < w; x += 40) {
        const uint8_t colour[3] = {uint8_t(x * 7), uint8_t(255 - x % 256), uint8_t(x / 24)};
        picture->FillColor(colour, QzRect(int16_t(x), 0, int16_t(x + 20), int16_t(h)), kQzChanThree,
                           0);
    }
    auto document = image_doc_test::DocumentOf(picture);
    auto view = std::make_unique<image_doc_test::FixedView>();
    view->SetClient(640, 480);
    document->AddView(view.get());
    std::vector<uint8_t> before(size_t(w) * h * 3);
    ASSERT_EQ(
        picture->GetPixels(before.data(), size_t(w) * 3, picture->GetBounds(), kQzChanThree, 1),
        kQzOk);

    QzSetFilterDialogFactory([](int, QzXImageFilterBase* filter) {
        const uint8_t block[4] = {100, 0, 0, 0};
        return filter->LoadParameters(block, 4) == 1 ? 0 : 1;
    });
    const unsigned kBlurCommand = 33405;
    EXPECT_TRUE(document->OnCmdMsg(kBlurCommand, QzCmdCode::kCommand, nullptr));
    QzSetFilterDialogFactory(nullptr);

    EXPECT_GE(context.highest, 50);
    EXPECT_LT(context.highest, 100);
    QzXImage* after = document->GetBaseImage();
    ASSERT_EQ(after->GetWidth(), w);
    ASSERT_EQ(after->GetHeight(), h);
    std::vector<uint8_t> pixels(before.size());
    ASSERT_EQ(after->GetPixels(pixels.data(), size_t(w) * 3, after->GetBounds(), kQzChanThree, 1),
              kQzOk);
    EXPECT_TRUE(pixels == before);
    EXPECT_EQ(document->GetUndoCount(), 0);
    EXPECT_EQ(world.App().GetRecentFilterCount(), 0);
}

}  // namespace
