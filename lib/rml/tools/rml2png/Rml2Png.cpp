// rml2png: renders an RML document to a PNG without a window, to judge its look.
//
//   rml2png [--size WxH] [--dp RATIO] [--font FILE]... [--fallback-font FILE]... DOCUMENT OUTPUT.png
//
// Files are read from the disk relative to the working directory; a path in a document that starts
// with "/" is taken from the working directory too.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "RasterRenderInterface.h"
#include "RmlUi/Core.h"

namespace {

// Supplies the library's clock and log; elapsed time is measured from when this object is built,
// so it starts near zero at startup.
class ToolSystem : public Rml::SystemInterface {
public:
    double GetElapsedTime() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    bool LogMessage(Rml::Log::Type type, const Rml::String& message) override {
        static const char* names[] = {"always", "error", "assert", "warning", "info", "debug"};
        // Indexes the name table by the log type; a type outside [0, LT_MAX) is printed as "?".
        std::fprintf(stderr, "[%s] %s\n", type >= 0 && type < Rml::Log::LT_MAX ? names[type] : "?", message.c_str());
        return true;
    }

private:
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

int Usage() {
    std::fprintf(
        stderr,
        "usage: rml2png [--size WxH] [--dp RATIO] [--font FILE]... [--fallback-font FILE]... DOCUMENT OUTPUT.png\n");
    // Exit status 2 marks bad arguments, apart from 1 for a failed start, load or write.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 1034, height = 571;
    float dp = 1.0f;
    std::vector<std::pair<std::string, bool>> fonts;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option that takes a value checks that one follows before ++i reads it.
        if ((arg == "--size" || arg == "--dp" || arg == "--font" || arg == "--fallback-font") && i + 1 >= argc)
            return Usage();
        if (arg == "--size") {
            // For example "--size 800x600" sets 800 by 600; both numbers must parse and each must
            // lie in 1..16384.
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0 || width > 16384 ||
                height > 16384)
                return Usage();
        } else if (arg == "--dp") {
            dp = std::strtof(argv[++i], nullptr);
            // The negated test also rejects NaN, and text strtof cannot parse, which yields 0.
            if (!(dp > 0.0f && dp < 16.0f)) return Usage();
        } else if (arg == "--font") {
            fonts.emplace_back(argv[++i], false);
        } else if (arg == "--fallback-font") {
            fonts.emplace_back(argv[++i], true);
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else {
            positional.push_back(arg);
        }
    }
    // Exactly two positionals are needed: the document, then the PNG path.
    if (positional.size() != 2) return Usage();

    ToolSystem system;
    rmlraster::RasterRenderInterface render(width, height);
    // The system interface is installed before Initialise.
    Rml::SetSystemInterface(&system);
    if (!Rml::Initialise()) return 1;
    // The result of each font load is ignored, so a bad font file does not stop the run.
    for (const auto& [file, fallback] : fonts) Rml::LoadFontFace(file, fallback);
    Rml::Context* context = Rml::CreateContext("rml2png", {width, height}, &render);
    int status = 1;
    if (context) {
        context->SetDensityIndependentPixelRatio(dp);
        if (Rml::ElementDocument* document = context->LoadDocument(positional[0])) {
            document->Show();
            // One update lays the document out and one render draws it into the raster before it
            // is written.
            context->Update();
            context->Render();
            if (render.WritePng(positional[1]))
                status = 0;
            else
                std::fprintf(stderr, "could not write %s\n", positional[1].c_str());
        }
    }
    // Shutdown runs on every path after a successful Initialise; status stays 1 unless the PNG was
    // written.
    Rml::Shutdown();
    return status;
}
