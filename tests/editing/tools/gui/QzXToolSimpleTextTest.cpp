// The text tool on a real view with the add-text dialog answered by the
// test: cancel or an empty text leave no tool; OK places the text at the
// visible top-left; a drag moves it and never takes it wholly off the
// picture, at any zoom; a click outside fixes it in one undo step, dropping
// a floating picture first; a double click that empties the text removes
// it; font and colour carry over to the next use. Text is checked by its
// rectangle and the undo history, not by pixels.
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include "editing/tools/text/QzXToolSimpleText.h"
#include "framework/documents/QzXDisplayList.h"
#include "framework/text/QzXAddTextDialog.h"
#include "tests/app/image/PictureWindowTestSupport.h"

namespace text_tool_test {

// What the dialog answers: OK with a text and colour, or Cancel.
struct DialogAnswer {
    int ok = 1;
    const char* text = "Hello";
    uint8_t colour[3] = {10, 200, 30};
};

class QzXToolSimpleTextTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ASSERT_TRUE(world_.Started());
        old_ = QzXToolSimpleText::SetDialogRunner([this](QzXAddTextDialog& dialog) {
            ++runs_;
            seenColour_.assign(dialog.GetTextColor(), dialog.GetTextColor() + 3);
            dialog.SetText(QzString(answer_.text));
            dialog.SetTextColor(answer_.colour);
            return answer_.ok;
        });
    }
    void TearDown() override { QzXToolSimpleText::SetDialogRunner(old_); }
    QzXToolSimpleText* Text() {
        return static_cast<QzXToolSimpleText*>(world_.Select(QzXToolSimpleText::kKind));
    }
    int Items() { return world_.Document()->GetDisplayList()->GetCount(); }
    QPoint ClientOf(QzPoint p) {
        const QzPoint c = world_.View()->ImageToClientPoint(p, false);
        return QPoint(c.x, c.y);
    }

    picture_window_test::PictureWindow world_;
    QzXToolSimpleText::DialogRunner old_;
    DialogAnswer answer_;
    int runs_ = 0;
    std::vector<uint8_t> seenColour_;
};

TEST_F(QzXToolSimpleTextTest, CancelOrAnEmptyTextLeaveNoToolAndNoText) {
    for (const char* text : {"Hello", ""}) {
        SCOPED_TRACE(text);
        answer_.ok = *text ? 0 : 1;
        answer_.text = text;
        world_.Open(picture_window_test::FilledPicture(200, 150, 255, 255, 255), 220, 170);
        const int undo = world_.Document()->GetUndoCount();
        Text();
        EXPECT_EQ(world_.Tools()->GetActiveTool(), nullptr);
        EXPECT_EQ(Items(), 1);
        EXPECT_EQ(world_.Document()->GetUndoCount(), undo);
    }
}

TEST_F(QzXToolSimpleTextTest, OkPlacesTheTextAtTheVisibleTopLeftAndADragMovesIt) {
    world_.Open(picture_window_test::FilledPicture(400, 300, 255, 255, 255), 200, 150);
    world_.ScrollTo(50, 40);
    QzXToolSimpleText* tool = Text();
    ASSERT_EQ(world_.Tools()->GetActiveTool(), tool);
    ASSERT_NE(tool->GetTextItem(), nullptr);
    EXPECT_EQ(Items(), 2);
    const QzRect placed = tool->GetTextRect();
    const QzRect measured = tool->GetTextItem()->GetText().GetMeasuredRect();
    EXPECT_EQ(placed.left, 50 + measured.left);
    EXPECT_EQ(placed.top, 40 + measured.top);
    EXPECT_GT(placed.Width(), 0);
    EXPECT_TRUE(QzRect::IsEqual(tool->GetTextItem()->GetRect(), placed));

    const QzPoint grab{int16_t(placed.left + 2), int16_t(placed.top + 2)};
    world_.Press(ClientOf(grab));
    EXPECT_TRUE(tool->IsDragging());
    world_.Move(ClientOf(QzPoint{int16_t(grab.x + 30), int16_t(grab.y + 20)}));
    world_.Release(ClientOf(QzPoint{int16_t(grab.x + 30), int16_t(grab.y + 20)}));
    const QzRect moved = tool->GetTextItem()->GetRect();
    EXPECT_EQ(moved.left, placed.left + 30);
    EXPECT_EQ(moved.top, placed.top + 20);
    EXPECT_EQ(moved.Width(), placed.Width());
}

TEST_F(QzXToolSimpleTextTest, ADragFarOffKeepsAnEightScreenPixelStripOnThePicture) {
    struct Case {
        const char* what;
        int numerator, denominator;
        int strip;  // 8 client pixels in picture pixels
    };
    const Case cases[] = {{"4/1", 4, 1, 2}, {"1/1", 1, 1, 8}, {"1/4", 1, 4, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int w = 400 * c.denominator / c.numerator, h = 300 * c.denominator / c.numerator;
        world_.Open(picture_window_test::FilledPicture(w, h, 255, 255, 255), 200, 150, c.numerator,
                    c.denominator);
        QzXToolSimpleText* tool = Text();
        ASSERT_NE(tool->GetTextItem(), nullptr);
        const QzRect placed = tool->GetTextRect();
        const QPoint grab =
            ClientOf(QzPoint{int16_t(placed.left), int16_t(placed.top)}) + QPoint(1, 1);
        // Thousands of screen pixels right and down: at 1/4 the picture
        // point lies beyond 16 bits.
        world_.Press(grab);
        world_.Move(grab + QPoint(12000, 9000));
        EXPECT_EQ(tool->GetTextRect().left, w - c.strip);
        EXPECT_EQ(tool->GetTextRect().top, h - c.strip);
        world_.Move(grab + QPoint(-12000, -9000));
        EXPECT_EQ(tool->GetTextRect().right, c.strip);
        EXPECT_EQ(tool->GetTextRect().bottom, c.strip);
        world_.Release(grab + QPoint(-12000, -9000));
        EXPECT_EQ(tool->GetTextRect().Width(), placed.Width());
        world_.Tools()->DeselectTool();  // discards the text
        EXPECT_EQ(Items(), 1);
    }
}

TEST_F(QzXToolSimpleTextTest, FixingDropsAFloatingPictureFirstAndIsOneUndoStep) {
    world_.Open(picture_window_test::FilledPicture(300, 200, 255, 255, 255), 320, 220);
    QzXImageDocument* document = world_.Document();
    QzXImage* floater = picture_window_test::FilledPicture(20, 20, 0, 0, 255);
    auto* floating = new QzXImageDisplayItem(floater);
    floating->SetRect(QzRect(200, 150, 220, 170));
    floating->SetFloating(1);
    document->AddItem(floating, 0);
    const int undo = document->GetUndoCount();
    QzXToolSimpleText* tool = Text();
    ASSERT_EQ(Items(), 3);
    const QzRect text = tool->GetTextRect();
    world_.Click(QPoint(280, 190));  // outside the text
    EXPECT_EQ(world_.Tools()->GetActiveTool(), nullptr);
    EXPECT_EQ(Items(), 1);  // the floater and the text are in the base picture
    EXPECT_EQ(document->GetUndoCount(), undo + 1);
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(picture_window_test::RgbAt(document->GetBaseImage(), 210, 160),
              (std::vector<int>{0, 0, 255}));
    // Pixels outside the text and the floater stay white.
    EXPECT_EQ(picture_window_test::RgbAt(document->GetBaseImage(), text.right + 5, text.bottom + 5),
              (std::vector<int>{255, 255, 255}));
    document->Undo();
    EXPECT_EQ(Items(), 2);  // the floater again, and no text
    EXPECT_TRUE(document->HasFloatingImage());
    EXPECT_EQ(picture_window_test::RgbAt(document->GetBaseImage(), 210, 160),
              (std::vector<int>{255, 255, 255}));
}

TEST_F(QzXToolSimpleTextTest, ADoubleClickThatEmptiesTheTextRemovesIt) {
    world_.Open(picture_window_test::FilledPicture(300, 200, 255, 255, 255), 320, 220);
    QzXToolSimpleText* tool = Text();
    ASSERT_EQ(Items(), 2);
    const QzRect first = tool->GetTextRect();
    answer_.text = "A much longer line of text";
    QTest::mouseDClick(world_.View(), Qt::LeftButton, {}, ClientOf(QzPoint{first.left, first.top}));
    ASSERT_NE(tool->GetTextItem(), nullptr);
    EXPECT_EQ(tool->GetTextRect().left, first.left);
    EXPECT_GT(tool->GetTextRect().Width(), first.Width());
    answer_.ok = 0;  // Cancel changes nothing
    QTest::mouseDClick(world_.View(), Qt::LeftButton, {}, ClientOf(QzPoint{first.left, first.top}));
    EXPECT_EQ(Items(), 2);
    answer_.ok = 1;
    answer_.text = "";
    QTest::mouseDClick(world_.View(), Qt::LeftButton, {}, ClientOf(QzPoint{first.left, first.top}));
    EXPECT_EQ(Items(), 1);
    EXPECT_EQ(world_.Tools()->GetActiveTool(), nullptr);
}

TEST_F(QzXToolSimpleTextTest, TheNextUseStartsWithTheFontAndColourChosenLast) {
    world_.Open(picture_window_test::FilledPicture(300, 200, 255, 255, 255), 320, 220);
    QzXToolSimpleText* tool = Text();
    EXPECT_EQ(seenColour_, (std::vector<uint8_t>{0, 0, 0}));
    world_.Tools()->DeselectTool();
    Text();
    EXPECT_EQ(seenColour_, (std::vector<uint8_t>{10, 200, 30}));
    // The parameter record carries font and colour to another tool.
    std::vector<uint8_t> record(size_t(tool->GetParameterSize()));
    ASSERT_EQ(tool->GetParameters(record.data()), 196);
    EXPECT_EQ(record[193], 10);
    EXPECT_EQ(record[195], 30);
    QzXToolSimpleText other;
    other.SetParameters(record.data());
    std::vector<uint8_t> again(record.size());
    other.GetParameters(again.data());
    EXPECT_EQ(again, record);
    EXPECT_EQ(other.GetFont().GetLogFont().height, tool->GetFont().GetLogFont().height);
}

}  // namespace text_tool_test
