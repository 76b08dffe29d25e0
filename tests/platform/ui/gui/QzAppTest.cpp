// Start-up and exit: a failed start-up destroys the main frame and still
// exits; closing the main frame asks every document, closes them all and
// ends the loop before the exit; the numeric locale stays "C" under a user
// locale with a decimal comma.
#include <gtest/gtest.h>

#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

using ui_test::Trace;
using ui_test::TraceDocument;

class TraceMainFrame : public QzMainFrame
{
public:
    explicit TraceMainFrame(Trace* trace) : trace_(trace) {}
    ~TraceMainFrame() override { trace_->push_back("main frame deleted"); }

private:
    Trace* trace_;
};

// An application whose start-up makes a main frame and a template of traced
// documents, then runs the test's own steps.
class StartupApp : public QzApp
{
public:
    Trace trace;
    bool initAnswer = true;
    std::function<void(StartupApp&)> atStart;  // the last step of InitInstance
    int idlePasses = 0;

    ~StartupApp() override {
        // A main frame still there writes into the trace as it goes.
        if (QzMainFrame* main = GetMainWnd()) {
            SetMainWnd(nullptr);
            delete main;
        }
    }

    bool InitInstance() override {
        trace.push_back("InitInstance");
        auto* main = new TraceMainFrame(&trace);
        SetMainWnd(main);
        main->show();
        pictures = new QzDocTemplate(
            ui_test::kPictureDocString,
            [this] { return new TraceDocument(&trace, "doc" + std::to_string(++made_)); },
            [] { return new QzChildFrame; }, [] { return new QzView; });
        AddDocTemplate(pictures);
        if (atStart) atStart(*this);
        return initAnswer;
    }
    int ExitInstance() override {
        trace.push_back(GetMainWnd() == nullptr ? "ExitInstance"
                                                : "ExitInstance, main frame there");
        return 40 + QzApp::ExitInstance();
    }
    bool OnIdle(int count) override {
        ++idlePasses;
        return QzApp::OnIdle(count);
    }

    QzDocTemplate* pictures = nullptr;

private:
    int made_ = 0;
};

class QzAppTest : public ::testing::Test
{
protected:
    void SetUp() override { ui_test::EnsureUiApplication(); }
};

TEST_F(QzAppTest, AFailedStartUpDestroysTheMainFrameAndStillExits) {
    StartupApp app;
    app.initAnswer = false;
    EXPECT_EQ(app.Run(), 40);
    EXPECT_EQ(app.trace, (Trace{"InitInstance", "main frame deleted", "ExitInstance"}));
    EXPECT_EQ(app.idlePasses, 0) << "no loop ran";
}

TEST_F(QzAppTest, QuitDuringStartUpSkipsTheLoop) {
    StartupApp app;
    app.atStart = [](StartupApp& self) { self.Quit(2); };
    EXPECT_EQ(app.Run(), 42);
    EXPECT_EQ(app.trace, (Trace{"InitInstance", "main frame deleted", "ExitInstance"}));
    EXPECT_EQ(app.idlePasses, 0);
}

TEST_F(QzAppTest, ClosingTheMainFrameAsksAllClosesAllThenEnds) {
    StartupApp app;
    app.atStart = [](StartupApp& self) {
        self.pictures->OpenDocumentFile(std::nullopt);
        auto* second = static_cast<TraceDocument*>(self.pictures->OpenDocumentFile(std::nullopt));
        second->SetModifiedFlag();  // and its user lets it close
        self.trace.push_back("started");
        QTimer::singleShot(0, [&self] { self.GetMainWnd()->close(); });
    };
    EXPECT_EQ(app.Run(), 40);
    EXPECT_EQ(app.trace, (Trace{"InitInstance", "doc1 new", "doc2 new", "started", "doc1 asked",
                                "doc2 asked", "doc1 closed", "doc1 deleted", "doc2 closed",
                                "doc2 deleted", "main frame deleted", "ExitInstance"}));
}

TEST_F(QzAppTest, ARefusedMainCloseKeepsTheProgramRunning) {
    StartupApp app;
    app.atStart = [](StartupApp& self) {
        auto* document = static_cast<TraceDocument*>(self.pictures->OpenDocumentFile(std::nullopt));
        document->SetModifiedFlag();
        document->saveAnswer = false;
        QTimer::singleShot(0, [&self] {
            self.GetMainWnd()->close();
            self.trace.push_back(self.GetMainWnd() != nullptr && !self.GetMainWnd()->isHidden()
                                     ? "still shown"
                                     : "gone");
            self.Quit(5);
        });
    };
    EXPECT_EQ(app.Run(), 45);
    ASSERT_GE(app.trace.size(), 4u);
    EXPECT_EQ(app.trace[2], "doc1 asked");
    EXPECT_EQ(app.trace[3], "still shown");
    EXPECT_EQ(app.trace.back(), "ExitInstance");
}

// A locale whose decimal mark is a comma, built for the test: its other
// categories are the POSIX ones.
constexpr char kCommaLocaleSource[] = R"(comment_char %
escape_char /
LC_CTYPE
copy "POSIX"
END LC_CTYPE
LC_COLLATE
copy "POSIX"
END LC_COLLATE
LC_TIME
copy "POSIX"
END LC_TIME
LC_NUMERIC
decimal_point ","
thousands_sep "."
grouping 3;3
END LC_NUMERIC
LC_MONETARY
copy "POSIX"
END LC_MONETARY
LC_MESSAGES
copy "POSIX"
END LC_MESSAGES
)";
constexpr char kCommaLocale[] = "xx_XX.UTF-8";
constexpr char kCommaLocalePathVariable[] = "VP_TEST_COMMA_LOCPATH";

// In a process of its own: makes the Qt application under the comma locale
// and exits with 0 when numbers keep their point and times follow the user.
[[noreturn]] void StartQtUnderTheCommaLocale(const std::string& locales) {
    setenv("LOCPATH", locales.c_str(), 1);
    setenv("LC_ALL", kCommaLocale, 1);
    static int argc = 1;
    static char name[] = "locale_test";
    static char* argv[] = {name, nullptr};
    auto* app = new QzQtApplication(argc, argv);
    char text[16];
    std::snprintf(text, sizeof(text), "%.2f", 1.5);
    const char* time = std::setlocale(LC_TIME, nullptr);
    const bool timeFollowsUser = time != nullptr && std::strcmp(time, kCommaLocale) == 0;
    delete app;
    std::exit(std::strcmp(text, "1.50") == 0 && timeFollowsUser ? 0 : 1);
}

// The Qt application comes up in the user's locale, except for numbers. It
// runs in a process of its own, as only one application may ever be made.
TEST(QzQtApplicationDeathTest, NumbersKeepTheirPointUnderAUserLocaleWithACommaMark) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process runs this test again: it finds the locale the
    // parent built through the environment.
    std::unique_ptr<TestTempDir> folder;
    std::string locales;
    if (const char* built = std::getenv(kCommaLocalePathVariable)) {
        locales = built;
    } else {
        folder = std::make_unique<TestTempDir>();
        ASSERT_FALSE(folder->path().empty());
        std::ofstream(folder->Path("comma.src")) << kCommaLocaleSource;
        const std::string command = "localedef -c -i '" + folder->Path("comma.src") +
                                    "' -f UTF-8 '" + folder->Path(kCommaLocale) +
                                    "' >/dev/null 2>&1";
        [[maybe_unused]] const int ignored = std::system(command.c_str());  // warns of the copies
        if (!std::filesystem::exists(folder->Path(kCommaLocale) + "/LC_NUMERIC"))
            GTEST_SKIP() << "localedef could not build a test locale";
        locales = folder->path();
        setenv(kCommaLocalePathVariable, locales.c_str(), 1);
    }
    EXPECT_EXIT(StartQtUnderTheCommaLocale(locales), ::testing::ExitedWithCode(0), "");
    if (folder) unsetenv(kCommaLocalePathVariable);
}

}  // namespace
