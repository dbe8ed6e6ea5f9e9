// Runs the document engine headless over documents and style sheets held in memory: files come
// from a map, drawing goes to a render interface that only checks what it is given, and log
// messages are dropped (a parse error is an expected result, not a finding).
#pragma once

#include "MemoryFileInterface.h"

#include <RmlUi/Core.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace fuzz
{

class QuietSystem final : public Rml::SystemInterface
{
public:
    double time = 0.0;
    double GetElapsedTime() override { return time; }
    bool LogMessage(Rml::Log::Type, const Rml::String&) override { return true; }
};

// Checks every index against its vertex count, so a bad mesh shows up as a crash here.
class CheckingRenderer final : public Rml::RenderInterface
{
public:
    void RenderGeometry(Rml::Vertex* vertices, int num_vertices, int* indices, int num_indices,
                        Rml::TextureHandle, const Rml::Vector2f&) override
    {
        Check(vertices, num_vertices, indices, num_indices);
    }
    Rml::CompiledGeometryHandle CompileGeometry(Rml::Vertex* vertices, int num_vertices, int* indices,
                                                int num_indices, Rml::TextureHandle) override
    {
        Check(vertices, num_vertices, indices, num_indices);
        ++live_geometry;
        return ++next_handle;
    }
    void RenderCompiledGeometry(Rml::CompiledGeometryHandle handle, const Rml::Vector2f&) override
    {
        if (handle == 0 || handle > next_handle)
            std::abort();
    }
    void ReleaseCompiledGeometry(Rml::CompiledGeometryHandle) override { --live_geometry; }
    void EnableScissorRegion(bool) override {}
    void SetScissorRegion(int, int, int, int) override {}
    bool LoadTexture(Rml::TextureHandle& handle, Rml::Vector2i& dimensions, const Rml::String&) override
    {
        handle = ++next_handle;
        dimensions = {16, 16};
        return true;
    }
    bool GenerateTexture(Rml::TextureHandle& handle, const Rml::byte* source,
                         const Rml::Vector2i& size) override
    {
        if (size.x <= 0 || size.y <= 0)
            std::abort();
        // Reads every byte, so a short buffer is an ASan report.
        volatile unsigned sum = 0;
        const size_t bytes = static_cast<size_t>(size.x) * static_cast<size_t>(size.y) * 4;
        for (size_t i = 0; i < bytes; i += 61)
            sum = sum + source[i];
        sum = sum + source[bytes - 1];
        handle = ++next_handle;
        return true;
    }
    void ReleaseTexture(Rml::TextureHandle) override {}

    long live_geometry = 0;

private:
    static void Check(const Rml::Vertex* vertices, int num_vertices, const int* indices, int num_indices)
    {
        if (num_vertices < 0 || num_indices < 0)
            std::abort();
        if (num_indices > 0 && (vertices == nullptr || indices == nullptr))
            std::abort();
        for (int i = 0; i < num_indices; ++i)
            if (indices[i] < 0 || indices[i] >= num_vertices)
                std::abort();
    }
    Rml::TextureHandle next_handle = 0;
};

// The regular Lato face when the system has it (the tests use the same package); text is then
// shaped and glyphs rasterised. Without it the engine lays out text with no face.
inline const std::string& FontBytes()
{
    static const std::string bytes = []
    {
        std::ifstream in("/usr/share/fonts/truetype/lato/Lato-Regular.ttf", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

// One whole run of the engine over `files`: start, load `document_path`, lay out and draw a few
// frames with some input in between, then shut down. Every run starts from nothing, so no parsed
// sheet is cached from an earlier input.
inline void RunDocument(rmlsupport::MemoryFileInterface& files, const std::string& document_path)
{
    static QuietSystem system;
    static CheckingRenderer renderer;
    system.time = 0.0;
    Rml::SetSystemInterface(&system);
    Rml::SetRenderInterface(&renderer);
    Rml::SetFileInterface(&files);
    if (!Rml::Initialise())
        std::abort();
    const std::string& font = FontBytes();
    if (!font.empty())
        Rml::LoadFontFace(reinterpret_cast<const Rml::byte*>(font.data()), static_cast<int>(font.size()),
                          "Lato", Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Normal, true);

    Rml::Context* context = Rml::CreateContext("fuzz", {1034, 571}, &renderer);
    if (context == nullptr)
        std::abort();

    // A data model shaped like the launcher's, so data expressions and views are parsed and run.
    struct Model
    {
        Rml::String status = "$[[CHECKING]]$";
        Rml::String title = "Runeva";
        float percent = 12.5f;
        int count = 3;
        bool ready = false;
    } model;
    Rml::DataModelHandle handle;
    if (Rml::DataModelConstructor constructor = context->CreateDataModel("patcher"))
    {
        constructor.Bind("status", &model.status);
        constructor.Bind("title", &model.title);
        constructor.Bind("percent", &model.percent);
        constructor.Bind("count", &model.count);
        constructor.Bind("ready", &model.ready);
        constructor.BindEventCallback("start",
                                      [](Rml::DataModelHandle, Rml::Event&, const Rml::VariantList&) {});
        constructor.RegisterTransformFunc("twice", [](const Rml::VariantList& args)
                                          { return args.empty() ? Rml::Variant() : args[0]; });
        handle = constructor.GetModelHandle();
    }

    if (Rml::ElementDocument* document = context->LoadDocument(document_path))
    {
        document->Show();
        context->Update();
        context->Render();
        context->ProcessMouseMove(500, 280, 0);
        context->ProcessMouseButtonDown(0, 0);
        context->ProcessMouseButtonUp(0, 0);
        model.status = "$[[UPDATING_FINISHED]]$ {{ count }}";
        model.percent = 100.0f;
        model.count = -1;
        model.ready = true;
        if (handle)
            handle.DirtyAllVariables();
        system.time = 0.25;
        context->Update();
        context->Render();
        context->ProcessMouseMove(10, 10, 0);
        system.time = 5.0;
        context->Update();
        context->Render();
    }
    Rml::Shutdown();
    Rml::SetFileInterface(nullptr);
    if (renderer.live_geometry != 0)
        std::abort(); // every compiled mesh is released by shutdown
}

} // namespace fuzz
