// A private temporary folder for one test, removed with everything in it.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it.
class TestTempDir
{
public:
    TestTempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vp-test-XXXXXX";
        m_path = pattern;
        if (!::mkdtemp(m_path.data())) m_path.clear();
    }
    ~TestTempDir() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    TestTempDir(const TestTempDir&) = delete;
    TestTempDir& operator=(const TestTempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A fresh folder on the memory file system (/dev/shm), so that a transfer
// from or to a folder on disk crosses devices.
class TestMemoryDir
{
public:
    TestMemoryDir() {
        m_path = "/dev/shm/vp-test-XXXXXX";
        if (!::mkdtemp(m_path.data())) m_path.clear();
    }
    ~TestMemoryDir() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    TestMemoryDir(const TestMemoryDir&) = delete;
    TestMemoryDir& operator=(const TestMemoryDir&) = delete;

    const std::string& path() const { return m_path; }
    // True when the folder exists and lies on another device than other.
    bool OtherDeviceThan(const std::string& other) const {
        struct stat a {
        };
        struct stat b {
        };
        return !m_path.empty() && ::stat(m_path.c_str(), &a) == 0 &&
               ::stat(other.c_str(), &b) == 0 && a.st_dev != b.st_dev;
    }

private:
    std::string m_path;
};
