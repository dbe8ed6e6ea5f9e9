// Layout of small documents against the positions CSS rules give for them: the cases in layout/
// (boxes taken from a browser by tools/layout-reference) and what a browser cannot show (the dp
// ratio, the layout made by loading alone).

#include <algorithm>
#include <cctype>
#include <cmath>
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

// The boxes of an expected file. Its first line is the header the reference tool writes (the
// browser's version and the reset's digest); false when the file lacks it, which means the file
// was not made by the tool.
bool ReadBoxes(const std::string& text, std::vector<BoxLine>& out) {
    static const std::string kHeader = "# made by tools/layout-reference/layout-reference.py: ";
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line.compare(0, kHeader.size(), kHeader) != 0) return false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        BoxLine b;
        if (fields >> b.name >> b.x >> b.y >> b.w >> b.h) out.push_back(b);
    }
    return true;
}

// A case agrees with its expected boxes when the same elements come in the same order and every
// edge is within a pixel: the browser kerns from the faces' GPOS tables where the engine reads
// their kern tables, and it rounds lengths to 1/64 px.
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

// The cases of layout/, found by listing the directory (cases are added as files). A missing or
// empty directory gives one nameless case, which fails: never a run of zero cases.
std::vector<std::string> CaseNames() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(RML_LAYOUT_CASES_DIR, error))
        if (entry.path().extension() == ".rml") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    if (names.empty()) names.emplace_back();
    return names;
}

// gtest names allow letters, digits and underscores only.
std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
    if (info.param.empty()) return "NoCases";
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// The messages a case says it logs, each in a "<!-- logs: TEXT -->" comment: a case of declarations
// that CSS rejects logs them being dropped.
std::vector<std::string> ExpectedMessages(const std::string& rml) {
    static const std::string kOpen = "<!-- logs: ", kClose = " -->";
    std::vector<std::string> out;
    for (size_t at = rml.find(kOpen); at != std::string::npos; at = rml.find(kOpen, at + 1)) {
        const size_t end = rml.find(kClose, at);
        if (end != std::string::npos) out.push_back(rml.substr(at + kOpen.size(), end - at - kOpen.size()));
    }
    return out;
}

class LayoutCaseTest : public EngineFixture, public ::testing::WithParamInterface<std::string> {};

// layout/<case>.rml loads without warnings, is laid out in the 800x600 context and its element
// boxes agree with <case>.expected.txt, which the reference tool made from a browser.
TEST_P(LayoutCaseTest, AgreesWithTheBrowser) {
    const std::string& name = GetParam();
    ASSERT_FALSE(name.empty()) << "no layout cases (*.rml) in " << RML_LAYOUT_CASES_DIR;
    const std::filesystem::path dir = RML_LAYOUT_CASES_DIR;
    const std::string expected_text = ReadDiskFile((dir / (name + ".expected.txt")).string());
    ASSERT_FALSE(expected_text.empty()) << name << ".expected.txt is missing: make it with "
                                        << "tools/layout-reference/layout-reference.py";
    std::vector<BoxLine> expected;
    ASSERT_TRUE(ReadBoxes(expected_text, expected))
        << name << ".expected.txt does not start with the reference tool's header: make it with "
        << "tools/layout-reference/layout-reference.py";
    const std::string rml = ReadDiskFile((dir / (name + ".rml")).string());
    Rml::ElementDocument* doc = Load(rml, name + ".rml");
    ASSERT_NE(doc, nullptr);
    // Every case is clean markup: what the engine does not use is skipped without a warning. Only
    // the messages a case says it logs may come, and they must.
    const std::vector<std::string> expected_messages = ExpectedMessages(rml);
    for (const auto& entry : system.log) {
        const std::string& message = entry.second;
        const bool announced = std::any_of(expected_messages.begin(), expected_messages.end(),
                                           [&](const std::string& m) { return message.find(m) != std::string::npos; });
        if (!announced) {
            EXPECT_GT(entry.first, Rml::Log::LT_WARNING) << message;
        }
    }
    for (const std::string& m : expected_messages) EXPECT_TRUE(system.Logged(m, Rml::Log::LT_ERROR)) << m;
    std::vector<BoxLine> actual;
    CollectBoxes(doc, actual);
    const std::string diff = Difference(expected, actual);
    EXPECT_TRUE(diff.empty()) << "boxes differ (- browser, + engine):\n" << diff;
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutCaseTest, ::testing::ValuesIn(CaseNames()), TestName);

// The dp unit follows the context's pixel ratio, em, rem, vw and vh do not (the cases show these
// units at the ratio 1 a browser has).
TEST_F(LayoutTest, DpFollowsThePixelRatioAndNoOtherUnitDoes) {
    context->SetDensityIndependentPixelRatio(2.0f);
    auto* doc = LoadStyled(
        "#a { width: 100dp; height: 2em; font-size: 10px; } #b { width: 10em; height: 1rem; font-size: 2em; }"
        " body { font-size: 8px; } #c { width: 50vw; height: 10vh; }",
        "<div id='a'><div id='b'/></div><div id='c'/>");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(BorderRect(Get(doc, "a")), (Rect{0, 0, 200, 20}));
    // b: font-size 2em = 20px, width 10em = 200px, height 1rem = the body's 8px.
    EXPECT_EQ(BorderRect(Get(doc, "b")), (Rect{0, 0, 200, 8}));
    EXPECT_EQ(BorderRect(Get(doc, "c")), (Rect{0, 20, 400, 60}));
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
