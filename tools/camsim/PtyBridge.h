// The simulated camera on a pseudo-terminal, in real time.
//
// The bridge holds the master side of a new pty and publishes a stable
// symbolic link to its slave (what a host's port number is mapped to). It keeps
// an observer descriptor open on the slave for two reasons: it reads the
// host's termios from it (a pty has one termios, shared by every descriptor on
// the slave), so a host at another baud rate than the camera's receives and
// sends garbage, as on a real line; and it keeps the pty alive while the host
// closes and reopens the port during a session.
//
// The slave is left with the kernel's default termios (cooked, echo, XON/XOFF),
// so a host that forgets to make the port raw is caught.
//
// A host that sets TIOCEXCL should clear it (TIOCNXCL) before closing: on a
// pty the flag outlives the host's descriptor (the tty lives on with the
// master), so a reopen by a user other than root fails with EBUSY.
//
// Hang-up (Simulator::HangUp or the HangUp fault) closes the master: the host's
// descriptor sees POLLHUP and the link is removed.
#pragma once

#include "tools/camsim/Simulator.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace camsim {

class PtyBridge
{
public:
    explicit PtyBridge(SimConfig config = {});
    ~PtyBridge();  // stops the loop, closes the pty, removes the link
    PtyBridge(const PtyBridge&) = delete;
    PtyBridge& operator=(const PtyBridge&) = delete;

    // Creates the pty and the link (replacing an old link atomically). False
    // with a message on failure.
    bool Open(const std::string& linkPath, std::string* error);
    const std::string& SlavePath() const { return m_slavePath; }
    const std::string& LinkPath() const { return m_linkPath; }

    // Runs the loop on a thread of its own / on the calling thread until Stop()
    // or a hang-up. Stop() takes no lock, so a signal handler may call it.
    void Start();
    void Run();
    void Stop();

    // Runs f with the simulator while the loop is held (set up contents, inject
    // faults, read the transcript). The simulator's clock is the monotonic clock
    // since Open().
    void WithSimulator(const std::function<void(Simulator&)>& f);

    // The host's baud rate as last read from the slave's termios (0: unknown).
    int ObservedHostBaud() const { return m_observedBaud.load(); }

private:
    Micros RealNow() const;
    void PollHostTermios();
    void Pump();
    void CloseLine();  // the pty and the link
    void CloseAll();   // and the wake pipe

    Simulator m_sim;
    std::mutex m_mutex;  // guards m_sim
    int m_master = -1;
    int m_observer = -1;
    int m_wake[2] = {-1, -1};  // Stop() and WithSimulator() wake the loop; open until the end
    std::string m_slavePath;
    std::string m_linkPath;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_observedBaud{0};
    std::int64_t m_origin = 0;  // monotonic microseconds at Open()
    Bytes m_pendingOut;         // camera bytes the master did not take yet
};

// Baud rate of a termios speed constant (0 when unknown).
int BaudOfSpeed(unsigned speed);

}  // namespace camsim
