// One-click tools read a click in the top picture's own coordinates and
// take it only on selected pixels.
#include <gtest/gtest.h>

#include "editing/tools/QzXToolOnClick.h"
#include "tests/framework/support/ImageDocTestSupport.h"

namespace {

TEST(QzXToolOnClickTest, AClickOverAFloatingPictureIsReadInItsCoordinates) {
    image_doc_test::ImageDocWorld world;
    ASSERT_TRUE(world.Started());
    auto document = image_doc_test::DocumentOf(image_doc_test::MakeTmmPicture(40, 30, 1, 2, 3));
    image_doc_test::FixedView view;
    view.SetClient(40, 30);
    document->AddView(&view);
    QzXToolOnClick tool(33563);
    QzPoint at{-1, -1};
    // The tool has no view before Activate, so the -1 values must survive the call.
    tool.ViewToImagePoint(&view, at, QPoint(15, 10));
    EXPECT_EQ(at.x, -1);  // no view yet: nothing written
    tool.Activate(&view);

    struct Case {
        const char* what;
        bool floating;
        QPoint client;
        int x, y;
        int accepted;
    };
    const Case cases[] = {
        {"base picture", false, {15, 10}, 15, 10, 1},
        {"inside the floater's selection", true, {15, 10}, 3, 2, 1},
        {"outside the floater's selection", true, {19, 10}, 7, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The floater is added once, by the first floating case; the next one finds two items and
        // reuses it.
        if (c.floating && document->GetDisplayList()->GetCount() == 1) {
            QzXImage* floater = image_doc_test::MakeTmmPicture(10, 10, 200, 0, 0);
            image_doc_test::SelectRect(floater, QzRect(0, 0, 5, 5));
            auto* item = new QzXImageDisplayItem(floater);
            // The floater's origin (12, 8) is subtracted from the click: (15, 10) becomes (3, 2),
            // inside the selected 0..4 square, while (19, 10) becomes (7, 2), outside it.
            item->SetRect(QzRect(12, 8, 22, 18));
            item->SetFloating(1);
            document->AddItem(item, 0);
        }
        QzPoint p{0, 0};
        tool.ViewToImagePoint(&view, p, c.client);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(tool.IsClickAccepted(&view, c.client), c.accepted);
        // The cursor is handled even where the click would be refused.
        EXPECT_EQ(tool.OnSetCursor(&view, c.client, 0), 1);
    }
    // The view is a local declared after the document and is destroyed first, so it must be taken
    // off the document before that.
    document->RemoveView(&view);
}

}  // namespace
