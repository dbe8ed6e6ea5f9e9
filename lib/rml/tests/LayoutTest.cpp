// Layout of small documents against the positions CSS rules give for them: the cases in layout/
// (boxes taken from a browser by tools/layout-reference) and hand-computed ones.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "RmlTestEnvironment.h"

namespace rmltest {
namespace {

class LayoutTest : public EngineFixture {};

// One element's border box in document pixels, as "tag#id.class x y w h".
struct BoxLine {
    std::string name;
    float x = 0, y = 0, w = 0, h = 0;
};

std::string FormatNumber(float v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", double(std::round(v * 100) / 100));
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string Format(const BoxLine& b) {
    return b.name + " " + FormatNumber(b.x) + " " + FormatNumber(b.y) + " " + FormatNumber(b.w) + " " +
           FormatNumber(b.h);
}

bool Hidden(Rml::Element* e) {
    for (; e; e = e->GetParentNode())
        if (e->GetComputedValues().display() == Rml::Style::Display::None) return true;
    return false;
}

// Every element of the document in document order, as the reference tool lists them: no text,
// no <br>, nothing under display: none.
void CollectBoxes(Rml::Element* e, std::vector<BoxLine>& out) {
    if (e->GetTagName() == "#text" || e->GetTagName() == "br" || Hidden(e)) return;
    std::string name = e->GetTagName();
    if (!e->GetId().empty()) name += "#" + e->GetId();
    std::istringstream classes(e->GetClassNames());
    for (std::string c; classes >> c;) name += "." + c;
    const Rect r = BorderRect(e);
    out.push_back({name, r.x, r.y, r.w, r.h});
    for (int i = 0; i < e->GetNumChildren(); ++i) CollectBoxes(e->GetChild(i), out);
}

std::vector<BoxLine> ReadBoxes(const std::string& text) {
    std::vector<BoxLine> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        BoxLine b;
        if (fields >> b.name >> b.x >> b.y >> b.w >> b.h) out.push_back(b);
    }
    return out;
}

// A case agrees with its expected boxes when the same elements come in the same order and every
// edge is within a pixel: the engine advances glyphs by whole pixels, the browser does not.
constexpr float kTolerance = 1.0f;

// The lines of both lists, the disagreeing ones marked; empty when they agree.
std::string Difference(const std::vector<BoxLine>& expected, const std::vector<BoxLine>& actual) {
    std::string out;
    bool differs = false;
    const size_t n = std::max(expected.size(), actual.size());
    for (size_t i = 0; i < n; ++i) {
        const BoxLine* e = i < expected.size() ? &expected[i] : nullptr;
        const BoxLine* a = i < actual.size() ? &actual[i] : nullptr;
        const bool same = e && a && e->name == a->name && std::abs(e->x - a->x) <= kTolerance &&
                          std::abs(e->y - a->y) <= kTolerance && std::abs(e->w - a->w) <= kTolerance &&
                          std::abs(e->h - a->h) <= kTolerance;
        if (same) {
            out += "    " + Format(*a) + "\n";
            continue;
        }
        differs = true;
        if (e) out += "  - " + Format(*e) + "\n";
        if (a) out += "  + " + Format(*a) + "\n";
    }
    return differs ? out : std::string();
}

// Each layout/<case>.rml loads without warnings, is laid out in the 800x600 context and its element
// boxes are compared with <case>.expected.txt. RUNEVA_REBASELINE=1 writes the engine's boxes to the
// expected files instead.
TEST_F(LayoutTest, CasesMatchTheirExpectedBoxes) {
    namespace fs = std::filesystem;
    std::vector<fs::path> cases;
    for (const auto& entry : fs::directory_iterator(RML_LAYOUT_CASES_DIR))
        if (entry.path().extension() == ".rml") cases.push_back(entry.path());
    std::sort(cases.begin(), cases.end());
    ASSERT_FALSE(cases.empty()) << "no cases in " << RML_LAYOUT_CASES_DIR;
    const char* rebaseline = std::getenv("RUNEVA_REBASELINE");
    const bool write = rebaseline && std::string(rebaseline) == "1";
    for (const fs::path& path : cases) {
        const std::string name = path.stem().string();
        SCOPED_TRACE(name);
        system.log.clear();
        Rml::ElementDocument* doc = Load(ReadDiskFile(path.string()), name + ".rml");
        ASSERT_NE(doc, nullptr);
        // Every case is clean markup: what the engine does not use is skipped without a warning.
        for (const auto& [type, message] : system.log) EXPECT_GT(type, Rml::Log::LT_WARNING) << name << ": " << message;
        std::vector<BoxLine> actual;
        CollectBoxes(doc, actual);
        const fs::path expected_path = path.parent_path() / (name + ".expected.txt");
        if (write) {
            std::ofstream out(expected_path);
            for (const BoxLine& b : actual) out << Format(b) << "\n";
        } else {
            const std::vector<BoxLine> expected = ReadBoxes(ReadDiskFile(expected_path.string()));
            const std::string diff = Difference(expected, actual);
            EXPECT_TRUE(diff.empty()) << name << ": boxes differ (- expected, + engine):\n" << diff;
        }
        doc->Close();
        context->Update();
    }
}

TEST_F(LayoutTest, DpAndEmUnitsAtTwoPixelRatios) {
    const char* rcss =
        "#a { width: 100dp; height: 2em; font-size: 10px; } #b { width: 10em; height: 1rem; font-size: 2em; }"
        " body { font-size: 8px; } #c { width: 50vw; height: 10vh; }";
    const char* body = "<div id='a'><div id='b'/></div><div id='c'/>";
    struct Expect {
        float ratio;
        Rect a, b;
    };
    for (const Expect& e :
         {Expect{1.0f, {0, 0, 100, 20}, {0, 0, 200, 8}}, Expect{2.0f, {0, 0, 200, 20}, {0, 0, 200, 8}}}) {
        SCOPED_TRACE(e.ratio);
        context->SetDensityIndependentPixelRatio(e.ratio);
        auto* doc = LoadStyled(rcss, body);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(BorderRect(Get(doc, "a")), e.a);
        // b: font-size 2em = 20px, width 10em = 200px, height 1rem = the body's 8px.
        EXPECT_EQ(BorderRect(Get(doc, "b")).w, e.b.w);
        EXPECT_EQ(BorderRect(Get(doc, "b")).h, e.b.h);
        EXPECT_EQ(BorderRect(Get(doc, "c")), (Rect{0, 20, 400, 60}));
        doc->Close();
        context->Update();
    }
}

TEST_F(LayoutTest, AbsoluteInsideAbsoluteWithBordersOnTheFirstLayout) {
    files.files["abs.rml"] =
        "<rml><head><style>body { display: block; width: 400px; height: 300px; } div { display: block; }"
        "#o { position: absolute; left: 10px; top: 20px; width: 200px; height: 100px; border: 5px #000; padding: 7px; }"
        "#i { position: absolute; right: 0; bottom: 0; width: 10px; height: 10px; }</style></head>"
        "<body><div id='o'><div id='i'/></div></body></rml>";
    Rml::ElementDocument* doc = context->LoadDocument("abs.rml");
    ASSERT_NE(doc, nullptr);
    // Straight after loading, before any further update.
    EXPECT_EQ(BorderRect(Get(doc, "i")), (Rect{10 + 5 + 214 - 10, 20 + 5 + 114 - 10, 10, 10}));
}

}  // namespace
}  // namespace rmltest
