/*
 * Owns the process's windowing and document-library lifetime. The constructor starts GLFW and the
 * document library with their file and system interfaces. OpenWindow makes one hidden, undecorated
 * window with its render context and input callbacks, and the frame loop calls PollAndUpdate, then
 * Render. Documents are loaded and closed through here, so a manager registered for a path gets
 * its hooks around each step. Show, Hide, Minimize, the position calls, PollAndUpdate and Render
 * reach the window through windowData without checking it, so they need a successful OpenWindow
 * first.
 */
#include "ui/window/WindowContext.h"

#include "resources/ResourceManager.h"
#include "resources/embedded/EmbeddedFilesystem.h"
#include "ui/bridge/DefaultRenderInterface.h"
#include "ui/bridge/DefaultSystemInterface.h"
#include "ui/bridge/ImageInterpolation.h"
#include "ui/bridge/VirtualFileInterface.h"
#include "ui/window/DocumentManagerInterface.h"
#include "ui/window/InputTranslation.h"
#include "ui/window/WindowPlacement.h"

#include <GLFW/glfw3.h>
#include <RmlUi/Core/Context.h>
#include <RmlUi/Core/Core.h>
#include <RmlUi/Core/ElementDocument.h>
#include <RmlUi/Core/Factory.h>
#include <RmlUi/Core/PropertyDefinition.h>
#include <RmlUi/Core/StyleSheetSpecification.h>
#include <stb_image.h>
#include <stdexcept>
#include <string>
#include <vector>

// GLFW errors are dropped here; failures surface through return values instead.
void GlfwErrorCallback(int, const char*) {}

WindowContext::WindowContext()
{
    // Created first; both failure paths below release it before throwing.
    systemInterface = std::make_unique<DefaultSystemInterface>();
    glfwSetErrorCallback(GlfwErrorCallback);
    glfwInitHint(GLFW_JOYSTICK_HAT_BUTTONS, GLFW_TRUE);
    const int r = glfwInit();
    if (r != GLFW_TRUE)
    {
        systemInterface.reset();
        throw std::runtime_error("failed to init glfw: " + std::to_string(r));
    }
    // GLFW can create cursors only once it is initialised, so this comes after glfwInit.
    systemInterface->InitCursors();
    fileInterface = std::make_unique<VirtualFileInterface>();
    // Both interfaces must be in place before Rml::Initialise, which uses them.
    Rml::SetFileInterface(fileInterface.get());
    Rml::SetSystemInterface(systemInterface.get());
    if (!Rml::Initialise())
    {
        // Leave nothing behind for the caller to trip over.
        Rml::SetFileInterface(nullptr);
        Rml::SetSystemInterface(nullptr);
        systemInterface.reset();
        fileInterface.reset();
        glfwTerminate();
        throw std::runtime_error("failed to init rml");
    }
    // Comes after initialisation because it registers a property and a decorator instancer with
    // the running library.
    RegisterDecorators();
}

WindowContext::~WindowContext()
{
    // The window is detached from the system interface before windowData, which holds that window,
    // is released.
    if (systemInterface)
        systemInterface->SetWindow(nullptr);
    windowData.reset();
    interpolationInstancer.reset();
    // The library shuts down before the interfaces it was given are destroyed, and GLFW terminates
    // only after that.
    Rml::Shutdown();
    systemInterface.reset();
    fileInterface.reset();
    glfwTerminate();
    documentManagers.clear();
}

void WindowContext::RegisterDecorators()
{
    // Default "0", inherited, not forcing layout; values parse as a number.
    Rml::StyleSheetSpecification::RegisterProperty("image-interpolation", "0", true, false)
        .AddParser("number");
    interpolationInstancer = std::make_unique<ImageInterpolationInstancer>();
    Rml::Factory::RegisterDecoratorInstancer("image-interpolator", interpolationInstancer.get());
}

bool WindowContext::OpenWindow(int width, int height, const std::string& title, bool transparent)
{
    // Any previous window's data is released first, so at most one window is held here.
    windowData.reset();

    glfwDefaultWindowHints();
    // No GLFW graphics API context is made; the renderer starts its own on the native window.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
    glfwWindowHint(GLFW_REFRESH_RATE, GLFW_DONT_CARE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    // Kept hidden until Show, so the window is placed and given its icon before it appears.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_TRUE);
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_FALSE);
    glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
    if (transparent)
        glfwWindowHint(GLFW_TRANSPARENT_FRAMEBUFFER, GLFW_TRUE);

    GLFWwindow* window = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    if (window == nullptr)
        return false;
    // NOTE: on X11 the transparency comes from the window's visual; there is nothing to extend.

    glfwGetWindowSize(window, &width, &height);

    // Without a primary monitor, the work area passed to the centring stays zero.
    int workX = 0, workY = 0, workW = 0, workH = 0;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor())
        glfwGetMonitorWorkarea(monitor, &workX, &workY, &workW, &workH);
    const WindowPosition position = CentredWindowPosition(workW, workH, width, height);
    glfwSetWindowPos(window, position.x, position.y);

    std::vector<uint8_t> icon;
    if (ReadEmbeddedFile("assets/icon/AppIcon.png", icon) && !icon.empty())
    {
        int w = 0, h = 0, channels = 0;
        // Four channels are forced because GLFWimage takes 8-bit RGBA pixels. GLFW copies the
        // image, so the pixels can be freed right after.
        stbi_uc* pixels =
            stbi_load_from_memory(icon.data(), static_cast<int>(icon.size()), &w, &h, &channels, 4);
        if (pixels != nullptr)
        {
            GLFWimage image{w, h, pixels};
            glfwSetWindowIcon(window, 1, &image);
            stbi_image_free(pixels);
        }
    }

    auto renderInterface = std::make_unique<DefaultRenderInterface>();
    Rml::Context* context = Rml::CreateContext("main", Rml::Vector2i(width, height), renderInterface.get());
    // On failure the render interface and window made so far are released, and windowData stays
    // empty.
    if (context == nullptr)
    {
        renderInterface.reset();
        glfwDestroyWindow(window);
        return false;
    }

    // Sticky keys keep a press readable by a later poll, which the polled modifier order depends
    // on. Lock-key mods make caps and num lock appear in the modifier flags.
    glfwSetInputMode(window, GLFW_STICKY_KEYS, GLFW_TRUE);
    glfwSetInputMode(window, GLFW_LOCK_KEY_MODS, GLFW_TRUE);

    glfwSetCursorEnterCallback(window, CursorEnterCallback);
    glfwSetCursorPosCallback(window, CursorPosCallback);
    glfwSetMouseButtonCallback(window, MouseButtonCallback);
    glfwSetKeyCallback(window, KeyCallback);
    glfwSetCharCallback(window, CharCallback);
    glfwSetScrollCallback(window, ScrollCallback);
    glfwSetWindowContentScaleCallback(window, ContentScaleCallback);
    glfwSetWindowSizeCallback(window, WindowSizeCallback);
    glfwSetWindowRefreshCallback(window, WindowRefreshCallback);
    glfwSetWindowFocusCallback(window, WindowFocusCallback);

    windowData =
        std::make_unique<WindowData>(window, std::move(renderInterface), context, this, width, height);
    // The callbacks find their WindowData through this pointer. Events are dispatched only during
    // glfwPollEvents, so none can arrive before it is set.
    glfwSetWindowUserPointer(window, windowData.get());

    float xscale = 1.0f, yscale = 1.0f;
    glfwGetWindowContentScale(window, &xscale, &yscale);
    // The scale callback fires only on change, so the starting scale is applied here once.
    windowData->OnContentScale(xscale, yscale);

    systemInterface->SetWindow(window);
    return true;
}

void WindowContext::LoadLocalization(const std::string& path)
{
    systemInterface->LoadTranslations(path);
}

DocumentManagerInterface* WindowContext::ManagerFor(const std::string& path) const
{
    const auto it = documentManagers.find(path);
    return it == documentManagers.end() ? nullptr : it->second;
}

void WindowContext::LoadDocument(const std::string& path)
{
    // Does nothing while no window with a context is open.
    if (!windowData || windowData->context == nullptr)
        return;
    DocumentManagerInterface* manager = ManagerFor(path);
    // The data model is created before loading, so the document can bind to it as it loads.
    if (manager != nullptr)
        manager->OnCreateDataModel(path, windowData->context);
    Rml::ElementDocument* document = windowData->context->LoadDocument(path);
    if (document == nullptr)
        return;
    // A manager decides whether to show the document; without one it is shown with automatic
    // focus.
    if (manager != nullptr)
        manager->OnDocumentLoaded(path, document);
    else
        document->Show(Rml::ModalFlag::None, Rml::FocusFlag::Auto);
}

void WindowContext::CloseDocument(Rml::ElementDocument* document)
{
    if (document == nullptr)
        return;
    // The URL is copied and the context taken before Close, since both are used after it.
    const std::string url = document->GetSourceURL();
    DocumentManagerInterface* manager = ManagerFor(url);
    if (manager != nullptr)
    {
        Rml::Context* context = document->GetContext();
        manager->OnDocumentUnloading(url, document);
        document->Close();
        manager->OnDestroyDataModel(url, context);
    }
    else
    {
        document->Close();
    }
}

void WindowContext::CloseDocumentById(const std::string& id)
{
    if (!windowData || windowData->context == nullptr)
        return;
    if (Rml::ElementDocument* document = windowData->context->GetDocument(id))
        CloseDocument(document);
}

bool WindowContext::PollAndUpdate()
{
    glfwPollEvents();
    // When closing is requested, returns false without updating the context.
    if (glfwWindowShouldClose(windowData->window))
        return false;
    // Completed resource work is handled before the document update; skipped while no
    // ResourceManager exists.
    if (ResourceManager::instance != nullptr)
        ResourceManager::instance->ProcessCompleted(0, 0);
    windowData->context->Update();
    return true;
}

bool WindowContext::Render()
{
    WindowData& data = *windowData;
    // The window still shows this very picture: submit nothing, swap nothing.
    if (!data.redrawRequested && !data.context->IsRenderPending())
        return true;
    data.redrawRequested = false;
    DefaultRenderInterface& ri = *data.renderInterface;
    ri.BeginFrame(true);
    const Rml::Vector2i size = data.context->GetDimensions();
    ri.BeginRender(size.x, size.y);
    data.context->Render();
    ri.EndRender();
    ri.EndFrame();
    // Counts only frames actually submitted, not calls skipped above.
    ++framesDrawn;
    return true;
}

void WindowContext::Show()
{
    glfwShowWindow(windowData->window);
}

void WindowContext::Hide()
{
    glfwHideWindow(windowData->window);
}

void WindowContext::Minimize()
{
    glfwIconifyWindow(windowData->window);
}

// Either pointer may be null, which GLFW accepts.
void WindowContext::GetWindowPosition(int* x, int* y)
{
    glfwGetWindowPos(windowData->window, x, y);
}

void WindowContext::SetWindowPosition(int x, int y)
{
    glfwSetWindowPos(windowData->window, x, y);
}
