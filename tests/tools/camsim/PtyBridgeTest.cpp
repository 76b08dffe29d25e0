// The simulator on a pseudo-terminal, in real time: the link, the host's
// termios as the camera sees it, reopening, hang-up, and the program.
#include "tools/camsim/PtyBridge.h"

#include "tests/tools/camsim/HostSide.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace camsim::test {
namespace {

// A wait without a time limit: what never comes ends the run at its time-out
// rather than failing a correct bridge on a busy machine.
constexpr int kUntilThere = -1;

struct TempDir {
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/camsim-test-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

speed_t SpeedOf(int baud) {
    switch (baud) {
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 115200:
        return B115200;
    default:
        return B230400;
    }
}

// A host port the way a careful port layer opens it: raw, 8N1, no flow control.
struct Port {
    int fd = -1;
    Port() = default;
    explicit Port(const std::string& path, int baud = 19200) {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return;
        SetBaud(baud);
    }
    ~Port() {
        if (fd >= 0) ::close(fd);
    }
    void SetBaud(int baud) {
        termios t{};
        tcgetattr(fd, &t);
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        cfsetispeed(&t, SpeedOf(baud));
        cfsetospeed(&t, SpeedOf(baud));
        tcsetattr(fd, TCSANOW, &t);
    }
    void Send(const Bytes& b) {
        ASSERT_EQ(::write(fd, b.data(), b.size()), static_cast<ssize_t>(b.size()));
    }
    // Up to n bytes within ms milliseconds; with kUntilThere, n bytes however
    // long the machine takes (or what came before a hang-up).
    Bytes Read(std::size_t n, int ms) {
        Bytes out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (out.size() < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (ms != kUntilThere && left.count() <= 0) break;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, ms == kUntilThere ? -1 : static_cast<int>(left.count())) <= 0) break;
            if (p.revents & POLLHUP) break;
            std::uint8_t buf[4096];
            const ssize_t got = ::read(fd, buf, std::min(sizeof buf, n - out.size()));
            if (got <= 0) break;
            out.insert(out.end(), buf, buf + got);
        }
        return out;
    }
};

bool WaitFor(const std::function<bool()>& done, int ms = kUntilThere) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (ms == kUntilThere || std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

TEST(PtyBridge, PublishesALinkAndAnswersARawHost) {
    TempDir dir;
    const std::string link = dir.path + "/camera";
    {
        PtyBridge bridge(AwakeSerial());
        std::string error;
        ASSERT_TRUE(bridge.Open(link, &error)) << error;
        char target[256] = {};
        ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(std::string(target), bridge.SlavePath());
        bridge.Start();

        Port port(link);
        ASSERT_GE(port.fd, 0);
        port.Send({kProbe});
        EXPECT_EQ(Hex(port.Read(1, kUntilThere)), "15");
        port.Send(GetRegister(reg::kBattery));
        EXPECT_EQ(Hex(port.Read(10, kUntilThere)), "03 00 04 00 64 00 00 00 64 00");
        port.Send({kAck});

        // Closing and opening the port again finds the same camera.
        ::close(port.fd);
        port.fd = -1;
        Port again(link);
        ASSERT_GE(again.fd, 0);
        again.Send(GetRegister(reg::kBattery));
        EXPECT_EQ(Hex(again.Read(10, kUntilThere)), "03 00 04 00 64 00 00 00 64 00");
    }
    struct stat st {
    };
    EXPECT_NE(::lstat(link.c_str(), &st), 0) << "the link goes with the bridge";
}

// The slave keeps the kernel's default termios until the host changes it, so
// only a raw host gets 0x11, 0x13, 0x0D and 0x00 across unchanged.
TEST(PtyBridge, OnlyARawPortCarriesEveryByte) {
    for (bool raw : {true, false}) {
        TempDir dir;
        const std::string link = dir.path + "/camera";
        PtyBridge bridge(AwakeSerial());
        std::string error;
        ASSERT_TRUE(bridge.Open(link, &error)) << error;
        bridge.Start();
        const int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        Port port;
        port.fd = fd;
        if (raw) {
            port.SetBaud(19200);
        } else {
            termios t{};
            tcgetattr(fd, &t);
            cfsetispeed(&t, B19200);
            cfsetospeed(&t, B19200);
            tcsetattr(fd, TCSANOW, &t);
        }
        port.Send(SetRegister(reg::kDiagValue, 0x000D1311));
        // A cooked line may lose the frame: its reads give up after a while
        // (and then differ from the raw line's answer all the more).
        const int wait = raw ? kUntilThere : 300;
        const Bytes ack = port.Read(1, wait);
        port.Send(GetRegister(reg::kDiagValue));
        const Bytes value = port.Read(10, wait);
        if (raw) {
            EXPECT_EQ(Hex(ack), "06");
            EXPECT_EQ(Hex(value), "03 00 04 00 11 13 0D 00 31 00");
        } else {
            EXPECT_NE(Hex(ack) + Hex(value), "06" + std::string("03 00 04 00 11 13 0D 00 31 00"));
        }
    }
}

TEST(PtyBridge, SeesTheHostsBaudRateAndSpeaksAtTheCamerasOwn) {
    TempDir dir;
    const std::string link = dir.path + "/camera";
    PtyBridge bridge(AwakeSerial());
    std::string error;
    ASSERT_TRUE(bridge.Open(link, &error)) << error;
    bridge.Start();
    Port port(link, 19200);
    ASSERT_GE(port.fd, 0);
    EXPECT_TRUE(WaitFor([&] { return bridge.ObservedHostBaud() == 19200; }));

    // At the wrong rate the camera hears noise and does not answer.
    port.SetBaud(115200);
    EXPECT_TRUE(WaitFor([&] { return bridge.ObservedHostBaud() == 115200; }));
    port.Send(GetRegister(reg::kBattery));
    // Once the camera has taken the noise in, whatever it answered is there.
    EXPECT_TRUE(WaitFor([&] {
        size_t heard = 0;
        bridge.WithSimulator(
            [&](Simulator& sim) { heard = sim.Log().Count(kFrameGarbage, Direction::ToCamera); });
        return heard > 0;
    }));
    EXPECT_TRUE(port.Read(10, 0).empty());

    // The speed change: acknowledged at 19200, then both at 115200.
    port.SetBaud(19200);
    EXPECT_TRUE(WaitFor([&] { return bridge.ObservedHostBaud() == 19200; }));
    port.Send(SetRegister(reg::kSpeed, 5, kLetterSpeed));
    EXPECT_EQ(Hex(port.Read(1, kUntilThere)), "06");
    port.SetBaud(115200);
    EXPECT_TRUE(WaitFor([&] { return bridge.ObservedHostBaud() == 115200; }));
    port.Send(GetRegister(reg::kReady));
    EXPECT_EQ(Hex(port.Read(10, kUntilThere)), "03 00 04 00 01 00 00 00 01 00");

    int garbage = 0;
    bridge.WithSimulator([&](Simulator& sim) {
        EXPECT_EQ(sim.CameraBaud(), 115200);
        garbage = static_cast<int>(sim.Log().Count(kFrameGarbage, Direction::ToCamera));
    });
    EXPECT_EQ(garbage, 1);
}

TEST(PtyBridge, AHangUpReachesTheHostAtOnce) {
    TempDir dir;
    const std::string link = dir.path + "/camera";
    PtyBridge bridge(AwakeSerial());
    std::string error;
    ASSERT_TRUE(bridge.Open(link, &error)) << error;
    bridge.WithSimulator([](Simulator& sim) { sim.Inject(Fault::HangUp(kFrameValue)); });
    bridge.Start();
    Port port(link);
    ASSERT_GE(port.fd, 0);
    port.Send(GetRegister(reg::kBattery));
    // The hang-up is the next thing the host sees; a bridge that kept the line
    // open would leave this wait, and the test, without an end.
    pollfd p{port.fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, -1), 1);
    EXPECT_TRUE(p.revents & POLLHUP);
    std::uint8_t b;
    EXPECT_LE(::read(port.fd, &b, 1), 0);
    bridge.Stop();
    struct stat st {
    };
    EXPECT_NE(::lstat(link.c_str(), &st), 0) << "a hung-up line has no link";
}

// The program stops its loop from a signal handler, which runs on the loop's
// own thread, perhaps while the loop holds the simulator's lock. Here the
// transcript's writer asks for the stop from inside the loop's turn.
TEST(PtyBridge, AStopAskedFromInsideTheLoopsTurnEndsTheLoop) {
    TempDir dir;
    const std::string link = dir.path + "/camera";
    PtyBridge bridge(AwakeSerial());
    std::string error;
    ASSERT_TRUE(bridge.Open(link, &error)) << error;
    struct Asker {
        PtyBridge* bridge;
        int writes = 0;
    } asker{&bridge};
    cookie_io_functions_t io{};
    io.write = [](void* cookie, const char*, std::size_t size) -> ssize_t {
        auto* a = static_cast<Asker*>(cookie);
        ++a->writes;
        a->bridge->Stop();
        return static_cast<ssize_t>(size);
    };
    std::FILE* stream = fopencookie(&asker, "w", io);
    ASSERT_NE(stream, nullptr);
    std::setvbuf(stream, nullptr, _IONBF, 0);
    bridge.WithSimulator([&](Simulator& sim) { sim.Log().StreamTo(stream, false); });
    Port port(link);
    ASSERT_GE(port.fd, 0);
    port.Send({kProbe});
    bridge.Run();  // a loop that waited for its own lock would never come back
    EXPECT_GE(asker.writes, 1);
    bridge.WithSimulator([&](Simulator& sim) { sim.Log().StreamTo(nullptr, true); });
    std::fclose(stream);
}

TEST(PtyProgram, StartsAnswersAndStopsOnSigterm) {
    TempDir dir;
    const std::string link = dir.path + "/camera";
    const std::string transcript = dir.path + "/transcript.txt";
    const std::string program = std::string(VP_BINARY_DIR) + "/camsim-pty";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {program,      "--link",  link,
                                     "--pictures", "3",       "--transcript",
                                     transcript,   "--fault", "answer,value,byte=0x11"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char line[256] = {};
    pollfd p{out[0], POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, -1), 1);
    ASSERT_GT(::read(out[0], line, sizeof line - 1), 0);
    EXPECT_EQ(std::string(line), "ready " + link + "\n");

    Port port(link);
    ASSERT_GE(port.fd, 0);
    port.Send({kProbe});
    EXPECT_EQ(Hex(port.Read(1, kUntilThere)), "15") << "asleep at first, awake after one probe";
    port.Send(GetRegister(reg::kPictureCount));
    EXPECT_EQ(Hex(port.Read(1, kUntilThere)), "11") << "the fault from the command line";
    port.Send(GetRegister(reg::kPictureCount));
    EXPECT_EQ(Hex(port.Read(10, kUntilThere)), "03 00 04 00 03 00 00 00 03 00");

    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::close(out[0]);
    struct stat st {
    };
    EXPECT_NE(::lstat(link.c_str(), &st), 0);
    std::FILE* f = std::fopen(transcript.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[4096] = {};
    std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_NE(std::string(buf).find("cam> Busy    11  [fault: answer 0x11]"), std::string::npos)
        << buf;
}

}  // namespace
}  // namespace camsim::test
