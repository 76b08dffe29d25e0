// The process's working folder set for the life of an object and put back
// after.
#pragma once

#include <filesystem>
#include <string>

class ScopedWorkingFolder
{
public:
    explicit ScopedWorkingFolder(const std::string& folder)
        : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedWorkingFolder() { std::filesystem::current_path(saved_); }
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
    std::filesystem::path saved_;
};
