#pragma once

#include "core/Program.h"

// The web pages the patcher screen's links open.
inline constexpr const char* kHomepageAddress = "https://www.runeva.example/";
inline constexpr const char* kRegisterAddress = "https://www.runeva.example/register";
inline constexpr const char* kDiscordAddress = "https://discord.example/invite/runeva";

// Sibling programs in the working directory.
inline constexpr const char* kSettingsProgram = "./config.exe";
