// The drive of a reachable path is the mount point df reports for it.
#include "core/base/QzPathName.h"
#include "tests/support/TestTempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The last line of df's "Mounted on" column for path, without its newline.
std::string DfMountPoint(const std::string& path) {
    const std::string command = "df --output=target '" + path + "' 2>/dev/null";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    if (pclose(pipe) != 0) return std::string();
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out.substr(out.find_last_of('\n') + 1);
}

TEST(QzPathNamePeer, DriveOfAReachablePathIsItsMountPoint) {
    TestTempDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::ofstream(dir.Path("photo.jpg")) << "x";
    char cwd[4096] = {};
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    const char* home = std::getenv("HOME");

    std::vector<std::string> paths = {"/",           "/proc/self/status", "/dev/null",
                                      "/sys/kernel", "/etc/hosts",        "/usr/bin",
                                      cwd,           dir.path(),          dir.Path("photo.jpg")};
    if (home != nullptr && *home == '/') paths.push_back(home);
    int compared = 0;
    for (const std::string& path : paths) {
        struct stat info {
        };
        if (::stat(path.c_str(), &info) != 0) continue;
        const std::string want = DfMountPoint(path);
        if (want.empty()) continue;
        EXPECT_STREQ(QzPathName(path.c_str()).GetDrive().GetText(), want.c_str()) << path;
        ++compared;
    }
    ASSERT_GT(compared, 0) << "df answered for none of the paths";

    // A file that is gone from a folder that is there lies on the folder's
    // volume.
    const std::string gone = dir.Path("gone.jpg");
    EXPECT_STREQ(QzPathName(gone.c_str()).GetDrive().GetText(), DfMountPoint(dir.path()).c_str());
}

}  // namespace
