// Custom decorator instancers, textures, the built-in image decorator's placement, sprites and
// the progress bar's fill.

#include "InteractionFixture.h"
#include "RmlUi/Core/Decorator.h"
#include "RmlUi/Core/DecoratorInstancer.h"
#include "RmlUi/Core/ElementProgress.h"
#include "RmlUi/Core/Factory.h"
#include "RmlUi/Core/Geometry.h"
#include "RmlUi/Core/GeometryUtilities.h"

namespace {

using interaction_test::EngineTest;

// ---- A custom decorator that records what it was given ---------------------------------------

struct ProbeLog {
    // Fields start at values no real call produces, such as -1, so an unset field fails visibly.
    std::string first;
    float size = -1;
    int size_unit = 0;
    int mode = -1;
    std::vector<int> texture_indices;
    int generated = 0;
    int released = 0;
    int rendered = 0;
};

class ProbeDecorator : public Rml::Decorator {
public:
    explicit ProbeDecorator(ProbeLog& log) : log_(log) {}
    // The same file twice, then another file, then an empty texture: the test expects indices 0,
    // 0, 1 and -1.
    void AddTextures(const Rml::DecoratorInstancerInterface& itf, const std::string& file) {
        log_.texture_indices.push_back(AddTexture(itf.GetTexture(file)));
        log_.texture_indices.push_back(AddTexture(itf.GetTexture(file)));
        log_.texture_indices.push_back(AddTexture(itf.GetTexture("other.png")));
        log_.texture_indices.push_back(AddTexture(Rml::Texture()));
    }
    Rml::DecoratorDataHandle GenerateElementData(Rml::Element*) const override {
        ++log_.generated;
        // The handle 1 is what RenderElement checks it receives back.
        return 1;
    }
    void ReleaseElementData(Rml::DecoratorDataHandle) const override { ++log_.released; }
    void RenderElement(Rml::Element*, Rml::DecoratorDataHandle handle) const override {
        EXPECT_EQ(handle, 1u);
        ++log_.rendered;
    }

private:
    ProbeLog& log_;
};

class ProbeInstancer : public Rml::DecoratorInstancer {
public:
    // Three properties with defaults, then two shorthands. "decorator" splits its comma-separated
    // value into probe-first and probe-second. probe-second hands each of its values to the first
    // of probe-size and probe-mode that can parse it. So "pic.png, 5px b" gives first "pic.png",
    // size 5px and mode "b".
    explicit ProbeInstancer(ProbeLog& log) : log_(log) {
        first_ = RegisterProperty("probe-first", "").AddParser("string").GetId();
        size_ = RegisterProperty("probe-size", "3px").AddParser("length").GetId();
        mode_ = RegisterProperty("probe-mode", "a").AddParser("keyword", "a, b").GetId();
        RegisterShorthand("probe-second", "probe-size, probe-mode", Rml::ShorthandType::FallThrough);
        RegisterShorthand("decorator", "probe-first, probe-second", Rml::ShorthandType::RecursiveCommaSeparated);
    }
    Rml::SharedPtr<Rml::Decorator> InstanceDecorator(const Rml::String& name, const Rml::PropertyDictionary& properties,
                                                     const Rml::DecoratorInstancerInterface& itf) override {
        EXPECT_EQ(name, "probe");
        log_.first = properties.GetProperty(first_)->Get<std::string>();
        log_.size = properties.GetProperty(size_)->Get<float>();
        log_.size_unit = int(properties.GetProperty(size_)->unit);
        // A keyword property is read as its index in the listed keywords: "a" is 0 and "b" is 1.
        log_.mode = properties.GetProperty(mode_)->Get<int>();
        // Properties are logged before this check, so a failing instancer still shows what it was
        // given.
        if (log_.first == "fail") return nullptr;
        auto decorator = std::make_shared<ProbeDecorator>(log_);
        decorator->AddTextures(itf, log_.first);
        return decorator;
    }

private:
    ProbeLog& log_;
    Rml::PropertyId first_, size_, mode_;
};

class DecoratorTest : public EngineTest {
protected:
    // Wraps the style and body in a 400 by 300 body. The document path "ui/doc.rml" makes relative
    // image files resolve under "ui/", matching the keys of texture_sizes. Returns null when
    // loading fails.
    Rml::ElementDocument* LoadWithStyle(const std::string& style, const std::string& body) {
        const std::string rml = "<rml><head><style>body { display: block; width: 400px; height: 300px; } " + style +
                                "</style></head><body>" + body + "</body></rml>";
        Rml::ElementDocument* document = context->LoadDocumentFromMemory(rml, "ui/doc.rml");
        if (document) document->Show();
        context->Update();
        return document;
    }

    // Documents whose decorators refer to a test's locals go before those locals.
    void CloseAll() {
        context->UnloadAllDocuments();
        context->Update();
    }
};

TEST_F(DecoratorTest, CustomInstancerGetsShorthandSplitPropertiesAndSharesTextures) {
    ProbeLog log;
    ProbeInstancer instancer(log);
    // The factory keeps the pointer to this local instancer, so it is unregistered with nullptr
    // before the test ends.
    Rml::Factory::RegisterDecoratorInstancer("probe", &instancer);
    Rml::ElementDocument* document =
        LoadWithStyle("#a { display: block; width: 20px; height: 20px; decorator: probe( pic.png, 5px b ); }",
                      "<div id=\"a\"></div>");
    ASSERT_NE(document, nullptr);
    Frame();
    EXPECT_EQ(log.first, "pic.png");
    EXPECT_FLOAT_EQ(log.size, 5.f);
    EXPECT_EQ(log.size_unit, int(Rml::Property::PX));
    EXPECT_EQ(log.mode, 1);
    // The same file twice gives one index; an empty texture gives -1.
    EXPECT_EQ(log.texture_indices, (std::vector<int>{0, 0, 1, -1}));
    // Element data is generated once for the one decorated element, and rendered once per frame.
    EXPECT_EQ(log.generated, 1);
    EXPECT_EQ(log.rendered, 1);

    // Unchanged frames reuse the element data; a new size regenerates it.
    Frame();
    EXPECT_EQ(log.generated, 1);
    EXPECT_EQ(log.rendered, 2);
    // A new width changes the element's size, so the old data is released and new data is
    // generated.
    document->GetElementById("a")->SetProperty("width", "30px");
    Frame();
    EXPECT_EQ(log.generated, 2);
    EXPECT_EQ(log.released, 1);

    document->Close();
    context->Update();
    // Closing the document releases the remaining data.
    EXPECT_EQ(log.released, 2);
    Rml::Factory::RegisterDecoratorInstancer("probe", nullptr);
}

TEST_F(DecoratorTest, FallThroughSkipsAValueThatDoesNotFitAndFailuresDropTheList) {
    ProbeLog log;
    ProbeInstancer instancer(log);
    Rml::Factory::RegisterDecoratorInstancer("probe", &instancer);
    // "b" is not a length, so it falls through to probe-mode and probe-size gets no value.
    LoadWithStyle("#a { display: block; width: 20px; height: 20px; decorator: probe( x.png, b ); }",
                  "<div id=\"a\"></div>");
    Frame();
    EXPECT_FLOAT_EQ(log.size, 3.f);  // left at its default
    EXPECT_EQ(log.mode, 1);

    ProbeLog failing;
    ProbeInstancer failing_instancer(failing);
    // Registering again under the same name replaces the previous instancer.
    Rml::Factory::RegisterDecoratorInstancer("probe", &failing_instancer);
    // The instancer returns null for "fail", and "nosuchtype" has no instancer.
    LoadWithStyle("#b { display: block; width: 20px; height: 20px; decorator: probe( fail, a ), nosuchtype( 1 ); }",
                  "<div id=\"b\"></div>");
    Frame();
    EXPECT_EQ(failing.generated, 0);
    // The first document still refers to the first instancer and log, so the documents close
    // before those locals go.
    CloseAll();
    Rml::Factory::RegisterDecoratorInstancer("probe", nullptr);
}

// ---- The built-in image decorator ------------------------------------------------------------

struct Quad {
    Rml::Vector2f position, size, uv0, uv1;
};

// Vertices 0 and 2 are opposite corners, top-left and bottom-right as GenerateQuad lays them out;
// the draw's translation turns vertex positions into absolute ones.
Quad QuadOf(const interaction_test::RecordingRender::Draw& draw) {
    const auto& v = draw.vertices;
    return {v[0].position + draw.translation, v[2].position - v[0].position, v[0].tex_coord, v[2].tex_coord};
}

TEST_F(DecoratorTest, ImageFitAndAlignmentPlaceTheQuad) {
    render.texture_sizes = {{"ui/img.png", {50, 50}}, {"ui/big.png", {200, 100}}};
    struct Case {
        const char* decorator;
        Quad expected;
        const char* why;
    };
    // The padding box is 100 by 60 at (10, 20): 90 + 2 * 5 by 50 + 2 * 5. For a 50 by 50 image,
    // contain takes k = min(100/50, 60/50) = 1.2 and centres 60 wide at 10 + 20 = 30. Cover takes
    // k = 2, so 100 by 100 is cut to 60 rows, uv 0.2 to 0.8. Right bottom places the image at 110
    // - 50 = 60 and 80 - 50 = 30. The 200 by 100 image scaled down by 0.5 is 100 by 50, centred at
    // y = 25.
    const std::vector<Case> cases = {
        {.decorator = "image(img.png)",
         .expected = {{10, 20}, {100, 60}, {0, 0}, {1, 1}},
         .why = "fill stretches over the padding box"},
        {.decorator = "image(img.png contain)",
         .expected = {{30, 20}, {60, 60}, {0, 0}, {1, 1}},
         .why = "contain: k = 1.2, centred on x"},
        {.decorator = "image(img.png cover)",
         .expected = {{10, 20}, {100, 60}, {0, 0.2f}, {1, 0.8f}},
         .why = "cover: 100 x 100 cut to the box"},
        {.decorator = "image(img.png scale-none left top)",
         .expected = {{10, 20}, {50, 50}, {0, 0}, {1, 1}},
         .why = "natural size at the corner"},
        {.decorator = "image(img.png scale-none right bottom)",
         .expected = {{60, 30}, {50, 50}, {0, 0}, {1, 1}},
         .why = "right and bottom"},
        {.decorator = "image(img.png scale-down)",
         .expected = {{35, 25}, {50, 50}, {0, 0}, {1, 1}},
         .why = "scale-down keeps a smaller image"},
        {.decorator = "image(big.png scale-down)",
         .expected = {{10, 25}, {100, 50}, {0, 0}, {1, 1}},
         .why = "scale-down shrinks a larger one"},
        {.decorator = "image(img.png flip-horizontal scale-none 10px 5px)",
         .expected = {{20, 25}, {50, 50}, {1, 0}, {0, 1}},
         .why = "px offsets"},
        {.decorator = "image(img.png scale-none 70px top)",
         .expected = {{80, 20}, {30, 50}, {0, 0}, {0.6f, 1}},
         .why = "overhang cut on the right"},
        {.decorator = "image(img.png rotate-180 scale-none 25% 0%)",
         .expected = {{22.5f + 0.5f, 20}, {50, 50}, {1, 1}, {0, 0}},
         .why = "percent, rounded"},
    };
    // A 70px offset puts the image at 80, so at 50 wide it would end at 130; only 30 fits before
    // 110, giving u up to 30/50 = 0.6. 25% of the 50px of free width is 12.5, so x is 22.5,
    // rounded to 23.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decorator);
        const std::string style = std::string(
                                      "#a { display: block; position: absolute; left: 10px; top: 20px; "
                                      "width: 90px; height: 50px; padding: 5px; decorator: ") +
                                  c.decorator + "; }";
        Rml::ElementDocument* document = LoadWithStyle(style, "<div id=\"a\"></div>");
        ASSERT_NE(document, nullptr);
        Frame();
        // Only the big.png case draws that file; the others draw img.png.
        const std::string file =
            std::string(c.decorator).find("big") != std::string::npos ? "ui/big.png" : "ui/img.png";
        const auto draws = render.DrawsOf(file);
        // The decorator must produce exactly one draw of its file.
        ASSERT_EQ(draws.size(), 1u) << c.why;
        const Quad q = QuadOf(draws[0]);
        EXPECT_FLOAT_EQ(q.position.x, c.expected.position.x) << c.why;
        EXPECT_FLOAT_EQ(q.position.y, c.expected.position.y) << c.why;
        EXPECT_FLOAT_EQ(q.size.x, c.expected.size.x) << c.why;
        EXPECT_FLOAT_EQ(q.size.y, c.expected.size.y) << c.why;
        EXPECT_NEAR(q.uv0.x, c.expected.uv0.x, 1e-5) << c.why;
        EXPECT_NEAR(q.uv0.y, c.expected.uv0.y, 1e-5) << c.why;
        EXPECT_NEAR(q.uv1.x, c.expected.uv1.x, 1e-5) << c.why;
        EXPECT_NEAR(q.uv1.y, c.expected.uv1.y, 1e-5) << c.why;
        document->Close();
        context->Update();
    }
}

TEST_F(DecoratorTest, ImageColourAndOpacityTintTheQuadAndAutoDrawsNothing) {
    render.texture_sizes = {{"ui/img.png", {50, 50}}};
    LoadWithStyle(
        "#a { display: block; width: 10px; height: 10px; image-color: #ffffffc8; opacity: 0.5; "
        "decorator: image(img.png); } #b { display: block; width: 10px; height: 10px; decorator: image(auto); }",
        "<div id=\"a\"></div><div id=\"b\"></div>");
    Frame();
    const auto draws = render.DrawsOf("ui/img.png");
    ASSERT_EQ(draws.size(), 1u);
    // #ffffffc8 has alpha 200, and opacity 0.5 halves it to 100.
    EXPECT_EQ(draws[0].vertices[0].colour, Rml::Colourb(255, 255, 255, 100));
}

TEST_F(DecoratorTest, SpriteFromASpritesheetUsesItsRectangleAndResolution) {
    render.texture_sizes = {{"ui/atlas.png", {100, 100}}};
    LoadWithStyle(
        "@spritesheet sheet { src: atlas.png; resolution: 2x; icon: 10px 20px 30px 40px; } "
        "#a { display: block; width: 100px; height: 100px; decorator: image(icon scale-none left top); }",
        "<div id=\"a\"></div>");
    Frame();
    const auto draws = render.DrawsOf("ui/atlas.png");
    ASSERT_EQ(draws.size(), 1u);
    const Quad q = QuadOf(draws[0]);
    // The 30 by 40 sprite at resolution 2x shows at 15 by 20; its uv runs from 10/100, 20/100 to
    // 40/100, 60/100 of the 100 by 100 atlas.
    EXPECT_FLOAT_EQ(q.size.x, 15.f);
    EXPECT_FLOAT_EQ(q.size.y, 20.f);
    EXPECT_NEAR(q.uv0.x, 0.1, 1e-5);
    EXPECT_NEAR(q.uv0.y, 0.2, 1e-5);
    EXPECT_NEAR(q.uv1.x, 0.4, 1e-5);
    EXPECT_NEAR(q.uv1.y, 0.6, 1e-5);
}

TEST(GeometryUtilitiesTest, QuadVerticesAndIndices) {
    Rml::Vertex v[4];
    int idx[6];
    // The last argument is an index offset: indices 4, 7, 5 and 5, 7, 6 are the two triangles 0,
    // 3, 1 and 1, 3, 2 shifted by 4. Vertices go clockwise from the top-left corner.
    Rml::GeometryUtilities::GenerateQuad(v, idx, {1, 2}, {10, 20}, Rml::Colourb(1, 2, 3, 4), {0.1f, 0.2f}, {0.9f, 0.8f},
                                         4);
    EXPECT_EQ(v[0].position, Rml::Vector2f(1, 2));
    EXPECT_EQ(v[1].position, Rml::Vector2f(11, 2));
    EXPECT_EQ(v[2].position, Rml::Vector2f(11, 22));
    EXPECT_EQ(v[3].position, Rml::Vector2f(1, 22));
    EXPECT_EQ(v[1].tex_coord, Rml::Vector2f(0.9f, 0.2f));
    EXPECT_EQ(v[3].tex_coord, Rml::Vector2f(0.1f, 0.8f));
    EXPECT_EQ(std::vector<int>(idx, idx + 6), (std::vector<int>{4, 7, 5, 5, 7, 6}));
    Rml::Vector2f position(2.5f, -2.5f), size(10.4f, 3.f);
    // Position rounds 2.5 to 3 and -2.5 to -3; size is the rounded far edge minus the rounded
    // position, 13 - 3 = 10 and 1 - (-3) = 4.
    Rml::Math::SnapToPixelGrid(position, size);
    EXPECT_EQ(position, Rml::Vector2f(3, -3));
    EXPECT_EQ(size, Rml::Vector2f(10, 4));  // far edge 12.9 -> 13, 0.5 -> 1
}

// ---- Progress ---------------------------------------------------------------------------------

TEST_F(DecoratorTest, ProgressFillFollowsValueOverMax) {
    Rml::ElementDocument* document = LoadWithStyle(
        "progress { display: block; width: 200px; height: 10px; } progress fill { margin-left: 4px; padding: 1px; }",
        "<progress id=\"p\" value=\"0\" max=\"100\"></progress>");
    ASSERT_NE(document, nullptr);
    auto* progress = dynamic_cast<Rml::ElementProgress*>(document->GetElementById("p"));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->GetNumChildren(), 0);  // the fill is not a DOM child
    // Counting with true includes the fill, which the element keeps outside its DOM children.
    EXPECT_EQ(progress->GetNumChildren(true), 1);

    // Full content width: 200 - 4 margin - 2 padding = 194.
    for (const auto& [value, width] : std::vector<std::pair<float, float>>{
             {0.f, 0.f}, {37.5f, 72.75f}, {100.f, 194.f}, {150.f, 194.f}, {-3.f, 0.f}}) {
        // The fill width is value / max of 194, so 37.5 gives 72.75; 150 is held to the full 194
        // and -3 to 0. Its height is 10 - 2 padding = 8, and it starts after the 4px margin.
        progress->SetValue(value);
        Frame();
        Rml::Box box;
        Rml::Vector2f offset;
        progress->GetFillPlacement(box, offset);
        EXPECT_FLOAT_EQ(box.GetSize().x, width) << value;
        EXPECT_FLOAT_EQ(box.GetSize().y, 8.f) << value;
        EXPECT_FLOAT_EQ(offset.x, 4.f) << value;
    }
    // The last value set, -3, was stored as 0, so the value itself is clamped and not only the
    // drawn fill.
    EXPECT_FLOAT_EQ(progress->GetValue(), 0.f);
    progress->SetMax(-5.f);
    // A negative max is not kept; the element reports 1 instead.
    EXPECT_FLOAT_EQ(progress->GetMax(), 1.f);
}

}  // namespace
