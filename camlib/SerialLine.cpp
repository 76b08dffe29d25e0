// Linux's default termios is cooked with software flow control: it would swallow
// the camera's 0x11 answers and 0x13 payload bytes and turn 0x0D into 0x0A. So
// the port is made raw at open and every byte passes as it is.

#include "camlib/SerialLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>

#include "camlib/Clock.h"

namespace {

constexpr uint64_t kNsPerMs = 1000000u;

timespec ToTimespec(uint64_t ns) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1000000000u);
    ts.tv_nsec = static_cast<long>(ns % 1000000000u);
    return ts;
}

// Gives up the exclusive claim on the terminal, then closes it.
void ReleaseAndClose(int fd) {
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
}

}  // namespace

speed_t BaudToSpeed(int baud) {
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    default:
        return B0;
    }
}

SerialLine::~SerialLine() {
    if (fd_ >= 0) ReleaseAndClose(fd_);
}

int SerialLine::Open(const std::string& path, int baud, int byteSize) {
    if (fd_ >= 0 || path.empty()) return -1;
    const speed_t speed = BaudToSpeed(baud);
    tcflag_t size = 0;
    switch (byteSize) {
    case 5:
        size = CS5;
        break;
    case 6:
        size = CS6;
        break;
    case 7:
        size = CS7;
        break;
    case 8:
        size = CS8;
        break;
    default:
        return -1;
    }
    if (speed == B0) return -1;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    termios t{};
    if (::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return -1;
    }
    if (::tcgetattr(fd, &t) != 0) {
        ReleaseAndClose(fd);
        return -1;
    }
    ::cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= size | CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        ReleaseAndClose(fd);
        return -1;
    }
    fd_ = fd;
    kept_ = t;
    baud_ = baud;
    return 0;
}

int SerialLine::Close() {
    if (fd_ < 0) return -1;
    // The exclusive claim belongs to the terminal, not to our descriptor: left
    // set, it refuses every later open by a user without CAP_SYS_ADMIN.
    ::ioctl(fd_, TIOCNXCL);
    if (::close(fd_) != 0 && errno != EINTR) return -1;  // after EINTR Linux has closed it
    fd_ = -1;
    return 0;
}

int SerialLine::Apply() { return ::tcsetattr(fd_, TCSANOW, &kept_) == 0 ? 0 : -1; }

int SerialLine::WaitFor(short events, uint64_t deadlineNs) {
    for (;;) {
        const uint64_t now = MonotonicNs();
        const uint64_t left = deadlineNs > now ? deadlineNs - now : 0;
        pollfd p{fd_, events, 0};
        const timespec ts = ToTimespec(left);
        const int rc = ::ppoll(&p, 1, &ts, nullptr);
        if (rc < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (rc == 0) return 0;
        // A hang-up ends the wait at once; reading data that is still queued is
        // left to the caller's read, which then meets the end of the line.
        if (p.revents & (POLLERR | POLLNVAL)) return -1;
        if (p.revents & events) return 1;
        if (p.revents & POLLHUP) return -1;
        return 1;
    }
}

int SerialLine::Read(uint8_t* buffer, int count, int timeoutMs) {
    if (fd_ < 0 || buffer == nullptr || count < 0) return -1;
    const uint64_t deadline =
        MonotonicNs() + static_cast<uint64_t>(std::max(timeoutMs, 0)) * kNsPerMs;
    int got = 0;
    bool woke = false;  // the line said it was readable just before this read
    while (got < count) {
        const ssize_t n = ::read(fd_, buffer + got, static_cast<size_t>(count - got));
        if (n > 0) {
            got += static_cast<int>(n);
            woke = false;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A raw line with nothing queued reads 0 bytes; after poll said readable,
        // 0 bytes means the line hung up.
        if ((n < 0 && errno != EAGAIN) || (n == 0 && woke)) return got > 0 ? got : -1;
        const int w = WaitFor(POLLIN, deadline);
        if (w == 0) break;
        if (w < 0) return got > 0 ? got : -1;
        woke = true;
    }
    return got;
}

int SerialLine::ReadToQuiet(uint8_t* buffer, int quietMs) {
    if (fd_ < 0) return -1;
    // Whole chunks rather than single bytes: the count and the last byte are the
    // same, and a long drain costs no system call per byte.
    uint8_t chunk[256];
    int total = 0;
    for (;;) {
        const int w = WaitFor(POLLIN, MonotonicNs() + static_cast<uint64_t>(quietMs) * kNsPerMs);
        if (w == 0) return total;
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            total += static_cast<int>(n);
            if (buffer != nullptr) buffer[0] = chunk[n - 1];
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        return total > 0 ? total : -1;  // hung up or failed
    }
}

int SerialLine::DrainUntil(uint64_t deadlineNs) {
    // tcdrain cannot be given a limit, so wait out the output queue first in
    // sleeps sized by the line time, and call tcdrain only for the last byte.
    for (;;) {
        int queued = 0;
        if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) queued = 0;
        if (queued <= 0) break;
        const uint64_t now = MonotonicNs();
        if (now >= deadlineNs) return -1;
        const uint64_t lineNs =
            baud_ > 0 ? static_cast<uint64_t>(queued) * 10u * 1000000000u / baud_ : kNsPerMs;
        SleepNs(std::min(std::max<uint64_t>(lineNs, 100000u), deadlineNs - now));
    }
    while (::tcdrain(fd_) != 0) {
        if (errno != EINTR) return -1;
    }
    return 0;
}

int SerialLine::Write(const uint8_t* buffer, int count, int timeoutMs) {
    if (fd_ < 0 || buffer == nullptr || count < 0) return -1;
    const uint64_t deadline =
        MonotonicNs() + static_cast<uint64_t>(std::max(timeoutMs, 0)) * kNsPerMs;
    int done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, buffer + done, static_cast<size_t>(count - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return -1;
        if (WaitFor(POLLOUT, deadline) != 1) return -1;
    }
    return DrainUntil(deadline);
}

int SerialLine::SetBaud(int baud) {
    if (fd_ < 0) return -1;
    const speed_t speed = BaudToSpeed(baud);
    if (speed == B0) return -1;
    termios t = kept_;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    if (::tcsetattr(fd_, TCSANOW, &t) != 0) return -1;
    kept_ = t;
    baud_ = baud;
    return 0;
}

int SerialLine::SetFlow(int type) {
    if (fd_ < 0) return -1;
    const tcflag_t soft = IXON | IXOFF;
    switch (type) {
    case 0:  // hardware handshake (Linux has CTS/RTS; DSR has no flag of its own)
        kept_.c_cflag |= CRTSCTS;
        kept_.c_iflag &= ~soft;
        break;
    case 1:
        kept_.c_iflag |= soft;
        kept_.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
        break;
    case 2:
        kept_.c_iflag &= ~soft;
        kept_.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
        break;
    default:
        break;
    }
    return Apply();
}
