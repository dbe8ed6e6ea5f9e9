// The launcher's main loop with an empty document: the floor of launcher_process_bench. The same
// window, renderer and pacing as the launcher (src/patcher/main.cpp); no update engine, screen
// manager, fonts or atlas. The document holds one 4-pixel mark at the window's centre, so that an
// observer on the display can tell the first frame from the blank window. Like the launcher it
// draws only when the picture would change, so once the mark is shown it idles as the launcher's
// finished screen does, and with RUNEVA_FRAME_LOG set it writes the same pass log. Ends on the
// window's close request.

#include "patcher/FrameLog.h"
#include "patcher/FramePacing.h"
#include "platform/Platform.h"
#include "resources/ResourceManager.h"
#include "ui/bridge/DefaultRenderInterface.h"
#include "ui/bridge/RenderContext.h"
#include "ui/window/WindowContext.h"

#include <RmlUi/Core/Context.h>
#include <RmlUi/Core/ElementDocument.h>
#include <chrono>
#include <memory>

namespace
{

struct Floor
{
    std::unique_ptr<ResourceManager> resources = std::make_unique<ResourceManager>();
    std::unique_ptr<WindowContext> window = std::make_unique<WindowContext>();
    std::unique_ptr<RenderContext> renderer;

    ~Floor()
    {
        DestroyUiProgram();
        resources->Clear();
        renderer.reset();
        window.reset();
        resources.reset();
    }
};

int64_t SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main()
{
    Floor floor;
    if (!floor.window->OpenWindow(1034, 571, "Runeva Floor", true))
        return 1;
    floor.window->Show();
    floor.renderer = std::make_unique<RenderContext>();
    CreateUiProgram();
    BuildUiVertexLayout();
    floor.window->windowData->context
        ->LoadDocumentFromMemory("<rml><body><div style=\"position: absolute; left: 515px; top: 283px; "
                                 "width: 4px; height: 4px; background-color: #3c5a78;\"></div></body></rml>")
        ->Show();

    const std::unique_ptr<FrameLog> frameLog = FrameLog::FromEnvironment();
    while (true)
    {
        const int64_t t0 = SteadyNow();
        if (!floor.window->PollAndUpdate())
            break;
        floor.window->Render();
        if (frameLog)
            frameLog->Pass(SteadyNow(), floor.window->FramesDrawn());
        const PacingStep step = DecidePacing(static_cast<double>(SteadyNow() - t0) / 1000000.0);
        if (step.sleep)
            SleepMilliseconds(step.sleepMs);
        else
            platform::YieldProcessor();
    }
    return 0;
}
