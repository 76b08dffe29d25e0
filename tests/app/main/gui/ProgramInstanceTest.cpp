// The program as built deciding at start whether it is the first: it hands
// its file only to a program of its own user on its own display, through a
// socket in a folder nobody else may enter. Anything else listening where a
// start looks (the shared temporary folder, a folder others may enter, a
// socket of another user) hears nothing, and the start runs on its own.
// The programs run offscreen: what they decide does not need a screen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <cstring>

#include "tests/app/main/gui/ProgramUnderTest.h"

namespace {

using program_test::ProgramHome;
using program_test::RunningProgram;
using program_test::WaitUntil;

constexpr char kSocketPrefix[] = "velmora-pixenta-instance-";

class ProgramInstanceTest : public ::testing::Test
{
protected:
    // The test's own listeners need an application of their own.
    void SetUp() override { ui_test::EnsureUiApplication(); }
    // The home's environment for a program on display number.
    QProcessEnvironment OnDisplay(const QString& display) const {
        QProcessEnvironment env = home_.Environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DISPLAY"), display);
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }
    // Entries of the runtime folder whose names start with prefix.
    QStringList RuntimeEntries(const QString& prefix) const {
        return QDir(home_.Runtime())
            .entryList({prefix + QLatin1Char('*')}, QDir::AllEntries | QDir::System | QDir::Hidden);
    }
    // The program got past the single-instance question and went on with
    // its start: its private temporary folder is made.
    bool StartedItself(RunningProgram& program) {
        const QString own = QStringLiteral("velmora-pixenta-%1-").arg(program.Pid());
        return WaitUntil([&] { return !RuntimeEntries(own).isEmpty() || !program.IsRunning(); }) &&
               program.IsRunning();
    }
    // The instance socket a program on display makes, found by running one
    // there once: the test needs no knowledge of how it is named.
    QString SocketNameOn(const QString& display) {
        RunningProgram program;
        EXPECT_TRUE(program.Start(OnDisplay(display)));
        QString name;
        WaitUntil([&] {
            const QStringList sockets = RuntimeEntries(QLatin1String(kSocketPrefix));
            if (!sockets.isEmpty()) name = sockets.front();
            return !name.isEmpty() || !program.IsRunning();
        });
        program.Kill();
        QFile::remove(home_.Runtime() + QLatin1Char('/') + name);
        return name;
    }

    ProgramHome home_;
};

// Two displays, two programs; a second start on the first display goes to
// the first program and ends.
TEST_F(ProgramInstanceTest, EachDisplayHasItsOwnProgram) {
    RunningProgram first;
    ASSERT_TRUE(first.Start(OnDisplay(QStringLiteral(":71"))));
    ASSERT_TRUE(StartedItself(first)) << first.Ending() << "\n" << first.Output();
    ASSERT_EQ(RuntimeEntries(QLatin1String(kSocketPrefix)).size(), 1);

    RunningProgram other;
    ASSERT_TRUE(other.Start(OnDisplay(QStringLiteral(":72.0"))));
    EXPECT_TRUE(StartedItself(other)) << other.Ending() << "\n" << other.Output();
    EXPECT_EQ(RuntimeEntries(QLatin1String(kSocketPrefix)).size(), 2);

    // ":71.1" is another screen of the first display.
    RunningProgram again;
    ASSERT_TRUE(again.Start(OnDisplay(QStringLiteral(":71.1"))));
    EXPECT_TRUE(again.EndedCleanly()) << again.Ending() << "\n" << again.Output();
    EXPECT_TRUE(first.IsRunning());
    EXPECT_TRUE(other.IsRunning());
}

// Where the program once listened, in the shared temporary folder, another
// user may listen first: such a listener hears nothing, and the start does
// not end in its favour.
TEST_F(ProgramInstanceTest, AListenerAtTheOldPlaceHearsNothing) {
    QLocalServer stranger;
    const QString oldPlace =
        home_.Scratch() + QStringLiteral("/velmora-pixenta-%1").arg(::getuid());
    ASSERT_TRUE(stranger.listen(oldPlace));
    RunningProgram program;
    ASSERT_TRUE(program.Start(OnDisplay(QStringLiteral(":73")), {home_.Pictures()}));
    EXPECT_TRUE(StartedItself(program)) << program.Ending() << "\n" << program.Output();
    bool timedOut = false;
    EXPECT_FALSE(stranger.waitForNewConnection(0, &timedOut));
    EXPECT_FALSE(stranger.hasPendingConnections());
}

// A runtime folder that is not the user's own, or that others may enter, is
// not used: a listener there hears nothing and the start runs on its own.
TEST_F(ProgramInstanceTest, AFolderNotPrivatelyOursIsRefused) {
    const QString display = QStringLiteral(":74");
    const QString name = SocketNameOn(display);
    ASSERT_FALSE(name.isEmpty());
    struct Case {
        const char* what;
        mode_t mode;
        bool foreignOwner;  // needs root to set up
    };
    const Case cases[] = {
        {"others may enter", 0755, false},
        {"another user's", 0700, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.foreignOwner && ::getuid() != 0) continue;
        const QByteArray folder = QFile::encodeName(home_.Runtime());
        ASSERT_EQ(::chmod(folder.constData(), c.mode), 0);
        if (c.foreignOwner) {
            ASSERT_EQ(::chown(folder.constData(), 65534, 65534), 0);
        }
        QLocalServer listener;
        ASSERT_TRUE(listener.listen(home_.Runtime() + QLatin1Char('/') + name));
        RunningProgram program;
        ASSERT_TRUE(program.Start(OnDisplay(display), {home_.Pictures()}));
        EXPECT_TRUE(StartedItself(program)) << program.Ending() << "\n" << program.Output();
        bool timedOut = false;
        EXPECT_FALSE(listener.waitForNewConnection(0, &timedOut));
        program.Kill();
        listener.close();
        if (c.foreignOwner) {
            ASSERT_EQ(::chown(folder.constData(), ::getuid(), ::getgid()), 0);
        }
        ASSERT_EQ(::chmod(folder.constData(), 0700), 0);
    }
}

// A listener of another user: the socket sits in our folder under the right
// name and answers, but the process behind it is not ours. The start
// sends it nothing. Needs root, to be another user for a while.
TEST_F(ProgramInstanceTest, AListenerOfAnotherUserHearsNothing) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
    const QString display = QStringLiteral(":75");
    const QString name = SocketNameOn(display);
    ASSERT_FALSE(name.isEmpty());
    const QByteArray path = QFile::encodeName(home_.Runtime() + QLatin1Char('/') + name);

    // The stranger: binds where the program looks, then becomes user 65534
    // and listens, so that its peer is that user. It tells how many bytes
    // it received when the test closes its control pipe.
    int status[2], control[2];
    ASSERT_EQ(::pipe(status), 0);
    ASSERT_EQ(::pipe(control), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(status[0]);
        ::close(control[1]);
        const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        if (listening < 0 ||
            ::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::setgid(65534) != 0 || ::setuid(65534) != 0 || ::listen(listening, 8) != 0)
            ::_exit(1);
        ::write(status[1], "R", 1);
        long long received = 0;
        for (;;) {
            pollfd waits[2] = {{listening, POLLIN, 0}, {control[0], POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0) break;
            if (waits[1].revents) break;
            const int connection = ::accept(listening, nullptr, nullptr);
            if (connection < 0) continue;
            char buffer[512];
            ssize_t n;
            // The program may keep the connection open; take what it sent.
            pollfd readable{connection, POLLIN, 0};
            while (::poll(&readable, 1, 2000) > 0 &&
                   (n = ::read(connection, buffer, sizeof buffer)) > 0)
                received += n;
            ::close(connection);
        }
        ::write(status[1], &received, sizeof received);
        ::_exit(0);
    }
    ::close(status[1]);
    ::close(control[0]);
    char ready = 0;
    ASSERT_EQ(::read(status[0], &ready, 1), 1);

    RunningProgram program;
    ASSERT_TRUE(program.Start(OnDisplay(display), {home_.Pictures()}));
    EXPECT_TRUE(StartedItself(program)) << program.Ending() << "\n" << program.Output();
    program.Kill();

    ::close(control[1]);
    long long received = -1;
    EXPECT_EQ(::read(status[0], &received, sizeof received), static_cast<ssize_t>(sizeof received));
    EXPECT_EQ(received, 0) << "the program told a stranger which file it opens";
    ::close(status[0]);
    int childStatus = 0;
    ::waitpid(child, &childStatus, 0);
    ::unlink(path.constData());
}

}  // namespace
