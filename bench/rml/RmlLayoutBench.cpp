// Layout cost of the document engine on documents that nest shrink-to-fit and flex boxes, and on
// documents of many floats: each figure (one full layout) beside the same number of elements laid
// out flat, measured in the same run. Nesting and floats that cost linearly keep the ratio flat as
// the documents grow.

#include "MemoryFileInterface.h"
#include "RmlBenchSupport.h"
#include "RmlUi/Core.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

using rmlbench::Clock;
using rmlbench::QuietSystem;
using rmlbench::ReadFile;

class NoRender : public Rml::RenderInterface
{
public:
    void RenderGeometry(Rml::Vertex*, int, int*, int, Rml::TextureHandle, const Rml::Vector2f&) override {}
    void EnableScissorRegion(bool) override {}
    void SetScissorRegion(int, int, int, int) override {}
    bool GenerateTexture(Rml::TextureHandle& handle, const Rml::byte*, const Rml::Vector2i&) override
    {
        handle = 1;
        return true;
    }
};

const char* const kStyle = "body { display: block; width: 800px; font-family: Lato; font-size: 14px; }"
                           "div { display: block; }"
                           ".flex { display: flex; padding: 1px; }"
                           ".ib { display: inline-block; padding: 1px; }"
                           ".float { float: left; height: 10px; }"
                           ".block { width: 10px; height: 10px; }";

std::string Document(const std::string& body)
{
    return std::string("<rml><head><style>") + kStyle + "</style></head><body>" + body + "</body></rml>";
}

// depth boxes of the class, each inside the one before (nested) or side by side (flat), with a
// word in the innermost (each) one.
std::string Boxes(const char* tag, const char* cls, int depth, bool nested)
{
    const std::string open = std::string("<") + tag + " class=\"" + cls + "\">";
    const std::string close = std::string("</") + tag + ">";
    std::string out;
    for (int i = 0; i < depth; ++i)
        out += nested ? open : open + "word" + close;
    if (nested)
    {
        out += "word";
        for (int i = 0; i < depth; ++i)
            out += close;
    }
    return out;
}

// n floats of a few widths, or as many in-flow blocks of their size.
std::string Floats(int n, bool floating)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += floating ? "<div class=\"float\" style=\"width: " + std::to_string(5 + i % 7) + "px\"/>"
                        : "<div class=\"block\"/>";
    return out;
}

// Median microseconds of one full layout of the document (the body's width alternates, so every
// layout starts from the body).
double LayoutMicroseconds(Rml::Context* context, const std::string& rml, int runs)
{
    Rml::ElementDocument* document = context->LoadDocumentFromMemory(Document(rml), "bench.rml");
    document->Show();
    context->Update();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
    {
        document->SetProperty("width", i % 2 ? "800px" : "801px");
        const auto start = Clock::now();
        context->Update();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    document->Close();
    context->Update();
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int RunsFor(int elements)
{
    return std::clamp(200000 / std::max(elements, 1), 5, 2000);
}

} // namespace

int main()
{
    rmlsupport::MemoryFileInterface files;
    const std::string face = "/usr/share/fonts/truetype/lato/Lato-Regular.ttf";
    files.files[face] = ReadFile(face);
    if (files.files[face].empty())
    {
        std::printf("%s not found (Debian package fonts-lato)\n", face.c_str());
        return 1;
    }
    QuietSystem system;
    NoRender render;
    Rml::SetSystemInterface(&system);
    Rml::SetFileInterface(&files);
    Rml::Initialise();
    Rml::LoadFontFace(face, false, Rml::Style::FontWeight::Auto);
    Rml::Context* context = Rml::CreateContext("bench", {1034, 571}, &render);

    std::printf(
        "document engine, one full layout (median), beside the same number of elements laid out flat\n");
    struct Nesting
    {
        const char* name;
        const char* tag;
        const char* cls;
    };
    for (const Nesting& n :
         {Nesting{"nested flex containers", "div", "flex"}, Nesting{"nested inline-blocks", "span", "ib"}})
    {
        for (int depth : {4, 8, 16, 32})
        {
            const int runs = RunsFor(depth);
            const double nested = LayoutMicroseconds(context, Boxes(n.tag, n.cls, depth, true), runs);
            const double flat = LayoutMicroseconds(context, Boxes(n.tag, n.cls, depth, false), runs);
            std::printf("  %-24s depth %5d   %10.1f us   flat %10.1f us   ratio %5.2f   %6.2f us per level\n",
                        n.name, depth, nested, flat, nested / flat, nested / depth);
        }
    }
    for (int count : {1000, 10000})
    {
        const int runs = RunsFor(count);
        const double floats = LayoutMicroseconds(context, Floats(count, true), runs);
        const double blocks = LayoutMicroseconds(context, Floats(count, false), runs);
        std::printf("  %-24s count %5d   %10.1f us   flat %10.1f us   ratio %5.2f   %6.2f us per float\n",
                    "left floats", count, floats, blocks, floats / blocks, floats / count);
    }
    Rml::Shutdown();
    return 0;
}
