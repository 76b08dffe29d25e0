// The program as built, with a picture open: Tools > Text... followed by OK
// in the text dialog (when the picture window offers one) leaves the program
// running and answering its menus. Runs on an X display with xdotool (the
// offscreen run skips it).
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "tests/app/main/gui/ProgramUnderTest.h"
#include "tests/imagefiles/jpeg/JpegFixtures.h"

namespace {

using program_test::ProgramHome;
using program_test::RunningProgram;
using program_test::WaitUntil;

// The text dialog's text field on the screen: the long white run nearest the
// bottom of the dialog, down its middle, and across it.
QRect TextFieldOf(const QString& dialog) {
    const QImage screen = RunningProgram::Screen();
    const QRect area = RunningProgram::WindowRect(dialog).intersected(screen.rect());
    constexpr QRgb kWhite = 0xFFFFFFFF;
    constexpr int kLongRun = 40;
    const int x = area.center().x();
    int bottom = -1, top = -1;
    for (int y = area.bottom(); y >= area.top() && top < 0; --y) {
        const bool white = screen.pixel(x, y) == kWhite;
        if (white && bottom < 0) bottom = y;
        if (!white && bottom >= 0) {
            if (bottom - y >= kLongRun)
                top = y + 1;
            else
                bottom = -1;
        }
    }
    if (top < 0) return QRect();
    const int middle = (top + bottom) / 2;
    int left = x, right = x;
    while (left > area.left() && screen.pixel(left - 1, middle) == kWhite) --left;
    while (right < area.right() && screen.pixel(right + 1, middle) == kWhite) ++right;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

TEST(ProgramTextToolTest, TextToolInAPictureWindowKeepsTheProgramRunning) {
    if (!RunningProgram::CanDrive()) GTEST_SKIP() << "needs an X display and xdotool";
    ProgramHome home;
    // Apart from the Pictures folder the program shows: the picture is what
    // matters here, not the index of its folder.
    const QString picture = home.Scratch() + QStringLiteral("/photo.jpg");
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ImageFileTest::JpegSpec spec;
        spec.width = 320;
        spec.height = 240;
        file.write(QByteArray::fromStdString(ImageFileTest::EncodeJpeg(spec)));
    }
    RunningProgram program;
    ASSERT_TRUE(program.Start(home.Environment(), {picture}));
    const QString main = program.WaitForWindow(QStringLiteral("^Velmora Pixenta - "));
    ASSERT_FALSE(main.isEmpty()) << program.Ending() << "\n" << program.Output();
    ASSERT_TRUE(program.WaitForTitle(main, QRegularExpression(QStringLiteral("photo\\.jpg"))))
        << program.Ending() << "\n"
        << program.Output();
    const QStringList before = program.Windows();

    // Tools > Text... Then the Tools menu once more: it opens once the text
    // command is done, unless a text dialog (where the window offers one) is
    // up first and keeps the menu bar waiting until it is answered.
    program.Menu(main, QStringLiteral("t"), QStringLiteral("x"));
    RunningProgram::Focus(main);
    RunningProgram::Keys({QStringLiteral("alt+t")});
    QString shown;
    ASSERT_TRUE(WaitUntil([&] {
        for (const QString& window : program.Windows())
            if (!before.contains(window)) shown = window;
        return !shown.isEmpty() || !program.IsRunning();
    }));
    ASSERT_TRUE(program.IsRunning()) << program.Ending() << "\n" << program.Output();
    // A menu is a short window; the text dialog, with its font chooser, a tall one.
    constexpr int kTallerThanAnyMenu = 450;
    if (RunningProgram::WindowRect(shown).height() > kTallerThanAnyMenu) {
        RunningProgram::Screenshot("text-dialog");
        // A text in its field, then OK, which sits at the right below the
        // field, left of Cancel.
        const QRect field = TextFieldOf(shown);
        ASSERT_TRUE(field.isValid()) << "no text field found in the dialog";
        RunningProgram::Focus(shown);
        RunningProgram::Click(field.center());
        RunningProgram::Type(QStringLiteral("Hello"));
        RunningProgram::Click(QPoint(field.right() - 125, field.bottom() + 48));
        ASSERT_TRUE(WaitUntil([&] { return !program.Windows().contains(shown); }));
        ASSERT_TRUE(program.IsRunning()) << program.Ending() << "\n" << program.Output();
        program.Menu(main, QStringLiteral("t"), QStringLiteral("o"));
    } else {
        RunningProgram::Keys({QStringLiteral("o")});  // Options...
    }
    shown = program.WaitForWindow(QStringLiteral("^Options$"));
    ASSERT_FALSE(shown.isEmpty()) << program.Ending() << "\n" << program.Output();
    EXPECT_EQ(RunningProgram::WindowTitle(shown).toStdString(), "Options");
    RunningProgram::Screenshot("after-text-tool");
    RunningProgram::Keys({QStringLiteral("Escape")});
    ASSERT_TRUE(program.WaitForNoWindow(QStringLiteral("^Options$")));
    ASSERT_TRUE(program.IsRunning()) << program.Ending() << "\n" << program.Output();
    // File > Exit; a picture changed by the text is not saved.
    program.Menu(main, QStringLiteral("f"), QStringLiteral("x"));
    EXPECT_TRUE(program.EndedCleanly()) << program.Ending() << "\n" << program.Output();
}

}  // namespace
