// The single-instance channel in one process: requests reach the handler one
// at a time from the event loop, never while the connection that brought them
// is still on the stack, and requests that are not ours are dropped without
// stopping the channel.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocalSocket>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "framework/app/QzInstanceChannel.h"
#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

constexpr int kPatienceMs = 60000;

// Runs the event loop until done() holds; false when the patience ran out.
bool PumpUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kPatienceMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class QzInstanceChannelTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ui_test::EnsureUiApplication();
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        hadRuntime_ = old != nullptr;
        if (old) oldRuntime_ = old;
        ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    }
    void TearDown() override {
        if (hadRuntime_)
            ::setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    // A later start's hand-over, as the program makes it.
    static QzInstanceChannel::Start HandOver(const QString& path) {
        QzInstanceChannel later(nullptr);
        return later.Begin(kName, [&] { return path; });
    }
    // Raw bytes from a connection of our own, closed at once.
    static void Send(const QByteArray& bytes) {
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(Runtime()) + QLatin1Char('/') + kName);
        ASSERT_TRUE(socket.waitForConnected(kPatienceMs));
        socket.write(bytes);
        socket.waitForBytesWritten(kPatienceMs);
        socket.disconnectFromServer();
    }
    static std::string Runtime() { return std::getenv("XDG_RUNTIME_DIR"); }

    static inline const QString kName = QStringLiteral("channel-test");
    TestTempDir runtime_;
    bool hadRuntime_ = false;
    std::string oldRuntime_;
};

// A handler that runs an event loop of its own (as a message or a progress
// window does) while the sender hangs up and another start comes: the other
// request waits until the first is handled, and every path arrives whole.
TEST_F(QzInstanceChannelTest, ARequestArrivingDuringAHandlerWaitsForIt) {
    QStringList delivered;
    bool nestedDone = false;
    int seenDuringNested = -1;
    QzInstanceChannel first([&](const QString& path) {
        delivered << path;
        if (delivered.size() != 1) return;
        EXPECT_EQ(HandOver(QStringLiteral("/pictures/line\nbreak.jpg")),
                  QzInstanceChannel::Start::HandedOver);
        // Long enough for the connections to come, be read and go away.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        seenDuringNested = static_cast<int>(delivered.size());
        nestedDone = true;
    });
    ASSERT_EQ(first.Begin(kName, nullptr), QzInstanceChannel::Start::Listening);
    EXPECT_EQ(first.SocketPath().toStdString(), Runtime() + "/channel-test");

    ASSERT_EQ(HandOver(QStringLiteral("/pictures/empty.jpg")),
              QzInstanceChannel::Start::HandedOver);
    ASSERT_TRUE(PumpUntil([&] { return delivered.size() == 2; })) << delivered.size();
    EXPECT_TRUE(nestedDone);
    EXPECT_EQ(seenDuringNested, 1);
    EXPECT_EQ(delivered, QStringList({QStringLiteral("/pictures/empty.jpg"),
                                      QStringLiteral("/pictures/line\nbreak.jpg")}));
}

// What is not a whole request of ours is dropped, and the channel goes on
// serving the next start.
TEST_F(QzInstanceChannelTest, RequestsNotOursAreDroppedAndTheChannelGoesOn) {
    QStringList delivered;
    QzInstanceChannel first([&](const QString& path) { delivered << path; });
    ASSERT_EQ(first.Begin(kName, nullptr), QzInstanceChannel::Start::Listening);
    const QByteArray oversize(QzInstanceChannel::kMaxRequestBytes + 10, 'a');
    const QByteArray bad[] = {
        QByteArray(),                                // nothing at all
        QByteArray("activate\n"),                    // the path never comes
        QByteArray("open\n/etc/passwd\n"),           // not our command
        QByteArray("activate\n") + oversize + '\n',  // longer than any path
        QByteArray("\n\n"),
    };
    for (const QByteArray& bytes : bad) Send(bytes);
    ASSERT_EQ(HandOver(QStringLiteral("/pictures/one.jpg")), QzInstanceChannel::Start::HandedOver);
    ASSERT_TRUE(PumpUntil([&] { return !delivered.isEmpty(); }));
    // Whatever else was still on its way is handled by now too.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(delivered, QStringList({QStringLiteral("/pictures/one.jpg")}));
}

// A socket file left by a program that ended without closing it is taken
// over; anything else of that name is left alone and the start runs on its
// own.
TEST_F(QzInstanceChannelTest, ALeftSocketIsTakenOverAndAnythingElseIsLeftAlone) {
    const std::string path = Runtime() + "/channel-test";
    {
        // Bound and closed without unlinking, as after a crash.
        const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(left, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(left, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(left);
    }
    QzInstanceChannel next(nullptr);
    EXPECT_EQ(next.Begin(kName, nullptr), QzInstanceChannel::Start::Listening);
    next.Close();

    std::ofstream(path) << "not a socket";
    QzInstanceChannel beside(nullptr);
    EXPECT_EQ(beside.Begin(kName, nullptr), QzInstanceChannel::Start::Alone);
    std::ifstream kept(path);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "not a socket");
}

}  // namespace
