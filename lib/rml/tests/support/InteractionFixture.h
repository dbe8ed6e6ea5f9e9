/*
 * Provides the shared fixtures for the interaction tests: a clock the test sets by hand, a
 * recorder of what the engine draws, and a live engine around one context. EngineTest::SetUp
 * installs TestSystem and RecordingRender before Rml::Initialise and then creates a 400 x 300
 * context. TearDown shuts the engine down before clearing both interfaces, because they are
 * fixture members that die with the fixture. RecordingRender refuses compiled geometry, so every
 * draw passes through RenderGeometry and is kept. Loaded texture handles map back to their source
 * files, so DrawsOf can pick out the draws of one image. Frame clears the recorded draws before
 * rendering, so afterwards draws holds only that frame.
 */
#pragma once
// Shared set-up for the interaction tests: a system interface with a settable clock, a cursor
// log and "$[[KEY]]$" translation; a render interface that records what is drawn; and a context
// with one document loaded from memory.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "RmlUi/Core.h"
#include "RmlUi/Core/DataModelConstructor.h"
#include "RmlUi/Core/Event.h"
#include "RmlUi/Core/EventListener.h"

namespace interaction_test {

class TestSystem : public Rml::SystemInterface {
public:
    double GetElapsedTime() override { return now; }

    // Replaces every occurrence of each key's token; the return value is 0 whether or not anything
    // was replaced.
    int TranslateString(Rml::String& out, const Rml::String& in) override {
        ++translate_calls;
        out = in;
        for (const auto& [key, text] : translations) {
            const std::string token = "$[[" + key + "]]$";
            for (size_t pos; (pos = out.find(token)) != std::string::npos;) out.replace(pos, token.size(), text);
        }
        return 0;
    }

    void SetMouseCursor(const Rml::String& name) override { cursors.push_back(name); }

    bool LogMessage(Rml::Log::Type type, const Rml::String& message) override {
        log.push_back(message);
        (void)type;
        return true;
    }

    double now = 0;
    int translate_calls = 0;
    std::map<std::string, std::string> translations;
    std::vector<std::string> cursors;
    std::vector<std::string> log;
};

class RecordingRender : public Rml::RenderInterface {
public:
    struct Draw {
        std::vector<Rml::Vertex> vertices;
        std::vector<int> indices;
        Rml::TextureHandle texture;
        Rml::Vector2f translation;
    };

    void RenderGeometry(Rml::Vertex* v, int nv, int* idx, int ni, Rml::TextureHandle texture,
                        const Rml::Vector2f& translation) override {
        draws.push_back({std::vector<Rml::Vertex>(v, v + nv), std::vector<int>(idx, idx + ni), texture, translation});
    }
    Rml::CompiledGeometryHandle CompileGeometry(Rml::Vertex*, int, int*, int, Rml::TextureHandle) override {
        ++compiles;
        // Returning 0 refuses compilation, so the engine sends the geometry through RenderGeometry
        // instead.
        return 0;  // draw everything through RenderGeometry so that it is recorded
    }
    void EnableScissorRegion(bool) override {}
    void SetScissorRegion(int, int, int, int) override {}

    bool LoadTexture(Rml::TextureHandle& handle, Rml::Vector2i& dimensions, const Rml::String& source) override {
        loads.push_back(source);
        auto it = texture_sizes.find(source);
        // Only sources listed in texture_sizes load; the load is recorded in loads even when it
        // fails.
        if (it == texture_sizes.end()) return false;
        dimensions = it->second;
        // Numbered from the load count, so the first load gets 101; failed loads still count, so
        // the next handle skips their numbers.
        handle = Rml::TextureHandle(100 + loads.size());
        handles[handle] = source;
        return true;
    }
    bool GenerateTexture(Rml::TextureHandle& handle, const Rml::byte*, const Rml::Vector2i&) override {
        // Generated textures count from 10001 and never enter handles, so DrawsOf never attributes
        // them to a file.
        handle = Rml::TextureHandle(10000 + ++generated);
        return true;
    }
    void ReleaseTexture(Rml::TextureHandle) override {}

    // Draws whose texture came from this file.
    std::vector<Draw> DrawsOf(const std::string& source) const {
        std::vector<Draw> out;
        for (const Draw& d : draws) {
            auto it = handles.find(d.texture);
            if (it != handles.end() && it->second == source) out.push_back(d);
        }
        return out;
    }

    std::map<std::string, Rml::Vector2i> texture_sizes;
    std::map<Rml::TextureHandle, std::string> handles;
    std::vector<std::string> loads;
    std::vector<Draw> draws;
    int compiles = 0;
    int generated = 0;
};

// Engine set up around one context of 400 x 300.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Rml::SetSystemInterface(&system);
        Rml::SetRenderInterface(&render);
        ASSERT_TRUE(Rml::Initialise());
        context = Rml::CreateContext("test", {400, 300});
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override {
        Rml::Shutdown();
        // The interfaces die with the fixture.
        Rml::SetSystemInterface(nullptr);
        Rml::SetRenderInterface(nullptr);
    }

    Rml::ElementDocument* Load(const std::string& rml) {
        // A failed load returns null, but the context is still updated.
        Rml::ElementDocument* document = context->LoadDocumentFromMemory(rml);
        if (document) document->Show();
        context->Update();
        return document;
    }

    void Frame() {
        context->Update();
        render.draws.clear();
        context->Render();
    }

    TestSystem system;
    RecordingRender render;
    Rml::Context* context = nullptr;
};

}  // namespace interaction_test
