// Documents whose layout cost grows with their shape: boxes that shrink to fit or flex nested
// deeply, and thousands of floats. Each ends well within its bound and is laid out right.

#include <algorithm>
#include <chrono>
#include <map>

#include "RmlTestEnvironment.h"

namespace rmltest {
namespace {

class LayoutCostTest : public EngineFixture {};

using Clock = std::chrono::steady_clock;
// Generous: these layouts take milliseconds; a cost that doubles per level takes hours.
constexpr auto kBound = std::chrono::seconds(10);

struct Nesting {
    const char* name;
    const char* tag;
    const char* rcss;  // the style of every level
    int depth;
    bool wraps_child;  // false: the child is out of flow and adds nothing to the level's width
};

// Every level of each document holds its child inside its padding (1px a side); in flow, each level
// is its child's border box plus that padding: it shrinks to fit its content, or (column items)
// its child stretches to it.
TEST_F(LayoutCostTest, DeeplyNestedBoxesLayOutInBoundedTime) {
    const Nesting cases[] = {
        {.name = "flex rows", .tag = "div", .rcss = "display: flex;", .depth = 40, .wraps_child = true},
        {.name = "flex columns",
         .tag = "div",
         .rcss = "display: flex; flex-direction: column;",
         .depth = 40,
         .wraps_child = true},
        {.name = "flex rows of growing items",
         .tag = "div",
         .rcss = "display: flex; flex: 1;",
         .depth = 40,
         .wraps_child = true},
        {.name = "inline-blocks", .tag = "span", .rcss = "display: inline-block;", .depth = 40, .wraps_child = true},
        {.name = "floats", .tag = "div", .rcss = "float: left;", .depth = 40, .wraps_child = true},
        {.name = "absolute boxes", .tag = "div", .rcss = "position: absolute;", .depth = 40, .wraps_child = false},
    };
    for (const Nesting& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body;
        for (int i = 0; i < c.depth; ++i)
            body += std::string("<") + c.tag + " class='l' id='l" + std::to_string(i) + "'>";
        body += "word";
        for (int i = 0; i < c.depth; ++i) body += std::string("</") + c.tag + ">";
        const auto start = Clock::now();
        Rml::ElementDocument* doc = LoadStyled(std::string(".l { padding: 1px; ") + c.rcss + " }", body);
        ASSERT_NE(doc, nullptr);
        EXPECT_LT(Clock::now() - start, kBound);
        for (int i = 1; i + 1 < c.depth; ++i) {
            const Rect outer = BorderRect(Get(doc, "l" + std::to_string(i)));
            const Rect inner = BorderRect(Get(doc, "l" + std::to_string(i + 1)));
            if (c.wraps_child) {
                ASSERT_NEAR(outer.w, inner.w + 2, 0.01f) << "level " << i;
            }
            ASSERT_NEAR(inner.x, outer.x + 1, 0.01f) << "level " << i;
        }
        doc->Close();
        context->Update();
    }
}

struct FloatField {
    const char* name;
    int count;
    bool alternate;  // left and right floats in turn
};

// Floats of a few widths fill a line each, side by side, then the next line below: every one
// stands on its own, none above an earlier one, none beside its line.
TEST_F(LayoutCostTest, ThousandsOfFloatsLandApart) {
    const FloatField cases[] = {
        {.name = "left floats", .count = 10000, .alternate = false},
        {.name = "left and right floats", .count = 10000, .alternate = true},
    };
    for (const FloatField& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body;
        for (int i = 0; i < c.count; ++i)
            body += "<div style='width: " + std::to_string(5 + i % 7) +
                    "px; float: " + (c.alternate && i % 2 ? "right" : "left") + "'/>";
        const auto start = Clock::now();
        Rml::ElementDocument* doc = LoadStyled("div { height: 10px; }", body);
        ASSERT_NE(doc, nullptr);
        EXPECT_LT(Clock::now() - start, kBound);
        std::map<float, std::vector<Rect>> rows;
        float last_top = 0;
        for (int i = 0; i < c.count; ++i) {
            const Rect r = BorderRect(doc->GetChild(i));
            ASSERT_GE(r.y, last_top) << "float " << i << " rose above the one before";
            ASSERT_GE(r.x, 0) << "float " << i;
            ASSERT_LE(r.x + r.w, 800) << "float " << i;
            last_top = r.y;
            rows[r.y].push_back(r);
        }
        for (auto& [top, row] : rows) {
            std::sort(row.begin(), row.end(), [](const Rect& a, const Rect& b) { return a.x < b.x; });
            for (size_t i = 1; i < row.size(); ++i)
                ASSERT_GE(row[i].x, row[i - 1].x + row[i - 1].w) << "floats overlap in the row at " << top;
        }
        // Lines are filled: the 10,000 floats of 5 to 11 px need about 100 lines of 800 px.
        EXPECT_LE(rows.size(), size_t(c.count * 11 / 790 + 2));
        doc->Close();
        context->Update();
    }
}

}  // namespace
}  // namespace rmltest
