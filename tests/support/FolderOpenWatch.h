// Which files of a folder were opened or read while the watch was on, seen
// through inotify: no preloaded library and no tracer needed, and it sees
// opens by any library in the process.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <string>
#include <vector>

class FolderOpenWatch
{
public:
    explicit FolderOpenWatch(const std::string& folder) {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0 && ::inotify_add_watch(m_fd, folder.c_str(), IN_OPEN | IN_ACCESS) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FolderOpenWatch() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FolderOpenWatch(const FolderOpenWatch&) = delete;
    FolderOpenWatch& operator=(const FolderOpenWatch&) = delete;

    bool IsWatching() const { return m_fd >= 0; }

    // The names of the files opened or read since the last call, one entry
    // an event.
    std::vector<std::string> Touched() {
        std::vector<std::string> names;
        alignas(inotify_event) char events[8192];
        for (ssize_t n; m_fd >= 0 && (n = ::read(m_fd, events, sizeof events)) > 0;)
            for (char* p = events; p < events + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->len) names.emplace_back(e->name);
                p += sizeof(inotify_event) + e->len;
            }
        return names;
    }

private:
    int m_fd = -1;
};
