/*
 * Stands in for four file calls across the whole test program: each replacement looks up the next
 * definition of its name once, logs the call and normally passes it on. The entries, the on/off
 * switch and the path whose rename must fail share one mutex. Calls outside a Start and Stop pair
 * are still passed on, just not recorded.
 */
#include "tests/imagefiles/SystemCallLog.h"

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace {

std::mutex g_logMutex;
bool g_logging = false;
std::vector<std::string> g_entries;
std::string g_failRenameOf;

void Log(const std::string& entry) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_logging) g_entries.push_back(entry);
}

std::string DescriptorPath(int fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = ::readlink(link, target, sizeof target - 1);
    // readlink writes no terminating zero, so the length comes from n.
    return n < 0 ? "?" : std::string(target, static_cast<size_t>(n));
}

template <typename Function>
Function NextDefinition(const char* name) {
    // RTLD_NEXT skips the program's own definition; a plain lookup could find it again and recurse
    // without end.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

void SystemCallLog::Start() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_entries.clear();
    g_logging = true;
}

std::vector<std::string> SystemCallLog::Stop() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logging = false;
    return std::move(g_entries);
}

void SystemCallLog::FailRenamesOf(const std::string& from) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_failRenameOf = from;
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto next = NextDefinition<int (*)(const char*, const char*)>("rename");
    // Logged before the failure test, so a refused rename appears too. Log has released the mutex
    // by the time the block below locks it; std::mutex cannot be locked twice by one thread.
    Log(std::string("rename ") + from + " " + to);
    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        if (!g_failRenameOf.empty() && g_failRenameOf == from) {
            errno = EXDEV;
            return -1;
        }
    }
    return next(from, to);
}

extern "C" int unlink(const char* path) noexcept {
    static const auto next = NextDefinition<int (*)(const char*)>("unlink");
    Log(std::string("unlink ") + path);
    return next(path);
}

extern "C" int fsync(int fd) {
    static const auto next = NextDefinition<int (*)(int)>("fsync");
    Log("fsync " + DescriptorPath(fd));
    return next(fd);
}

extern "C" DIR* opendir(const char* path) {
    static const auto next = NextDefinition<DIR* (*)(const char*)>("opendir");
    Log(std::string("opendir ") + path);
    return next(path);
}
