/*
 * Thin wrappers over the platform layer that start a sibling program without waiting and show
 * modal error or info boxes, plus the exact-name test for the sibling program files.
 */
#include "core/Program.h"

#include "platform/Platform.h"

void RunProgram(const std::string& path)
{
    // A program that cannot be started is ignored without a trace.
    (void)platform::SpawnDetached(path);
}

int ShowErrorBox(const std::string& text, const std::string& caption)
{
    return platform::ShowMessageBox(platform::MessageBoxIcon::Error, text, caption);
}

int ShowInfoBox(const std::string& text, const std::string& caption)
{
    return platform::ShowMessageBox(platform::MessageBoxIcon::Information, text, caption);
}

bool IsSiblingProgramName(std::string_view name) noexcept
{
    // A byte-exact comparison, so the same name in another letter case does not match.
    return name == kGameProgramName || name == kSelfUpdaterProgramName || name == kSettingsProgramName;
}
