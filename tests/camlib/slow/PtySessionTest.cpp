// One session in real time over a pseudo-terminal, with the simulated camera in
// a process of its own: the library's real serial port layer opens the
// simulator's link, wakes the camera, moves both ends to 115200 baud, checks
// the new speed once and reads a register.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "camlib/CamSession.h"
#include "camlib/CamState.h"
#include "camlib/Dravlink.h"

// POSIX leaves this declaration to the program; it hands the test's own environment on to the
// simulator.
extern char** environ;

namespace {

// The simulator program, running until it is stopped.
class CameraProcess
{
public:
    // Succeeds only when the output begins with "ready ". After a time-out or an early exit
    // readyLine holds whatever arrived, and the child is left for Stop or the destructor to end.
    // If the pipe or the spawn fails, readyLine is not touched.
    bool Start(const std::vector<std::string>& args, std::string* readyLine) {
        int out[2];
        if (pipe(out) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv;
        // These pointers borrow the strings in args, which stay alive until posix_spawn has
        // returned. No PATH search is made, so the first one must be a path to the program.
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to drop its copy of the write end, or a child that dies early would not
        // show up as end of file and the loop would sit out its time-out.
        close(out[1]);
        if (rc != 0) {
            close(out[0]);
            pid_ = -1;
            return false;
        }
        // "ready PATH" once the link is there; give it five seconds.
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        // The five seconds start anew with each piece of output that arrives before the newline.
        while (line.find('\n') == std::string::npos && poll(&p, 1, 5000) == 1) {
            char buf[256];
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, static_cast<size_t>(n));
        }
        close(out[0]);
        *readyLine = line;
        return line.rfind("ready ", 0) == 0;
    }

    // Returns the raw wait status, which is 0 only if the simulator ended by itself with exit code
    // 0; death by the signal gives a non-zero status. Clearing pid_ makes the later call from the
    // destructor do nothing.
    int Stop() {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

    ~CameraProcess() { Stop(); }

private:
    pid_t pid_ = -1;
};

TEST(PtySession, SpeedChangeReadinessAndARegisterInRealTime) {
    // A writable array, because mkdtemp replaces the X characters in place.
    char dirTemplate[] = "/tmp/camlib-pty-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::filesystem::path dir = dirTemplate;
    const std::string link = (dir / "camera").string();
    const std::string transcriptPath = (dir / "transcript.txt").string();

    // If an ASSERT leaves the test early, the destructor still stops the simulator.
    CameraProcess camera;
    std::string ready;
    ASSERT_TRUE(camera.Start({std::string(VP_BINARY_DIR) + "/camsim-pty", "--link", link,
                              "--pictures", "3", "--transcript", transcriptPath},
                             &ready))
        << ready;

    DravlinkUseBackends(nullptr, nullptr);
    Cam_reset_dll();
    // Port 1 must be mapped to the simulator's link before the session opens it.
    ASSERT_EQ(DravlinkSetSerialPortPath(1, link.c_str()), 0);
    EXPECT_EQ(Cam_set_port(1), 1);
    EXPECT_EQ(Cam_set_speed(5), 0);
    EXPECT_EQ(Cam_session_enabled(1), 0);
    EXPECT_EQ(Cam_get_state(), 1);
    EXPECT_EQ(LinkGetRegister(10, false), 3) << "the number of pictures";
    EXPECT_EQ(Cam_error(), 0);
    EXPECT_EQ(Cam_session_enabled(0), 0);
    Cam_reset_dll();
    DravlinkSetSerialPortPath(1, nullptr);

    // Comes before the transcript is read: Stop waits for the process to end, so the file is no
    // longer being written.
    EXPECT_EQ(camera.Stop(), 0);
    std::ifstream in(transcriptPath);
    std::stringstream text;
    text << in.rdbuf();
    const std::string transcript = text.str();
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = transcript.find(what); at != std::string::npos;
             at = transcript.find(what, at + 1))
            ++n;
        return n;
    };
    // The last two bytes are the sum of the payload, low byte first: 0x11 + 0x05 = 0x16. The speed
    // index is the 05, and it is 00 in the packet that goes back to 19200.
    EXPECT_EQ(count("1B 53 06 00 00 11 05 00 00 00 16 00"), 1u) << "speed 5, at 19200\n"
                                                                << transcript;
    EXPECT_EQ(count("1B 43 02 00 01 12 13 00"), 1u) << "the new speed checked once\n" << transcript;
    // Register 10 is the 0A, and the sum is 0x01 + 0x0A = 0x0B.
    EXPECT_EQ(count("1B 43 02 00 01 0A 0B 00"), 1u) << "register 10 read\n" << transcript;
    EXPECT_EQ(count("1B 53 06 00 00 11 00 00 00 00 11 00"), 1u) << "back to 19200 at the end\n"
                                                                << transcript;
    EXPECT_EQ(count("garbled"), 0u) << "nothing crossed at the wrong speed\n" << transcript;
    std::filesystem::remove_all(dir);
}

}  // namespace
