// Layout of small documents against the positions CSS rules give for them.

#include "RmlTestEnvironment.h"

namespace rmltest {
namespace {

class LayoutTest : public EngineFixture {};

TEST_F(LayoutTest, NestedBlocksWithMarginsPaddingAndPercentages) {
    auto* doc = LoadStyled(
        "#outer { margin: 10px 20px; padding: 5px; border-width: 2px; width: 400px; }"
        "#a { height: 30px; margin-bottom: 15px; padding: 10%; }"
        "#b { height: 20px; margin-top: 25px; width: 50%; margin-left: auto; margin-right: auto; }"
        "#c { height: 10px; box-sizing: border-box; width: 100px; padding: 0 10px; }",
        "<div id='outer'><div id='a'/><div id='b'/><div id='c'/></div>");
    ASSERT_NE(doc, nullptr);
    // outer: border box at (20, 10), 400 + 2*5 + 2*2 wide.
    EXPECT_EQ(BorderRect(Get(doc, "outer")), (Rect{20, 10, 414, 5 + 2 + 2 + 5 + (30 + 80) + 25 + 20 + 10}));
    // a: content 400 - 2 * 40 (10% of the containing width, on every side), height 30 + 2*40.
    EXPECT_EQ(BorderRect(Get(doc, "a")), (Rect{27, 17, 400, 110}));
    // b: sibling margins collapse to max(15, 25); auto margins centre it.
    EXPECT_EQ(BorderRect(Get(doc, "b")), (Rect{27 + 100, 17 + 110 + 25, 200, 20}));
    // c: border-box sizing keeps the width at 100 including the padding.
    EXPECT_EQ(BorderRect(Get(doc, "c")), (Rect{27, 17 + 110 + 25 + 20, 100, 10}));
    EXPECT_EQ(Get(doc, "c")->GetBox().GetSize().x, 80);
}

TEST_F(LayoutTest, ElementsAreInlineWithoutASheetAndTheBodyShrinksToFit) {
    files.files["plain.rml"] =
        "<rml><head></head><body style='font-family: Lato'><div id='x'>ab</div><div id='y'>cd</div></body></rml>";
    auto* doc = context->LoadDocument("plain.rml");
    ASSERT_NE(doc, nullptr);
    context->Update();
    // Without a user-agent sheet both divs are inline: they share one line.
    Rml::Element* x = Get(doc, "x");
    Rml::Element* y = Get(doc, "y");
    EXPECT_EQ(x->GetAbsoluteOffset(Rml::Box::BORDER).y, y->GetAbsoluteOffset(Rml::Box::BORDER).y);
    EXPECT_GT(y->GetAbsoluteOffset(Rml::Box::BORDER).x, x->GetAbsoluteOffset(Rml::Box::BORDER).x);
    // The document is absolutely positioned and shrinks to its content.
    EXPECT_EQ(doc->GetComputedValues().position(), Rml::Style::Position::Absolute);
    EXPECT_LT(doc->GetBox().GetSize().x, 100);
    EXPECT_GT(doc->GetBox().GetSize().x, 0);
}

TEST_F(LayoutTest, InlineTextWrapsAtSpacesAndAligns) {
    auto* doc = LoadStyled(
        "p { display: block; width: 100px; font-size: 20px; line-height: 25px; }"
        "#r { text-align: right; } #c { text-align: center; }",
        "<p id='l'>aaa bbb ccc ddd</p><p id='r'>aaa</p><p id='c'>aaa</p>");
    ASSERT_NE(doc, nullptr);
    Rml::Element* l = Get(doc, "l");
    // Four words of three letters do not fit 100px at 20px: several lines of 25px each.
    const float height = l->GetBox().GetSize().y;
    EXPECT_GE(height, 50);
    EXPECT_EQ(std::fmod(height, 25.0f), 0);
    Rml::Element* text_r = Get(doc, "r")->GetFirstChild();
    Rml::Element* text_c = Get(doc, "c")->GetFirstChild();
    const float w = text_r->GetBox().GetSize().x;
    ASSERT_GT(w, 0);
    EXPECT_FLOAT_EQ(text_r->GetAbsoluteOffset(Rml::Box::BORDER).x - Get(doc, "r")->GetAbsoluteOffset().x, 100 - w);
    EXPECT_FLOAT_EQ(text_c->GetAbsoluteOffset(Rml::Box::BORDER).x - Get(doc, "c")->GetAbsoluteOffset().x,
                    (100 - w) / 2);
}

TEST_F(LayoutTest, InlineBlocksFormARowAndWrap) {
    auto* doc = LoadStyled(
        "#row { width: 250px; } span { display: inline-block; width: 100px; height: 40px; margin-right: 10px; }",
        "<div id='row'><span id='s1'/><span id='s2'/><span id='s3'/></div>");
    ASSERT_NE(doc, nullptr);
    const Rect r1 = BorderRect(Get(doc, "s1")), r2 = BorderRect(Get(doc, "s2")), r3 = BorderRect(Get(doc, "s3"));
    EXPECT_EQ(r1.x, 0);
    EXPECT_EQ(r2.x, 110);
    EXPECT_EQ(r1.y, r2.y);
    // The third (110 wide with its margin) does not fit in the remaining 30px: next line.
    EXPECT_EQ(r3.x, 0);
    EXPECT_GE(r3.y, r1.y + 40);
}

TEST_F(LayoutTest, RightFloatSitsBesideText) {
    auto* doc = LoadStyled("#box { width: 300px; } #f { float: right; width: 100px; height: 50px; }",
                           "<div id='box'><div id='f'/><span id='t'>word word word</span></div>");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(BorderRect(Get(doc, "f")), (Rect{200, 0, 100, 50}));
    const Rect t = BorderRect(Get(doc, "t"));
    EXPECT_EQ(t.x, 0);
    EXPECT_LE(t.x + t.w, 200);
    EXPECT_LT(t.y, 50);
}

TEST_F(LayoutTest, AbsoluteBoxesInsideARelativeOne) {
    auto* doc = LoadStyled(
        "#rel { position: relative; top: 5px; left: 7px; margin-left: 50px; width: 300px; height: 200px; border-width: "
        "3px; }"
        "#tl { position: absolute; top: 10px; left: 20px; width: 30px; height: 40px; }"
        "#br { position: absolute; right: 10px; bottom: 20px; width: 30px; height: 40px; }"
        "#fill { position: absolute; left: 0; right: 0; top: 0; bottom: 50%; }",
        "<div id='top' style='height: 100px'/><div id='rel'><div id='tl'/><div id='br'/><div id='fill'/></div>");
    ASSERT_NE(doc, nullptr);
    // rel: 100px down, 50px margin, then moved by top/left; its padding box starts inside the border.
    EXPECT_EQ(BorderRect(Get(doc, "rel")), (Rect{57, 105, 306, 206}));
    EXPECT_EQ(BorderRect(Get(doc, "tl")), (Rect{57 + 3 + 20, 105 + 3 + 10, 30, 40}));
    EXPECT_EQ(BorderRect(Get(doc, "br")), (Rect{57 + 3 + 300 - 10 - 30, 105 + 3 + 200 - 20 - 40, 30, 40}));
    EXPECT_EQ(BorderRect(Get(doc, "fill")), (Rect{60, 108, 300, 100}));
}

struct FlexCase {
    const char* justify;
    const char* align;
    float x[3];
    float y[3];
};

TEST_F(LayoutTest, FlexRowJustifyAndAlign) {
    // Three items 50, 100 and 50 wide, 20, 40 and 30 high, in a 400 x 100 row.
    const FlexCase cases[] = {
        {"flex-start", "flex-start", {0, 50, 150}, {0, 0, 0}},
        {"flex-end", "flex-end", {200, 250, 350}, {80, 60, 70}},
        {"center", "center", {100, 150, 250}, {40, 30, 35}},
        {"space-between", "flex-start", {0, 150, 350}, {0, 0, 0}},
        {"space-around", "flex-start", {200.0f / 6, 150, 950.0f / 3}, {0, 0, 0}},
    };
    for (const FlexCase& c : cases) {
        SCOPED_TRACE(std::string(c.justify) + " / " + c.align);
        auto* doc = LoadStyled(std::string("#f { display: flex; width: 400px; height: 100px; justify-content: ") +
                                   c.justify + "; align-items: " + c.align +
                                   "; } #i0 { width: 50px; height: 20px; } #i1 { width: 100px; height: 40px; }"
                                   " #i2 { width: 50px; height: 30px; }",
                               "<div id='f'><div id='i0'/><div id='i1'/><div id='i2'/></div>");
        ASSERT_NE(doc, nullptr);
        for (int i = 0; i < 3; ++i) {
            const Rect r = BorderRect(Get(doc, "i" + std::to_string(i)));
            EXPECT_NEAR(r.x, c.x[i], 0.01) << "item " << i;
            EXPECT_NEAR(r.y, c.y[i], 0.01) << "item " << i;
        }
        doc->Close();
        context->Update();
    }
}

TEST_F(LayoutTest, FlexGrowShrinkAndStretch) {
    auto* doc = LoadStyled(
        "#f { display: flex; width: 300px; height: 60px; } #a { flex-grow: 1; } #b { flex-grow: 2; }"
        " #c { width: 60px; flex-shrink: 0; }"
        "#g { display: flex; flex-direction: column; width: 100px; height: 200px; } #g div { height: 50px; }"
        " #g #last { flex: 1; }",
        "<div id='f'><div id='a'/><div id='b'/><div id='c'/></div><div id='g'><div id='g1'/><div id='last'/></div>");
    ASSERT_NE(doc, nullptr);
    // 240px free space shared 1:2; height stretched to the line.
    EXPECT_EQ(BorderRect(Get(doc, "a")), (Rect{0, 0, 80, 60}));
    EXPECT_EQ(BorderRect(Get(doc, "b")), (Rect{80, 0, 160, 60}));
    EXPECT_EQ(BorderRect(Get(doc, "c")), (Rect{240, 0, 60, 60}));
    // Column: the last item takes the remaining 150px; width stretched.
    EXPECT_EQ(BorderRect(Get(doc, "g1")), (Rect{0, 60, 100, 50}));
    EXPECT_EQ(BorderRect(Get(doc, "last")), (Rect{0, 110, 100, 150}));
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

TEST_F(LayoutTest, DisplayNoneTakesNoSpace) {
    auto* doc = LoadStyled("#a, #c { height: 10px; } #b { display: none; height: 50px; }",
                           "<div id='a'/><div id='b'/><div id='c'/>");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(BorderRect(Get(doc, "c")).y, 10);
}

}  // namespace
}  // namespace rmltest
