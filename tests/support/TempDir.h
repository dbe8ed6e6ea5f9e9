#pragma once

// Temporary directories and working directories for tests and benchmarks.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testsupport
{

// Makes a new, empty directory named `prefix` and six random characters under `base` (the system's
// temporary directory when empty); throws when none can be made.
inline std::filesystem::path MakeTempDir(const std::string& prefix, const std::filesystem::path& base = {})
{
    std::string pattern =
        ((base.empty() ? std::filesystem::temp_directory_path() : base) / (prefix + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a directory " + pattern + ": " + std::strerror(errno));
    return pattern;
}

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir
{
public:
    explicit TempDir(const std::string& prefix = "runeva-test-") : path_(MakeTempDir(prefix)) {}
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Changes the working directory for the lifetime of the object.
class ScopedChdir
{
public:
    explicit ScopedChdir(const std::filesystem::path& dir) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~ScopedChdir()
    {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
    }
    ScopedChdir(const ScopedChdir&) = delete;
    ScopedChdir& operator=(const ScopedChdir&) = delete;

private:
    std::filesystem::path previous_;
};

} // namespace testsupport
