// The window's X11 handles, for the renderer. Kept apart: the X11 headers define macros (None,
// Bool, Status) that clash with ordinary names elsewhere.

#include "ui/window/WindowContext.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <cstdint>

void* WindowContext::GetNativeWindow()
{
    if (!windowData || windowData->window == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(static_cast<uintptr_t>(glfwGetX11Window(windowData->window)));
}

void* WindowContext::GetDeviceContext()
{
    return glfwGetX11Display();
}
