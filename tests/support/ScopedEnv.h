#pragma once

// The process environment in tests and benchmarks: scoped changes, and copies for a child.

#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport
{

// Sets (or, with nullopt, removes) an environment variable and restores it afterwards.
class ScopedEnv
{
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name))
    {
        if (const char* old = std::getenv(name_.c_str()))
            previous_ = old;
        if (value)
            setenv(name_.c_str(), value->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ~ScopedEnv()
    {
        if (previous_)
            setenv(name_.c_str(), previous_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// This process's environment with `extra` ("NAME=value") added, for a child process.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra)
{
    std::vector<std::string> out;
    for (char** e = environ; *e != nullptr; ++e)
        out.emplace_back(*e);
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

} // namespace testsupport
