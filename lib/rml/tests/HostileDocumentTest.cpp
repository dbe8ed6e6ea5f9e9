// Documents written to break the engine: numbers beyond every range in selectors and values,
// selectors that make matching backtrack, elements with very many classes. Each must load, lay out
// and draw quickly, with at most a logged message, and leave every box finite.

#include <chrono>

#include "RmlTestEnvironment.h"

namespace rmltest {
namespace {

using Clock = std::chrono::steady_clock;

// Far above what any of these documents costs once the engine is sound (milliseconds), far below
// what the faults cost (seconds to hours, or an abort).
constexpr auto kBound = std::chrono::seconds(10);

class HostileDocumentTest : public EngineFixture {
protected:
    // Loads, lays out and draws the document; fails when that takes longer than the bound.
    Rml::ElementDocument* LoadTimed(const std::string& rcss, const std::string& body) {
        const auto start = Clock::now();
        Rml::ElementDocument* doc = LoadStyled(rcss, body);
        context->Render();
        const auto elapsed = Clock::now() - start;
        EXPECT_LT(elapsed, kBound) << std::chrono::duration<double>(elapsed).count() << " s";
        return doc;
    }
    void Close(Rml::ElementDocument* doc) {
        doc->Close();
        context->Update();
    }
};

std::string Repeat(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

std::string Classes(const char* prefix, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += prefix + std::to_string(i) + " ";
    return out;
}

std::string Rules(const char* prefix, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "." + std::string(prefix) + std::to_string(i) + " { height: 3px; } ";
    return out;
}

// Whether the rule under test matched shows in the width of #t: 5 px when it did, the context's
// 800 px when not.
struct SelectorCase {
    const char* name;
    std::string rcss;
    std::string body;
    float width;
};

TEST_F(HostileDocumentTest, SelectorsWithHugeNumbersOrDeepBacktrackingMatchCorrectlyAndQuickly) {
    const std::string deep_start = Repeat("<div>", 60), deep_end = Repeat("</div>", 60);
    const std::string descendant = "p div div div div div div div div span { width: 5px; } span { display: block; }";
    const SelectorCase cases[] = {
        {.name = "an nth-child index beyond int",
         .rcss = "div:nth-child(3000000000) { width: 5px; }",
         .body = "<div id='t'/>",
         .width = 800},
        {.name = "an offset beyond int saturates",
         .rcss = "div:nth-child(-n+3000000000) { width: 5px; }",
         .body = "<div/><div id='t'/>",
         .width = 5},
        {.name = "a factor beyond int saturates",
         .rcss = "div:nth-child(-3000000000n+2) { width: 5px; }",
         .body = "<div/><div id='t'/>",
         .width = 5},
        {.name = "a factor and offset at the edge of int",
         .rcss = "div:nth-last-child(-2147483647n-2147483647) { width: 5px; }",
         .body = "<div id='t'/>",
         .width = 800},
        {.name = "an offset of twenty digits",
         .rcss = "div:nth-child(n+99999999999999999999) { width: 5px; }",
         .body = "<div id='t'/>",
         .width = 800},
        {.name = "a descendant selector of ten compounds failing against 60 levels",
         .rcss = descendant,
         .body = deep_start + "<span id='t'/>" + deep_end,
         .width = 800},
        {.name = "the same selector matching at the top of the 60 levels",
         .rcss = descendant + " p { display: block; }",
         .body = "<p>" + deep_start + "<span id='t'/>" + deep_end + "</p>",
         .width = 5},
        {.name = "a subsequent-sibling selector failing over 3,000 siblings",
         .rcss = "p ~ div { width: 5px; }",
         .body = Repeat("<div/>", 3000) + "<div id='t'/>",
         .width = 800},
        {.name = "the same selector matching the first of 3,000 siblings",
         .rcss = "p ~ div { width: 5px; }",
         .body = "<p/>" + Repeat("<div/>", 3000) + "<div id='t'/>",
         .width = 5},
        {.name = "sibling and descendant combinators mixed over 3,000 siblings",
         .rcss = "div ~ p div ~ div ~ span { width: 5px; } span { display: block; }",
         .body = Repeat("<div/>", 2000) + "<p>" + Repeat("<div/>", 2000) + "<span id='t'/></p>",
         .width = 5},
        {.name = "50,000 classes on one element",
         .rcss = ".c49999 { width: 5px; }",
         .body = "<div id='t' class='" + Classes("c", 50000) + "'/>",
         .width = 5},
        {.name = "50,000 classes against 2,000 class rules",
         .rcss = Rules("x", 2000) + " .c0 { width: 5px; }",
         .body = "<div id='t' class='" + Classes("c", 50000) + "'/>",
         .width = 5},
    };
    for (const SelectorCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rml::ElementDocument* doc = LoadTimed(c.rcss, c.body);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(Get(doc, "t")->GetBox().GetSize().x, c.width);
        Close(doc);
    }
}

}  // namespace
}  // namespace rmltest
