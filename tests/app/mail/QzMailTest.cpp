// Mail through xdg-email: a fake xdg-email on the search path records the
// arguments it was started with, so the tests see exactly what the desktop's
// mail program would be handed, and answers with the exit code a case asks.
#include "app/mail/QzMail.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/controls/QzMessageBox.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "resources/QzStringIds.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

// A picture file of no particular kind: the mail command asks only for its
// path and sound clip.
class MailTestDocFile : public QzXDocumentFile
{
public:
    explicit MailTestDocFile(const std::string& path) {
        QzXDiskFile file(path.c_str());
        AttachFile(&file);  // finds the sound clip
    }
    MailTestDocFile(const MailTestDocFile& other) = default;
    QzXDocumentFile* Clone() const override { return new MailTestDocFile(*this); }
    int Open(QzProgress*) override { return 0; }
};

// PATH as the test sets it, restored afterwards.
class MailSearchPath
{
public:
    explicit MailSearchPath(const std::string& path) {
        if (const char* old = ::getenv("PATH")) m_saved = old;
        ::setenv("PATH", path.c_str(), 1);
    }
    ~MailSearchPath() {
        if (m_saved)
            ::setenv("PATH", m_saved->c_str(), 1);
        else
            ::unsetenv("PATH");
    }

private:
    std::optional<std::string> m_saved;
};

// Every message box's text while the object lives.
class MailMessages
{
public:
    MailMessages() {
        m_previous = QzSetMessageBoxHandler([this](const QzMessageBoxRequest& request) {
            texts.push_back(request.text.toStdString());
            return QMessageBox::Ok;
        });
    }
    ~MailMessages() { QzSetMessageBoxHandler(std::move(m_previous)); }
    std::vector<std::string> texts;

private:
    QzMessageBoxHandler m_previous;
};

void TouchFile(const std::string& path) { std::ofstream(path) << "x"; }

class QzMailTest : public ::testing::Test
{
protected:
    void SetUp() override {
        app_test::EnsureCoreApplication();
        ASSERT_TRUE(strings.IsOpen());
        std::filesystem::create_directory(bin.path() + "/bin");
    }

    // xdg-email that writes its arguments, each ended by a NUL, to the log
    // and exits with the code.
    void InstallFakeXdgEmail(int exitCode) {
        const std::string script = bin.path() + "/bin/xdg-email";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << LogPath() << "'\nexit "
                              << exitCode << "\n";
        ::chmod(script.c_str(), 0755);
        std::filesystem::remove(LogPath());
    }
    std::string LogPath() const { return bin.path() + "/argv.log"; }
    std::vector<std::string> LoggedArguments() const {
        std::ifstream in(LogPath(), std::ios::binary);
        std::vector<std::string> arguments;
        std::string argument;
        while (std::getline(in, argument, '\0')) arguments.push_back(argument);
        return arguments;
    }
    // Sends, waits for xdg-email to end and lets the process clean up.
    void SendAndWait(QzXDocumentFile* const* files, int count) {
        QProcess* process = SendFilesByMail(files, count);
        ASSERT_NE(process, nullptr);
        EXPECT_TRUE(process->waitForFinished(20000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    app_test::ProgramStrings strings;
    TestTempDir pictures;
    TestTempDir bin;
};

TEST_F(QzMailTest, TwoPicturesAndOneSoundReachXdgEmailEachAsItsOwnArgument) {
    const std::string first = pictures.Path("a.jpg");
    // Blanks, quotes and shell syntax stay inside their argument.
    const std::string second = pictures.Path("b c $(touch pwned) ';'.jpg");
    const std::string sound = pictures.Path("b c $(touch pwned) ';'.WAV");
    TouchFile(first);
    TouchFile(second);
    TouchFile(sound);
    MailTestDocFile a(first), b(second);
    ASSERT_FALSE(a.HasSound());
    ASSERT_TRUE(b.HasSound());
    QzXDocumentFile* files[] = {&a, &b};

    InstallFakeXdgEmail(0);
    MailSearchPath path(bin.path() + "/bin:/usr/bin:/bin");
    MailMessages messages;
    SendAndWait(files, 2);
    EXPECT_EQ(LoggedArguments(),
              (std::vector<std::string>{"--attach", first, "--attach", second, "--attach", sound}));
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_FALSE(std::filesystem::exists(pictures.Path("pwned")));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(QzMailTest, HowXdgEmailEndsChoosesTheMessage) {
    const std::string picture = pictures.Path("p.jpg");
    TouchFile(picture);
    MailTestDocFile doc(picture);
    QzXDocumentFile* files[] = {&doc};
    MailSearchPath path(bin.path() + "/bin:/usr/bin:/bin");
    // xdg-utils: 1 bad arguments, 2 a file is missing, 3 no tool to do it,
    // 4 the action failed, 5 a file cannot be read.
    const struct Case {
        int exitCode;
        unsigned message;  // 0: none
    } cases[] = {
        {0, 0},
        {1, kIdsMailFailed},
        {2, kIdsMailAttachmentFailed},
        {3, kIdsMailUnavailable},
        {4, kIdsMailFailed},
        {5, kIdsMailAttachmentFailed},
    };
    for (const Case& c : cases) {
        InstallFakeXdgEmail(c.exitCode);
        MailMessages messages;
        SendAndWait(files, 1);
        const std::vector<std::string> want =
            c.message ? std::vector<std::string>{app_test::ProgramStrings::Text(c.message)}
                      : std::vector<std::string>{};
        EXPECT_EQ(messages.texts, want) << "exit " << c.exitCode;
    }
    EXPECT_EQ(QzMailMessageForExit(true, true, 0), kIdsMailFailed) << "a crash";
}

TEST_F(QzMailTest, WithoutXdgEmailNothingStartsAndTheAnswerStaysForTheRun) {
    const std::string picture = pictures.Path("p.jpg");
    TouchFile(picture);
    MailTestDocFile doc(picture);
    QzXDocumentFile* files[] = {&doc};
    {
        MailSearchPath path(bin.path() + "/bin");  // empty
        EXPECT_TRUE(QzFindMailProgram().isEmpty());
        MailMessages messages;
        EXPECT_EQ(SendFilesByMail(files, 1), nullptr);
        EXPECT_EQ(messages.texts,
                  std::vector<std::string>{"No mail program can be started. Install one, and the "
                                           "desktop's xdg-utils, to send pictures by mail."});
    }
    // Whatever the first answer was, mail set up or taken away later does
    // not change it.
    const int first = IsMailAvailable();
    InstallFakeXdgEmail(0);
    {
        MailSearchPath path(bin.path() + "/bin");
        EXPECT_FALSE(QzFindMailProgram().isEmpty());
        EXPECT_EQ(IsMailAvailable(), first);
    }
    {
        MailSearchPath path(pictures.path());
        EXPECT_EQ(IsMailAvailable(), first);
    }
}

}  // namespace
