/*
 * A test fixture that brings up the renderer's no-op back-end and the document library around one
 * context, then records what each frame produces. SetUp installs observers on
 * DefaultRenderInterface that append to draws and hooks, so each Draw carries how many hook calls
 * came before it and a test can tell which interpolation state applied to which draw. Frame
 * empties both lists between the context's update and its render, so they hold a single frame.
 * TearDown undoes SetUp roughly in reverse: the context and the library go first, their interfaces
 * are unset next, and the renderer shuts down last.
 */
#pragma once

// The document library as the launcher sets it up (embedded files, system interface, the window's
// decorators, fonts) drawing through the launcher's render interface on the renderer's no-op
// back-end; no window. Records the draws, the interpolation hook's calls, the log and every
// "image-interpolator" decorator instanced.

#include "resources/ResourceManager.h"
#include "ui/bridge/DefaultRenderInterface.h"
#include "ui/bridge/DefaultSystemInterface.h"
#include "ui/bridge/ImageInterpolation.h"
#include "ui/bridge/RenderContext.h"
#include "ui/bridge/VirtualFileInterface.h"

#include <RmlUi/Core/Context.h>
#include <RmlUi/Core/Core.h>
#include <RmlUi/Core/Factory.h>
#include <RmlUi/Core/PropertyDefinition.h>
#include <RmlUi/Core/StyleSheetSpecification.h>
#include <bgfx/bgfx.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace rmltest
{

// Keeps every log message, whatever its type, in arrival order and reports each as handled by
// returning true; Logged looks for an exact, whole-string match.
class LogRecorder : public DefaultSystemInterface
{
public:
    bool LogMessage(Rml::Log::Type, const Rml::String& message) override
    {
        messages.push_back(message);
        return true;
    }
    bool Logged(const std::string& message) const
    {
        for (const std::string& m : messages)
            if (m == message)
                return true;
        return false;
    }
    std::vector<std::string> messages;
};

// The real instancer; keeps what it hands out.
class RecordingInterpolationInstancer : public ImageInterpolationInstancer
{
public:
    // Passes the call to the base instancer and keeps a shared reference to whatever comes back, a
    // null result included. The decorators therefore stay inspectable until TearDown clears the
    // list.
    Rml::SharedPtr<Rml::Decorator>
    InstanceDecorator(const Rml::String& name, const Rml::PropertyDictionary& properties,
                      const Rml::DecoratorInstancerInterface& instancer_interface) override
    {
        auto decorator =
            ImageInterpolationInstancer::InstanceDecorator(name, properties, instancer_interface);
        made.push_back(decorator);
        return decorator;
    }
    std::vector<Rml::SharedPtr<Rml::Decorator>> made;
};

struct Draw
{
    std::vector<UiVertex> vertices;
    // The bgfx texture index, directly comparable with what TextureOf returns.
    uint16_t texture;
    size_t hooksBefore; // interpolation hook calls before this draw
};

// One call of the interpolation hook. matrix holds the 16 floats the hook was given, or is empty
// when it got a null pointer; hasMatrix tells the two cases apart.
struct HookCall
{
    bool enabled;
    float amount;
    Rml::TextureHandle destination;
    bool hasMatrix;
    std::vector<float> matrix;
};

class RmlNoopTest : public ::testing::Test
{
protected:
    // Used for the back-end's resolution, for the context's dimensions and for BeginRender in
    // every frame, so all three agree.
    static constexpr int kWidth = 1034;
    static constexpr int kHeight = 571;

    void SetUp() override
    {
        bgfx::Init init;
        init.type = bgfx::RendererType::Noop;
        init.resolution.width = kWidth;
        init.resolution.height = kHeight;
        ASSERT_TRUE(bgfx::init(init));
        BuildUiVertexLayout();
        CreateUiProgram();
        resources = std::make_unique<ResourceManager>();
        DefaultRenderInterface::SetDrawObserver(
            [this](const UiVertex* v, uint32_t n, const int32_t*, uint32_t, bgfx::TextureHandle t) {
                // The vertices are copied out of the observer's pointer; the index list is not
                // recorded.
                draws.push_back({std::vector<UiVertex>(v, v + n), t.idx, hooks.size()});
            });
        DefaultRenderInterface::SetInterpolationObserver(
            [this](bool enabled, float amount, Rml::TextureHandle destination, const float* matrix)
            {
                // A non-null matrix is read as 16 floats, that is a 4x4 matrix.
                hooks.push_back(
                    {enabled, amount, destination, matrix != nullptr,
                     matrix != nullptr ? std::vector<float>(matrix, matrix + 16) : std::vector<float>{}});
            });

        // Set before Initialise so the library starts with these interfaces.
        Rml::SetFileInterface(&files);
        Rml::SetSystemInterface(&system);
        ASSERT_TRUE(Rml::Initialise());
        // Set only once Initialise succeeds. A failing ASSERT earlier returns from SetUp, yet
        // TearDown still runs, and this flag keeps it from shutting down a library that never
        // started.
        rmlStarted = true;
        // As the window context registers them.
        Rml::StyleSheetSpecification::RegisterProperty("image-interpolation", "0", true, false)
            .AddParser("number");
        // The factory is given a raw pointer, so the instancer must outlive the library; that is
        // why TearDown resets it only after Shutdown.
        instancer = std::make_unique<RecordingInterpolationInstancer>();
        Rml::Factory::RegisterDecoratorInstancer("image-interpolator", instancer.get());
        // The result of each load is ignored, so a missing face shows up only in the recorded log.
        for (const char* face : {"assets/fonts/Philosopher-Regular.ttf", "assets/fonts/Philosopher-Bold.ttf",
                                 "assets/fonts/AncizarSans-Regular.ttf", "assets/fonts/AncizarSans-Bold.ttf"})
            Rml::LoadFontFace(face, false, Rml::Style::FontWeight::Auto);
        context = Rml::CreateContext("main", {kWidth, kHeight}, &ri);
        ASSERT_NE(context, nullptr);
    }

    void TearDown() override
    {
        if (rmlStarted)
        {
            if (context != nullptr)
                Rml::RemoveContext("main");
            // Drops the fixture's own references to the decorators before Shutdown, so none of
            // them outlives the library.
            instancer->made.clear();
            Rml::Shutdown();
            instancer.reset();
        }
        Rml::SetSystemInterface(nullptr);
        Rml::SetFileInterface(nullptr);
        DefaultRenderInterface::SetInterpolationObserver({});
        DefaultRenderInterface::SetDrawObserver({});
        resources->Clear();
        resources.reset();
        DestroyUiProgram();
        bgfx::shutdown();
    }

    // One frame as the window context draws it, after the context's update.
    void Frame()
    {
        context->Update();
        // Cleared after Update, so the lists hold only what this frame's render produces.
        draws.clear();
        hooks.clear();
        ri.BeginFrame(true);
        ri.BeginRender(kWidth, kHeight);
        context->Render();
        ri.EndRender();
        ri.EndFrame();
    }

    // The renderer texture behind an image of the embedded tree, by the path the document library
    // passes (joined, without the leading slash).
    uint16_t TextureOf(const std::string& path)
    {
        Rml::TextureHandle handle = 0;
        Rml::Vector2i size;
        // UINT16_MAX is bgfx's invalid handle index, so a failed load never matches a real
        // texture.
        if (!ri.LoadTexture(handle, size, path))
            return UINT16_MAX;
        // The handle points at a TextureHandleData. Its index is read first, and only then is the
        // handle released.
        const uint16_t idx = reinterpret_cast<const TextureHandleData*>(handle)->texture.idx;
        ri.ReleaseTexture(handle);
        return idx;
    }

    std::unique_ptr<ResourceManager> resources;
    VirtualFileInterface files;
    LogRecorder system;
    DefaultRenderInterface ri;
    std::unique_ptr<RecordingInterpolationInstancer> instancer;
    Rml::Context* context = nullptr;
    bool rmlStarted = false;
    std::vector<Draw> draws;
    std::vector<HookCall> hooks;
};

} // namespace rmltest
