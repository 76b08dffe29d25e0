// Idle passes of the top-level loop: exactly two after each quiet period
// that follows activity, none while a modal dialog or an event pump runs,
// none caused by paints (the idle handler here redraws a window on every
// quiet period, as the image view's feedback does).
#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>
#include <QWidget>

#include "platform/ui/QzMessageEvent.h"
#include "tests/platform/ui/gui/UiTestSupport.h"

namespace {

class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// Runs a script of activities, one step each time the passes of a quiet
// period are over, and writes down every pass with the step it came in.
class IdleScriptApp : public QzApp
{
public:
    std::vector<std::string> passes;
    std::string phase = "start";
    PaintCounter canvas;
    int dialogTicks = 0;
    int pumpTicks = 0;

    bool InitInstance() override {
        auto* main = new QzMainFrame;
        SetMainWnd(main);
        main->resize(300, 200);
        main->show();
        canvas.resize(50, 50);
        canvas.show();
        return true;
    }

    bool OnIdle(int count) override {
        passes.push_back(phase + ":" + std::to_string(count));
        if (count == 1) {
            canvas.update();  // its paint must not count as activity
            if (!stepScheduled_ && step_ < kSteps) {
                stepScheduled_ = true;
                QTimer::singleShot(30, [this] {
                    stepScheduled_ = false;
                    NextStep();
                });
            }
        }
        return QzApp::OnIdle(count);
    }

private:
    void NextStep() {
        switch (step_++) {
        case 0:
            phase = "message";
            QzPostMessage(&canvas, 0x500);
            break;
        case 1: {
            phase = "in dialog";
            QDialog dialog;
            QTimer tick;
            QObject::connect(&tick, &QTimer::timeout, [this, &dialog] {
                if (++dialogTicks == 3) QzPostMessage(&dialog, 0x501);
                if (dialogTicks == 5) dialog.accept();
            });
            tick.start(5);
            dialog.exec();
            phase = "after dialog";
            break;
        }
        case 2: {
            phase = "in pump";
            QTimer tick;
            QObject::connect(&tick, &QTimer::timeout, [this] { ++pumpTicks; });
            tick.start(5);
            // Until the pump has delivered a few ticks, however busy the machine.
            while (pumpTicks <= 3) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                QCoreApplication::processEvents();
            }
            phase = "after pump";
            break;
        }
        case 3:
            phase = "end";
            // Time for any stray pass to show before the end.
            QTimer::singleShot(150, [this] { Quit(0); });
            break;
        default:
            break;
        }
    }

    static constexpr int kSteps = 4;
    int step_ = 0;
    bool stepScheduled_ = false;
};

TEST(QzIdlePassesTest, TwoPassesPerQuietPeriodAndNoneInModalLoopsPumpsOrForPaints) {
    ui_test::EnsureUiApplication();
    IdleScriptApp app;
    EXPECT_EQ(app.Run(), 0);
    const std::vector<std::string> want = {
        "start:0",        "start:1",      "message:0",    "message:1", "after dialog:0",
        "after dialog:1", "after pump:0", "after pump:1", "end:0",     "end:1",
    };
    EXPECT_EQ(app.passes, want);
    EXPECT_EQ(app.dialogTicks, 5) << "the dialog ran its loop";
    EXPECT_GT(app.pumpTicks, 3) << "the pump delivered events";
    EXPECT_GE(app.canvas.paints, 5) << "every quiet period ended in a paint";
}

// An idle handler that has more to do gets further passes while nothing else
// happens.
class GreedyIdleApp : public QzApp
{
public:
    std::vector<int> passes;

    bool InitInstance() override { return true; }
    bool OnIdle(int count) override {
        passes.push_back(count);
        // The last pass asked for ends the run: its end is no activity that
        // could bring a pass of its own.
        if (count == 4) Quit(0);
        return count < 4;
    }
};

TEST(QzIdlePassesTest, PassesGoOnWhileTheHandlerAsksForMore) {
    ui_test::EnsureUiApplication();
    GreedyIdleApp app;
    app.Run();
    EXPECT_EQ(app.passes, (std::vector<int>{0, 1, 2, 3, 4}));
}

}  // namespace
