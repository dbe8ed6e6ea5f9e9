// The launcher's entry point: builds the launcher in a fixed order (the sprite atlas, which nothing
// draws, only once the first frame is out), runs the main loop on this (the UI) thread at most 30
// passes a second, and tears everything down so that the renderer outlives the last texture.

#include "core/Program.h"
#include "core/Running.h"
#include "patcher/FrameLog.h"
#include "patcher/FramePacing.h"
#include "patcher/PatcherManager.h"
#include "platform/Platform.h"
#include "resources/ResourceManager.h"
#include "resources/embedded/EmbeddedFileTable.h"
#include "ui/bridge/DefaultRenderInterface.h"
#include "ui/bridge/RenderContext.h"
#include "ui/window/WindowContext.h"
#include "update/UpdateManager.h"

#include <GLFW/glfw3.h>
#include <RmlUi/Core/Core.h>
#include <RmlUi/Core/Log.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <malloc.h>
#include <memory>

namespace
{

// Exit codes.
constexpr int kExitNormal = 0;
constexpr int kExitNoWindow = 1;
constexpr int kExitFatalError = 2;

constexpr const char* kMainDocument = "assets/main.rml";
constexpr const char* kSpriteAtlas = "sprite_atlas/atlas-0.json";

// The entry point's locals. Its destructor is the shutdown, for whatever exists, also when an
// error leaves the start-up or the loop half way.
struct Launcher
{
    std::unique_ptr<ResourceManager> resources;
    std::unique_ptr<WindowContext> window;
    std::unique_ptr<RenderContext> renderer;
    bool programCreated = false;

    ~Launcher()
    {
        isRunning.exchange(0);
        if (programCreated)
            DestroyUiProgram();
        if (renderer && resources)
            resources->Clear(); // image textures go while the renderer still runs
        renderer.reset();
        window.reset();
        resources.reset();
    }
};

// At process exit the update engine goes first: it waits for a stage still running before it
// releases its lists. Then the screen's manager, which by then holds no document.
void DestroyManagers()
{
    g_updateManager.reset();
    g_patcherManager.reset();
}

int64_t SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void LoadSpriteAtlas(ResourceManager& resources)
{
    if (!resources.sprites.LoadAtlas(kSpriteAtlas))
        Rml::Log::Message(Rml::Log::LT_ERROR, "failed to load texture atlas");
    malloc_trim(0);
}

int RunLauncher()
{
    isRunning.exchange(1);
    Launcher launcher;

    launcher.resources = std::make_unique<ResourceManager>();
    launcher.window = std::make_unique<WindowContext>();

    if (!g_patcherManager)
        g_patcherManager = std::make_unique<PatcherManager>();
    if (!g_updateManager)
        g_updateManager = std::make_unique<UpdateManager>();
    static const int registered = std::atexit(DestroyManagers);
    (void)registered;

    launcher.window->documentManagers[kMainDocument] = g_patcherManager.get();

    if (!launcher.window->OpenWindow(1034, 571, "Runeva Patcher", true))
        return kExitNoWindow; // the launcher's destructor removes the window context, then the manager
    launcher.window->Show();

    launcher.renderer = std::make_unique<RenderContext>();
    CreateUiProgram();
    launcher.programCreated = true;

    BuildUiVertexLayout();

    for (std::size_t i = 0; i < g_startupFontFaceCount; ++i)
        Rml::LoadFontFace(g_startupFontFaces[i].path, g_startupFontFaces[i].fallback,
                          Rml::Style::FontWeight::Auto);

    launcher.window->LoadLocalization("localization/hu.json");
    launcher.window->LoadDocument(kMainDocument);

    const std::unique_ptr<FrameLog> frameLog = FrameLog::FromEnvironment();
    uint64_t pass = 0;
    while (isRunning.load() != 0)
    {
        const int64_t t0 = SteadyNow();
        if (!g_updateManager->Update())
            break;
        // A step that ended the launcher (a failed stage, the self-update hand-off) ends the pass
        // here: the screen would take the state it left, UpdateState::Finished, for a finished update,
        // light the start button and act on a click queued while the box was open.
        if (isRunning.load() == 0)
            break;
        if (!g_patcherManager->Update())
            break;
        if (!launcher.window->PollAndUpdate())
            break; // the window was asked to close: no render, no sleep
        // Nothing draws the atlas's sprites, so the first frame does not wait for its 8 MiB texture:
        // it is made in the second pass, after that pass's poll has sent the first frame to the X
        // server. Then what start-up freed (font reads, decoding buffers) goes back to the system.
        if (pass == 1)
            LoadSpriteAtlas(*launcher.resources);
        if (!launcher.window->Render())
            break;
        if (frameLog)
            frameLog->Pass(SteadyNow(), launcher.window->FramesDrawn());
        ++pass;
        const double elapsed = static_cast<double>(SteadyNow() - t0) / 1000000.0;
        const PacingStep step = DecidePacing(elapsed);
        if (step.sleep)
            SleepMilliseconds(step.sleepMs);
        else
            platform::YieldProcessor();
    }
    return kExitNormal; // shutdown runs in the launcher's destructor
}

// After a failed start: true when GLFW found no X display to open.
bool DisplayIsMissing()
{
    const char* description = nullptr;
    if (glfwGetError(&description) != GLFW_PLATFORM_ERROR || description == nullptr)
        return false;
    // GLFW 3.3: "X11: The DISPLAY environment variable is missing", "X11: Failed to open display :N".
    return std::strstr(description, "DISPLAY") != nullptr ||
           std::strstr(description, "open display") != nullptr;
}

} // namespace

int main()
{
    try
    {
        return RunLauncher();
    }
    catch (const std::exception& error)
    {
        // Everything the launcher built is gone by now, in order; tell the player why it ends.
        if (DisplayIsMissing())
        {
            // No box can open without a display: one line on stderr says it all.
            std::fprintf(stderr,
                         "Runeva Patcher: no X display was found (DISPLAY unset or unreachable); %s\n",
                         error.what());
            return kExitFatalError;
        }
        std::fprintf(stderr, "Runeva Patcher: %s\n", error.what());
        ShowErrorBox(error.what(), "Error");
        return kExitFatalError;
    }
    catch (...)
    {
        std::fprintf(stderr, "Runeva Patcher: unexpected error\n");
        ShowErrorBox("Unexpected error", "Error");
        return kExitFatalError;
    }
}
