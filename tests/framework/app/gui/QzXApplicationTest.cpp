// The application base: the start-up order through the hooks with a failure
// at each, the splash and printer checks of the idle pass, opening files
// (ownership, the same file by another spelling) and the single instance
// across two real processes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QProcess>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "framework/app/QzXClipboard.h"
#include "framework/app/QzXProfile.h"
#include "framework/controls/QzMessageBox.h"
#include "platform/ui/QzCmdUI.h"
#include "resources/QzCommandIds.h"
#include "tests/framework/support/AppTestSupport.h"
#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/support/TestTempDir.h"

using app_test::HookApp;
using app_test::TestDocFile;

// GoogleTest builds a new fixture object for each test, so both temporary folders are made anew
// every time and neither a file nor a stored setting passes from one test to the next through
// them.
class QzXApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override {
        // Qt needs its application object before the first widget is made, so this comes before
        // the test body can build a HookApp with its frame and dialogs.
        ui_test::EnsureUiApplication();
        ::setenv("XDG_CONFIG_HOME", configHome_.path().c_str(), 1);
    }
    void TearDown() override { ui_test::DeleteTakenWindows(); }

    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the path is returned and a test can open the file at once. A second call with the
    // same name overwrites the file.
    std::string WriteFile(const std::string& name) {
        std::ofstream(dir_.Path(name)) << "test";
        return dir_.Path(name);
    }

    TestTempDir configHome_;
    TestTempDir dir_;
};

namespace {

// The exact log of a start in which no hook fails. The tests compare whole vectors, so a hook that
// is added, dropped or moved in the start-up has to be changed here as well; the shorter logs of
// failed starts are cut from this one.
const std::vector<std::string> kFullStart = {
    "ParseCommandLine",    "LoadResourceModule",  "GetRegistryKey",           "UsesOle",
    "ShowSplash",          "LoadProfileSettings", "CreateMainFrame",          "AddDocTemplates",
    "UsesWindowPlacement", "InitApplicationData", "RegisterDocumentFileKinds"};

// Gives the log up to and including the named hook, since a hook that fails has still been called:
// "CreateMainFrame" yields the first seven names. A name that is not in kFullStart yields the
// whole list, so a misspelt hook would read as a complete start.
std::vector<std::string> StartUntil(const std::string& hook) {
    std::vector<std::string> log;
    for (const std::string& step : kFullStart) {
        log.push_back(step);
        if (step == hook) break;
    }
    return log;
}

}  // namespace

TEST_F(QzXApplicationTest, StartUpRunsTheHooksInOrderAndStopsAtAFailure) {
    struct Case {
        std::string failAt;
        bool started;
        std::vector<std::string> expected;
    };
    // Takes the log by value, so the entry is added to a copy. The 1 is the same argument that
    // File New leads to, while the time-out closes the splash with 0.
    auto withClose = [](std::vector<std::string> log) {
        log.push_back("CloseSplash 1");
        return log;
    };
    // An empty failAt matches no hook and stands for the start that succeeds. A failure in
    // CreateMainFrame or AddDocTemplates must also close the splash, so those two logs end one
    // entry after the failing hook.
    const Case cases[] = {
        {"", true, kFullStart},
        {"CreateMainFrame", false, withClose(StartUntil("CreateMainFrame"))},
        {"AddDocTemplates", false, withClose(StartUntil("AddDocTemplates"))},
        // A failed InitApplicationData leaves the splash to the program.
        {"InitApplicationData", false, StartUntil("InitApplicationData")},
        {"RegisterDocumentFileKinds", false, StartUntil("RegisterDocumentFileKinds")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("failing " + c.failAt);
        // Each case gets its own application, so the log starts empty and the failure set for one
        // case does not reach the next.
        HookApp app;
        app.failAt = c.failAt;
        EXPECT_EQ(app.InitInstance(), c.started);
        EXPECT_EQ(app.log, c.expected);
        // Holds for the failing cases too: the flag tells that start-up has ended, not that it
        // went well.
        EXPECT_TRUE(app.IsStartupFinished());
    }
}

TEST_F(QzXApplicationTest, QuietStartsShowNoSplash) {
    // The null entry is the plain start. It keeps the test from passing merely because the splash
    // never shows at all.
    for (const char* flag : std::vector<const char*>{"-Embedding", nullptr}) {
        HookApp app;
        if (flag) app.arguments << flag;
        QzCommandLineInfo info;
        app.ParseCommandLine(info);
        ASSERT_TRUE(app.InitInstance());
        // Comparing with exactly 1 also catches a splash shown twice, since the plain start would
        // then count as having none.
        const bool splash = std::count(app.log.begin(), app.log.end(), "ShowSplash") == 1;
        EXPECT_EQ(splash, flag == nullptr) << (flag ? flag : "plain");
    }
}

TEST_F(QzXApplicationTest, SplashClosesOnTimeOutOrAtOnceOnFileNew) {
    HookApp app;
    // The tick is set before InitInstance so that the splash's time counts from 1000. An idle pass
    // at 5999 leaves it open and one at 6000 closes it, which puts the limit at 5000 ticks, the
    // limit itself included.
    app.tick = 1000;
    ASSERT_TRUE(app.InitInstance());
    // Drops the start-up entries, so that whatever the log holds later comes from the idle passes
    // alone.
    app.log.clear();
    app.tick = 1000 + 4999;
    app.OnIdle(0);
    EXPECT_TRUE(app.log.empty());
    app.tick = 1000 + 5000;
    app.OnIdle(0);
    EXPECT_EQ(app.log, std::vector<std::string>{"CloseSplash 0"});

    // A second application is needed because the first has already closed its splash. Its tick is
    // never advanced, so the closing can only come from the command.
    HookApp other;
    ASSERT_TRUE(other.InitInstance());
    other.log.clear();
    other.OnCommand(kIdFileNew);
    EXPECT_EQ(other.log, std::vector<std::string>{"CloseSplash 1"});
}

namespace {
// Counts how often the printer question really goes out, which tells a fresh answer from a
// remembered one; the value returned by HasDefaultPrinter is the same in both cases.
class CountingPrinterApp : public HookApp
{
public:
    // Mutable because the overridden probe is const and still has to count.
    mutable int probes = 0;
    bool ProbeDefaultPrinter() const override {
        ++probes;
        return true;
    }
};
}  // namespace

TEST_F(QzXApplicationTest, DefaultPrinterIsAskedAtMostEvery15Seconds) {
    CountingPrinterApp app;
    EXPECT_EQ(app.HasDefaultPrinter(), 1);
    // At 15000 the remembered answer still serves and the count stays 1. At 15001 it is too old,
    // so the interval must be exceeded and not just reached.
    app.tick = 15000;
    app.OnIdle(0);
    EXPECT_EQ(app.HasDefaultPrinter(), 1);
    EXPECT_EQ(app.probes, 1);
    app.tick = 15001;
    app.OnIdle(0);
    app.HasDefaultPrinter();
    EXPECT_EQ(app.probes, 2);
    // The tick does not move here, so the third probe is due to the print setup command: after it
    // the remembered answer no longer counts, however recent it is.
    app.OnCommand(kIdFilePrintSetup);
    app.HasDefaultPrinter();
    EXPECT_EQ(app.probes, 3);
}

namespace {
// Lets a test change the printer's presence between two calls on the same application.
struct PrinterSwitchApp : HookApp {
    bool printer = true;
    bool ProbeDefaultPrinter() const override { return printer; }
};
}  // namespace

TEST_F(QzXApplicationTest, PrintSetupSetsUpTheApplicationsPrinterOnlyWithADefaultPrinter) {
    PrinterSwitchApp app;
    // Answers the dialog in place of a user, and its result is the code the dialog ends with. Both
    // returns are written as int because a lambda without a declared return type needs the same
    // type in each.
    app.answerDialog = [&app](QDialog* dialog) {
        auto* setup = dynamic_cast<QPageSetupDialog*>(dialog);
        EXPECT_NE(setup, nullptr);
        // A dialog of another type has already been recorded as a failure above; leaving here
        // keeps the null pointer from being used below.
        if (!setup) return int(QDialog::Rejected);
        // The dialog must work on the application's own printer object. With a copy, the landscape
        // setting made next would be lost when the dialog ends.
        EXPECT_EQ(setup->printer(), app.GetPrinter());
        setup->printer()->setPageOrientation(QPageLayout::Landscape);
        return int(QDialog::Accepted);
    };
    app.printer = false;
    app.OnFilePrintSetup();
    EXPECT_TRUE(app.dialogsRun.empty()) << "no default printer: no dialog";
    app.printer = true;
    // The tick has not moved since the refused call, so a remembered "no printer" would still be
    // fresh here. The dialog appears only if print setup asks anew.
    app.OnFilePrintSetup();
    ASSERT_EQ(app.dialogsRun.size(), 1u) << "the printer question was asked again";
    EXPECT_EQ(app.GetPrinter()->pageLayout().orientation(), QPageLayout::Landscape)
        << "the setup holds for later printing";
}

TEST_F(QzXApplicationTest, TheAboutCommandShowsAPlainAboutBoxWithTheTitle) {
    HookApp app;
    ASSERT_TRUE(app.InitInstance());
    // A placeholder that differs from the title makes a missing label fail the comparison with a
    // readable value, instead of comparing one empty text with another.
    QString title = QStringLiteral("(no label)");
    QString name;
    app.answerDialog = [&](QDialog* dialog) {
        // Name and title are copied while the dialog is running, so nothing has to touch the
        // dialog object after OnCommand returns.
        name = dialog->objectName();
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("title")))
            title = label->text();
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(app.OnCommand(kIdAppAbout));
    ASSERT_EQ(app.dialogsRun.size(), 1u);
    EXPECT_EQ(name, QStringLiteral("QzXApplicationAboutDlg"));
    EXPECT_EQ(title, app.GetAppTitle());
}

TEST_F(QzXApplicationTest, SaveAllSavesTheModifiedDocumentsAndIsOffWithoutThem) {
    HookApp app;
    ASSERT_TRUE(app.InitInstance());
    // The static cast relies on the application's template making TestDocument objects. A null
    // result stays null through the cast, so the checks below still see a failed opening.
    auto* kept = static_cast<app_test::TestDocument*>(
        app.OpenDocumentFile(QString::fromStdString(WriteFile("kept.tst"))));
    auto* changed = static_cast<app_test::TestDocument*>(
        app.OpenDocumentFile(QString::fromStdString(WriteFile("changed.tst"))));
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(changed, nullptr);
    constexpr unsigned kSaveAll = 32899;
    EXPECT_FALSE(app.OnCommand(kSaveAll)) << "nothing modified: the command is off";
    changed->SetModifiedFlag(true);
    EXPECT_TRUE(app.OnCommand(kSaveAll));
    // One recorded save on the changed document and none on the other shows that the command goes
    // by the modified flag and not by the list of open documents.
    EXPECT_EQ(changed->savedTo.size(), 1u);
    EXPECT_TRUE(kept->savedTo.empty());
    EXPECT_FALSE(changed->IsModified());
}

TEST_F(QzXApplicationTest, AStoredPlacementFromALargerScreenIsIgnored) {
    // On an 800 x 600 screen the default is 9/10 of it: 720 x 540.
    struct Case {
        const char* stored;
        bool used;
        QSize size;
    };
    // The first two numbers are the screen the placement was stored on and the last four are left,
    // top, right and bottom: 410 - 10 by 320 - 20 gives 400 x 300. A record cut short before the
    // rectangle, or one that holds no numbers, falls back to the default size just like one from a
    // larger screen.
    const Case cases[] = {
        {"1280 1024 0 1 -1 -1 -1 -1 10 20 410 320", false, QSize(720, 540)},
        {"800 600 0 1 -1 -1 -1 -1 10 20 410 320", true, QSize(400, 300)},
        {"800 600 0 1 -1 -1", false, QSize(720, 540)},
        {"*", false, QSize(720, 540)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The name matches the one given to the profile below, so that the application finds the
        // stored record. It is cleared at the end of each round.
        QCoreApplication::setApplicationName("PlacementTest");
        {
            // The enclosing block ends this profile before the application exists, so the
            // placement is read back from the stored settings and not through this object.
            QzXProfile profile("Software", "Velmora Japan", "PlacementTest", "Settings", nullptr);
            ASSERT_EQ(profile.WriteString("WindowPos", c.stored), 1);
        }
        HookApp app;
        app.screen = QSize(800, 600);
        ASSERT_TRUE(app.InitInstance());
        // The hook appears in the log only when a stored placement is taken, so the count tells
        // the two ways apart independently of the resulting size.
        EXPECT_EQ(std::count(app.log.begin(), app.log.end(), "AdjustWindowPlacement"),
                  c.used ? 1 : 0);
        // normalGeometry gives the size of the window in its normal state, so the comparison does
        // not depend on whether the frame was shown maximized.
        EXPECT_EQ(app.GetMainWnd()->normalGeometry().size(), c.size);
        QCoreApplication::setApplicationName(QString());
    }
}

TEST_F(QzXApplicationTest, OpeningTheSameFileAgainActivatesItsDocument) {
    HookApp app;
    ASSERT_TRUE(app.InitInstance());
    const std::string path = WriteFile("one.tst");
    // The folder has to exist although nothing is put into it: the system resolves "sub/.." step
    // by step and would fail on a missing folder.
    std::filesystem::create_directory(dir_.Path("sub"));
    std::filesystem::create_symlink(path, dir_.Path("link.tst"));
    QzDocument* first = app.OpenDocumentFile(QString::fromStdString(path));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTitle(), "one.tst");
    // Other spellings of the same file, and a name that differs in case only.
    EXPECT_EQ(app.OpenDocumentFile(QString::fromStdString(dir_.Path("sub/../one.tst"))), first);
    EXPECT_EQ(app.OpenDocumentFile(QString::fromStdString(dir_.Path("link.tst"))), first);
    // Needs a file system that tells case apart. There this is a second file, and a comparison of
    // paths that ignored case would wrongly return the first document.
    const std::string upper = WriteFile("ONE.tst");
    QzDocument* other = app.OpenDocumentFile(QString::fromStdString(upper));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    // Four successful openings leave two documents, so the two other spellings added none.
    EXPECT_EQ(app.GetDocTemplates().front()->GetDocuments().size(), 2u);
}

TEST_F(QzXApplicationTest, APathIsOpenedOnceOnItsWayToADocument) {
    HookApp app;
    ASSERT_TRUE(app.InitInstance());
    const QString path = QString::fromStdString(WriteFile("once.tst"));
    // Opens returns a reference to a counter shared by all TestDocFile objects. It is reset after
    // InitInstance, so only the opening under test is counted.
    TestDocFile::Opens() = 0;
    ASSERT_NE(app.OpenDocumentFile(path), nullptr);
    EXPECT_EQ(TestDocFile::Opens(), 1) << "finding the kind opened it; the document uses that";
    // A document file that was not opened before is opened by OpenDocFile.
    TestDocFile::Opens() = 0;
    // The new file object is handed over here: OpenDocFile either passes it on to a document or
    // deletes it, so the test must not free it.
    ASSERT_NE(app.OpenDocFile(new TestDocFile, app_test::kTestKind), nullptr);
    EXPECT_EQ(TestDocFile::Opens(), 1);
}

TEST_F(QzXApplicationTest, ShellPathsThatCannotOpenShowTheMessageOrNothing) {
    HookApp app;
    ASSERT_TRUE(app.InitInstance());
    std::vector<QString> shown;
    // The handler refers to the local vector, so it has to be removed before the test returns; the
    // last line does that.
    QzSetMessageBoxHandler([&](const QzMessageBoxRequest& r) {
        shown.push_back(r.text);
        return QMessageBox::Ok;
    });
    // An empty path and one that begins with a blank are refused silently. Only a well-formed path
    // to a file that is not there brings up a message, and that message names the path.
    EXPECT_EQ(app.OpenDocumentFile(QString()), nullptr);
    EXPECT_EQ(app.OpenDocumentFile(QStringLiteral(" x.tst")), nullptr);
    EXPECT_TRUE(shown.empty());
    const QString missing = QString::fromStdString(dir_.Path("missing.tst"));
    EXPECT_EQ(app.OpenDocumentFile(missing), nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains(missing));
    QzSetMessageBoxHandler({});
}

TEST_F(QzXApplicationTest, OpenDocFileDeletesTheFileNoDocumentTook) {
    HookApp app;
    ASSERT_TRUE(app.InitInstance());
    const QString path = QString::fromStdString(WriteFile("a.tst"));
    // The deletion counter is shared by all TestDocFile objects in the process, so the checks
    // count from its present value and not from zero.
    const int before = TestDocFile::Deleted();
    // No template of the kind, then a file whose Open fails.
    auto* file = new TestDocFile;
    file->AttachFile(nullptr);
    EXPECT_EQ(app.OpenDocFile(file, 0x20000), nullptr);
    EXPECT_EQ(TestDocFile::Deleted(), before + 1);
    // The code is shared too and makes the next Open fail. It must be back at 0 before OpenPath
    // below, which would otherwise fail for the same reason.
    TestDocFile::OpenCode() = 7;
    EXPECT_EQ(app.OpenDocFile(new TestDocFile, app_test::kTestKind), nullptr);
    TestDocFile::OpenCode() = 0;
    EXPECT_EQ(TestDocFile::Deleted(), before + 2);
    EXPECT_NE(app.OpenPath(path), nullptr);
    // No pointer to a file that is being opened may stay behind once the opening has ended,
    // whether it failed or not.
    EXPECT_EQ(QzXDocumentFile::GetOpeningDocumentFile(), nullptr);
}

namespace {
// Calls back into the application from inside its own release, which is the case where an object
// could be released twice.
class CountingClipboard : public QzXClipboard
{
public:
    explicit CountingClipboard(int* releases) : releases_(releases) {}
    void ReleaseData() override {
        ++*releases_;
        // Letting go of the data tells the application, which must not free
        // this object a second time.
        QzXApplication::Get()->SetClipboard(nullptr, 1);
    }

private:
    // The counter belongs to the test, so it can still be read after the application has let go of
    // this object.
    int* releases_;
};
}  // namespace

TEST_F(QzXApplicationTest, TheClipboardObjectIsReleasedOnce) {
    HookApp app;
    int releases = 0;
    auto* clip = new CountingClipboard(&releases);
    app.SetClipboard(clip, 1);
    app.SetClipboard(clip, 1);  // the same object again changes nothing
    EXPECT_EQ(app.GetClipboard(), clip);
    EXPECT_EQ(releases, 0);
    // This call releases the object, whose ReleaseData calls SetClipboard with null again before
    // the outer call has returned. The count of 1 shows that the inner call releases nothing.
    app.SetClipboard(nullptr, 1);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(app.GetClipboard(), nullptr);
}

// The single instance, across two processes of this test program. A child
// runs this test with its role in the environment.
TEST(QzXApplicationInstance, DISABLED_Child) {
    ui_test::EnsureUiApplication();
    // The role is set only by the parent test. When the disabled test is run by hand without it,
    // the check ends the test before an application is made.
    const char* role = std::getenv("VP_INSTANCE_ROLE");
    ASSERT_NE(role, nullptr);
    HookApp app;
    app.serverName = QString::fromUtf8(std::getenv("VP_INSTANCE_SERVER"));
    // The real arguments: gtest's flags start with '-', the path does not.
    QFile cmdline("/proc/self/cmdline");
    // The system separates the arguments in this file with zero bytes and ends the last one with a
    // zero byte too, so the split leaves an empty piece at the end, which the loop drops.
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    app.arguments.clear();
    for (const QByteArray& arg : cmdline.readAll().split('\0'))
        if (!arg.isEmpty()) app.arguments << QString::fromUtf8(arg);
    // The second process finds the first one under the shared server name, hands over its path and
    // ends without ever entering Run.
    if (std::string(role) == "second") {
        ASSERT_EQ(app.ActivatePreviousInstance(), 1);
        EXPECT_EQ(app.ExitInstance(), 0);
        return;
    }
    // A result of 0 means that no other process answers under this name, so this one goes on as
    // the first instance.
    ASSERT_EQ(app.ActivatePreviousInstance(), 0);
    int requests = 0;
    // Prints one line for each request, in the exact form that the parent compares. The document
    // count and the active title are read after the file was handled, so they already include it.
    app.onRequest = [&](const QString& path) {
        QzMainFrame* frame = app.GetMainWnd();
        QzChildFrame* active = frame->MDIGetActive();
        const auto& documents = app.GetDocTemplates().front()->GetDocuments();
        std::printf("request %s documents=%zu active=%s visible=%d\n", path.toUtf8().constData(),
                    documents.size(),
                    active && active->GetActiveDocument()
                        ? active->GetActiveDocument()->GetTitle().toUtf8().constData()
                        : "-",
                    frame->isVisible() && !frame->isMinimized() ? 1 : 0);
        // Standard output is a pipe here and therefore fully buffered. Without the flush the
        // parent would not see the line until the process ended.
        std::fflush(stdout);
        // Three is the number of steps in the parent test; both have to change together, or the
        // first process ends too early or runs into its time limit.
        if (++requests == 3) app.Quit(0);
    };
    // Run starts the program; once its loop runs, the other starts may come.
    QTimer::singleShot(0, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    // Ends a child whose requests never come. Run then returns 1, the check below fails and the
    // parent sees a failing exit code.
    QTimer::singleShot(30000, [&] { app.Quit(1); });
    EXPECT_EQ(app.Run(), 0);
}

TEST(QzXApplicationInstance, ASecondStartHandsItsFileToTheFirst) {
    ui_test::EnsureUiApplication();
    TestTempDir dir;
    const std::string a = dir.Path("a.tst"), b = dir.Path("b.tst");
    std::ofstream(a) << "a";
    std::ofstream(b) << "b";
    // The process id keeps test runs that go on at the same time from reaching each other's first
    // instance.
    const QString server = QStringLiteral("vp-instance-test-%1").arg(::getpid());
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList childArgs{"--gtest_filter=QzXApplicationInstance.DISABLED_Child",
                                "--gtest_also_run_disabled_tests"};
    auto environment = [&](const char* role) {
        // Starts from the full environment, so that the children keep settings such as the
        // display, and then adds the role, the shared server name and a common settings folder.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VP_INSTANCE_ROLE", role);
        env.insert("VP_INSTANCE_SERVER", server);
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.path()));
        return env;
    };
    QProcess first;
    first.setProcessEnvironment(environment("first"));
    // The child's errors go straight to this test's own error output, while its standard output
    // stays readable here for waitForLine.
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(program, childArgs);
    ASSERT_TRUE(first.waitForStarted(10000));
    QByteArray output;
    // Searches what has been collected before it reads more, since one read may bring several
    // lines. GoogleTest's own lines are passed over because they lack the prefix. After 300 waits
    // of up to 100 ms, about 30 seconds, it gives up and returns an empty line.
    auto waitForLine = [&](const QByteArray& start) {
        for (int i = 0; i < 300; ++i) {
            for (const QByteArray& line : output.split('\n'))
                if (line.startsWith(start)) return line;
            if (first.waitForReadyRead(100)) output += first.readAllStandardOutput();
        }
        return QByteArray();
    };
    ASSERT_FALSE(waitForLine("ready").isEmpty()) << output.constData();
    output.clear();

    // Runs a second instance to its end before the step goes on, so requests reach the first one
    // in a fixed order. Exit code 0 also means that the checks inside that child passed.
    auto runSecond = [&](const std::string& path) {
        QProcess second;
        second.setProcessEnvironment(environment("second"));
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args = childArgs;
        if (!path.empty()) args << QString::fromStdString(path);
        second.start(program, args);
        EXPECT_TRUE(second.waitForFinished(30000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
    };
    struct Step {
        std::string path;
        std::string expected;
    };
    const Step steps[] = {
        {a, "request " + a + " documents=1 active=a.tst visible=1"},
        {b, "request " + b + " documents=2 active=b.tst visible=1"},
        // Already open: its window becomes the active one, nothing new opens.
        {a, "request " + a + " documents=2 active=a.tst visible=1"},
    };
    for (const Step& step : steps) {
        runSecond(step.path);
        const QByteArray line = waitForLine("request");
        EXPECT_EQ(line.toStdString(), step.expected);
        // Cuts the output after the line just used. Otherwise the next search would find the same
        // request again and compare it with the wrong step.
        output = output.mid(output.indexOf(line) + line.size());
    }
    // The first process is not stopped from here; it quits by itself after the third request.
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardOutput().constData();
}
