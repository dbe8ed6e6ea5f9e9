/*
 * Provides the library with a steady clock counted from construction, GLFW cursors looked up by
 * name, and text translation from an embedded JSON file. InitCursors must run after GLFW is
 * initialised, and SetWindow before cursors can be shown. The map owns its cursors, and they are
 * destroyed in InitCursors and in the destructor.
 */
#include "ui/bridge/DefaultSystemInterface.h"

#include "resources/embedded/EmbeddedFilesystem.h"
#include "ui/bridge/Translation.h"

#include <GLFW/glfw3.h>
#include <RmlUi/Core/Log.h>
#include <chrono>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <vector>

namespace
{
// A steady clock, so the elapsed time never runs backwards when the wall clock is changed.
int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// GLFW 3.3 spells the pointing hand GLFW_HAND_CURSOR; 3.4's GLFW_POINTING_HAND_CURSOR has the same value.
constexpr int kPointingHandCursor = 0x00036004;
static_assert(kPointingHandCursor == GLFW_HAND_CURSOR);
} // namespace

// The start time is taken at construction, so elapsed time counts from when this interface was
// created.
DefaultSystemInterface::DefaultSystemInterface() : startTime(SteadyNanoseconds()) {}

DefaultSystemInterface::~DefaultSystemInterface()
{
    for (auto& [name, cursor] : cursors)
        if (cursor != nullptr)
            glfwDestroyCursor(cursor);
}

double DefaultSystemInterface::GetElapsedTime()
{
    // Truncates to whole milliseconds before converting. Example: 1,234,567,890 ns gives 1234 ms,
    // and so 1.234 s.
    const int64_t ms = (SteadyNanoseconds() - startTime) / 1000000;
    return static_cast<double>(ms) * 0.001;
}

void DefaultSystemInterface::InitCursors()
{
    // The new cursor is created before the old ones are destroyed, and an old entry equal to it is
    // not destroyed. A repeated call therefore leaves only the new "pointer" entry.
    GLFWcursor* hand = glfwCreateStandardCursor(kPointingHandCursor);
    for (auto& [name, cursor] : cursors)
        if (cursor != nullptr && cursor != hand)
            glfwDestroyCursor(cursor);
    cursors.clear();
    cursors.emplace("pointer", hand);
}

void DefaultSystemInterface::SetMouseCursor(const Rml::String& cursor_name)
{
    // Ignored until a window is set, and for an empty name; any other unknown name is logged as an
    // error and leaves the cursor unchanged.
    if (window == nullptr || cursor_name.empty())
        return;
    const auto it = cursors.find(cursor_name);
    if (it == cursors.end())
    {
        const std::string message = fmt::format("failed to load cursor for name {0}", cursor_name);
        Rml::Log::Message(Rml::Log::LT_ERROR, "%s", message.c_str());
        return;
    }
    glfwSetCursor(window, it->second);
}

void DefaultSystemInterface::LoadTranslations(const std::string& path)
{
    std::vector<uint8_t> bytes;
    // A missing file returns early and leaves any loaded translations in place.
    if (!ReadEmbeddedFile(path, bytes))
        return;
    auto parsed =
        std::make_unique<nlohmann::json>(ParseTranslations(std::string(bytes.begin(), bytes.end())));
    translations = std::move(parsed);
}

int DefaultSystemInterface::TranslateString(Rml::String& translated, const Rml::String& input)
{
    // The result is written into translated, and failures are logged; the return value is 0 in
    // every case.
    ReplaceTranslationTokens(translated, input, translations.get(),
                             [](const std::string& message)
                             { Rml::Log::Message(Rml::Log::LT_ERROR, "%s", message.c_str()); });
    return 0;
}
