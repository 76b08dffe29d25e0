// The serial port layer on a pseudo-terminal: the test holds the master as the
// camera's end of the line and keeps its own descriptor on the slave to watch
// the termios the library set.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "camlib/Dravlink.h"
#include "camlib/SystemPort.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A read time (in 10 ms units) no test outlives: a call that waited it out
// would end the run at its time-out rather than pass.
constexpr int kNeverEndingRead = INT_MAX / 10;

class SerialPortOnPty : public ::testing::Test
{
protected:
    void SetUp() override {
        char name[256] = {};
        ASSERT_EQ(openpty(&master_, &observer_, name, nullptr, nullptr), 0);
        path_ = name;
        ASSERT_EQ(DravlinkSetSerialPortPath(1, path_.c_str()), 0);
    }
    void TearDown() override {
        ComClose(1);
        DravlinkSetSerialPortPath(1, nullptr);
        if (master_ >= 0) close(master_);
        close(observer_);
    }

    int OpenPort1() { return ComOpen("COM1", 1, 19200, 8, 0, 0, 4096, 4096); }

    void MasterWrite(const Bytes& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Everything the library wrote, waiting up to 200 ms for the first byte.
    Bytes MasterRead() {
        Bytes got;
        pollfd p{master_, POLLIN, 0};
        int wait = 200;
        while (poll(&p, 1, wait) == 1 && (p.revents & POLLIN)) {
            uint8_t buf[256];
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) break;
            got.insert(got.end(), buf, buf + n);
            wait = 20;
        }
        return got;
    }

    termios Observed() {
        termios t{};
        tcgetattr(observer_, &t);
        return t;
    }

    int master_ = -1;
    int observer_ = -1;
    std::string path_;
};

TEST_F(SerialPortOnPty, OpenPortIsExclusiveWithinTheLibrary) {
    ASSERT_EQ(OpenPort1(), 1);
    ComUsbDeviceRecord record{};
    const std::vector<std::pair<const char*, std::function<int()>>> refused = {
        {"open the same port", [&] { return OpenPort1(); }},
        {"open another port", [&] { return ComOpen("COM2", 2, 19200, 8, 0, 0, 4096, 4096); }},
        {"open USB", [&] { return ComUsbOpen("USB", 160, &record); }},
        {"close another number", [&] { return ComClose(2); }},
        {"close USB", [&] { return ComClose(160); }},
        {"close no port", [&] { return ComClose(-1); }},
    };
    for (const auto& [what, call] : refused) {
        EXPECT_EQ(call(), -1) << what;
        // The open port is untouched and still carries bytes both ways.
        const uint8_t probe = 0x42;
        EXPECT_EQ(ComWrite(1, &probe, 1), 1) << what;
        EXPECT_EQ(MasterRead(), Bytes{0x42}) << what;
        MasterWrite({0x24});
        uint8_t back = 0;
        EXPECT_EQ(ComReadTimed(1, &back, 1, 10), 1) << what;
        EXPECT_EQ(back, 0x24) << what;
    }
    EXPECT_EQ(ComClose(1), 1);
    EXPECT_EQ(ComClose(1), -1);
    EXPECT_EQ(OpenPort1(), 1);  // closed for good: it opens again
}

TEST_F(SerialPortOnPty, OpenFailuresLeaveNoPortOpen) {
    const std::vector<std::pair<const char*, std::function<int()>>> failing = {
        {"port 0", [] { return ComOpen("COM0", 0, 19200, 8, 0, 0, 4096, 4096); }},
        {"port 10", [] { return ComOpen("COM10", 10, 19200, 8, 0, 0, 4096, 4096); }},
        {"missing device",
         [] {
             DravlinkSetSerialPortPath(3, "/nonexistent/ttyCAM");
             const int rc = ComOpen("COM3", 3, 19200, 8, 0, 0, 4096, 4096);
             DravlinkSetSerialPortPath(3, nullptr);
             return rc;
         }},
        {"not a terminal",
         [] {
             DravlinkSetSerialPortPath(3, "/dev/null");
             const int rc = ComOpen("COM3", 3, 19200, 8, 0, 0, 4096, 4096);
             DravlinkSetSerialPortPath(3, nullptr);
             return rc;
         }},
        {"unknown baud", [&] { return ComOpen("COM1", 1, 12345, 8, 0, 0, 4096, 4096); }},
        {"byte size 9", [&] { return ComOpen("COM1", 1, 19200, 9, 0, 0, 4096, 4096); }},
    };
    for (const auto& [what, call] : failing) {
        EXPECT_EQ(call(), -1) << what;
        EXPECT_EQ(ComClose(1), -1) << what << ": nothing may be recorded as open";
    }
    EXPECT_EQ(OpenPort1(), 1);
}

TEST_F(SerialPortOnPty, PathSettingTakesPortsOneToNine) {
    EXPECT_EQ(DravlinkSetSerialPortPath(0, "/dev/ttyS9"), -1);
    EXPECT_EQ(DravlinkSetSerialPortPath(10, "/dev/ttyS9"), -1);
    EXPECT_EQ(DravlinkSetSerialPortPath(9, "/dev/ttyS9"), 0);
    EXPECT_EQ(DravlinkSetSerialPortPath(9, nullptr), 0);
}

TEST_F(SerialPortOnPty, LineIsRawEightNoneOneWithoutFlowControl) {
    ASSERT_EQ(OpenPort1(), 1);
    const termios t = Observed();
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
}

TEST_F(SerialPortOnPty, EveryByteValuePassesUnchangedBothWays) {
    ASSERT_EQ(OpenPort1(), 1);
    // The bytes a cooked line would eat or change come first: XON, XOFF, CR, NUL,
    // LF, DEL, ^C, ^\, ^D, ^Z.
    Bytes bytes = {0x11, 0x13, 0x0D, 0x00, 0x0A, 0x7F, 0x03, 0x1C, 0x04, 0x1A};
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<uint8_t>(b));

    MasterWrite(bytes);
    Bytes in(bytes.size());
    EXPECT_EQ(ComReadTimed(1, in.data(), static_cast<int>(in.size()), 50),
              static_cast<int>(bytes.size()));
    EXPECT_EQ(in, bytes);
    EXPECT_EQ(MasterRead(), Bytes{}) << "nothing may be echoed back";

    EXPECT_EQ(ComWrite(1, bytes.data(), static_cast<int>(bytes.size())), 1);
    EXPECT_EQ(MasterRead(), bytes);
}

// t = 0 means 2 ms; t counts 10 ms units. The waits are what the port asks of
// the line; a read on a quiet line then takes at least that long (how much
// longer depends on how busy the machine is, so only the least is checked).
TEST_F(SerialPortOnPty, ReadTimeLimits) {
    struct Case {
        int t;
        int ms;
    };
    const std::vector<Case> cases = {{0, 2},
                                     {-3, 2},
                                     {5, 50},
                                     {50, 500},
                                     {INT_MAX / 10, (INT_MAX / 10) * 10},
                                     {INT_MAX, INT_MAX}};
    for (const Case& c : cases) EXPECT_EQ(SystemPort::SerialReadMs(c.t), c.ms) << "t=" << c.t;

    ASSERT_EQ(OpenPort1(), 1);
    for (const Case& c : {Case{0, 2}, Case{5, 50}, Case{50, 500}}) {
        uint8_t buf[4];
        const auto start = Clock::now();
        EXPECT_EQ(ComReadTimed(1, buf, 4, c.t), 0) << "t=" << c.t;
        EXPECT_GE(MsSince(start), c.ms) << "t=" << c.t;
    }
}

TEST_F(SerialPortOnPty, ReadReturnsAsSoonAsTheCountIsThereOrWithWhatCame) {
    ASSERT_EQ(OpenPort1(), 1);
    MasterWrite({1, 2, 3, 4, 5});
    uint8_t buf[8] = {};
    // A read that waited out its time instead would not end while the test runs.
    EXPECT_EQ(ComReadTimed(1, buf, 3, kNeverEndingRead), 3);
    EXPECT_EQ(ComReadTimed(1, buf, 8, 5), 2) << "fewer bytes when the time runs out";
    EXPECT_EQ(buf[0], 4);
    EXPECT_EQ(buf[1], 5);
    EXPECT_EQ(ComReadTimed(2, buf, 1, 0), -1) << "a port that is not open";
}

TEST_F(SerialPortOnPty, QuietReadCountsUntilTheLineIsQuiet) {
    ASSERT_EQ(OpenPort1(), 1);
    uint8_t last = 0;
    EXPECT_EQ(ComReadBufToQuiet(1, &last, 1, 0), -1) << "t must be positive";
    EXPECT_EQ(ComReadBufToQuiet(2, &last, 1, 1), -1) << "not the open port";
    const auto start = Clock::now();
    EXPECT_EQ(ComReadBufToQuiet(1, &last, 1, 1), 0);
    EXPECT_GE(MsSince(start), 10) << "a quiet line is one silent for 10 ms";
    Bytes noise(600);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7);
    MasterWrite(noise);
    EXPECT_EQ(ComReadBufToQuiet(1, &last, 1, 1), 600) << "count is ignored; all of it goes";
    EXPECT_EQ(last, noise.back());
}

TEST_F(SerialPortOnPty, BaudAndFlowChangesReachTheLine) {
    ASSERT_EQ(OpenPort1(), 1);
    const std::vector<std::pair<int, speed_t>> rates = {{9600, B9600},     {38400, B38400},
                                                        {57600, B57600},   {115200, B115200},
                                                        {230400, B230400}, {19200, B19200}};
    for (const auto& [baud, speed] : rates) {
        EXPECT_EQ(ComSetBaud(1, baud), 1) << baud;
        EXPECT_EQ(cfgetospeed(&static_cast<const termios&>(Observed())), speed) << baud;
        EXPECT_EQ(cfgetispeed(&static_cast<const termios&>(Observed())), speed) << baud;
    }
    EXPECT_EQ(ComSetBaud(1, 12345), -1);
    EXPECT_EQ(cfgetospeed(&static_cast<const termios&>(Observed())), static_cast<speed_t>(B19200));
    EXPECT_EQ(ComSetBaud(2, 9600), -1) << "not the open port";

    struct Flow {
        int type;
        bool rtscts;
        bool xonxoff;
    };
    const std::vector<Flow> flows = {
        {0, true, false}, {1, false, true}, {7, false, true}, {2, false, false}};
    for (const Flow& f : flows) {
        EXPECT_EQ(ComSetFlow(1, f.type), 1) << f.type;
        const termios t = Observed();
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, f.rtscts) << f.type;
        EXPECT_EQ((t.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), f.xonxoff) << f.type;
        EXPECT_EQ((t.c_iflag & (IXON | IXOFF)) == 0, !f.xonxoff) << f.type;
    }
    // A baud change keeps the rest of the block as it was.
    EXPECT_EQ(ComSetBaud(1, 57600), 1);
    EXPECT_EQ(Observed().c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(Observed().c_lflag & ICANON, 0u);
}

TEST_F(SerialPortOnPty, HangUpEndsReadsAndWritesAtOnce) {
    ASSERT_EQ(OpenPort1(), 1);
    close(master_);
    master_ = -1;
    uint8_t buf[4] = {};
    // No read may wait out its time on a dead line: these would not end.
    EXPECT_EQ(ComReadTimed(1, buf, 4, kNeverEndingRead), -1);
    EXPECT_EQ(ComReadTimed(1, buf, 1, kNeverEndingRead), -1);
    EXPECT_EQ(ComReadBufToQuiet(1, buf, 1, 1), -1);
    EXPECT_EQ(ComWrite(1, buf, 1), -1);
    EXPECT_EQ(ComClose(1), 1);
}

TEST_F(SerialPortOnPty, SleepAppliesToSerialPortsOnly) {
    // A USB port does not sleep: this one would not end while the test runs.
    EXPECT_EQ(ComSleepMS(160, INT_MAX), 1);
    const auto start = Clock::now();
    EXPECT_EQ(ComSleepMS(1, 30), 1);
    EXPECT_GE(MsSince(start), 30);
}

TEST_F(SerialPortOnPty, HandleIsTheOpenLine) {
    ASSERT_EQ(OpenPort1(), 1);
    const int fd = ComGetHandle(1);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(isatty(fd), 1);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(ComPutc(1, 0x5A), 1);
    EXPECT_EQ(MasterRead(), Bytes{0x5A});
}

}  // namespace
