// The program as built, started again while it runs: each later start hands
// its file to the running program and ends. Whatever the files are (empty,
// no picture, a folder, the same one again, a name with a line break) and in
// whatever order, the running program opens what it can, stays alive and
// ends normally at File > Exit. Runs on an X display with xdotool (the
// offscreen run skips it).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <string>
#include <vector>

#include "tests/app/main/gui/ProgramUnderTest.h"
#include "tests/imagefiles/jpeg/JpegFixtures.h"

namespace {

using program_test::ProgramHome;
using program_test::RunningProgram;
using program_test::WaitUntil;

void WriteProgramInput(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

class ProgramSecondStartTest : public ::testing::Test
{
protected:
    void SetUp() override {
        if (!RunningProgram::CanDrive()) GTEST_SKIP() << "needs an X display and xdotool";
        // The files handed over lie apart from the folder the program shows
        // (which stays empty): this test is about the hand-over, not the index.
        const QString pictures = Files();
        QDir().mkpath(pictures);
        // Pictures of a camera's size: opening one takes long enough for the
        // program to report progress, and to run the event loop meanwhile.
        ImageFileTest::JpegSpec spec;
        spec.width = 2400;
        spec.height = 1800;
        const std::string jpeg = ImageFileTest::EncodeJpeg(spec);
        WriteProgramInput(pictures + QStringLiteral("/one.jpg"), jpeg);
        WriteProgramInput(pictures + QStringLiteral("/two.jpg"), jpeg);
        WriteProgramInput(pictures + QStringLiteral("/three.jpg"), jpeg);
        WriteProgramInput(pictures + QStringLiteral("/line\nbreak.jpg"), jpeg);
        WriteProgramInput(pictures + QStringLiteral("/empty.jpg"), std::string());
        WriteProgramInput(pictures + QStringLiteral("/notes.txt"), "not a picture\n");
        QDir().mkpath(pictures + QStringLiteral("/folder"));
    }
    QString Path(const char* name) const {
        return Files() + QLatin1Char('/') + QString::fromUtf8(name);
    }
    QString Files() const { return home_.Scratch() + QStringLiteral("/files"); }

    ProgramHome home_;
};

// Each sequence starts the program on the Pictures folder, then starts it
// again with each file in turn; the last file is a picture, whose window
// shows in the running program's title once every request before it was
// handled.
TEST_F(ProgramSecondStartTest, LaterStartsHandTheirFilesOverInAnyOrder) {
    struct Sequence {
        const char* name;
        std::vector<const char*> files;
        const char* shownLast;  // in the title once the last one opened
    };
    const Sequence sequences[] = {
        {"an empty picture, then a picture", {"empty.jpg", "one.jpg"}, "one\\.jpg"},
        {"a picture, an empty one, a picture", {"one.jpg", "empty.jpg", "two.jpg"}, "two\\.jpg"},
        {"no picture, a folder, a picture", {"notes.txt", "folder", "two.jpg"}, "two\\.jpg"},
        {"the same picture twice", {"one.jpg", "two.jpg", "one.jpg"}, "one\\.jpg"},
        {"a name with a line break", {"empty.jpg", "line\nbreak.jpg"}, "break\\.jpg"},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        RunningProgram first;
        ASSERT_TRUE(first.Start(home_.Environment(), {home_.Pictures()}));
        const QString main = first.WaitForWindow(QStringLiteral("^Velmora Pixenta - "));
        ASSERT_FALSE(main.isEmpty()) << first.Ending() << "\n" << first.Output();
        const QStringList shown = first.Windows();
        for (const char* file : sequence.files) {
            RunningProgram later;
            ASSERT_TRUE(later.Start(home_.Environment(), {Path(file)}));
            EXPECT_TRUE(later.EndedCleanly()) << file << ": " << later.Ending() << "\n"
                                              << later.Output();
        }
        // A file that cannot be opened is told in a message, answered here.
        EXPECT_TRUE(first.WaitForTitleAnswering(
            main, QRegularExpression(QString::fromUtf8(sequence.shownLast)), shown))
            << RunningProgram::WindowTitle(main).toStdString() << "\n"
            << first.Ending() << "\n"
            << first.Output();
        ASSERT_TRUE(first.IsRunning()) << first.Ending() << "\n" << first.Output();
        first.Menu(main, QStringLiteral("f"), QStringLiteral("x"));
        EXPECT_TRUE(first.EndedCleanly()) << first.Ending() << "\n" << first.Output();
    }
}

// A file that cannot be opened is told in a message; a later start that
// comes while the message is up is not lost, and its picture opens once the
// message is answered.
TEST_F(ProgramSecondStartTest, AStartDuringAMessageIsHandledAfterIt) {
    RunningProgram first;
    ASSERT_TRUE(first.Start(home_.Environment(), {home_.Pictures()}));
    const QString main = first.WaitForWindow(QStringLiteral("^Velmora Pixenta - "));
    ASSERT_FALSE(main.isEmpty()) << first.Ending() << "\n" << first.Output();
    const QStringList before = first.Windows();
    RunningProgram gone;
    ASSERT_TRUE(gone.Start(home_.Environment(), {Path("gone.jpg")}));
    EXPECT_TRUE(gone.EndedCleanly()) << gone.Output();
    QString message;
    ASSERT_TRUE(WaitUntil([&] {
        for (const QString& window : first.Windows())
            if (!before.contains(window)) message = window;
        return !message.isEmpty() || !first.IsRunning();
    }));
    ASSERT_FALSE(message.isEmpty()) << first.Ending() << "\n" << first.Output();
    RunningProgram during;
    ASSERT_TRUE(during.Start(home_.Environment(), {Path("one.jpg")}));
    EXPECT_TRUE(during.EndedCleanly()) << during.Output();
    ASSERT_TRUE(first.IsRunning()) << first.Ending() << "\n" << first.Output();
    RunningProgram::Focus(message);
    RunningProgram::Keys({QStringLiteral("Return")});
    EXPECT_TRUE(first.WaitForTitle(main, QRegularExpression(QStringLiteral("one\\.jpg"))))
        << RunningProgram::WindowTitle(main).toStdString() << "\n"
        << first.Ending() << "\n"
        << first.Output();
    ASSERT_TRUE(first.IsRunning()) << first.Ending() << "\n" << first.Output();
    first.Menu(main, QStringLiteral("f"), QStringLiteral("x"));
    EXPECT_TRUE(first.EndedCleanly()) << first.Ending() << "\n" << first.Output();
}

// Many later starts at once: the requests arrive while earlier ones are
// still being opened.
TEST_F(ProgramSecondStartTest, ManyLaterStartsAtOnce) {
    RunningProgram first;
    ASSERT_TRUE(first.Start(home_.Environment(), {home_.Pictures()}));
    const QString main = first.WaitForWindow(QStringLiteral("^Velmora Pixenta - "));
    ASSERT_FALSE(main.isEmpty()) << first.Ending() << "\n" << first.Output();
    const QStringList shown = first.Windows();
    const char* files[] = {"empty.jpg", "one.jpg", "notes.txt", "two.jpg",  "empty.jpg",
                           "one.jpg",   "folder",  "two.jpg",   "empty.jpg"};
    std::vector<std::unique_ptr<RunningProgram>> later;
    for (const char* file : files) {
        later.push_back(std::make_unique<RunningProgram>());
        ASSERT_TRUE(later.back()->Start(home_.Environment(), {Path(file)}));
    }
    for (auto& start : later) EXPECT_TRUE(start->EndedCleanly()) << start->Output();
    // One more, after all of them: its picture shows once they were handled.
    RunningProgram last;
    ASSERT_TRUE(last.Start(home_.Environment(), {Path("three.jpg")}));
    EXPECT_TRUE(last.EndedCleanly());
    EXPECT_TRUE(
        first.WaitForTitleAnswering(main, QRegularExpression(QStringLiteral("three\\.jpg")), shown))
        << RunningProgram::WindowTitle(main).toStdString() << "\n"
        << first.Output();
    ASSERT_TRUE(first.IsRunning()) << first.Ending() << "\n" << first.Output();
    first.Menu(main, QStringLiteral("f"), QStringLiteral("x"));
    EXPECT_TRUE(first.EndedCleanly()) << first.Ending() << "\n" << first.Output();
}

}  // namespace
