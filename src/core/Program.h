#pragma once

#include <string>
#include <string_view>

// The sibling programs, started from the working directory by exactly these file names.
inline constexpr const char kGameProgramName[] = "Runeva.exe";
inline constexpr const char kSelfUpdaterProgramName[] = "patchupdater.exe";
inline constexpr const char kSettingsProgramName[] = "config.exe";

// True for the file name of one of the sibling programs (compared exactly).
bool IsSiblingProgramName(std::string_view name) noexcept;

// Starts the program file `path` (not searched for along PATH) without arguments and forgets it;
// a program that cannot be started is ignored.
void RunProgram(const std::string& path);

// Modal boxes with an OK button, blocking the calling thread; they return the button pressed.
int ShowErrorBox(const std::string& text, const std::string& caption);
int ShowInfoBox(const std::string& text, const std::string& caption);
