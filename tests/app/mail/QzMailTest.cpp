// Mail through xdg-email: a fake xdg-email on the search path records the
// arguments it was started with, so the tests see exactly what the desktop's
// mail program would be handed, and answers with the exit code a case asks.
#include "app/mail/QzMail.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QFileInfo>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/controls/QzMessageBox.h"
#include "imagefiles/docfiles/QzXDocumentFile.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "platform/os/QzTempFolder.h"
#include "resources/QzStringIds.h"
#include "tests/app/AppTestSupport.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/support/TestEnvVar.h"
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

// The mail copy folders in the program's temporary folder.
std::set<std::string> MailFolders() {
    std::set<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(QzTempFolder::Path()))
        if (entry.path().filename().string().rfind("mail-", 0) == 0) folders.insert(entry.path());
    return folders;
}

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

// What is attached are copies of the pictures and the sound, in their
// order, each its own argument, in a folder of the program's private
// temporary folder and under names no mail program misreads.
TEST_F(QzMailTest, TwoPicturesAndOneSoundReachXdgEmailAsSafelyNamedCopies) {
    const std::string first = pictures.Path("a.jpg");
    // Blanks, quotes and shell syntax stay inside their argument.
    const std::string second = pictures.Path("b c $(touch pwned) ';'.jpg");
    const std::string sound = pictures.Path("b c $(touch pwned) ';'.WAV");
    std::ofstream(first) << "first picture";
    std::ofstream(second) << "second picture";
    std::ofstream(sound) << "sound";
    MailTestDocFile a(first), b(second);
    ASSERT_FALSE(a.HasSound());
    ASSERT_TRUE(b.HasSound());
    QzXDocumentFile* files[] = {&a, &b};

    InstallFakeXdgEmail(0);
    MailSearchPath path(bin.path() + "/bin:/usr/bin:/bin");
    MailMessages messages;
    SendAndWait(files, 2);
    const std::vector<std::string> arguments = LoggedArguments();
    ASSERT_EQ(arguments.size(), 6u);
    const std::string temp = QzTempFolder::Path() + "/";
    const struct {
        std::string original;
        std::string name;
    } attached[] = {{first, "a.jpg"},
                    {second, "b_c___touch_pwned_____.jpg"},
                    {sound, "b_c___touch_pwned_____.WAV"}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(attached[i].name);
        EXPECT_EQ(arguments[2 * i], "--attach");
        const std::filesystem::path copy = arguments[2 * i + 1];
        EXPECT_EQ(copy.filename().string(), attached[i].name);
        EXPECT_EQ(copy.string().rfind(temp, 0), 0u) << copy;
        EXPECT_EQ(ImageFileTest::ReadFile(copy.string()),
                  ImageFileTest::ReadFile(attached[i].original));
    }
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_FALSE(std::filesystem::exists(pictures.Path("pwned")));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(QzMailNames, SafeNamesKeepLettersDigitsDotsUnderscoresAndDashes) {
    const struct {
        const char* name;
        const char* safe;
    } cases[] = {
        {"IMG_0001.JPG", "IMG_0001.JPG"},
        {"a b.jpg", "a_b.jpg"},
        {"a.jpg,\\x2fetc\\x2fpasswd", "a.jpg__x2fetc_x2fpasswd"},
        {"b',subject='owned.jpg", "b__subject__owned.jpg"},
        {"100%.jpg", "100_.jpg"},
        {".hidden.jpg", "_hidden.jpg"},
        {"-v.jpg", "_v.jpg"},
        {"\xe6\x97\x85\xe8\xa1\x8c.jpg", "\xe6\x97\x85\xe8\xa1\x8c.jpg"},  // letters of any script
        {"", "_"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QzMailSafeName(QString::fromUtf8(c.name)), QString::fromUtf8(c.safe)) << c.name;
}

// Two files of one name from two folders are both attached, under two
// names; a file that cannot be copied attaches nothing and leaves nothing.
TEST_F(QzMailTest, CopiesHaveDistinctNamesAndAFailedCopyLeavesNone) {
    std::filesystem::create_directory(pictures.Path("one"));
    std::filesystem::create_directory(pictures.Path("two"));
    std::ofstream(pictures.Path("one/p.jpg")) << "one";
    std::ofstream(pictures.Path("two/p.jpg")) << "two";
    const QStringList copies = QzMailCopies({QString::fromStdString(pictures.Path("one/p.jpg")),
                                             QString::fromStdString(pictures.Path("two/p.jpg"))});
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(QFileInfo(copies[0]).fileName(), QStringLiteral("p.jpg"));
    EXPECT_EQ(QFileInfo(copies[1]).fileName(), QStringLiteral("p-2.jpg"));
    EXPECT_EQ(ImageFileTest::ReadFile(copies[1].toStdString()), "two");

    const auto before = MailFolders();
    EXPECT_TRUE(QzMailCopies({QString::fromStdString(pictures.Path("one/p.jpg")),
                              QString::fromStdString(pictures.Path("gone.jpg"))})
                    .isEmpty());
    EXPECT_EQ(MailFolders(), before);
}

// The system's own xdg-email, handing the message to a mail program it
// passes the attachments in one quoted text (as it does for one widely
// used mail program): names made to break out of that text attach nothing
// but their own copies and set no subject.
TEST_F(QzMailTest, CraftedNamesAttachOnlyTheirCopiesThroughTheSystemsXdgEmail) {
    if (!std::filesystem::exists("/usr/bin/xdg-email") ||
        !std::filesystem::exists("/usr/bin/xdg-mime"))
        GTEST_SKIP() << "no xdg-utils";
    // A mail program as xdg-email knows it by name, recording its arguments,
    // set as the desktop's mail program.
    const std::string desk = bin.path() + "/desk";
    std::filesystem::create_directories(desk + "/data/applications");
    std::filesystem::create_directories(desk + "/config");
    const std::string client = bin.path() + "/bin/thunderbird";
    std::ofstream(client) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << LogPath() << "'\n";
    ::chmod(client.c_str(), 0755);
    std::ofstream(desk + "/data/applications/thunderbird.desktop")
        << "[Desktop Entry]\nType=Application\nName=Mail\nExec=thunderbird %u\n"
           "MimeType=x-scheme-handler/mailto;\n";
    std::ofstream(desk + "/config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/mailto=thunderbird.desktop\n";
    std::filesystem::remove(LogPath());
    ScopedEnvVar dataHome("XDG_DATA_HOME", desk + "/data");
    ScopedEnvVar dataDirs("XDG_DATA_DIRS", desk + "/data");
    ScopedEnvVar configHome("XDG_CONFIG_HOME", desk + "/config");
    ScopedEnvVar desktop("XDG_CURRENT_DESKTOP", "X-Generic");
    ScopedEnvVar noMailer("MAILER", ScopedEnvVar::Unset{});
    MailSearchPath path(bin.path() + "/bin:/usr/bin:/bin");

    const std::string readable = pictures.Path("secret.txt");
    std::ofstream(readable) << "not for mailing";
    // The readable file's path with every '/' written as xdg-email's
    // decoding would make it again.
    std::string escaped;
    for (char c : readable) escaped += c == '/' ? std::string(R"(\x2f)") : std::string(1, c);
    const std::string crafted[] = {
        pictures.Path("a.jpg," + escaped),
        pictures.Path(R"(b\x27,subject=\x27owned.jpg)"),
    };
    for (const std::string& name : crafted) {
        SCOPED_TRACE(name);
        std::ofstream(name) << "picture";
        MailTestDocFile doc(name);
        QzXDocumentFile* files[] = {&doc};
        MailMessages messages;
        SendAndWait(files, 1);
        const std::vector<std::string> arguments = LoggedArguments();
        ASSERT_EQ(arguments.size(), 2u);
        EXPECT_EQ(arguments[0], "-compose");
        // One attachment, the copy; nothing else set.
        const std::string& compose = arguments[1];
        ASSERT_EQ(compose.rfind("attachment='", 0), 0u) << compose;
        ASSERT_EQ(compose.back(), '\'') << compose;
        const std::string attachment = compose.substr(12, compose.size() - 13);
        EXPECT_EQ(attachment.find_first_of(",'"), std::string::npos) << compose;
        EXPECT_EQ(attachment.rfind(QzTempFolder::Path() + "/", 0), 0u) << compose;
        EXPECT_EQ(ImageFileTest::ReadFile(attachment), "picture");
        EXPECT_TRUE(messages.texts.empty());
    }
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
