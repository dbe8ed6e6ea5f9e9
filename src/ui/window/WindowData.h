#pragma once

#include <memory>

struct GLFWwindow;
class DefaultRenderInterface;
class WindowContext;

namespace Rml
{
class Context;
}

// The open window: its GLFW window, its document context and render interface. It is the GLFW
// user pointer of the window, through which the input callbacks reach its handlers.
struct WindowData
{
    WindowData(GLFWwindow* window, std::unique_ptr<DefaultRenderInterface> renderInterface,
               Rml::Context* context, WindowContext* owner, int width, int height);
    ~WindowData();

    WindowData(const WindowData&) = delete;
    WindowData& operator=(const WindowData&) = delete;

    // Input handlers.
    void OnCursorEnter(bool entered);
    void OnCursorPos(double x, double y);
    void OnMouseButton(int button, int action, int mods);
    void OnKey(int key, int scancode, int action, int mods);
    void OnChar(unsigned int codepoint);
    void OnScroll(double xoffset, double yoffset);
    void OnContentScale(float xscale, float yscale);
    void OnWindowSize(int width, int height);

    // Modifier bits of a key event's GLFW mods (scroll lock polled).
    int ConvertKeyModifiers(int mods) const;
    // Modifier bits from the polled keys.
    int GetActiveModifiers() const;

    GLFWwindow* window = nullptr;
    Rml::Context* context = nullptr;
    std::unique_ptr<DefaultRenderInterface> renderInterface;
    WindowContext* owner = nullptr;
    // The size GLFW reported right after creation; never updated.
    int width = 0;
    int height = 0;
    // Set by what makes the window's shown picture stale from outside the document (exposed after
    // being covered, resized, focus or content scale changed); the next Render draws and clears it.
    bool redrawRequested = true;
};
