#pragma once

#include <RmlUi/Core/NonCopyMoveable.h>
#include <RmlUi/Core/SystemInterface.h>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <unordered_map>

struct GLFWwindow;
struct GLFWcursor;

// The document library's system interface: elapsed time, the mouse cursor of the window and the
// translation of interface texts.
class DefaultSystemInterface : public Rml::SystemInterface, public Rml::NonCopyMoveable
{
public:
    DefaultSystemInterface();
    ~DefaultSystemInterface() override;

    double GetElapsedTime() override;
    int TranslateString(Rml::String& translated, const Rml::String& input) override;
    void SetMouseCursor(const Rml::String& cursor_name) override;

    // Creates the hand cursor under the name "pointer"; needs GLFW initialised.
    void InitCursors();

    // Reads a translation file from the embedded tree; a missing file changes nothing, a file that
    // is not JSON raises nlohmann::json::parse_error.
    void LoadTranslations(const std::string& path);

    void SetWindow(GLFWwindow* w) noexcept { window = w; }
    GLFWwindow* GetWindow() const noexcept { return window; }

private:
    int64_t startTime;
    GLFWwindow* window = nullptr;
    std::unordered_map<std::string, GLFWcursor*> cursors;
    std::unique_ptr<nlohmann::json> translations;
};
