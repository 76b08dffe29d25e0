// An environment variable set for the life of an object and put back as it
// was (or removed) after.
#pragma once

#include <cstdlib>
#include <string>

class ScopedEnvVar
{
public:
    ScopedEnvVar(const char* name, const std::string& value) : name_(name) {
        if (const char* old = ::getenv(name)) saved_ = old, had_ = true;
        ::setenv(name, value.c_str(), 1);
    }
    // Removes the variable for the life of the object.
    struct Unset {
    };
    ScopedEnvVar(const char* name, Unset) : name_(name) {
        if (const char* old = ::getenv(name)) saved_ = old, had_ = true;
        ::unsetenv(name);
    }
    ~ScopedEnvVar() {
        if (had_)
            ::setenv(name_, saved_.c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnvVar(const ScopedEnvVar&) = delete;
    ScopedEnvVar& operator=(const ScopedEnvVar&) = delete;

private:
    const char* name_;
    std::string saved_;
    bool had_ = false;
};
