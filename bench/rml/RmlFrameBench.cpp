// Frame cost of the document engine on the launcher's document (assets/main.rml):
//  - load time of the document, beside reading its three files (no target: not comparable work);
//  - CPU time of Context::Update + Context::Render for a frame with nothing changed, beside the
//    floor: re-submitting the previous frame's compiled geometry to the same render interface
//    unchanged, called through Rml::RenderInterface;
//  - the same for a frame in which one text changes, beside that text changed alone in a document
//    that holds nothing else.
// As in the launcher, the "patcher" data model is bound and a variable is marked dirty only when its
// value changed (none in the frame with nothing changed, the speed in the one-text frame), and the
// launcher's font faces are loaded (from the build tree's embedded files).
// The render interface does no drawing, so the figures are the engine's own work.

#include "MemoryFileInterface.h"
#include "RmlBenchSupport.h"
#include "RmlUi/Core.h"
#include "RmlUi/Core/DataModelConstructor.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

using rmlbench::Clock;
using rmlbench::QuietSystem;
using rmlbench::ReadFile;

// Keeps compiled geometry as handles; records what one frame submitted so it can be replayed.
class CountingRender : public Rml::RenderInterface
{
public:
    void RenderGeometry(Rml::Vertex*, int, int*, int, Rml::TextureHandle, const Rml::Vector2f&) override
    {
        ++calls;
    }
    Rml::CompiledGeometryHandle CompileGeometry(Rml::Vertex* v, int nv, int* i, int ni,
                                                Rml::TextureHandle t) override
    {
        geometries.push_back({std::vector<Rml::Vertex>(v, v + nv), std::vector<int>(i, i + ni), t});
        return Rml::CompiledGeometryHandle(geometries.size());
    }
    void RenderCompiledGeometry(Rml::CompiledGeometryHandle h, const Rml::Vector2f& translation) override
    {
        ++calls;
        checksum += geometries[h - 1].vertices.size() + size_t(translation.x);
        if (recording)
            frame.push_back({h, translation});
    }
    void ReleaseCompiledGeometry(Rml::CompiledGeometryHandle) override {}
    void EnableScissorRegion(bool) override {}
    void SetScissorRegion(int, int, int, int) override {}
    bool GenerateTexture(Rml::TextureHandle& handle, const Rml::byte*, const Rml::Vector2i&) override
    {
        handle = ++next_texture;
        return true;
    }

    struct Geometry
    {
        std::vector<Rml::Vertex> vertices;
        std::vector<int> indices;
        Rml::TextureHandle texture;
    };
    std::vector<Geometry> geometries;
    std::vector<std::pair<Rml::CompiledGeometryHandle, Rml::Vector2f>> frame;
    bool recording = false;
    size_t calls = 0, checksum = 0;
    Rml::TextureHandle next_texture = 0;
};

template <typename F> double MicrosecondsPerRun(int runs, F&& f)
{
    const auto start = Clock::now();
    for (int i = 0; i < runs; ++i)
        f(i);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / runs;
}

} // namespace

int main()
{
    const std::string root = RUNEVA_SOURCE_DIR;
    rmlsupport::MemoryFileInterface files;
    const char* paths[] = {"assets/main.rml", "assets/css/rml.rcss", "assets/css/window.rcss"};
    for (const char* p : paths)
        files.files[p] = ReadFile(root + "/assets/" + p);
    if (files.files["assets/main.rml"].empty())
    {
        std::printf("assets/main.rml not found under %s/assets\n", root.c_str());
        return 1;
    }
    // The launcher's faces, in its order; the last one is a fallback face.
    const char* faces[] = {"LatoLatin-Regular.ttf",  "Philosopher-Bold.ttf",    "Philosopher-BoldItalic.ttf",
                           "Philosopher-Italic.ttf", "Philosopher-Regular.ttf", "AncizarSans-Regular.ttf",
                           "AncizarSans-Bold.ttf",   "NotoEmoji-Regular.ttf"};
    for (const char* face : faces)
    {
        const std::string path = std::string("assets/fonts/") + face;
        files.files[path] = ReadFile(std::string(RUNEVA_EMBEDDED_TREE_DIR) + "/" + path);
        if (files.files[path].empty())
        {
            std::printf("%s not found under %s (build the embedded_tree target)\n", path.c_str(),
                        RUNEVA_EMBEDDED_TREE_DIR);
            return 1;
        }
    }

    QuietSystem system;
    CountingRender render;
    Rml::SetSystemInterface(&system);
    Rml::SetFileInterface(&files);
    Rml::Initialise();
    for (const char* face : faces)
        Rml::LoadFontFace(std::string("assets/fonts/") + face, std::string(face) == "NotoEmoji-Regular.ttf",
                          Rml::Style::FontWeight::Auto);
    Rml::Context* context = Rml::CreateContext("bench", {1034, 571}, &render);

    // The launcher's data model: the same names, bound to values that stay as they are.
    struct Stats
    {
        std::string info_label = "Checking files", data_max_size = "0", data_downloaded = "0",
                    download_speed = "0MB", download_time_remaining = "0s";
        int download_percentage = 0;
    } stats;
    Rml::DataModelHandle model;
    {
        Rml::DataModelConstructor constructor = context->CreateDataModel("patcher");
        constructor.Bind("info_label", &stats.info_label);
        constructor.Bind("data_max_size", &stats.data_max_size);
        constructor.Bind("data_downloaded", &stats.data_downloaded);
        constructor.Bind("download_speed", &stats.download_speed);
        constructor.Bind("download_time_remaining", &stats.download_time_remaining);
        constructor.Bind("download_percentage", &stats.download_percentage);
        for (const char* name : {"homepage", "register", "discord", "settings", "start", "minimize", "close"})
            constructor.BindEventCallback(name,
                                          [](Rml::DataModelHandle, Rml::Event&, const Rml::VariantList&) {});
        model = constructor.GetModelHandle();
    }

    // Load time, beside reading the same files through the file interface.
    const int load_runs = 50;
    const double load_us = MicrosecondsPerRun(load_runs,
                                              [&](int)
                                              {
                                                  Rml::ElementDocument* d =
                                                      context->LoadDocument("assets/main.rml");
                                                  d->Close();
                                                  context->Update();
                                              });
    const double read_us = MicrosecondsPerRun(load_runs,
                                              [&](int)
                                              {
                                                  std::string out;
                                                  for (const char* p : paths)
                                                      files.LoadFile(p, out);
                                              });

    Rml::ElementDocument* document = context->LoadDocument("assets/main.rml");
    document->Show();
    context->Update();
    // Let transitions that started with the document run out, so that "no change" means none.
    for (const auto until = Clock::now() + std::chrono::milliseconds(600); Clock::now() < until;)
        context->Update();
    context->Render();
    render.recording = true;
    render.frame.clear();
    context->Render();
    render.recording = false;
    const auto recorded = render.frame;

    const int frames = 2000;
    // Through the interface, as the engine calls it: a call on the concrete object would be inlined.
    Rml::RenderInterface* submit_to = context->GetRenderInterface();
    const double floor_us = MicrosecondsPerRun(frames,
                                               [&](int)
                                               {
                                                   for (const auto& [handle, translation] : recorded)
                                                       submit_to->RenderCompiledGeometry(handle, translation);
                                               });
    const double inlined_floor_us =
        MicrosecondsPerRun(frames,
                           [&](int)
                           {
                               for (const auto& [handle, translation] : recorded)
                                   render.RenderCompiledGeometry(handle, translation);
                           });
    const double unchanged_us = MicrosecondsPerRun(frames,
                                                   [&](int)
                                                   {
                                                       context->Update();
                                                       context->Render();
                                                   });
    Rml::Element* speed = document->GetElementById("speed");
    Rml::ElementText* text = speed ? dynamic_cast<Rml::ElementText*>(speed->GetFirstChild()) : nullptr;
    auto one_text_frame = [&](int i)
    {
        if (text)
            text->SetText("Download Speed: " + std::to_string(i % 1000) + " KB/s");
        model.DirtyVariable("download_speed");
        context->Update();
        context->Render();
    };
    // Every glyph the changing text uses is rasterised once before timing: the figure is the
    // steady cost of such a frame, not of filling the glyph pages.
    for (int i = 0; i < 20; ++i)
        one_text_frame(i);
    const double changed_us = MicrosecondsPerRun(frames / 4, one_text_frame);

    // The one-text frame's floor: the same text in the same style and faces, changed the same way,
    // in a document that holds nothing else, so the frame lays out and shapes only that line.
    Rml::Context* lone_context = Rml::CreateContext("lone-text", {1034, 571}, &render);
    Rml::ElementDocument* lone = lone_context->LoadDocumentFromMemory(
        "<rml><body style=\"font-family: Open Sans; font-size: 13px;\"><div style=\"position: absolute; "
        "left: 36px; top: 24px; width: 570px;\"><span id=\"speed\" style=\"display: block; line-height: "
        "21px; color: #aeb3c9;\">Download Speed: 0 KB/s</span></div></body></rml>");
    lone->Show();
    Rml::ElementText* lone_text =
        dynamic_cast<Rml::ElementText*>(lone->GetElementById("speed")->GetFirstChild());
    auto lone_text_frame = [&](int i)
    {
        lone_text->SetText("Download Speed: " + std::to_string(i % 1000) + " KB/s");
        lone_context->Update();
        lone_context->Render();
    };
    for (int i = 0; i < 20; ++i)
        lone_text_frame(i);
    const double lone_us = MicrosecondsPerRun(frames / 4, lone_text_frame);

    std::printf("document engine, launcher document (%zu compiled geometries per frame)\n", recorded.size());
    std::printf(
        "  load                 %10.1f us   reading its files %8.1f us   ratio %6.1f (no target: a read "
        "parses, styles and lays out nothing)\n",
        load_us, read_us, load_us / read_us);
    std::printf("  frame, no change     %10.2f us   re-submit floor   %8.2f us   ratio %6.1f (target <= 2)\n",
                unchanged_us, floor_us, unchanged_us / floor_us);
    std::printf("  frame, one text      %10.2f us   that text alone   %8.2f us   ratio %6.1f (target <= 2)\n",
                changed_us, lone_us, changed_us / lone_us);
    std::printf("  (floor with the calls inlined into the loop: %.3f us; checksum %zu)\n", inlined_floor_us,
                render.checksum);
    Rml::Shutdown();
    return 0;
}
