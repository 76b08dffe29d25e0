// The add-text dialog: the font goes in and comes back as the same built
// font, the text keeps its CR LF breaks through the text field, and the
// colour comes from the colour button's dialog.
#include <gtest/gtest.h>

#include <QFontDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <vector>

#include "framework/text/QzXAddTextDialog.h"
#include "tests/platform/ui/gui/UiTestSupport.h"

namespace {

// Each test builds the dialog directly and never runs it modally: values go in through setters,
// user actions are imitated on its child widgets, and getters show what came back. The fixture
// makes the application first, since no widget can exist without one, and empties the static
// colour chooser after each test.
class QzXAddTextDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { ui_test::EnsureUiApplication(); }
    // The chooser outlives the dialog, and the colour test's lambda refers to that test's locals,
    // so leaving it set would leave dangling references.
    void TearDown() override { QzXAddTextDialog::SetColorChooser({}); }
};

TEST_F(QzXAddTextDialogTest, TheFontComesBackAsItWentIn) {
    struct Case {
        const char* face;
        int tenths;
        int bold;
    };
    const Case cases[] = {{"Liberation Serif", 180, 1}, {"Liberation Sans", 120, 0}};
    for (const Case& c : cases) {
        QzXFontInfo start;
        start.SetResolution(start.GetResolution());
        start.SetFaceName(QzString(c.face));
        start.SetPointSize(c.tenths);
        start.SetBold(c.bold);
        QzXAddTextDialog dialog(875, nullptr, 0x101, nullptr, nullptr);
        dialog.SetInitialFont(&start);
        QzXFontInfo chosen;
        ASSERT_EQ(dialog.GetCurrentFont(&chosen), 1);
        const QzLogFont& in = start.GetLogFont();
        const QzLogFont& out = chosen.GetLogFont();
        EXPECT_STREQ(out.faceName, c.face);
        EXPECT_EQ(out.height, in.height) << c.face;
        EXPECT_EQ(out.weight, c.bold ? 700 : 400);
        QzString face;
        dialog.GetFaceName(&face);
        EXPECT_STREQ(face.GetText(), c.face);
        // The size in points at the screen's resolution, in tenths.
        const double points = -in.height * 72.0 / start.GetResolution();
        // The expected size comes from the whole-pixel height, not from c.tenths, because rounding
        // can lose a fraction: at 96 dpi, 100 tenths become 13 pixels, which is 9.75 points. Here
        // 180 tenths would give 24 pixels and exactly 18 points.
        EXPECT_NEAR(dialog.GetPointSize(), points * 10, 0.5);
    }
    QzXAddTextDialog dialog(0, nullptr, 0x1, nullptr, nullptr);
    EXPECT_EQ(dialog.GetCurrentFont(nullptr), 0);
    EXPECT_EQ(dialog.GetFlags(), 0x101u) << "effects always; no template without an id";
    QzXAddTextDialog templated(875, nullptr, 0x1, nullptr, nullptr);
    // The id 875 adds 0x10 to the 0x100 that is set either way: 0x1 + 0x10 + 0x100.
    EXPECT_EQ(templated.GetFlags(), 0x111u);
}

TEST_F(QzXAddTextDialogTest, TheTextKeepsItsCrLfBreaksThroughTheField) {
    QzXAddTextDialog dialog(875, nullptr, 0x101, nullptr, nullptr);
    dialog.SetText(QzString("First\r\n\r\nThird"));
    EXPECT_EQ(dialog.TextField()->toPlainText(), QStringLiteral("First\n\nThird"));
    QzString text;
    // Bytes with both characters of each break: 5 + 2 + 2 + 5, though the field itself holds 12
    // characters.
    EXPECT_EQ(dialog.GetText(&text), 14);
    dialog.TextField()->setPlainText(QStringLiteral("Über\nzwei"));
    // The field is read back on OK only.
    EXPECT_EQ(dialog.GetText(&text), 14);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetText(&text), 11) << "\"Über\" is five bytes, CR LF two, \"zwei\" four";
    // The literal is split because a hex escape takes in every hex digit after it, and the "be" of
    // "ber" would be read as part of \x9C.
    EXPECT_STREQ(text.GetText(),
                 "\xC3\x9C"
                 "ber\r\nzwei");
}

TEST_F(QzXAddTextDialogTest, TheColourComesFromTheColourButton) {
    QzXAddTextDialog dialog(875, nullptr, 0x101, nullptr, nullptr);
    const uint8_t red[3] = {200, 10, 20};
    dialog.SetTextColor(red);
    QColor started;
    bool choose = true;
    // The colour is written even when the answer is false, so the cancelled click shows that the
    // dialog ignores it. Capturing by reference lets choose change between clicks.
    QzXAddTextDialog::SetColorChooser([&](const QColor& start, QColor* chosen) {
        started = start;
        *chosen = QColor(1, 2, 3);
        return choose;
    });
    choose = false;
    QTest::mouseClick(dialog.ColorButton(), Qt::LeftButton);
    EXPECT_EQ(started, QColor(200, 10, 20)) << "the colour dialog starts from the text's";
    EXPECT_EQ(dialog.GetTextColor()[0], 200) << "cancelled: unchanged";
    choose = true;
    QTest::mouseClick(dialog.ColorButton(), Qt::LeftButton);
    EXPECT_EQ(std::vector<int>(dialog.GetTextColor(), dialog.GetTextColor() + 3),
              (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(dialog.ColorButton()->objectName(), QStringLiteral("1871"));
    EXPECT_EQ(dialog.TextField()->objectName(), QStringLiteral("1870"));
}

}  // namespace
