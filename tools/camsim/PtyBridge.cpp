#include "tools/camsim/PtyBridge.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace camsim {

namespace {

std::int64_t MonotonicMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

int BaudOfSpeed(unsigned speed) {
    switch (speed) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    case B460800:
        return 460800;
    default:
        return 0;
    }
}

PtyBridge::PtyBridge(SimConfig config) : m_sim(config) {}

PtyBridge::~PtyBridge() {
    Stop();
    CloseAll();
}

Micros PtyBridge::RealNow() const { return MonotonicMicros() - m_origin; }

bool PtyBridge::Open(const std::string& linkPath, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + std::strerror(errno);
        CloseAll();
        return false;
    };
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0) return fail("posix_openpt");
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) return fail("grantpt/unlockpt");
    char name[128];
    if (ptsname_r(m_master, name, sizeof name) != 0) return fail("ptsname_r");
    m_slavePath = name;
    m_observer = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (m_observer < 0) return fail("open " + m_slavePath);
    const int flags = fcntl(m_master, F_GETFL);
    if (flags < 0 || fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0) return fail("fcntl");
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) return fail("pipe2");

    // Publish the link in one step, so a host never sees a half-made one.
    const std::string temporary = linkPath + ".new";
    ::unlink(temporary.c_str());
    if (::symlink(m_slavePath.c_str(), temporary.c_str()) != 0) return fail("symlink " + temporary);
    if (::rename(temporary.c_str(), linkPath.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return fail("rename " + linkPath);
    }
    m_linkPath = linkPath;
    m_origin = MonotonicMicros();
    PollHostTermios();
    return true;
}

void PtyBridge::CloseLine() {
    if (!m_linkPath.empty()) {
        char target[256];
        const ssize_t n = ::readlink(m_linkPath.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == m_slavePath)
            ::unlink(m_linkPath.c_str());
        m_linkPath.clear();
    }
    CloseFd(m_master);
    CloseFd(m_observer);
}

void PtyBridge::CloseAll() {
    CloseLine();
    CloseFd(m_wake[0]);
    CloseFd(m_wake[1]);
}

void PtyBridge::Start() {
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
}

void PtyBridge::Stop() {
    // A signal handler calls this on the loop's own thread, perhaps while the
    // loop holds the lock: it takes no lock. The wake pipe stays open until
    // the bridge is destroyed, so the write never meets a closed descriptor.
    m_stop = true;
    if (m_wake[1] >= 0) {
        const char c = 's';
        [[maybe_unused]] ssize_t n = ::write(m_wake[1], &c, 1);
    }
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

void PtyBridge::WithSimulator(const std::function<void(Simulator&)>& f) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sim.AdvanceTo(RealNow());
    f(m_sim);
    if (m_wake[1] >= 0) {
        const char c = 'w';
        [[maybe_unused]] ssize_t n = ::write(m_wake[1], &c, 1);
    }
}

void PtyBridge::PollHostTermios() {
    if (m_observer < 0) return;
    termios t{};
    if (tcgetattr(m_observer, &t) != 0) return;
    const int baud = BaudOfSpeed(cfgetospeed(&t));
    if (baud != 0 && baud != m_observedBaud.load()) {
        m_observedBaud = baud;
        m_sim.SetHostBaud(baud);
    }
}

// One round: the host's bytes in, the camera's bytes out, at the real time.
void PtyBridge::Pump() {
    m_sim.AdvanceTo(RealNow());
    PollHostTermios();
    std::uint8_t buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            // A host sets its rate and then writes: a change that came after
            // the look above is the rate these bytes were sent at.
            PollHostTermios();
            m_sim.Write(buf, static_cast<std::size_t>(n));
            continue;
        }
        break;  // EAGAIN, or EIO while no one but the observer has the slave open
    }
    m_sim.AdvanceTo(RealNow());
    for (;;) {
        if (m_pendingOut.empty()) {
            const std::size_t n = m_sim.ReadAvailable(buf, sizeof buf);
            if (n == 0) break;
            m_pendingOut.assign(buf, buf + n);
        }
        const ssize_t w = ::write(m_master, m_pendingOut.data(), m_pendingOut.size());
        if (w <= 0) break;
        m_pendingOut.erase(m_pendingOut.begin(), m_pendingOut.begin() + w);
    }
}

void PtyBridge::Run() {
    while (!m_stop) {
        Micros wait;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_sim.HungUp()) break;
            Pump();
            if (m_sim.HungUp()) break;
            const Micros next = m_sim.NextEventTime();
            const Micros now = RealNow();
            // Wake at the next event, and at least every 5 ms to see a change
            // of the host's baud rate that came without bytes.
            wait = next == kNever ? Ms(5) : std::clamp<Micros>(next - now, 0, Ms(5));
            if (!m_pendingOut.empty()) wait = std::min<Micros>(wait, Ms(1));
        }
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        const int timeoutMs = static_cast<int>((wait + kMicrosPerMs - 1) / kMicrosPerMs);
        ::poll(fds, 2, timeoutMs);
        if (fds[1].revents & POLLIN) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        if ((fds[0].revents & (POLLHUP | POLLERR)) && !(fds[0].revents & POLLIN)) {
            // Only the observer holds the slave: nothing to read until the
            // host opens it again. Don't spin on the hang-up flag.
            ::usleep(2000);
        }
    }
    // A hung-up camera closes the line, so the host sees the hang-up at once.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_sim.HungUp()) CloseLine();
}

}  // namespace camsim
