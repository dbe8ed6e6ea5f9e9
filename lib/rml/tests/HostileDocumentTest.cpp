// Documents written to break the engine: numbers beyond every range in selectors and values,
// selectors that make matching backtrack, elements with very many classes. Each must load, lay out
// and draw quickly, with at most a logged message, and leave every box finite.

#include <chrono>
#include <cmath>
#include <limits>

#include "RmlTestEnvironment.h"

namespace rmltest {
namespace {

using Clock = std::chrono::steady_clock;

// Far above what any of these documents costs once the engine is sound (milliseconds), far below
// what the faults cost (seconds to hours, or an abort).
constexpr auto kBound = std::chrono::seconds(10);

// Adds to the engine fixture a timed load and a close. Each test opens its documents in the
// fixture's context and closes each one before loading the next.
class HostileDocumentTest : public EngineFixture {
protected:
    // Loads, lays out and draws the document; fails when that takes longer than the bound.
    Rml::ElementDocument* LoadTimed(const std::string& rcss, const std::string& body) {
        // The clock starts before LoadStyled, so the measured time covers parsing, style matching
        // and layout as well as the Render call below.
        const auto start = Clock::now();
        Rml::ElementDocument* doc = LoadStyled(rcss, body);
        // Drawing is part of what each hostile document must finish within the bound, so it is
        // timed together with loading.
        context->Render();
        const auto elapsed = Clock::now() - start;
        // EXPECT rather than ASSERT: a slow case still returns its document, so the caller can
        // check its boxes and close it. The failure message gives the elapsed time in seconds.
        EXPECT_LT(elapsed, kBound) << std::chrono::duration<double>(elapsed).count() << " s";
        return doc;
    }
    void Close(Rml::ElementDocument* doc) {
        doc->Close();
        // The update lets the context finish removing the closed document, so the next case loads
        // into a context without it.
        context->Update();
    }
};

// Concatenates n copies of piece; n of zero or less gives an empty string. Example:
// Repeat("<div>", 2) is "<div><div>".
std::string Repeat(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// Space-separated class names numbered from 0, with a trailing space. Example: Classes("c", 3) is
// "c0 c1 c2 ".
std::string Classes(const char* prefix, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += prefix + std::to_string(i) + " ";
    return out;
}

// One height rule per class name. Example: Rules("x", 2) is ".x0 { height: 3px; } .x1 { height:
// 3px; } ". With prefix x, none of them match the c classes, so only their number adds cost.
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
    // The expected border-box width of #t, compared exactly; 5 and 800 are both exact in float.
    float width;
};

TEST_F(HostileDocumentTest, SelectorsWithHugeNumbersOrDeepBacktrackingMatchCorrectlyAndQuickly) {
    // Sixty nested divs, far more than the eight the descendant selector needs, so a matcher that
    // retries every choice of ancestor does a great deal of work.
    const std::string deep_start = Repeat("<div>", 60), deep_end = Repeat("</div>", 60);
    // The selector has ten compounds: p, eight divs, then span. The span is made a block because
    // width has no effect on an inline span.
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
        {.name = "a subsequent-sibling selector failing over 2,000 siblings",
         .rcss = "p ~ div { width: 5px; }",
         .body = Repeat("<div/>", 2000) + "<div id='t'/>",
         .width = 800},
        {.name = "the same selector matching the first of 2,000 siblings",
         .rcss = "p ~ div { width: 5px; }",
         .body = "<p/>" + Repeat("<div/>", 2000) + "<div id='t'/>",
         .width = 5},
        {.name = "sibling and descendant combinators mixed over 2,000 siblings",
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
    // Every case loads, checks one width and closes its document, so no case sees a document left
    // over from an earlier one.
    for (const SelectorCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rml::ElementDocument* doc = LoadTimed(c.rcss, c.body);
        // A document that fails to load ends the whole test, and the cases after it do not run.
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(Get(doc, "t")->GetBox().GetSize().x, c.width);
        Close(doc);
    }
}

TEST_F(HostileDocumentTest, FiftyThousandClassesSetOneByOne) {
    // [class~=c1] matches only the whole word c1, not c10 or c19999. It gives the height of 7,
    // while .c49999 gives the width of 5.
    Rml::ElementDocument* doc = LoadTimed(".c49999 { width: 5px; } [class~=c1] { height: 7px; }", "<div id='t'/>");
    ASSERT_NE(doc, nullptr);
    Rml::Element* t = Get(doc, "t");
    // This timing covers only the 50,000 SetClass calls and the update after them, not the load of
    // the empty div.
    const auto start = Clock::now();
    for (int i = 0; i < 50000; ++i) t->SetClass("c" + std::to_string(i), true);
    // Removing the first class checks that taking one name out of a long list keeps the order of
    // the rest.
    t->SetClass("c0", false);
    // Class changes take effect in the box only once the context updates.
    context->Update();
    EXPECT_LT(Clock::now() - start, kBound);
    EXPECT_EQ(t->GetBox().GetSize(), Rml::Vector2f(5, 7));
    const std::string attribute = t->GetAttribute<Rml::String>("class", "");
    // After c0 is removed, the attribute must start with the next two names, still in the order
    // they were set.
    EXPECT_EQ(attribute.substr(0, 6), "c1 c2 ");
    EXPECT_EQ(attribute, t->GetClassNames());
}

// Walks the subtree depth first and checks the border box of each element, starting with e itself.
// A failure names the element by its tag and id.
void ExpectFiniteBoxes(Rml::Element* e) {
    const Rect r = BorderRect(e);
    for (float v : {r.x, r.y, r.w, r.h})
        EXPECT_TRUE(std::isfinite(v)) << e->GetTagName() << "#" << e->GetId() << " " << r;
    for (int i = 0; i < e->GetNumChildren(); ++i) ExpectFiniteBoxes(e->GetChild(i));
}

struct ValueCase {
    const char* name;
    std::string rcss;
    std::string body;
};

TEST_F(HostileDocumentTest, ValuesBeyondEveryRangeLeaveBoxesFinite) {
    // Twelve nested divs around text, so each level's percentages resolve against the level above
    // it.
    const std::string nested = Repeat("<div>", 12) + "text" + Repeat("</div>", 12);
    const ValueCase cases[] = {
        {.name = "huge lengths on every edge",
         .rcss = "#a { width: 1e23px; height: 1e23px; padding: 3e38px; margin: 3e38px; border: 3e38px #fff; }",
         .body = "<div id='a'>text</div><div>more</div>"},
        {.name = "lengths at the edge of float",
         .rcss = "#a { width: 3e38px; padding: 3e38px; margin: -3e38px 3e38px; }",
         .body = "<div id='a'>text</div><div>more</div>"},
        {.name = "units that overflow float when converted",
         .rcss = "#a { width: 3e38in; height: 3e38pc; margin-left: 3e38cm; }",
         .body = "<div id='a'>text</div>"},
        {.name = "a huge font size and lengths in em of it",
         .rcss = "#a { font-size: 1e23px; width: 1e30em; line-height: 3e38; }",
         .body = "<div id='a'>Wg text</div>"},
        {.name = "percentages of percentages, twelve levels deep",
         .rcss = "div { width: 3e38%; max-width: 3e38%; padding: 1e30%; margin-left: -3e38%; }",
         .body = nested},
        {.name = "flex items with huge factors and bases",
         .rcss = "div { display: flex; } div > div { flex: 3e38 3e38 3e38%; min-width: 3e38px; padding: 3e38px; }",
         .body = nested},
        {.name = "floats and inline-blocks of huge size",
         .rcss = "#f { float: left; width: 3e38px; margin: 3e38px; } #i { display: inline-block; padding: 3e38px; }",
         .body = "<div><div id='f'/>text <span id='i'>x</span> more</div>"},
        {.name = "absolute boxes with huge offsets",
         .rcss = "#p { position: absolute; left: 3e38px; right: -3e38px; top: 3e38%; margin: 3e38px; }",
         .body = "<div><div id='p'>text</div></div>"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rml::ElementDocument* doc = LoadTimed(c.rcss, c.body);
        ASSERT_NE(doc, nullptr);
        // Checking from the document down covers every element, including the siblings placed
        // after the huge boxes.
        ExpectFiniteBoxes(doc);
        Close(doc);
    }
}

// CSS rejects these as invalid: the declaration is dropped and the earlier rule's value stays.
struct NegativeCase {
    // The complete declaration added in the later rule, written as it appears in RCSS.
    const char* declaration;
    const char* property;
    // Two rules with the same selector means the later one would win if it were valid. Seeing the
    // earlier value therefore shows the later declaration was dropped.
    const char* kept;  // the value of the earlier rule
};

TEST_F(HostileDocumentTest, NegativeSizesAreInvalidDeclarations) {
    const NegativeCase cases[] = {
        {.declaration = "padding-left: -4px", .property = "padding-left", .kept = "2px"},
        {.declaration = "padding: 1px -1px", .property = "padding-right", .kept = "2px"},
        {.declaration = "border-left-width: -4px", .property = "border-left-width", .kept = "2px"},
        {.declaration = "border: -2px #000", .property = "border-top-width", .kept = "2px"},
        {.declaration = "width: -10px", .property = "width", .kept = "2px"},
        {.declaration = "min-height: -1%", .property = "min-height", .kept = "2px"},
        {.declaration = "max-width: -10px", .property = "max-width", .kept = "2px"},
        {.declaration = "line-height: -2", .property = "line-height", .kept = "2px"},
        {.declaration = "line-height: -10px", .property = "line-height", .kept = "2px"},
        {.declaration = "font-size: -12px", .property = "font-size", .kept = "2px"},
        {.declaration = "flex-basis: -5px", .property = "flex-basis", .kept = "2px"},
        {.declaration = "flex-grow: -1", .property = "flex-grow", .kept = "2"},
        {.declaration = "flex: 1 -1", .property = "flex-shrink", .kept = "2"},
        {.declaration = "border-top-left-radius: -1px", .property = "border-top-left-radius", .kept = "2px"},
    };
    for (const NegativeCase& c : cases) {
        SCOPED_TRACE(c.declaration);
        // The log is cleared so that Logged below sees only this case's messages.
        system.log.clear();
        // Example: "#t { padding-left: 2px; } #t { padding-left: -4px; }".
        const std::string rcss =
            std::string("#t { ") + c.property + ": " + c.kept + "; } #t { " + c.declaration + "; }";
        Rml::ElementDocument* doc = LoadStyled(rcss, "<div id='t'>x</div>");
        ASSERT_NE(doc, nullptr);
        const Rml::Property* p = Get(doc, "t")->GetProperty(c.property);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->ToString(), c.kept);
        // The dropped declaration must be reported as an error, not silently ignored.
        EXPECT_TRUE(system.Logged("Syntax error parsing property declaration", Rml::Log::LT_ERROR));
        Close(doc);
    }
    // Negative margins and offsets stay valid.
    Rml::ElementDocument* doc =
        LoadStyled("#t { margin-left: -4px; left: -3px; position: relative; }", "<div id='t'/>");
    ASSERT_NE(doc, nullptr);
    // -7 is the margin-left of -4 plus the relative left offset of -3.
    EXPECT_EQ(BorderRect(Get(doc, "t")).x, -7);
}

TEST_F(HostileDocumentTest, TextConvertsToNumbersOnlyInTheirRange) {
    struct Case {
        const char* text;
        // The value 7 is a sentinel: it appears only when Get falls back to its default because
        // the text does not convert.
        int64_t as_int64;  // 7 when it does not convert
        int as_int;        // 7 when it does not convert
    };
    const Case cases[] = {
        {.text = "2147483647", .as_int64 = 2147483647, .as_int = 2147483647},
        {.text = "-2147483648", .as_int64 = -2147483648LL, .as_int = std::numeric_limits<int>::min()},
        {.text = "2147483648", .as_int64 = 2147483648LL, .as_int = 7},
        {.text = "9223372036854775808", .as_int64 = 7, .as_int = 7},
        {.text = "1e300", .as_int64 = 7, .as_int = 7},
        {.text = "-1e300", .as_int64 = 7, .as_int = 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Rml::Variant v{Rml::String(c.text)};
        EXPECT_EQ(v.Get<int64_t>(7), c.as_int64);
        EXPECT_EQ(v.Get<int>(7), c.as_int);
    }
    // 18446744073709551616 is 2^64, one past the uint64 maximum, so the default comes back.
    EXPECT_EQ(Rml::Variant(Rml::String("18446744073709551616")).Get<uint64_t>(7), 7u);
    // Text converts to finite numbers only (a progress value of "nan" would make a box of NaN).
    for (const char* text : {"nan", "inf", "-inf", "1e39"})
        EXPECT_EQ(Rml::Variant(Rml::String(text)).Get<float>(7), 7) << text;
    // 3e38 is still within float range, so it converts exactly to the float literal 3e38f.
    EXPECT_EQ(Rml::Variant(Rml::String("3e38")).Get<float>(), 3e38f);
}

}  // namespace
}  // namespace rmltest
