// Drawing through the rasterising render interface: colours where the styles put them, stacking
// order, opacity, geometry reuse across unchanged frames and contexts, the RenderGeometry fallback.

#include <cmath>
#include <functional>

#include "RmlTestEnvironment.h"

namespace rmltest {
namespace {

class RenderTest : public EngineFixture {
protected:
    Rml::Colourb Pixel(int x, int y) {
        render->Clear();
        context->Render();
        return render->GetImage().At(x, y);
    }
};

TEST_F(RenderTest, BackgroundsBordersAndStackingOrder) {
    auto* doc = LoadStyled(
        "#a { width: 100px; height: 100px; background-color: #ff0000; border: 10px #0000ff; }"
        "#pos { position: absolute; left: 50px; top: 50px; width: 100px; height: 100px; background-color: #00ff00; }"
        "#low { position: absolute; z-index: -1; left: 0; top: 0; width: 300px; height: 300px; background-color: "
        "#ffff00; }"
        "#high { position: absolute; z-index: 2; left: 140px; top: 140px; width: 20px; height: 20px; background-color: "
        "#ffffff; }"
        "#half { position: absolute; left: 300px; top: 0; width: 10px; height: 10px; background-color: #000000; "
        "opacity: 0.5; }",
        "<div id='high'/><div id='pos'/><div id='a'/><div id='low'/><div id='half'/>");
    ASSERT_NE(doc, nullptr);
    struct Probe {
        int x, y;
        Rml::Colourb colour;
        const char* why;
    };
    const Probe probes[] = {
        {.x = 5, .y = 5, .colour = {0, 0, 255, 255}, .why = "border of #a"},
        {.x = 20, .y = 20, .colour = {255, 0, 0, 255}, .why = "background of #a (padding box)"},
        {.x = 70, .y = 70, .colour = {0, 255, 0, 255}, .why = "positioned #pos over the in-flow block"},
        {.x = 250, .y = 250, .colour = {255, 255, 0, 255}, .why = "negative z-index below, but drawn"},
        {.x = 145, .y = 145, .colour = {255, 255, 255, 255}, .why = "positive z-index on top of everything"},
        {.x = 305, .y = 5, .colour = {0, 0, 0, 127}, .why = "opacity scales alpha (truncated)"},
        {.x = 500, .y = 500, .colour = {0, 0, 0, 0}, .why = "nothing drawn: transparent"},
    };
    render->Clear();
    context->Render();
    for (const Probe& p : probes) {
        const Rml::Colourb c = render->GetImage().At(p.x, p.y);
        EXPECT_EQ(c, p.colour) << p.why << " got " << int(c.red) << "," << int(c.green) << "," << int(c.blue) << ","
                               << int(c.alpha);
    }
}

TEST_F(RenderTest, HiddenDocumentsAndElementsAreNotDrawn) {
    auto* doc = LoadStyled(
        "#a { width: 10px; height: 10px; background-color: red; } #b { visibility: hidden; width: 10px; height: 10px;"
        " background-color: red; } #b div { width: 5px; height: 5px; background-color: blue; }",
        "<div id='a'/><div id='b'><div/></div>");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Pixel(2, 2).alpha, 255);
    EXPECT_EQ(Pixel(2, 12).alpha, 0) << "a hidden element hides its subtree";
    doc->Hide();
    context->Update();
    EXPECT_EQ(Pixel(2, 2).alpha, 0);
}

TEST_F(RenderTest, UnchangedFramesReuseGeometryAndTextures) {
    auto* doc = LoadStyled("#a { width: 100px; height: 20px; background-color: red; } #t { font-size: 20px; }",
                           "<div id='a'/><div id='t'>Some text</div>");
    ASSERT_NE(doc, nullptr);
    context->Render();
    const auto first = render->counters;
    EXPECT_GT(first.compile_geometry, 0);
    EXPECT_GT(first.generate_texture, 0) << "glyph atlas made through GenerateTexture";
    for (int frame = 0; frame < 3; ++frame) {
        context->Update();
        context->Render();
    }
    EXPECT_EQ(render->counters.compile_geometry, first.compile_geometry) << "no new geometry";
    EXPECT_EQ(render->counters.generate_texture, first.generate_texture) << "no new texture";
    EXPECT_EQ(render->counters.release_compiled, first.release_compiled);
    EXPECT_EQ(render->counters.render_compiled, first.render_compiled * 4) << "the same geometry submitted each frame";
    EXPECT_EQ(render->counters.render_geometry, 0);

    // A change is drawn: the text grows, new geometry is compiled, old geometry released.
    static_cast<Rml::ElementText*>(Get(doc, "t")->GetFirstChild())->SetText("Other text, longer");
    context->Update();
    context->Render();
    EXPECT_GT(render->counters.compile_geometry, first.compile_geometry);
    EXPECT_GT(render->counters.release_compiled, first.release_compiled);
    EXPECT_EQ(render->LiveGeometries(), size_t(first.compile_geometry - first.release_compiled));
}

// Quiet frames replay the last frame's draw calls, and a change inside an absolute box lays out that
// box alone: every kind of change still has to reach the screen.
TEST_F(RenderTest, ChangesAfterQuietFramesAreDrawn) {
    const std::string rcss =
        "#flow { width: 200px; height: 20px; background-color: #ff0000; }"
        "#flow.blue { background-color: #0000ff; } #flow:hover { background-color: #00ff00; }"
        "#flow[data-on] { background-color: #ffff00; }"
        "#abs { position: absolute; left: 300px; top: 0; width: 50px; height: 50px; background-color: #ff0000; }"
        "#rel { position: relative; width: 100px; height: 100px; }"
        "#pin { position: absolute; right: 0; top: 0; width: 10px; height: 10px; background-color: #00ff00; }"
        "#line { position: absolute; left: 0; top: 200px; width: 400px; font-size: 20px; }"
        "#after { background-color: #0000ff; }"
        "#bar { position: absolute; left: 0; top: 300px; width: 100px; height: 10px; }"
        "#bar fill { background-color: #00ff00; }"
        "#under, #over { position: absolute; left: 500px; top: 0; width: 50px; height: 50px; }"
        "#under { background-color: #0000ff; } #over { background-color: #ff0000; }"
        "#cover { position: absolute; left: 600px; top: 120px; width: 50px; height: 50px; background-color: #ff0000; }"
        "#slab { width: 50px; height: 50px; margin-left: 600px; background-color: #00ff00; }"
        "#gone { display: none; position: absolute; left: 700px; top: 0; width: 20px; height: 20px;"
        " background-color: #00ff00; }";
    const std::string body =
        "<div id='flow'/><div id='abs'/><div id='rel'><div id='pin'/></div>"
        "<div id='line'><span id='t'>ab</span><span id='after'>X</span></div><progress id='bar' value='0' max='100'/>"
        "<div id='under'/><div id='over'/><div id='cover'/><div id='slab'/><div id='gone'/>";
    using Doc = Rml::ElementDocument;
    struct Case {
        const char* what;
        std::function<void(Doc*)> change;
        std::function<Rml::Vector2i(Doc*)> probe;  // evaluated after the change
        Rml::Colourb before, after;
    };
    const Rml::Colourb none(0, 0, 0, 0), red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255),
        yellow(255, 255, 0, 255);
    auto at = [](int x, int y) { return [x, y](Doc*) { return Rml::Vector2i(x, y); }; };
    // A pixel of #after's background clear of its glyph: by the left edge, halfway down, where the
    // arms of the X are apart.
    auto after_background = [&](Doc* d) {
        Rml::Element* after = Get(d, "after");
        return Rml::Vector2i(int(std::ceil(after->GetAbsoluteLeft())) + 1,
                             int(after->GetAbsoluteTop() + after->GetOffsetHeight() / 2));
    };
    const Case cases[] = {
        {.what = "class on an in-flow block",
         .change = [&](Doc* d) { Get(d, "flow")->SetClass("blue", true); },
         .probe = at(10, 10),
         .before = red,
         .after = blue},
        {.what = "pseudo-class",
         .change = [&](Doc* d) { Get(d, "flow")->SetPseudoClass("hover", true); },
         .probe = at(10, 10),
         .before = red,
         .after = green},
        {.what = "attribute selector",
         .change = [&](Doc* d) { Get(d, "flow")->SetAttribute("data-on", 1); },
         .probe = at(10, 10),
         .before = red,
         .after = yellow},
        {.what = "inline colour of an absolute box",
         .change = [&](Doc* d) { Get(d, "abs")->SetProperty("background-color", "#0000ff"); },
         .probe = at(310, 10),
         .before = red,
         .after = blue},
        {.what = "width of an absolute box",
         .change = [&](Doc* d) { Get(d, "abs")->SetProperty("width", "100px"); },
         .probe = at(380, 10),
         .before = none,
         .after = red},
        {.what = "absolute box hidden",
         .change = [&](Doc* d) { Get(d, "abs")->SetProperty("display", "none"); },
         .probe = at(310, 10),
         .before = red,
         .after = none},
        {.what = "containing block resized from outside",
         .change = [&](Doc* d) { Get(d, "rel")->SetProperty("width", "150px"); },
         .probe = at(145, 25),
         .before = none,
         .after = green},
        {.what = "text inside an absolute box moves what follows",
         .change =
             [&](Doc* d) { static_cast<Rml::ElementText*>(Get(d, "t")->GetFirstChild())->SetText("abcdefghijklmn"); },
         .probe = after_background,
         .before = none,
         .after = blue},
        {.what = "font size of a text whose words are kept from the last layout",
         .change = [&](Doc* d) { Get(d, "t")->SetProperty("font-size", "40px"); },
         .probe = after_background,
         .before = none,
         .after = blue},
        {.what = "progress value",
         .change = [&](Doc* d) { Get(d, "bar")->SetAttribute("value", 100); },
         .probe = at(90, 305),
         .before = none,
         .after = green},
        // Paint-only changes: no layout, new geometry for the element.
        {.what = "inline colour of an in-flow block",
         .change = [&](Doc* d) { Get(d, "flow")->SetProperty("background-color", "#00ff00"); },
         .probe = at(10, 10),
         .before = red,
         .after = green},
        {.what = "opacity of an absolute box",
         .change = [&](Doc* d) { Get(d, "abs")->SetProperty("opacity", "0"); },
         .probe = at(310, 10),
         .before = red,
         .after = none},
        {.what = "visibility of an absolute box",
         .change = [&](Doc* d) { Get(d, "abs")->SetProperty("visibility", "hidden"); },
         .probe = at(310, 10),
         .before = red,
         .after = none},
        // The painting order is kept across layouts: changes that alter it have to make it again.
        {.what = "z-index brings a box forward",
         .change = [&](Doc* d) { Get(d, "under")->SetProperty("z-index", "1"); },
         .probe = at(510, 10),
         .before = red,
         .after = blue},
        {.what = "in-flow block made relative paints above an earlier absolute box",
         .change = [&](Doc* d) { Get(d, "slab")->SetProperty("position", "relative"); },
         .probe = at(610, 130),
         .before = red,
         .after = green},
        {.what = "hidden box shown",
         .change = [&](Doc* d) { Get(d, "gone")->SetProperty("display", "block"); },
         .probe = at(705, 5),
         .before = none,
         .after = green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Doc* doc = LoadStyled(rcss, body);
        ASSERT_NE(doc, nullptr);
        for (int frame = 0; frame < 3; ++frame) {
            context->Update();
            render->Clear();
            context->Render();
        }
        c.change(doc);
        context->Update();
        const Rml::Vector2i p = c.probe(doc);
        // The image still holds the last quiet frame.
        EXPECT_EQ(render->GetImage().At(p.x, p.y), c.before);
        render->Clear();
        context->Render();
        EXPECT_EQ(render->GetImage().At(p.x, p.y), c.after);
        render->Clear();
        context->Render();
        EXPECT_EQ(render->GetImage().At(p.x, p.y), c.after) << "and stays drawn on the quiet frame after";
        doc->Close();
        context->Update();
    }
}

TEST_F(RenderTest, FallsBackToRenderGeometryWhenCompilingIsRefused) {
    render->compile_enabled = false;
    auto* doc = LoadStyled("#a { width: 10px; height: 10px; background-color: red; }", "<div id='a'/>");
    ASSERT_NE(doc, nullptr);
    context->Render();
    const int compiles = render->counters.compile_geometry;
    const int draws = render->counters.render_geometry;
    EXPECT_GT(draws, 0);
    context->Render();
    EXPECT_EQ(render->counters.compile_geometry, compiles) << "compiling is tried once per geometry";
    EXPECT_EQ(render->counters.render_geometry, 2 * draws);
    EXPECT_EQ(render->GetImage().At(5, 5), Rml::Colourb(255, 0, 0, 255));
}

TEST_F(RenderTest, ReleaseTexturesLetsEverythingReload) {
    auto* doc = LoadStyled("#t { font-size: 20px; }", "<div id='t'>Abc</div>");
    ASSERT_NE(doc, nullptr);
    context->Render();
    ASSERT_GT(render->LiveTextures(), 0u);
    Rml::ReleaseTextures(render.get());
    EXPECT_EQ(render->LiveTextures(), 0u);
    EXPECT_EQ(render->LiveGeometries(), 0u);
    context->Render();
    EXPECT_GT(render->LiveTextures(), 0u) << "textures reload lazily";
}

// Two contexts drawn through one render interface: a change in one leaves the other's frame
// current, except a change to what both draw with (glyph pages, textures).
TEST_F(RenderTest, ContextsUpdateIndependently) {
    Rml::Context* other = Rml::CreateContext("other", {800, 600}, render.get());
    ASSERT_NE(other, nullptr);
    const std::string rcss =
        "#box { width: 50px; height: 50px; background-color: #ff0000; } #box.wide { width: 100px; }"
        " #t { font-size: 20px; }";
    files.files["other.rml"] =
        "<rml><head><style>body { display: block; width: 800px; height: 600px; font-family: Lato; } div { display: "
        "block; } " +
        rcss + "</style></head><body><div id='box'/><div id='t'>abc</div></body></rml>";
    using Doc = Rml::ElementDocument;
    enum class Other { Current, Pending };
    struct Case {
        const char* what;
        std::function<void(Doc*)> change;  // made in the first context
        Other other;
    };
    const Case cases[] = {
        {.what = "inline property",
         .change = [&](Doc* d) { Get(d, "box")->SetProperty("background-color", "#00ff00"); },
         .other = Other::Current},
        {.what = "class", .change = [&](Doc* d) { Get(d, "box")->SetClass("wide", true); }, .other = Other::Current},
        {.what = "hover from the mouse",
         .change = [&](Doc*) { context->ProcessMouseMove(10, 10, 0); },
         .other = Other::Current},
        {.what = "text with glyphs both contexts have",
         .change = [&](Doc* d) { static_cast<Rml::ElementText*>(Get(d, "t")->GetFirstChild())->SetText("cab"); },
         .other = Other::Current},
        {.what = "context size",
         .change = [&](Doc*) { context->SetDimensions(Rml::Vector2i(640, 480)); },
         .other = Other::Current},
        {.what = "document closed", .change = [&](Doc* d) { d->Close(); }, .other = Other::Current},
        {.what = "document loaded",
         .change = [&](Doc*) { Load("<rml><body/></rml>", "new.rml"); },
         .other = Other::Current},
        {.what = "geometry released", .change = [&](Doc*) { context->ReleaseGeometry(); }, .other = Other::Current},
        {.what = "new glyphs on the font page both contexts draw from",
         .change = [&](Doc* d) { static_cast<Rml::ElementText*>(Get(d, "t")->GetFirstChild())->SetText("XYZ"); },
         .other = Other::Pending},
        {.what = "textures released", .change = [&](Doc*) { Rml::ReleaseTextures(); }, .other = Other::Pending},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context->SetDimensions({800, 600});
        Doc* doc = LoadStyled(rcss, "<div id='box'/><div id='t'>abc</div>");
        ASSERT_NE(doc, nullptr);
        Doc* other_doc = other->LoadDocument("other.rml");
        ASSERT_NE(other_doc, nullptr);
        other_doc->Show();
        for (Rml::Context* each : {context, other}) {
            each->Update();
            each->Render();
        }
        ASSERT_FALSE(context->IsRenderPending());
        ASSERT_FALSE(other->IsRenderPending());

        c.change(doc);
        context->Update();
        EXPECT_TRUE(context->IsRenderPending());
        context->Render();
        other->Update();
        EXPECT_EQ(other->IsRenderPending() ? Other::Pending : Other::Current, c.other);

        context->UnloadAllDocuments();
        other->UnloadAllDocuments();
        context->Update();
        other->Update();
    }
    Rml::RemoveContext("other");
}

}  // namespace
}  // namespace rmltest
