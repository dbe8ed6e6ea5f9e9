#pragma once

#include <RmlUi/Core/Input.h>

struct GLFWwindow;

// The GLFW key code's document-library key identifier (KI_UNKNOWN for every unmapped code).
Rml::Input::KeyIdentifier ConvertKey(int glfwKey) noexcept;

// The eight GLFW callbacks; each forwards to the WindowData behind the window's user pointer.
void CursorEnterCallback(GLFWwindow* window, int entered);
void CursorPosCallback(GLFWwindow* window, double x, double y);
void MouseButtonCallback(GLFWwindow* window, int button, int action, int mods);
void KeyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
void CharCallback(GLFWwindow* window, unsigned int codepoint);
void ScrollCallback(GLFWwindow* window, double xoffset, double yoffset);
void ContentScaleCallback(GLFWwindow* window, float xscale, float yscale);
void WindowSizeCallback(GLFWwindow* window, int width, int height);
// Not input, but events after which the window's picture has to be drawn again.
void WindowRefreshCallback(GLFWwindow* window);
void WindowFocusCallback(GLFWwindow* window, int focused);
