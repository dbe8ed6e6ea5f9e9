/*
 * Carries GLFW window events to the document context of the one open window. Each free callback
 * finds the window's WindowData through the GLFW user pointer and hands the event to its handler.
 * The handlers feed mouse, key, text and wheel input to the context, with modifier bits polled
 * from the keyboard. Resize, expose, focus and content-scale events set redrawRequested instead.
 * The destructor undoes this in a fixed order: it closes the loaded documents through the owner,
 * removes the context, releases the textures and drops the render interface, and only then
 * detaches and destroys the GLFW window.
 */
#include "ui/window/WindowData.h"

#include "ui/bridge/DefaultRenderInterface.h"
#include "ui/window/InputTranslation.h"
#include "ui/window/KeyTable.h"
#include "ui/window/WindowContext.h"

#include <GLFW/glfw3.h>
#include <RmlUi/Core/Context.h>
#include <RmlUi/Core/Core.h>
#include <RmlUi/Core/ElementDocument.h>
#include <RmlUi/Core/Log.h>
#include <vector>

// ---- Key translation -------------------------------------------------------------------------

Rml::Input::KeyIdentifier ConvertKey(int glfwKey) noexcept
{
    return static_cast<Rml::Input::KeyIdentifier>(ConvertKeyCode(glfwKey));
}

// ---- GLFW callbacks --------------------------------------------------------------------------

namespace
{
WindowData* DataOf(GLFWwindow* window)
{
    // Null when no WindowData was attached or after the destructor cleared it; every callback then
    // does nothing.
    return static_cast<WindowData*>(glfwGetWindowUserPointer(window));
}
} // namespace

void CursorEnterCallback(GLFWwindow* window, int entered)
{
    if (WindowData* data = DataOf(window))
        data->OnCursorEnter(entered != 0);
}

void CursorPosCallback(GLFWwindow* window, double x, double y)
{
    if (WindowData* data = DataOf(window))
        data->OnCursorPos(x, y);
}

void MouseButtonCallback(GLFWwindow* window, int button, int action, int mods)
{
    if (WindowData* data = DataOf(window))
        data->OnMouseButton(button, action, mods);
}

void KeyCallback(GLFWwindow* window, int key, int scancode, int action, int mods)
{
    if (WindowData* data = DataOf(window))
        data->OnKey(key, scancode, action, mods);
}

void CharCallback(GLFWwindow* window, unsigned int codepoint)
{
    if (WindowData* data = DataOf(window))
        data->OnChar(codepoint);
}

void ScrollCallback(GLFWwindow* window, double xoffset, double yoffset)
{
    if (WindowData* data = DataOf(window))
        data->OnScroll(xoffset, yoffset);
}

void ContentScaleCallback(GLFWwindow* window, float xscale, float yscale)
{
    if (WindowData* data = DataOf(window))
        data->OnContentScale(xscale, yscale);
}

void WindowSizeCallback(GLFWwindow* window, int width, int height)
{
    if (WindowData* data = DataOf(window))
        data->OnWindowSize(width, height);
}

void WindowRefreshCallback(GLFWwindow* window)
{
    // An expose changes what the screen shows without any change to the document, so only a redraw
    // is asked for.
    if (WindowData* data = DataOf(window))
        data->redrawRequested = true;
}

void WindowFocusCallback(GLFWwindow* window, int)
{
    if (WindowData* data = DataOf(window))
        data->redrawRequested = true;
}

// ---- WindowData ------------------------------------------------------------------------------

WindowData::WindowData(GLFWwindow* w, std::unique_ptr<DefaultRenderInterface> ri, Rml::Context* c,
                       WindowContext* o, int wd, int ht)
    : window(w), context(c), renderInterface(std::move(ri)), owner(o), width(wd), height(ht)
{
}

WindowData::~WindowData()
{
    if (context != nullptr && owner != nullptr)
    {
        // Collect first: closing changes the context's document list.
        std::vector<Rml::ElementDocument*> documents;
        const int count = context->GetNumDocuments();
        for (int k = 0; k < count; ++k)
        {
            Rml::ElementDocument* document = context->GetDocument(k);
            // Only documents with a source URL are handed to the owner to close; others are left
            // to the context's removal.
            if (document != nullptr && !document->GetSourceURL().empty())
                documents.push_back(document);
        }
        for (Rml::ElementDocument* document : documents)
            owner->CloseDocument(document);
        // The context is removed and its textures released while the render interface still
        // exists; the interface is reset only after that.
        Rml::RemoveContext(context->GetName());
        Rml::ReleaseTextures(renderInterface.get());
        context = nullptr;
    }
    renderInterface.reset();
    if (window != nullptr)
    {
        // The user pointer is cleared before destruction, so a callback that arrives during or
        // after glfwDestroyWindow finds null and returns.
        glfwSetWindowUserPointer(window, nullptr);
        glfwDestroyWindow(window);
        window = nullptr;
    }
    owner = nullptr;
}

void WindowData::OnCursorEnter(bool entered)
{
    if (context == nullptr)
        return;
    // Only leaving is reported; entering sends nothing, and the next cursor move supplies the
    // position.
    if (!entered)
        context->ProcessMouseLeave();
}

void WindowData::OnCursorPos(double x, double y)
{
    if (context == nullptr)
        return;
    // Coordinates are truncated toward zero (12.7 becomes 12). The modifiers come from polled key
    // state, not from the event.
    context->ProcessMouseMove(static_cast<int>(x), static_cast<int>(y), GetActiveModifiers());
}

void WindowData::OnMouseButton(int button, int action, int)
{
    if (context == nullptr)
        return;
    // Every action other than press is treated as a release.
    if (action == GLFW_PRESS)
        context->ProcessMouseButtonDown(button, GetActiveModifiers());
    else
        context->ProcessMouseButtonUp(button, GetActiveModifiers());
}

void WindowData::OnKey(int key, int scancode, int action, int mods)
{
    if (context == nullptr)
        return;
    // A repeat is sent as another key down, so a held key keeps producing key downs. An unmapped
    // key is still sent, as KI_UNKNOWN, after the warning.
    if (action == GLFW_PRESS || action == GLFW_REPEAT)
    {
        const Rml::Input::KeyIdentifier id = ConvertKey(key);
        if (id == Rml::Input::KI_UNKNOWN)
            // The formatted text holds only digits, so it is safe as the log's format.
            Rml::Log::Message(Rml::Log::LT_WARNING, "%s", UnmappedKeyWarning(key, scancode).c_str());
        context->ProcessKeyDown(id, ConvertKeyModifiers(mods));
    }
    else
    {
        context->ProcessKeyUp(ConvertKey(key), ConvertKeyModifiers(mods));
    }
}

void WindowData::OnChar(unsigned int codepoint)
{
    if (context == nullptr)
        return;
    context->ProcessTextInput(static_cast<Rml::Character>(codepoint));
}

void WindowData::OnScroll(double, double yoffset)
{
    if (context == nullptr)
        return;
    // Only the vertical offset is used, with its sign flipped: GLFW's 1.0 for one notch up becomes
    // a wheel delta of -1.0.
    context->ProcessMouseWheel(static_cast<float>(yoffset) * -1.0f, GetActiveModifiers());
}

void WindowData::OnContentScale(float, float yscale)
{
    // Set before the context check, so a scale change asks for a redraw even without a context.
    redrawRequested = true;
    if (context == nullptr)
        return;
    // The vertical scale alone becomes the density-independent pixel ratio; for example, 2.0
    // doubles it.
    context->SetDensityIndependentPixelRatio(yscale);
}

void WindowData::OnWindowSize(int, int)
{
    // The context keeps its first size; what the window shows is drawn again all the same.
    redrawRequested = true;
}

int WindowData::ConvertKeyModifiers(int mods) const
{
    // GLFW's mods do not include scroll lock, so it is polled and counts as on whenever its key
    // state is not GLFW_RELEASE.
    const bool scrollLock = window != nullptr && glfwGetKey(window, GLFW_KEY_SCROLL_LOCK) != GLFW_RELEASE;
    return ConvertModifierBits(mods, scrollLock);
}

int WindowData::GetActiveModifiers() const
{
    if (window == nullptr)
        return 0;
    // Every key that the helper asks about is polled from the window; with no window, no modifier
    // is reported.
    return PolledModifierBits([this](int key) { return glfwGetKey(window, key) != GLFW_RELEASE; });
}
