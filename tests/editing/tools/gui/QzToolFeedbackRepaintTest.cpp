// Rubber bands survive repaints: the view removes the active tool's
// feedback before it paints and draws it again afterwards, so a repaint in
// the middle of a rotation drag or while a text is placed, whole or of a
// part of the window, leaves no trace once the feedback is taken away.
#include <gtest/gtest.h>

#include "editing/tools/text/QzXToolSimpleText.h"
#include "editing/tools/transform/QzXToolRotate.h"
#include "framework/text/QzXAddTextDialog.h"
#include "tests/app/image/PictureWindowTestSupport.h"

namespace feedback_repaint_test {

// A picture with detail everywhere, so a stray inverted pixel shows.
QzXTmmImage* Busy(int w, int h) {
    QzXTmmImage* picture = picture_window_test::FilledPicture(w, h, 0, 0, 0);
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t((i * 37) ^ (i >> 7));
    picture->PutPixels(rgb.data(), size_t(w) * 3, picture->GetBounds(), kQzChanThree, 1, 0);
    return picture;
}

TEST(QzToolFeedbackRepaintTest, ARepaintMidDragLeavesNoTrace) {
    picture_window_test::PictureWindow world;
    ASSERT_TRUE(world.Started());
    auto old = QzXToolSimpleText::SetDialogRunner([](QzXAddTextDialog& dialog) {
        dialog.SetText(QzString("Trace"));
        return 1;
    });
    struct Case {
        const char* what;
        bool text;
        QzRect repaint;  // empty: the whole window
    };
    const Case cases[] = {
        {"rotate, whole window", false, QzRect(0, 0, 0, 0)},
        {"rotate, a part", false, QzRect(60, 40, 140, 120)},
        {"text, whole window", true, QzRect(0, 0, 0, 0)},
        {"text, a part", true, QzRect(10, 5, 40, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QzXTmmImage* picture = Busy(240, 180);
        world.Open(picture, 260, 200);
        if (!c.text) world.SelectRect(QzRect(50, 40, 190, 140));
        const QImage clean = world.Surface();
        QzXImageTool* tool = nullptr;
        if (c.text) {
            tool = world.Select(QzXToolSimpleText::kKind);
            ASSERT_NE(static_cast<QzXToolSimpleText*>(tool)->GetTextItem(), nullptr);
            world.View()->InvalidateRect(nullptr);  // the text item shows
            world.View()->UpdateWindow();
        } else {
            auto* rotate = static_cast<QzXToolRotate*>(world.Select(QzXToolRotate::kKind));
            tool = rotate;
            const QzPoint spoke = rotate->GetHandle(4);
            world.Press(QPoint(spoke.x, spoke.y));
            world.Move(QPoint(spoke.x, spoke.y + 25));
        }
        // The feedback is on the window, and taking it away restores it.
        tool->DrawFeedback();
        const QImage without = world.Surface();
        tool->DrawFeedback();
        EXPECT_NE(world.Surface(), without);
        if (!c.text) {
            EXPECT_EQ(without, clean);
        }

        if (c.repaint.IsEmpty())
            world.View()->InvalidateRect(nullptr);
        else
            world.View()->InvalidateRect(&c.repaint);
        world.View()->UpdateWindow();
        tool->DrawFeedback();
        EXPECT_EQ(world.Surface(), without);
        tool->DrawFeedback();
        if (!c.text) world.Release(QPoint(10, 10));
        world.Tools()->DeselectTool();
    }
    QzXToolSimpleText::SetDialogRunner(old);
}

}  // namespace feedback_repaint_test
