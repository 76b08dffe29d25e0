// The program as built, with the simulated camera on a serial line: the
// camera actions a user tries first (Camera Settings, a click on the camera
// tree's root) reach the camera, and the program lives on to be closed by
// File > Exit. Every library the program loads for them must resolve all its
// symbols: one that did not ended the program at the first camera action.
// Runs on an X display with xdotool (the offscreen run skips it).
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "tests/app/main/gui/ProgramUnderTest.h"

namespace {

using program_test::CameraOnLine;
using program_test::ProgramHome;
using program_test::RunningProgram;

// The middle of the camera tree's first row on the screen. The tree is the
// lower of the two panes at the main window's left edge; down that edge the
// panes' white areas are the only long white runs, so the tree's starts where
// the last of them does.
QPoint CameraTreeRoot(const QString& mainWindow) {
    const QImage screen = RunningProgram::Screen();
    const QPoint origin = RunningProgram::WindowRect(mainWindow).topLeft();
    const int x = origin.x() + 6;
    constexpr int kLongRun = 60;
    int runStart = -1, lastLongRun = -1;
    for (int y = origin.y(); y <= screen.height(); ++y) {
        const bool white = y < screen.height() && screen.pixel(x, y) == qRgb(255, 255, 255);
        if (white && runStart < 0) runStart = y;
        if (!white && runStart >= 0) {
            if (y - runStart >= kLongRun) lastLongRun = runStart;
            runStart = -1;
        }
    }
    return lastLongRun < 0 ? QPoint(-1, -1) : QPoint(origin.x() + 40, lastLongRun + 8);
}

class ProgramCameraTest : public ::testing::Test
{
protected:
    void SetUp() override {
        if (!RunningProgram::CanDrive()) GTEST_SKIP() << "needs an X display and xdotool";
        link_ = home_.Scratch() + QStringLiteral("/camera");
        transcript_ = home_.Scratch() + QStringLiteral("/transcript.txt");
        // A camera with folders whose clock is right, on serial port 1.
        ASSERT_TRUE(camera_.Start(
            link_,
            {QStringLiteral("--awake"), QStringLiteral("--type"), QStringLiteral("VDC-90 X"),
             QStringLiteral("--id"), QStringLiteral("MYCAM"), QStringLiteral("--clock-now"),
             QStringLiteral("--folder"), QStringLiteral("100ABCDE"), QStringLiteral("--pictures"),
             QStringLiteral("3"), QStringLiteral("--picture-size"), QStringLiteral("3000"),
             QStringLiteral("--thumbnail-size"), QStringLiteral("300"),
             QStringLiteral("--transcript"), transcript_}));
        home_.WriteSettings(QStringLiteral("Com Port=1\nBaud Rate=2\n\n[Serial Ports]\nCOM1=\"") +
                            link_ + QStringLiteral("\"\n"));
    }

    // Command packets the camera received (lines of the transcript).
    int CameraCommands() {
        QFile file(transcript_);
        if (!file.open(QIODevice::ReadOnly)) return 0;
        int commands = 0;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.contains("host> Command")) ++commands;
        return commands;
    }

    ProgramHome home_;
    CameraOnLine camera_;
    QString link_;
    QString transcript_;
};

TEST_F(ProgramCameraTest, CameraSettingsAndTheCameraTreeReachTheCamera) {
    RunningProgram program;
    ASSERT_TRUE(program.Start(home_.Environment()));
    const QString main = program.WaitForWindow(QStringLiteral("^Velmora Pixenta - "));
    ASSERT_FALSE(main.isEmpty()) << program.Ending() << "\n" << program.Output();

    // Camera > Camera Settings... connects and shows the camera's settings.
    program.Menu(main, QStringLiteral("c"), QStringLiteral("s"));
    const QString settings = program.WaitForWindow(QStringLiteral("^Camera Settings$"));
    ASSERT_FALSE(settings.isEmpty()) << program.Ending() << "\n" << program.Output();
    RunningProgram::Screenshot("camera-settings");
    const int afterSettings = CameraCommands();
    EXPECT_GT(afterSettings, 0) << "the settings were read from the camera";
    RunningProgram::Keys({QStringLiteral("Escape")});
    ASSERT_TRUE(program.WaitForNoWindow(QStringLiteral("^Camera Settings$")));
    ASSERT_TRUE(program.IsRunning()) << program.Ending() << "\n" << program.Output();

    // A click on the camera tree's root shows the camera's pictures in the
    // camera index, which the main window's title then names.
    const QPoint root = CameraTreeRoot(main);
    ASSERT_GE(root.y(), 0) << "no camera tree found on the screen";
    RunningProgram::Click(root);
    EXPECT_TRUE(program.WaitForTitle(main, QRegularExpression(QStringLiteral("100ABCDE"))))
        << RunningProgram::WindowTitle(main).toStdString() << "\n"
        << program.Ending() << "\n"
        << program.Output();
    RunningProgram::Screenshot("camera-index");
    EXPECT_GT(CameraCommands(), afterSettings) << "the pictures were listed from the camera";

    // File > Exit ends it normally.
    ASSERT_TRUE(program.IsRunning()) << program.Ending() << "\n" << program.Output();
    program.Menu(main, QStringLiteral("f"), QStringLiteral("x"));
    EXPECT_TRUE(program.EndedCleanly()) << program.Ending() << "\n" << program.Output();
}

}  // namespace
