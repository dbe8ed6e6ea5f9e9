// Drawing through the rasterising render interface: colours where the styles put them, stacking
// order, opacity, geometry reuse across unchanged frames, the RenderGeometry fallback, and the
// launcher's own document.

#include <cmath>
#include <functional>

#include "RmlTestEnvironment.h"

namespace rmltest {
namespace {

class RenderTest : public EngineFixture {
protected:
    // Clears the image before rendering, so the pixel comes from this frame alone and not from one
    // drawn over the last.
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
    // Traced from the styles: #a's 10px border covers (5,5). #pos spans 50..150, covering (70,70).
    // #high spans 140..160 and sits over #pos at (145,145). At (250,250) only #low's 0..300 box
    // lies under the point. #half at 300..310 has alpha 255 × 0.5 = 127.5, stored as 127.
    // (500,500) lies outside every box.
    const Probe probes[] = {
        {5, 5, {0, 0, 255, 255}, "border of #a"},
        {20, 20, {255, 0, 0, 255}, "background of #a (padding box)"},
        {70, 70, {0, 255, 0, 255}, "positioned #pos over the in-flow block"},
        {250, 250, {255, 255, 0, 255}, "negative z-index below, but drawn"},
        {145, 145, {255, 255, 255, 255}, "positive z-index on top of everything"},
        {305, 5, {0, 0, 0, 127}, "opacity scales alpha (truncated)"},
        {500, 500, {0, 0, 0, 0}, "nothing drawn: transparent"},
    };
    // One frame is drawn, and every probe reads the same image.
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
    // #a fills y 0..10 and #b follows at 10..20. Its 5px blue child covers (2,12), so alpha 0
    // shows the child is hidden along with #b.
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
    // A copy of the counters after the first frame, compared against after three more frames.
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
    // The first frame plus three more make four, each submitting the same compiled geometry.
    EXPECT_EQ(render->counters.render_compiled, first.render_compiled * 4) << "the same geometry submitted each frame";
    // RenderGeometry is the uncompiled path. With compiling allowed, nothing goes through it.
    EXPECT_EQ(render->counters.render_geometry, 0);

    // A change is drawn: the text grows, new geometry is compiled, old geometry released.
    static_cast<Rml::ElementText*>(Get(doc, "t")->GetFirstChild())->SetText("Other text, longer");
    context->Update();
    context->Render();
    EXPECT_GT(render->counters.compile_geometry, first.compile_geometry);
    EXPECT_GT(render->counters.release_compiled, first.release_compiled);
    // The live count equals the first frame's: each newly compiled geometry took the place of one
    // released.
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
    // One scenario: a change to one element, the pixel to inspect, and its colour before and after
    // redrawing.
    struct Case {
        const char* what;
        std::function<void(Doc*)> change;
        std::function<Rml::Vector2i(Doc*)> probe;  // evaluated after the change
        Rml::Colourb before, after;
    };
    const Rml::Colourb none(0, 0, 0, 0), red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255),
        yellow(255, 255, 0, 255);
    // Builds a probe that ignores the document and always returns (x, y).
    auto at = [](int x, int y) { return [x, y](Doc*) { return Rml::Vector2i(x, y); }; };
    // A pixel of #after's background clear of its glyph: by the left edge, halfway down, where the
    // arms of the X are apart.
    auto after_background = [&](Doc* d) {
        Rml::Element* after = Get(d, "after");
        // Rounding the left edge up and adding 1 keeps the pixel inside the box when its position
        // is fractional.
        return Rml::Vector2i(int(std::ceil(after->GetAbsoluteLeft())) + 1,
                             int(after->GetAbsoluteTop() + after->GetOffsetHeight() / 2));
    };
    // Worked positions: #abs covers x 300..350, so (380,10) is empty until its width becomes
    // 100px. #pin sits at the right of #rel: x 90..100, moving to 140..150 once #rel is 150px,
    // under (145,25). #flow (20px) and #rel (100px) put #slab at y 120, beneath #cover. #over
    // follows #under in the source, so it paints above it until #under gets z-index 1.
    const Case cases[] = {
        {"class on an in-flow block", [&](Doc* d) { Get(d, "flow")->SetClass("blue", true); }, at(10, 10), red, blue},
        {"pseudo-class", [&](Doc* d) { Get(d, "flow")->SetPseudoClass("hover", true); }, at(10, 10), red, green},
        {"attribute selector", [&](Doc* d) { Get(d, "flow")->SetAttribute("data-on", 1); }, at(10, 10), red, yellow},
        {"inline colour of an absolute box", [&](Doc* d) { Get(d, "abs")->SetProperty("background-color", "#0000ff"); },
         at(310, 10), red, blue},
        {"width of an absolute box", [&](Doc* d) { Get(d, "abs")->SetProperty("width", "100px"); }, at(380, 10), none,
         red},
        {"absolute box hidden", [&](Doc* d) { Get(d, "abs")->SetProperty("display", "none"); }, at(310, 10), red, none},
        {"containing block resized from outside", [&](Doc* d) { Get(d, "rel")->SetProperty("width", "150px"); },
         at(145, 25), none, green},
        {"text inside an absolute box moves what follows",
         [&](Doc* d) { static_cast<Rml::ElementText*>(Get(d, "t")->GetFirstChild())->SetText("abcdefghijklmn"); },
         after_background, none, blue},
        {"font size of a text whose words are kept from the last layout",
         [&](Doc* d) { Get(d, "t")->SetProperty("font-size", "40px"); }, after_background, none, blue},
        {"progress value", [&](Doc* d) { Get(d, "bar")->SetAttribute("value", 100); }, at(90, 305), none, green},
        // Paint-only changes: no layout, new geometry for the element.
        {"inline colour of an in-flow block",
         [&](Doc* d) { Get(d, "flow")->SetProperty("background-color", "#00ff00"); }, at(10, 10), red, green},
        {"opacity of an absolute box", [&](Doc* d) { Get(d, "abs")->SetProperty("opacity", "0"); }, at(310, 10), red,
         none},
        {"visibility of an absolute box", [&](Doc* d) { Get(d, "abs")->SetProperty("visibility", "hidden"); },
         at(310, 10), red, none},
        // The painting order is kept across layouts: changes that alter it have to make it again.
        {"z-index brings a box forward", [&](Doc* d) { Get(d, "under")->SetProperty("z-index", "1"); }, at(510, 10),
         red, blue},
        {"in-flow block made relative paints above an earlier absolute box",
         [&](Doc* d) { Get(d, "slab")->SetProperty("position", "relative"); }, at(610, 130), red, green},
        {"hidden box shown", [&](Doc* d) { Get(d, "gone")->SetProperty("display", "block"); }, at(705, 5), none, green},
    };
    // Each case loads a fresh document and closes it at the end, so no change carries into the
    // next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Doc* doc = LoadStyled(rcss, body);
        ASSERT_NE(doc, nullptr);
        // Three frames with no change bring the renderer into its quiet state before the change is
        // made.
        for (int frame = 0; frame < 3; ++frame) {
            context->Update();
            render->Clear();
            context->Render();
        }
        c.change(doc);
        context->Update();
        // Read after Update, so after_background sees the new layout.
        const Rml::Vector2i p = c.probe(doc);
        // The image still holds the last quiet frame.
        EXPECT_EQ(render->GetImage().At(p.x, p.y), c.before);
        render->Clear();
        // A frame drawn after the change must show it.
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
    // The render interface refuses every compile, which forces the RenderGeometry path.
    render->compile_enabled = false;
    auto* doc = LoadStyled("#a { width: 10px; height: 10px; background-color: red; }", "<div id='a'/>");
    ASSERT_NE(doc, nullptr);
    context->Render();
    const int compiles = render->counters.compile_geometry;
    const int draws = render->counters.render_geometry;
    EXPECT_GT(draws, 0);
    context->Render();
    // A refused compile is not asked for again on the next frame.
    EXPECT_EQ(render->counters.compile_geometry, compiles) << "compiling is tried once per geometry";
    // Both frames send all their geometry through RenderGeometry, so the second frame doubles the
    // count.
    EXPECT_EQ(render->counters.render_geometry, 2 * draws);
    EXPECT_EQ(render->GetImage().At(5, 5), Rml::Colourb(255, 0, 0, 255));
}

TEST_F(RenderTest, ReleaseTexturesLetsEverythingReload) {
    auto* doc = LoadStyled("#t { font-size: 20px; }", "<div id='t'>Abc</div>");
    ASSERT_NE(doc, nullptr);
    context->Render();
    ASSERT_GT(render->LiveTextures(), 0u);
    // Per the expectations below, releasing textures also drops every live geometry.
    Rml::ReleaseTextures(render.get());
    EXPECT_EQ(render->LiveTextures(), 0u);
    EXPECT_EQ(render->LiveGeometries(), 0u);
    context->Render();
    EXPECT_GT(render->LiveTextures(), 0u) << "textures reload lazily";
}

// The launcher's document with its style sheets, read from the source tree.
class LauncherDocumentTest : public EngineFixture {
protected:
    void SetUp() override {
        // The window size, which the document's border box is expected to match below.
        Start(1034, 571);
        // Reads each file from the source tree into the in-memory file map, under the relative
        // path that LoadDocument and the sheets' links use.
        for (const char* file : {"assets/main.rml", "assets/css/rml.rcss", "assets/css/window.rcss"}) {
            const std::string bytes = ReadDiskFile(std::string(RML_ASSETS_DIR "/") + file);
            ASSERT_FALSE(bytes.empty()) << RML_ASSETS_DIR "/" << file;
            files.files[file] = bytes;
        }
        ASSERT_TRUE(Rml::LoadFontFace("fonts/OpenSans-Regular.ttf"));
    }
};

TEST_F(LauncherDocumentTest, ElementsSitWhereTheirStylesPutThem) {
    Rml::ElementDocument* doc = context->LoadDocument("assets/main.rml");
    ASSERT_NE(doc, nullptr);
    doc->Show();
    context->Update();
    EXPECT_EQ(doc->GetSourceURL(), "assets/main.rml");
    EXPECT_EQ(BorderRect(doc), (Rect{0, 0, 1034, 571}));
    // Returns the first element with the class. When there is none, it reports a failure and
    // returns the document, so later calls still get a valid element.
    auto first = [&](const char* class_name) {
        Rml::ElementList list;
        doc->GetElementsByClassName(list, class_name);
        EXPECT_FALSE(list.empty()) << class_name;
        return list.empty() ? doc : list[0];
    };
    struct Expect {
        const char* class_name;
        Rect rect;
    };
    // The actions box ends 12px from the right: 1034 − 12 − 61 = 961, which is where minimize
    // starts. Close starts at 995, which is 961 + 27 + 7, and ends at 1022.
    const Expect expected[] = {
        {"window", {0, 0, 1034, 571}},    {"actions", {1034 - 12 - 61, 9, 61, 27}}, {"minimize", {961, 9, 27, 27}},
        {"close", {995, 9, 27, 27}},      {"bottom", {0, 418, 1034, 153}},          {"buttons", {630, 432, 392, 125}},
        {"settings", {630, 473, 43, 43}},
    };
    for (const Expect& e : expected) EXPECT_EQ(BorderRect(first(e.class_name)), e.rect) << e.class_name;
    // Placed with auto width, the navigation box shrinks to its flex row: the five items' texts
    // (untranslated tokens in Open Sans 14px, the one face loaded) and their paddings. A browser
    // makes it 380.5 px wide: it kerns from the face's GPOS table, the engine from its kern table.
    const Rect nav = BorderRect(first("nav"));
    // Zeroing the widths compares position and height exactly. The width is checked with a
    // tolerance below.
    EXPECT_EQ((Rect{nav.x, nav.y, 0, nav.h}), (Rect{22, 12, 0, 24}));
    EXPECT_NEAR(nav.w, 379.2f, 0.01f);
    EXPECT_EQ(BorderRect(Get(doc, "start")), (Rect{683, 432, 339, 125}));
    EXPECT_EQ(BorderRect(Get(doc, "progressbar")), (Rect{30, 532, 581, 8}));
    const Rect texts = BorderRect(first("patch-texts"));
    EXPECT_EQ(texts.x, 36);
    EXPECT_EQ(texts.y, 442);
    // The navigation links share one row.
    Rml::ElementList links;
    doc->GetElementsByTagName(links, "li");
    ASSERT_EQ(links.size(), 5u);
    // Each link shares the first link's top, and each starts to the right of the one before.
    for (size_t i = 1; i < links.size(); ++i) {
        EXPECT_EQ(BorderRect(links[i]).y, BorderRect(links[0]).y);
        EXPECT_GT(BorderRect(links[i]).x, BorderRect(links[i - 1]).x);
    }
    EXPECT_TRUE(context->Render());
}

}  // namespace
}  // namespace rmltest
