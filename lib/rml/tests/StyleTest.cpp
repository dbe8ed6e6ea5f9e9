// The cascade: specificity, source order, inheritance, inline styles, shorthands and values.

#include "RmlTestEnvironment.h"
#include "Selector.h"

namespace rmltest {
namespace {

class StyleTest : public EngineFixture {};

// One cascade check: a style sheet, the reason it should win, and #t's expected content width.
struct CascadeCase {
    const char* rcss;
    const char* why;
    float expected_width;  // of #t
};

TEST_F(StyleTest, SpecificityAndOrderDecide) {
    const char* body = "<div id='p' class='outer'><div id='t' class='a b' title='x'/></div>";
    // Each case pits two rules against #t, which has an id, classes a and b, a title, and an
    // .outer parent.
    const CascadeCase cases[] = {
        {.rcss = "div { width: 10px; } div { width: 20px; }",
         .why = "a later rule of equal weight wins",
         .expected_width = 20},
        {.rcss = ".a { width: 30px; } div { width: 10px; }", .why = "a class outweighs a tag", .expected_width = 30},
        {.rcss = "#t { width: 40px; } .a.b.a { width: 10px; }", .why = "an id outweighs classes", .expected_width = 40},
        {.rcss = "div.a { width: 50px; } .a { width: 10px; }",
         .why = "tag plus class beats a class",
         .expected_width = 50},
        {.rcss = "[title] { width: 60px; } div { width: 10px; }",
         .why = "an attribute weighs like a class",
         .expected_width = 60},
        {.rcss = ".outer div { width: 70px; } div div { width: 10px; }",
         .why = "descendant with a class beats two tags",
         .expected_width = 70},
        {.rcss = ".outer > .a { width: 80px; } .b { width: 10px; }",
         .why = "child combinator compound adds up",
         .expected_width = 80},
        {.rcss = "div:not(.zzz) { width: 90px; } div { width: 10px; }",
         .why = ":not counts its argument",
         .expected_width = 90},
        {.rcss = "* { width: 10px; } div { width: 15px; }",
         .why = "universal selector has no weight",
         .expected_width = 15},
    };
    for (const CascadeCase& c : cases) {
        SCOPED_TRACE(c.why);
        auto* doc = LoadStyled(c.rcss, body);
        ASSERT_NE(doc, nullptr);
        // GetSize() is the content box, so x is the resolved width.
        EXPECT_EQ(Get(doc, "t")->GetBox().GetSize().x, c.expected_width);
        // Closing and updating between cases keeps one case's document from matching the next
        // case's rules.
        doc->Close();
        context->Update();
    }
}

TEST_F(StyleTest, InlineStyleAndSetPropertyBeatEverySheetRule) {
    auto* doc = LoadStyled("#t { width: 10px; height: 5px; }", "<div id='t' style='width: 33px'/>");
    ASSERT_NE(doc, nullptr);
    Rml::Element* t = Get(doc, "t");
    EXPECT_EQ(t->GetBox().GetSize().x, 33);
    // SetProperty returns true when it accepts the value.
    EXPECT_TRUE(t->SetProperty("height", "44px"));
    context->Update();
    EXPECT_EQ(t->GetBox().GetSize().y, 44);
    // Removing the property falls back to the sheet's 5px height.
    t->RemoveProperty("height");
    context->Update();
    EXPECT_EQ(t->GetBox().GetSize().y, 5);
    // Replacing the style attribute drops the inline width.
    t->SetAttribute("style", "");
    context->Update();
    EXPECT_EQ(t->GetBox().GetSize().x, 10);
}

TEST_F(StyleTest, FlexShorthandKeywords) {
    struct Case {
        const char* value;
        float grow, shrink;
        Rml::Style::LengthPercentageAuto::Type basis;
    };
    using B = Rml::Style::LengthPercentageAuto;
    // Expected expansions: "none" gives 0 0 auto, "auto" gives 1 1 auto, and a bare number or two
    // numbers get a length basis. Only the basis type is checked, not its value.
    for (const Case& c : {Case{.value = "none", .grow = 0, .shrink = 0, .basis = B::Auto},
                          Case{.value = "auto", .grow = 1, .shrink = 1, .basis = B::Auto},
                          Case{.value = "2", .grow = 2, .shrink = 1, .basis = B::Length},
                          Case{.value = "3 4", .grow = 3, .shrink = 4, .basis = B::Length},
                          Case{.value = "1 1 50%", .grow = 1, .shrink = 1, .basis = B::Percentage}}) {
        SCOPED_TRACE(c.value);
        auto* doc = LoadStyled(std::string("#t { flex: ") + c.value + "; }", "<div id='t'/>");
        ASSERT_NE(doc, nullptr);
        const auto& v = Get(doc, "t")->GetComputedValues();
        EXPECT_EQ(v.flex_grow(), c.grow);
        EXPECT_EQ(v.flex_shrink(), c.shrink);
        EXPECT_EQ(v.flex_basis().type, c.basis);
        doc->Close();
        context->Update();
    }
}

TEST_F(StyleTest, ClassAndPseudoClassChangesRematch) {
    auto* doc = LoadStyled("#t { width: 10px; } #t.wide { width: 100px; } #t:hover { height: 7px; }", "<div id='t'/>");
    ASSERT_NE(doc, nullptr);
    Rml::Element* t = Get(doc, "t");
    t->SetClass("wide", true);
    context->Update();
    EXPECT_EQ(t->GetBox().GetSize().x, 100);
    EXPECT_TRUE(t->IsClassSet("wide"));
    t->SetPseudoClass("hover", true);
    context->Update();
    EXPECT_EQ(t->GetBox().GetSize().y, 7);
    // Hover stays set; only the class is removed, which brings the width back to 10.
    t->SetClass("wide", false);
    context->Update();
    EXPECT_EQ(t->GetBox().GetSize().x, 10);
}

TEST_F(StyleTest, InheritanceTable) {
    // c1 takes everything from #p. c2 overrides opacity and font size.
    auto* doc = LoadStyled(
        "#p { color: #ff0000; opacity: 0.5; width: 120px; font-size: 20px; line-height: 1.5; visibility: hidden;"
        " background-color: blue; }"
        "#c2 { opacity: 0.8; font-size: 10px; }",
        "<div id='p'><div id='c1'/><div id='c2'/></div>");
    ASSERT_NE(doc, nullptr);
    const auto& c1 = Get(doc, "c1")->GetComputedValues();
    const auto& c2 = Get(doc, "c2")->GetComputedValues();
    EXPECT_EQ(c1.color(), Rml::Colourb(255, 0, 0, 255)) << "color is inherited";
    EXPECT_EQ(c1.opacity(), 0.5f) << "opacity is inherited";
    EXPECT_EQ(c2.opacity(), 0.8f) << "a child's own opacity replaces its parent's (not multiplied)";
    EXPECT_EQ(c1.visibility(), Rml::Style::Visibility::Visible) << "visibility is not inherited";
    EXPECT_EQ(c1.background_color().alpha, 0) << "background is not inherited";
    EXPECT_EQ(c1.width().type, Rml::Style::LengthPercentageAuto::Auto) << "width is not inherited";
    EXPECT_EQ(c1.font_size(), 20);
    // 1.5 × 20px = 30 for c1, and 1.5 × c2's own 10px = 15.
    EXPECT_EQ(c1.line_height().value, 30) << "a number line-height scales with the font size";
    EXPECT_EQ(c2.line_height().value, 15);
    EXPECT_FALSE(Get(doc, "c1")->IsVisible()) << "a hidden parent hides its subtree";
}

TEST_F(StyleTest, ValuesShorthandsAndUnits) {
    auto* doc = LoadStyled(
        "#t { margin: 1px 2px 3px; padding: 4px; border: 2px #00ff00; color: rgba(10, 20, 30, 128);"
        " background: #abc; font-weight: bold; flex: 2 3 10px; }",
        "<div id='t'/>");
    ASSERT_NE(doc, nullptr);
    Rml::Element* t = Get(doc, "t");
    const Rml::Box& box = t->GetBox();
    // Three margin values: top 1, left and right 2, bottom 3.
    EXPECT_EQ(box.GetEdge(Rml::Box::MARGIN, Rml::Box::TOP), 1);
    EXPECT_EQ(box.GetEdge(Rml::Box::MARGIN, Rml::Box::RIGHT), 2);
    EXPECT_EQ(box.GetEdge(Rml::Box::MARGIN, Rml::Box::BOTTOM), 3);
    EXPECT_EQ(box.GetEdge(Rml::Box::MARGIN, Rml::Box::LEFT), 2);
    EXPECT_EQ(box.GetEdge(Rml::Box::PADDING, Rml::Box::LEFT), 4);
    EXPECT_EQ(box.GetEdge(Rml::Box::BORDER, Rml::Box::BOTTOM), 2);
    const auto& v = t->GetComputedValues();
    EXPECT_EQ(v.border_left_color(), Rml::Colourb(0, 255, 0, 255));
    EXPECT_EQ(v.color(), Rml::Colourb(10, 20, 30, 128)) << "rgba alpha runs 0..255";
    // Each digit of #abc is doubled: aa, bb, cc.
    EXPECT_EQ(v.background_color(), Rml::Colourb(0xaa, 0xbb, 0xcc, 255));
    EXPECT_EQ(v.font_weight(), Rml::Style::FontWeight::Bold);
    EXPECT_EQ(v.flex_grow(), 2);
    EXPECT_EQ(v.flex_shrink(), 3);
    EXPECT_EQ(v.flex_basis().value, 10);
    const Rml::Property* margin = t->GetProperty("margin-top");
    ASSERT_NE(margin, nullptr);
    EXPECT_EQ(margin->ToString(), "1px");
}

// The launcher sets the ratio again on its live document when the window moves to a screen of
// another scale: every dp value in the tree is resolved again, with no change of its own.
TEST_F(StyleTest, DpValuesFollowTheRatioOnALiveDocument) {
    auto* doc = LoadStyled("#box { width: 100dp; height: 10px; border-left: 1dp #000; } #deep { width: 30dp; }",
                           "<div id='outer'><div id='box'/><div><div><div id='deep'/></div></div></div></div>");
    ASSERT_NE(doc, nullptr);
    struct Step {
        float ratio;
        float box_width;  // content width of #box
        float box_border;
        float deep_width;
    };
    // Applied in order 1, 2, 0.5. Each step resolves dp again from the new ratio: 100dp × 2 = 200
    // and 30dp × 0.5 = 15, even for #deep three levels down.
    const Step steps[] = {
        {.ratio = 1.0f, .box_width = 100, .box_border = 1, .deep_width = 30},
        {.ratio = 2.0f, .box_width = 200, .box_border = 2, .deep_width = 60},
        {.ratio = 0.5f, .box_width = 50, .box_border = 0.5f, .deep_width = 15},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.ratio);
        context->SetDensityIndependentPixelRatio(s.ratio);
        context->Update();
        const Rml::Box& box = Get(doc, "box")->GetBox();
        EXPECT_EQ(box.GetSize().x, s.box_width);
        EXPECT_EQ(box.GetEdge(Rml::Box::BORDER, Rml::Box::LEFT), s.box_border);
        EXPECT_EQ(Get(doc, "deep")->GetBox().GetSize().x, s.deep_width);
    }
}

TEST_F(StyleTest, BadDeclarationsAreLoggedAndSkipped) {
    // Per the expectations, the later rule's !important is rejected, so the width stays 10 and not
    // 20. height: 5 is dropped, leaving the empty div with height 0.
    auto* doc = LoadStyled(
        "#t { width: 10px; letter-spacing: 2px; height: 5; color: nocolour; margin: 1px 2px 3px 4px 5px; }"
        " #t { width: 20px !important; }",
        "<div id='t'/>");
    ASSERT_NE(doc, nullptr);
    Rml::Element* t = Get(doc, "t");
    EXPECT_EQ(t->GetBox().GetSize().x, 10);
    EXPECT_EQ(t->GetBox().GetSize().y, 0) << "a unitless non-zero length is rejected";
    EXPECT_TRUE(system.Logged("letter-spacing"));
    EXPECT_TRUE(system.Logged("height: 5"));
    EXPECT_TRUE(system.Logged("nocolour"));
    EXPECT_TRUE(system.Logged("!important"));
    // An invalid value and an unknown property name both make SetProperty return false.
    EXPECT_FALSE(t->SetProperty("width", "wide"));
    EXPECT_FALSE(t->SetProperty("no-such-property", "1px"));
}

TEST_F(StyleTest, CustomPropertiesAreInheritedWithDefaults) {
    // Registered with the default "0". The test expects #c to inherit 0.25 from #p, while #o,
    // outside #p, keeps the default.
    Rml::PropertyDefinition& def = Rml::StyleSheetSpecification::RegisterProperty("test-blend", "0", true, false);
    def.AddParser("number");
    const Rml::PropertyId id = def.GetId();
    EXPECT_EQ(Rml::StyleSheetSpecification::GetPropertyId("test-blend"), id);
    auto* doc = LoadStyled("#p { test-blend: 0.25; }", "<div id='p'><div id='c'/></div><div id='o'/>");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Get(doc, "c")->GetProperty(id)->Get<float>(), 0.25f);
    EXPECT_EQ(Get(doc, "o")->GetProperty(id)->Get<float>(), 0.0f);
}

struct SelectorCase {
    const char* selector;
    bool matches;  // against <div id="t" class="a b" lang="en-GB" data-x="hello"> as the 2nd child
};

TEST_F(StyleTest, SelectorMatchingTable) {
    auto* doc = LoadStyled(
        "", "<div id='p'><span id='s'/><div id='t' class='a b' lang='en-GB' data-x='hello'/><p id='q'/></div>");
    ASSERT_NE(doc, nullptr);
    Rml::Element* t = Get(doc, "t");
    // #t is the 2nd of 3 children (span, div, p). So :nth-child(2) and :nth-last-child(2) match,
    // first, last and odd do not, and it is the only div. [lang|=en] matches "en-GB" by the part
    // before the hyphen.
    const SelectorCase cases[] = {
        {.selector = "div", .matches = true},
        {.selector = "span", .matches = false},
        {.selector = ".a.b", .matches = true},
        {.selector = ".a.c", .matches = false},
        {.selector = "#t", .matches = true},
        {.selector = "*", .matches = true},
        {.selector = "[lang]", .matches = true},
        {.selector = "[lang=en-GB]", .matches = true},
        {.selector = "[lang|=en]", .matches = true},
        {.selector = "[data-x^=he]", .matches = true},
        {.selector = "[data-x$=lo]", .matches = true},
        {.selector = "[data-x*=ll]", .matches = true},
        {.selector = "[class~=b]", .matches = true},
        {.selector = "[data-x=nope]", .matches = false},
        {.selector = "#p > div", .matches = true},
        {.selector = "body div", .matches = true},
        {.selector = "span + div", .matches = true},
        {.selector = "span ~ div", .matches = true},
        {.selector = "p ~ div", .matches = false},
        {.selector = ":nth-child(2)", .matches = true},
        {.selector = ":nth-child(odd)", .matches = false},
        {.selector = ":first-child", .matches = false},
        {.selector = ":last-child", .matches = false},
        {.selector = ":nth-last-child(2)", .matches = true},
        {.selector = ":first-of-type", .matches = true},
        {.selector = ":not(span)", .matches = true},
        {.selector = ":not(.a)", .matches = false},
    };
    for (const SelectorCase& c : cases) {
        Rml::SelectorList list;
        ASSERT_TRUE(Rml::ParseSelectorList(c.selector, list)) << c.selector;
        // Each case is a single selector, so only the list's first entry is matched.
        EXPECT_EQ(list.selectors[0].Matches(t), c.matches) << c.selector;
    }
    // None of these may parse: empty input, a dangling combinator, bare "." or "#", an unclosed
    // bracket, a pseudo-element, a non-numeric nth argument, and an empty list item.
    for (const char* bad : {"", "div >", ".", "#", "[a", "::before", ":nth-child(x)", "a,,b"}) {
        Rml::SelectorList list;
        EXPECT_FALSE(Rml::ParseSelectorList(bad, list)) << bad;
    }
}

// Matching remembers the elements that failed a compound; where the nearest candidate fails and a
// farther one succeeds, the farther one must still be found.
struct CombinatorCase {
    // One combinator check: the selector, the id of the element it is matched against, and the
    // expected result.
    const char* selector;
    const char* subject;
    bool matches;
};

TEST_F(StyleTest, CombinatorsFindTheCandidateThatLeadsToAMatch) {
    auto* doc = LoadStyled("",
                           "<div id='r' class='a'><div id='x1' class='b'><div id='y' class='a'><div id='x2' class='b'>"
                           "<span id='s1'/><em id='e1' class='c'/><span id='s2' class='d'/><em id='t' class='c'/>"
                           "</div></div></div></div>");
    ASSERT_NE(doc, nullptr);
    // Tree: r.a > x1.b > y.a > x2.b > (s1, e1.c, s2.d, t.c). For "#r > .b .c", the nearest .b
    // ancestor of t is x2, whose parent is y, not #r. The matcher has to go on to x1. For ":not(em
    // ~ span) + .c", t's previous sibling s2 is a span after em e1, so the :not fails.
    const CombinatorCase cases[] = {
        {.selector = "#r > .b .c", .subject = "t", .matches = true},
        {.selector = "#r > .b > .a > .b > .c", .subject = "t", .matches = true},
        {.selector = "#r > .b > .b .c", .subject = "t", .matches = false},
        {.selector = ".b .b .b .c", .subject = "t", .matches = false},
        {.selector = ".a .a .b :nth-child(4)", .subject = "t", .matches = true},
        {.selector = "#x1 > .b .c", .subject = "t", .matches = false},
        {.selector = ".c ~ .d ~ .c", .subject = "t", .matches = true},
        {.selector = ".d ~ .c ~ .c", .subject = "t", .matches = false},
        {.selector = ".c + .c", .subject = "t", .matches = false},
        {.selector = ".c ~ .c", .subject = "t", .matches = true},
        {.selector = "#y .b > span ~ .c", .subject = "t", .matches = true},
        {.selector = "#y .b > span + .c", .subject = "e1", .matches = true},
        {.selector = "#y .b > span ~ span ~ .c", .subject = "e1", .matches = false},
        {.selector = ":not(.d) ~ .c", .subject = "t", .matches = true},
        {.selector = ":not(em ~ span) + .c", .subject = "t", .matches = false},
        {.selector = "#r :not(#r .b .b) > .c", .subject = "t", .matches = false},
        {.selector = "#r :not(#x1 > .a) > .c", .subject = "t", .matches = true},
        {.selector = ".a > .b :not(.a > .b > .a > .b) > .c", .subject = "t", .matches = false},
    };
    for (const CombinatorCase& c : cases) {
        Rml::SelectorList list;
        ASSERT_TRUE(Rml::ParseSelectorList(c.selector, list)) << c.selector;
        EXPECT_EQ(list.selectors[0].Matches(Get(doc, c.subject)), c.matches) << c.selector << " against #" << c.subject;
    }
}

// Numbers in :nth-*() beyond int saturate; the offset after "n" needs its sign.
TEST_F(StyleTest, NthArgumentsOfAnySize) {
    auto* doc = LoadStyled("", "<div id='p'><div id='c1'/><div id='c2'/><div id='c3'/></div>");
    ASSERT_NE(doc, nullptr);
    struct Case {
        const char* selector;
        const char* matching;  // of c1, c2, c3
    };
    // Traced cases: -n+2 covers positions 2 and 1, for n = 1 and 0. 2n+1 counted from the end
    // gives 1 and 3, which are c3 and c1. 2147483648n+1 still hits position 1 at n = 0.
    const Case cases[] = {
        {.selector = ":nth-child(3000000000)", .matching = ""},
        {.selector = ":nth-child(-n+3000000000)", .matching = "123"},
        {.selector = ":nth-child(-3000000000n+2)", .matching = "2"},
        {.selector = ":nth-child(2147483648n+1)", .matching = "1"},
        {.selector = ":nth-last-child(-2147483647n-2147483647)", .matching = ""},
        {.selector = ":nth-child(-2147483648n-2147483648)", .matching = ""},
        {.selector = ":nth-last-of-type(2147483647n+99999999999999999999)", .matching = ""},
        {.selector = ":nth-child(-n+2)", .matching = "12"},
        {.selector = ":nth-last-child(2n + 1)", .matching = "13"},
    };
    for (const Case& c : cases) {
        Rml::SelectorList list;
        ASSERT_TRUE(Rml::ParseSelectorList(c.selector, list)) << c.selector;
        std::string matching;
        for (const char* id : {"c1", "c2", "c3"})
            if (list.selectors[0].Matches(Get(doc, id))) matching += id[1];
        EXPECT_EQ(matching, c.matching) << c.selector;
    }
    // Per the comment above, the offset after "n" needs a sign, so "2n1" and "n 5" are rejected.
    // "+-1" and "2n+" have no valid number.
    for (const char* bad : {":nth-child(2n1)", ":nth-child(n 5)", ":nth-child(+-1)", ":nth-child(2n+)"}) {
        Rml::SelectorList list;
        EXPECT_FALSE(Rml::ParseSelectorList(bad, list)) << bad;
    }
}

}  // namespace
}  // namespace rmltest
