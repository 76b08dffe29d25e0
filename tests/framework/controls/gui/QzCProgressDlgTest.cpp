// The progress dialog on a real (offscreen) application: delayed show with an
// injected clock, Cancel, input kept from the main window, texts, busy pulse.
#include "framework/app/QzXUIContext.h"
#include "framework/controls/QzCProgressDlg.h"
#include "framework/controls/QzXProgress.h"
#include "platform/ui/QzQtApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// GoogleTest runs SetUp once before the first test and TearDown after the last, so all widget
// tests share one application object. Qt needs it to exist before any widget is made.
class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override {
        // QApplication keeps a reference to argc and uses argv for its whole life, so these must
        // outlive SetUp. As locals that are not static they would dangle once it returned.
        static int argc = 1;
        static char name[] = "test_framework_gui";
        static char* argv[] = {name, nullptr};
        // The program's own kind: the application tests run its event loop.
        app_ = new QzQtApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QApplication* app_ = nullptr;
};

// The initialiser runs before main, which is early enough for RUN_ALL_TESTS to find the
// environment. GoogleTest takes ownership of it, so nothing here deletes it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A context whose time is a plain number: a test adds milliseconds to now and the next report sees
// them, with no real waiting.
struct Clocked {
    int64_t now = 1000;
    QzXBasicUIContext ctx;
    Clocked() {
        // The clock holds the address of this object, so a Clocked must stay where it was built. A
        // copy would still read the time of the first one.
        ctx.SetClock([this] { return now; });
    }
};

TEST(QzCProgressDlg, ShownOnlyAtTheFirstReportAfterTheDelay) {
    struct Case {
        const char* name;
        bool busy;
    } cases[] = {{"percent", false}, {"busy steps", true}};
    for (const Case& c : cases) {
        Clocked t;
        {
            // Making the progress already creates the dialog in the context, but hidden. The end
            // of this block destroys the progress and takes the dialog along.
            QzXProgress p(&t.ctx);
            if (c.busy) p.SetBusy();
            QzCProgressDlg* dlg = t.ctx.GetDialog();
            ASSERT_NE(dlg, nullptr) << c.name;
            EXPECT_FALSE(dlg->isVisible());
            // The limit is inclusive: the report at 1999 ms leaves the dialog hidden, the one at
            // 2000 ms shows it. Moving the clock between them changes nothing, because the elapsed
            // time is looked at during a report.
            t.now += 1999;
            p.SetPos(10);
            EXPECT_FALSE(dlg->isVisible()) << c.name << " at 1999 ms";
            t.now += 1;
            EXPECT_FALSE(dlg->isVisible()) << c.name << ": nothing shows between reports";
            p.SetPos(20);
            EXPECT_TRUE(dlg->isVisible()) << c.name << " at 2000 ms";
            EXPECT_EQ(t.ctx.IsShowPending(), 0);
        }
        EXPECT_EQ(t.ctx.GetDialog(), nullptr) << c.name << ": the dialog goes with the operation";
    }
}

TEST(QzCProgressDlg, ShortOperationsNeverShowIt) {
    Clocked t;
    {
        QzXProgress p(&t.ctx);
        // Eleven reports, 150 ms apart, end at 1650 ms, still below the 2000 ms limit. The pointer
        // from GetDialog is valid throughout because p lives as long as the loop.
        for (int i = 0; i <= 100; i += 10) {
            t.now += 150;
            p.SetPos(i);
            ASSERT_FALSE(t.ctx.GetDialog()->isVisible());
        }
    }
    // Without the delay the dialog shows at once; a clock that went backwards
    // counts as time passed.
    t.ctx.SetDelayedShow(0);
    {
        QzXProgress p(&t.ctx);
        EXPECT_TRUE(t.ctx.GetDialog()->isVisible());
    }
    // A delay of 1 ms keeps the dialog from showing at construction. The clock then gives an
    // elapsed time of -5, which is less than 1, yet the report must show the dialog; otherwise a
    // clock set back could hide it for a long time.
    t.ctx.SetDelayedShow(1);
    {
        QzXProgress p(&t.ctx);
        t.now -= 5;
        p.SetPos(1);
        EXPECT_TRUE(t.ctx.GetDialog()->isVisible());
    }
}

TEST(QzCProgressDlg, CancelMakesEveryLevelAnswerCancelled) {
    Clocked t;
    QzXProgress outer(&t.ctx);
    QzXProgress inner(&t.ctx);
    // 2500 ms is past the limit, so the report of the inner level brings up the one dialog both
    // levels share.
    t.now += 2500;
    inner.SetPos(5);
    QzCProgressDlg* dlg = t.ctx.GetDialog();
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_EQ(inner.IsCancelled(), 0);
    QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton);
    EXPECT_EQ(inner.IsCancelled(), 1);
    // The outer level made no report of its own since the click, so the cancel state has to be
    // common to all levels of the context.
    EXPECT_EQ(outer.IsCancelled(), 1);
    EXPECT_TRUE(dlg->isVisible()) << "the dialog stays open until the operation ends";
}

TEST(QzCProgressDlg, MainWindowInputIsSwallowedWithoutGreying) {
    QMainWindow main;
    auto* button = new QPushButton("Go", &main);
    main.setCentralWidget(button);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    // This click proves that the button works before any progress exists. Without it, an unchanged
    // count further down could also mean a button that never reacted.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    Clocked t;
    {
        QzXProgress p(&t.ctx);  // the dialog is still hidden: input is kept away already
        QTest::mouseClick(button, Qt::LeftButton);
        // Space would press a focused button just as the mouse does, so both ways in are tried
        // while the dialog is hidden.
        QTest::keyClick(button, Qt::Key_Space);
        p.SetPos(50);
        EXPECT_EQ(clicks, 1);
        // The widgets must stay enabled: input has to be stopped before it reaches them, not by
        // disabling the window, which would draw it grey.
        EXPECT_TRUE(main.isEnabled());
        EXPECT_TRUE(button->isEnabled());
        t.now += 3000;
        p.SetPos(60);
        QzCProgressDlg* dlg = t.ctx.GetDialog();
        ASSERT_TRUE(dlg->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(clicks, 1);
        QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton);  // the dialog itself works
        EXPECT_EQ(p.IsCancelled(), 1);
    }
    // With the progress gone, input reaches the window again. The count goes from 1 to exactly 2,
    // so the swallowed clicks were dropped and not kept for later.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
}

// A question the operation itself asks while it runs takes its answer; so
// does the Cancel of an operation started from a modal dialog, whose own
// buttons are kept away meanwhile.
TEST(QzCProgressDlg, DialogsOfTheOperationTakeInput) {
    Clocked t;
    {
        QzXProgress p(&t.ctx);
        t.now += 3000;
        p.SetPos(10);
        QDialog question;
        auto* yes = new QPushButton("Yes", &question);
        QObject::connect(yes, &QPushButton::clicked, &question, &QDialog::accept);
        // exec() below blocks in its own event loop, so the click is queued beforehand and runs
        // once that loop turns. The question is the context object of both timers, so a timer
        // still pending when it is destroyed is dropped.
        QTimer::singleShot(0, &question, [&question, yes] {
            QTest::mouseClick(yes, Qt::LeftButton);
            // A click that was swallowed leaves the question up: it goes.
            QTimer::singleShot(0, &question, [&question] { question.reject(); });
        });
        // Accepted can only come from the click on Yes. Had the click been swallowed, the second
        // timer would have ended the loop with Rejected.
        EXPECT_EQ(question.exec(), QDialog::Accepted);
    }

    QDialog find;
    auto* ok = new QPushButton("OK", &find);
    int oks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++oks; });
    int cancelled = -1;
    // This runs inside find.exec(), so the operation starts while find is the active modal dialog.
    // The progress dialog must then take clicks although it was opened on top of a modal one.
    QTimer::singleShot(0, [&] {
        Clocked inner;
        {
            QzXProgress p(&inner.ctx);
            inner.now += 3000;
            p.SetPos(10);
            QzCProgressDlg* dlg = inner.ctx.GetDialog();
            ASSERT_NE(dlg, nullptr);
            ASSERT_TRUE(dlg->isVisible());
            QTest::mouseClick(ok, Qt::LeftButton);
            QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton);
            // Read while p still exists; the block ends the operation before find is closed.
            cancelled = p.IsCancelled();
        }
        find.reject();
    });
    find.exec();
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(oks, 0);
}

TEST(QzCProgressDlg, OnlyTheOutermostTextAndTheOverallPercentShow) {
    Clocked t;
    QzXProgress outer(&t.ctx);
    outer.SetText("Reading");
    // One step of four is worth 25%, so the outer level stands at 25. The inner level, halfway
    // through its own range, adds half of the next step: 25 + 12.5 = 37.5, shown as 38.
    outer.SetRange(0, 4);
    outer.SetPos(1);
    QzXProgress inner(&t.ctx);
    inner.SetText("inner step");
    inner.SetPos(50);
    QzCProgressDlg* dlg = t.ctx.GetDialog();
    EXPECT_EQ(dlg->TextLabel()->text(), QString("Reading"));
    EXPECT_EQ(dlg->PercentLabel()->text(), QString(" 38% "));
    EXPECT_EQ(dlg->Bar()->value(), 38);
}

TEST(QzCProgressDlg, BusyPulseMovesEverySecondStepAndWraps) {
    Clocked t;
    t.ctx.SetDelayedShow(0);
    QzXProgress p(&t.ctx);
    p.SetBusy();
    QzCProgressDlg* dlg = t.ctx.GetDialog();
    EXPECT_TRUE(dlg->BusyArea()->isVisible());
    EXPECT_FALSE(dlg->Bar()->isVisible());
    // The position is half the number of steps, rounded down: step 1 gives 0, steps 2 and 3 give
    // 1, steps 4 and 5 give 2, step 6 gives 3.
    const int want[] = {0, 1, 1, 2, 2, 3};
    for (int i = 0; i < 6; ++i) {
        p.Step(1);
        EXPECT_EQ(dlg->GetBusyPosition(), want[i]) << "step " << i + 1;
    }
    // 194 more steps make 200 in all; half of that is 100, where the position goes back to 0.
    for (int i = 6; i < 200; ++i) p.Step(1);
    EXPECT_EQ(dlg->GetBusyPosition(), 0);  // reached 100 and started again
    p.Step(1);
    p.Step(1);
    EXPECT_EQ(dlg->GetBusyPosition(), 1);
}

TEST(QzCProgressDlg, BusyTraceGeometry) {
    // The trace is a flat line at half height with one pulse starting at pos. For height 20 the
    // pulse runs through y 0, 19, 10, 5, 15 and back to 10, at offsets 5, 15, 20, 22, 27 and 29.
    // At pos 50 it ends at x 79 and a last point at x 100 closes the line; at pos 90 it ends at
    // 119, beyond the width, so that point is left out.
    struct Case {
        int w, h, pos;
        QPolygon want;
    } cases[] = {
        {100, 20, 0,
         QPolygon({{0, 10},
                   {0, 10},
                   {5, 0},
                   {15, 19},
                   {20, 10},
                   {22, 5},
                   {27, 15},
                   {29, 10},
                   {100, 10}})},
        {100, 20, 50,
         QPolygon({{0, 10},
                   {50, 10},
                   {55, 0},
                   {65, 19},
                   {70, 10},
                   {72, 5},
                   {77, 15},
                   {79, 10},
                   {100, 10}})},
        {100, 20, 90,  // runs past the end: no closing line
         QPolygon(
             {{0, 10}, {90, 10}, {95, 0}, {105, 19}, {110, 10}, {112, 5}, {117, 15}, {119, 10}})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QzCProgressDlg::BusyTrace(c.w, c.h, c.pos), c.want) << c.pos;
}

}  // namespace
