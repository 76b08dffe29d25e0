// The small controls: state buttons in groups, with mouse, key and drawing;
// the combo box filled from a resource string and chosen by value; the view
// container keeping its client over the pane; the dialog separator.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMdiArea>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <string>

#include "framework/controls/CStateBitmapButton.h"
#include "framework/controls/QzCComboBox.h"
#include "framework/controls/QzCDialogSeparator.h"
#include "framework/windows/QzXViewContainer.h"
#include "resources/QzResourceModule.h"
#include "tests/framework/support/DrawingTestSupport.h"

namespace {

// One flat colour for each picture lets a single pixel tell which picture a button has drawn.
QPixmap SolidPicture(Qt::GlobalColor colour) {
    QPixmap picture(8, 8);
    picture.fill(colour);
    return picture;
}

// The parent owns the button. Groups follow the order of the children in the parent, so the order
// in which a test calls this function decides which buttons belong together.
CStateBitmapButton* MakeStateButton(QWidget* parent, bool groupStart) {
    auto* button = new CStateBitmapButton(parent);
    button->LoadBitmaps(SolidPicture(Qt::red), SolidPicture(Qt::green), SolidPicture(Qt::blue),
                        SolidPicture(Qt::gray));
    // The size follows the 8 x 8 pictures. The mouse tests rely on it: (4, 4) lies inside the
    // button and (40, 40) outside.
    button->SizeToContent();
    CStateBitmapButton::SetGroupStart(button, groupStart);
    return button;
}

TEST(CStateBitmapButton, CheckingOneUnchecksTheOtherOfItsGroupOnly) {
    drawing_test::EnsureApplication();
    // Groups: a1 a2 a3 | b1 b2 | (a label) c1.
    QWidget parent;
    CStateBitmapButton* a1 = MakeStateButton(&parent, true);
    CStateBitmapButton* a2 = MakeStateButton(&parent, false);
    CStateBitmapButton* a3 = MakeStateButton(&parent, false);
    CStateBitmapButton* b1 = MakeStateButton(&parent, true);
    CStateBitmapButton* b2 = MakeStateButton(&parent, false);
    // A group may start at a widget that is no state button. c1 has no start mark itself, yet the
    // label before it separates it from b1 and b2.
    CStateBitmapButton::SetGroupStart(new QLabel("Size", &parent), true);
    CStateBitmapButton* c1 = MakeStateButton(&parent, false);
    CStateBitmapButton* buttons[] = {a1, a2, a3, b1, b2, c1};
    // Gives one digit for each button in the order of the array, so a failed step shows the whole
    // pattern at once.
    auto states = [&buttons] {
        std::string s;
        for (CStateBitmapButton* b : buttons) s += b->GetCheck() ? '1' : '0';
        return s;
    };
    // The steps build on each other: each starts from the state the one before has left. The last
    // one, for example, turns 100011 into 100101: b1 replaces b2, while a1 and c1 belong to other
    // groups and keep their check.
    const struct Step {
        CStateBitmapButton* check;
        const char* want;  // a1 a2 a3 b1 b2 c1
    } steps[] = {
        {a2, "010000"},
        // b1 starts its group: nothing before it is of its group.
        {b1, "010100"},
        {a3, "001100"},  // a2 is found before a3
        {b2, "001010"},
        {a1, "100010"},  // a3 is found after a1
        {a1, "100010"},  // checking a checked button does nothing
        {c1, "100011"},  // the label ends the b group
        {b1, "100101"},
    };
    for (const Step& step : steps) {
        step.check->SetCheck(1);
        EXPECT_EQ(states(), step.want);
    }
}

TEST(CStateBitmapButton, AClickChecksOnceAndThenDoesNothing) {
    drawing_test::EnsureApplication();
    QWidget parent;
    CStateBitmapButton* button = MakeStateButton(&parent, true);
    // Counts the clicked signal, which code using the button would react to. The check state alone
    // would not show a second, unwanted signal.
    QSignalSpy clicks(button, &QAbstractButton::clicked);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->GetCheck(), 1);
    EXPECT_EQ(clicks.count(), 1);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->GetCheck(), 1);
    EXPECT_EQ(clicks.count(), 1) << "a checked button gives no click";
    // The ignored click must not leave the button in its pressed state either.
    EXPECT_FALSE(button->isDown());

    CStateBitmapButton* other = MakeStateButton(&parent, false);
    QSignalSpy otherClicks(other, &QAbstractButton::clicked);
    // A press inside and a release outside is how a user takes a click back, so neither the check
    // nor the signal may follow.
    QTest::mousePress(other, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseRelease(other, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(other->GetCheck(), 0) << "released outside";
    EXPECT_EQ(otherClicks.count(), 0);

    // The keyboard has to do the same as the mouse, including clearing the other button of the
    // group.
    QTest::keyClick(other, Qt::Key_Space);
    EXPECT_EQ(other->GetCheck(), 1);
    EXPECT_EQ(button->GetCheck(), 0);
}

TEST(CStateBitmapButton, ACheckedButtonIsDrawnDownWhileEnabled) {
    drawing_test::EnsureApplication();
    QWidget parent;
    CStateBitmapButton* button = MakeStateButton(&parent, true);
    // grab() paints the widget into a picture without showing it. The pixel is the middle of the 8
    // x 8 button, away from its edges.
    auto drawn = [button] { return QColor(button->grab().toImage().pixel(4, 4)); };
    EXPECT_EQ(drawn(), QColor(Qt::red));
    button->SetCheck(1);
    EXPECT_EQ(drawn(), QColor(Qt::green));
    // The button is still checked here, so the disabled picture takes precedence over the checked
    // one.
    button->setEnabled(false);
    EXPECT_EQ(drawn(), QColor(Qt::gray));
}

// The control tests' own string module as the current one while it lives.
class ControlTestStrings
{
public:
    // The module current so far is noted first, as previous_ is declared before module_. A failed
    // open leaves null as the current module, so the test has to ask IsOpen before it loads
    // strings.
    ControlTestStrings()
        : previous_(QzResourceModule::Current()),
          module_(QzResourceModule::Open("FrameworkTestStrings.so")) {
        QzResourceModule::SetCurrent(module_.get());
    }
    // The old module becomes current again before module_ is destroyed.
    ~ControlTestStrings() { QzResourceModule::SetCurrent(previous_); }
    bool IsOpen() const { return module_ != nullptr; }

private:
    QzResourceModule* previous_;
    std::unique_ptr<QzResourceModule> module_;
};

QStringList ComboItems(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
    return items;
}

TEST(QzCComboBox, ItemsComeFromTheStringUpToItsFirstEmptyPart) {
    drawing_test::EnsureApplication();
    ControlTestStrings strings;
    ASSERT_TRUE(strings.IsOpen());
    const struct Case {
        unsigned id;  // the texts are in fixtures/FrameworkTestStrings.cpp
        int want;
        QStringList items;
    } cases[] = {
        {1, 3, {"Red", "Green", "Blue"}},
        {2, 1, {"Red"}},  // "Red||Blue"
        {3, 2, {"Red", "Green"}},
        {5, 0, {}},  // "|Red"
        {6, 1, {"One item"}},
    };
    // One box serves all cases, so each load also has to remove the items of the load before it:
    // string 5 leaves the box empty after the two items of string 3.
    QzCComboBox box;
    for (const Case& c : cases) {
        EXPECT_EQ(box.LoadItems(c.id), c.want) << "string " << c.id;
        EXPECT_EQ(ComboItems(box), c.items) << "string " << c.id;
    }
    // Gives the box known items first. A missing string answers -1 and leaves them alone, unlike
    // string 5, which exists, holds no item and answers 0.
    box.LoadItems(1);
    EXPECT_EQ(box.LoadItems(99), -1) << "no such string";
    EXPECT_EQ(ComboItems(box), QStringList({"Red", "Green", "Blue"})) << "the items stay";
}

TEST(QzCComboBox, ChosenByValue) {
    drawing_test::EnsureApplication();
    QzCComboBox box;
    box.addItems({"Small", "Medium", "Large"});
    // There is no value table yet, so the value is simply the index of the current item.
    EXPECT_EQ(box.GetSelectedValue(), 0) << "the first item is selected as it is added";

    const int values[] = {10, 20, 30};
    box.SetItemValues(values, 3);
    // A value is looked up in the table first, then tried as an index, and otherwise clears the
    // selection. So 20 is found at index 1, while 2 is not in the table and selects index 2, whose
    // value is 30. The last row shows that a selection can be made again after none was left.
    const struct Case {
        int select;
        int wantIndex;
        int wantValue;
    } withTable[] = {
        {20, 1, 20},
        {2, 2, 30},   // no item has 2: taken as the index
        {7, -1, -1},  // nor is 7 an index: nothing selected
        {10, 0, 10},
    };
    for (const Case& c : withTable) {
        box.SelectValue(c.select);
        EXPECT_EQ(box.currentIndex(), c.wantIndex) << c.select;
        EXPECT_EQ(box.GetSelectedValue(), c.wantValue) << c.select;
    }
    // The table now covers the first item alone. Index 2 lies beyond it, so its value is the index
    // itself.
    box.SetItemValues(values, 1);  // a table shorter than the list
    box.SelectValue(2);
    EXPECT_EQ(box.GetSelectedValue(), 2);
    // An empty table brings back the plain state, in which value and index are the same.
    box.SetItemValues(nullptr, 0);
    box.SelectValue(1);
    EXPECT_EQ(box.GetSelectedValue(), 1);
}

TEST(QzXViewContainer, TheClientCoversThePane) {
    drawing_test::EnsureApplication();
    QzXViewContainer container;
    container.resize(300, 200);
    container.show();
    auto* area = new QMdiArea;
    // Setting the client makes it a child of the container, fits it to the pane and shows it. No
    // event loop runs before the checks, so all this must happen within the call.
    container.SetClient(area);
    EXPECT_EQ(area->parentWidget(), &container);
    EXPECT_EQ(area->geometry(), QRect(0, 0, 300, 200));
    EXPECT_TRUE(area->isVisible());
    container.resize(420, 250);
    EXPECT_EQ(area->geometry(), QRect(0, 0, 420, 250));

    auto* other = new QWidget;
    container.SetClient(other);
    // The old client has no parent any more, so nobody else deletes it; the test does so at the
    // end. The new client is a child and goes with the container.
    EXPECT_EQ(area->parentWidget(), nullptr) << "the old client is given back";
    EXPECT_FALSE(area->isVisible());
    EXPECT_EQ(other->geometry(), QRect(0, 0, 420, 250));
    delete area;
}

TEST(QzCDialogSeparator, ARaisedLineOverTheButtonFace) {
    drawing_test::EnsureApplication();
    QzCDialogSeparator separator;
    QPalette palette = separator.palette();
    // Three colours that cannot be confused replace the palette entries, so each pixel tells which
    // role painted it.
    palette.setColor(QPalette::Light, Qt::red);
    palette.setColor(QPalette::Dark, Qt::blue);
    palette.setColor(QPalette::Button, Qt::green);
    separator.setPalette(palette);
    separator.resize(10, 4);
    const QImage drawn = separator.grab().toImage();
    // On the 10 x 4 widget the light edge covers x 0 to 8 at the top and y 0 to 2 at the left. The
    // corners at (9, 0) and (0, 3) belong to the dark edge, which runs over the full height and
    // width. What is left inside has the button colour.
    const struct Case {
        int x, y;
        Qt::GlobalColor want;
    } cases[] = {
        {0, 0, Qt::red},  {8, 0, Qt::red},   {0, 2, Qt::red},    // top and left
        {9, 0, Qt::blue}, {9, 3, Qt::blue},  {0, 3, Qt::blue},   // right and bottom, whole
        {5, 3, Qt::blue}, {5, 1, Qt::green}, {8, 2, Qt::green},  // inside
    };
    for (const Case& c : cases)
        EXPECT_EQ(QColor(drawn.pixel(c.x, c.y)), QColor(c.want)) << c.x << "," << c.y;
}

}  // namespace
