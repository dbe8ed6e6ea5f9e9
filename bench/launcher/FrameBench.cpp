// Per-frame cost of the launcher's frame step (screen update, poll and context update, render)
// with the patcher document, beside the same loop with an empty document: the floor. Needs an X
// display (run under scripts/with-xvfb.sh). The update engine is not started; the screen shows
// downloading figures that change every frame, and every frame is drawn.

#include "patcher/PatcherManager.h"
#include "resources/ResourceManager.h"
#include "ui/bridge/DefaultRenderInterface.h"
#include "ui/bridge/RenderContext.h"
#include "ui/window/WindowContext.h"

#include <RmlUi/Core/Context.h>
#include <RmlUi/Core/Core.h>
#include <RmlUi/Core/ElementDocument.h>
#include <benchmark/benchmark.h>
#include <memory>

namespace
{

struct Launcher
{
    std::unique_ptr<ResourceManager> resources = std::make_unique<ResourceManager>();
    std::unique_ptr<WindowContext> window = std::make_unique<WindowContext>();
    std::unique_ptr<RenderContext> renderer;
    PatcherManager screen;

    explicit Launcher(bool withDocument)
    {
        window->OpenWindow(1034, 571, "Runeva Patcher", true);
        window->Show();
        renderer = std::make_unique<RenderContext>();
        CreateUiProgram();
        BuildUiVertexLayout();
        for (const char* face : {"assets/fonts/LatoLatin-Regular.ttf", "assets/fonts/Philosopher-Bold.ttf",
                                 "assets/fonts/AncizarSans-Regular.ttf"})
            Rml::LoadFontFace(face, false);
        window->LoadLocalization("localization/hu.json");
        if (withDocument)
        {
            window->documentManagers["assets/main.rml"] = &screen;
            window->LoadDocument("assets/main.rml");
        }
        else
        {
            window->windowData->context->LoadDocumentFromMemory("<rml><body></body></rml>")->Show();
        }
    }

    ~Launcher()
    {
        DestroyUiProgram();
        resources->Clear();
        renderer.reset();
        window.reset();
        resources.reset();
    }

    void Frame(uint64_t tick)
    {
        UpdateSnapshot reading;
        reading.state = UpdateState::DownloadingFiles;
        reading.progress = static_cast<float>(tick % 100);
        reading.speed = 3u << 20;
        reading.timeRemaining = static_cast<int64_t>(600 - tick % 600);
        reading.totalSize = 2ull << 30;
        reading.downloadedSize = (tick * 4096) % (2ull << 30);
        screen.Apply(reading);
        window->PollAndUpdate();
        // Every frame is drawn, the empty document's too: this is the cost of a drawn frame.
        window->windowData->redrawRequested = true;
        window->Render();
    }
};

void Frames(benchmark::State& state, bool withDocument)
{
    Launcher launcher(withDocument);
    uint64_t tick = 0;
    for (int k = 0; k < 10; ++k)
        launcher.Frame(tick++); // textures and glyphs made before measuring
    for (auto _ : state)
        launcher.Frame(tick++);
}

void BM_EmptyDocumentFrame(benchmark::State& state)
{
    Frames(state, false);
}
void BM_PatcherScreenFrame(benchmark::State& state)
{
    Frames(state, true);
}

} // namespace

BENCHMARK(BM_EmptyDocumentFrame)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatcherScreenFrame)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
