#pragma once

// The only layer that calls POSIX and X11 process services directly.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform
{

// posix_spawn of exactly `path` (no PATH search, no shell), argv = {path}, this process's
// environment and working directory; not waited for, reaped so no zombie stays. False on failure.
bool SpawnDetached(const std::string& path);

enum class MessageBoxIcon
{
    Error,
    Information,
};

inline constexpr int kIdOk = 1; // the value of the OK button

// Blocks until dismissed: zenity, else kdialog, else caption and text on stderr. Returns kIdOk.
int ShowMessageBox(MessageBoxIcon icon, const std::string& text, const std::string& caption);

// Tests put a recorder in place of the dialogs; an empty function restores them.
using MessageBoxHandler =
    std::function<int(MessageBoxIcon, const std::string& text, const std::string& caption)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

// xdg-open ADDRESS, spawned without a shell, not waited for.
void OpenUrl(const std::string& address);

// The game program's file name, in the working directory.
inline constexpr const char kGameProgramName[] = "Runeva.exe";

// SIGKILL to every process of this user (its real and effective user id both ours) whose
// executable base name equals `name`, ignoring ASCII case; waits briefly for them to end. One that
// cannot be signalled is passed over. Returns how many were signalled.
int KillProcessesByName(const std::string& name);

// Tests put a recorder in place of the real stop; an empty function restores it.
using ProcessStopHandler = std::function<int(const std::string& name)>;
void SetProcessStopHandler(ProcessStopHandler handler);

// Bytes free to the caller on the working directory's file system; empty when the query fails.
std::optional<uint64_t> FreeSpaceOfWorkingDirectory();

// The programs the system starts from the working directory by these exact names: the game
// (kGameProgramName), the self-updater ("patchupdater.exe") and the settings program ("config.exe").
bool IsSiblingProgramName(std::string_view name) noexcept;

// Adds execute permission wherever `path` has read permission (what a downloaded program needs
// before it can be started here). False when the file's mode cannot be read or changed; errno
// then tells why.
bool MakeExecutable(const std::string& path) noexcept;

void YieldProcessor() noexcept;

// Drops this process's pages of read-only data mapped from the program file (the whole pages that
// lie inside [begin, begin + size)): they leave the resident set and are read again from the file
// if ever touched. For data that was read once and will not be needed soon.
void ReleaseReadOnlyPages(const void* begin, std::size_t size) noexcept;

// ASCII case-insensitive comparison (<0, 0, >0).
int CompareIgnoreAsciiCase(const std::string& a, const std::string& b) noexcept;

} // namespace platform
