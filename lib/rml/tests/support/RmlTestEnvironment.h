#pragma once
// Test doubles for the document engine: a file interface over in-memory files (with real font
// files read in from disk), a system interface that records the log, and a fixture that starts
// the engine with a rasterising render interface and one context.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "MemoryFileInterface.h"
#include "RasterRenderInterface.h"
#include "RmlUi/Core.h"

namespace rmltest {

inline const char* const kLato = "/usr/share/fonts/truetype/lato/Lato-Regular.ttf";
inline const char* const kLatoBold = "/usr/share/fonts/truetype/lato/Lato-Bold.ttf";
inline const char* const kOpenSans = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";
inline const char* const kSymbola = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf";

inline std::string ReadDiskFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// In-memory files, and files of the disk under virtual paths (read into memory on first open);
// every path asked for is recorded.
class MemoryFileInterface : public rmlsupport::MemoryFileInterface {
public:
    std::map<std::string, std::string> disk;  // virtual path -> real path
    std::vector<std::string> opened;

    Rml::FileHandle Open(const Rml::String& path) override {
        opened.push_back(path);
        if (!files.contains(path))
            if (auto d = disk.find(path); d != disk.end()) files[path] = ReadDiskFile(d->second);
        return rmlsupport::MemoryFileInterface::Open(path);
    }
};

class RecordingSystemInterface : public Rml::SystemInterface {
public:
    std::vector<std::pair<Rml::Log::Type, std::string>> log;
    std::map<std::string, std::string> translations;  // "$[[KEY]]$" -> text
    double time = 0;

    double GetElapsedTime() override { return time; }
    bool LogMessage(Rml::Log::Type type, const Rml::String& message) override {
        log.emplace_back(type, message);
        return true;
    }
    int TranslateString(Rml::String& out, const Rml::String& in) override {
        out = in;
        int count = 0;
        for (const auto& [token, text] : translations)
            for (size_t pos; (pos = out.find(token)) != std::string::npos; ++count)
                out.replace(pos, token.size(), text);
        return count;
    }
    bool Logged(const std::string& fragment, Rml::Log::Type at_most = Rml::Log::LT_WARNING) const {
        for (const auto& [type, message] : log)
            if (type <= at_most && message.find(fragment) != std::string::npos) return true;
        return false;
    }
    int Errors() const {
        int n = 0;
        for (const auto& [type, message] : log) n += type == Rml::Log::LT_ERROR || type == Rml::Log::LT_WARNING;
        return n;
    }
};

// Starts the engine with Lato (regular and bold) and Symbola as fallback, and a 800x600 context.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override { Start(800, 600); }
    void TearDown() override { Stop(); }

    void Start(int width, int height, bool load_fonts = true) {
        files.disk["fonts/Lato-Regular.ttf"] = kLato;
        files.disk["fonts/Lato-Bold.ttf"] = kLatoBold;
        files.disk["fonts/OpenSans-Regular.ttf"] = kOpenSans;
        files.disk["fonts/Symbola.ttf"] = kSymbola;
        Rml::SetSystemInterface(&system);
        Rml::SetFileInterface(&files);
        ASSERT_TRUE(Rml::Initialise());
        if (load_fonts) {
            ASSERT_TRUE(Rml::LoadFontFace("fonts/Lato-Regular.ttf"));
            ASSERT_TRUE(Rml::LoadFontFace("fonts/Lato-Bold.ttf"));
            ASSERT_TRUE(Rml::LoadFontFace("fonts/Symbola.ttf", true));
        }
        render = std::make_unique<rmlraster::RasterRenderInterface>(width, height);
        context = Rml::CreateContext("test", {width, height}, render.get());
        ASSERT_NE(context, nullptr);
    }
    void Stop() {
        Rml::Shutdown();
        render.reset();
        context = nullptr;
    }

    // Loads RML from a memory file "doc.rml", shows it and updates the context.
    Rml::ElementDocument* Load(const std::string& rml, const std::string& path = "doc.rml") {
        files.files[path] = rml;
        Rml::ElementDocument* document = context->LoadDocument(path);
        if (document) document->Show();
        context->Update();
        return document;
    }
    // A document with a style sheet, body given explicit size.
    Rml::ElementDocument* LoadStyled(const std::string& rcss, const std::string& body) {
        return Load(
            "<rml><head><style>body { display: block; width: 800px; height: 600px; font-family: Lato; } div { display: "
            "block; } " +
            rcss + "</style></head><body>" + body + "</body></rml>");
    }

    Rml::Element* Get(Rml::ElementDocument* document, const std::string& id) {
        Rml::Element* e = document->GetElementById(id);
        EXPECT_NE(e, nullptr) << "no element #" << id;
        return e;
    }

    MemoryFileInterface files;
    RecordingSystemInterface system;
    std::unique_ptr<rmlraster::RasterRenderInterface> render;
    Rml::Context* context = nullptr;
};

// Border-box rectangle of an element in the context: x, y, width, height.
struct Rect {
    float x, y, w, h;
    bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
}
inline Rect BorderRect(Rml::Element* e) {
    const Rml::Vector2f p = e->GetAbsoluteOffset(Rml::Box::BORDER);
    const Rml::Vector2f s = e->GetBox().GetSize(Rml::Box::BORDER);
    return {p.x, p.y, s.x, s.y};
}

}  // namespace rmltest
