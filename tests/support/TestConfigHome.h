// Points $XDG_CONFIG_HOME at a fresh private folder for the life of the
// object, so settings written by a test land there; the old value comes back
// afterwards.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

#include "tests/support/TestTempDir.h"

class TestConfigHome
{
public:
    TestConfigHome() {
        if (const char* old = ::getenv("XDG_CONFIG_HOME")) m_saved = old;
        ::setenv("XDG_CONFIG_HOME", m_dir.path().c_str(), 1);
    }
    ~TestConfigHome() {
        if (m_saved)
            ::setenv("XDG_CONFIG_HOME", m_saved->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    TestConfigHome(const TestConfigHome&) = delete;
    TestConfigHome& operator=(const TestConfigHome&) = delete;

    const std::string& path() const { return m_dir.path(); }
    // The file of an organisation and application's settings.
    std::string SettingsFile(const std::string& organisation,
                             const std::string& application) const {
        return m_dir.path() + "/" + organisation + "/" + application + ".ini";
    }

private:
    TestTempDir m_dir;
    std::optional<std::string> m_saved;
};
