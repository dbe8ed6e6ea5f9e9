// The "image-interpolator" decorator instanced from style sheets of real documents and drawn
// through the launcher's render interface on the no-op renderer.

#include "ui/bridge/RmlNoopHarness.h"

#include <RmlUi/Core/ElementDocument.h>
#include <cmath>
#include <optional>
#include <string>

namespace
{

using rmltest::RmlNoopTest;

// Column-major 4x4 identity, the matrix the hook expects when the element has no sprite.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Each Show replaces the previous document and clears the instancer's record, so Made sees only
// the decorator of the current document; the tests then expect draws and hooks to hold just that
// frame's calls.
class ImageInterpolatorTest : public RmlNoopTest
{
protected:
    // One 27 x 27 element "b" at (left, top) with the given declarations, drawn once.
    Rml::ElementDocument* Show(const std::string& style, float left = 0.0f, float top = 0.0f,
                               const std::string& extraRules = "")
    {
        Close();
        instancer->made.clear();
        // left and top go through std::to_string, which prints six decimals, so 10.5 becomes
        // "10.500000px".
        const std::string rml = "<rml><head><style>body { width: 300px; height: 200px; margin: 0; }"
                                "#b { position: absolute; width: 27px; height: 27px; left: " +
                                std::to_string(left) + "px; top: " + std::to_string(top) + "px; " + style +
                                " } " + extraRules + "</style></head><body><div id=\"b\"/></body></rml>";
        document = context->LoadDocumentFromMemory(rml);
        // A document that fails to parse gives null, which is returned for the caller to assert
        // on.
        if (document != nullptr)
            document->Show(Rml::ModalFlag::None, Rml::FocusFlag::Auto);
        Frame();
        return document;
    }

    // Unloads the current document, if any, and updates the context so the unload takes effect
    // before the next load.
    void Close()
    {
        if (document != nullptr)
            context->UnloadDocument(document);
        document = nullptr;
        context->Update();
    }

    // The newest decorator the instancer made, or null when it made none.
    const Rml::Decorator* Made() const
    {
        return instancer->made.empty() ? nullptr : instancer->made.back().get();
    }

    // The size check comes first: without it the unsigned subtraction would wrap and compare would
    // throw out_of_range.
    static bool EndsWith(const std::string& text, const std::string& tail)
    {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    }

    Rml::ElementDocument* document = nullptr;
};

TEST_F(ImageInterpolatorTest, InstancingFromTheStyleSheet)
{
    const uint16_t min = TextureOf("assets/img/min.tga");
    const uint16_t min1 = TextureOf("assets/img/min-1.tga");
    ASSERT_NE(min, UINT16_MAX);
    ASSERT_NE(min1, UINT16_MAX);
    // Two distinct textures, so a draw bound to min proves the source image is drawn, not the
    // destination.
    ASSERT_NE(min, min1);
    (void)min1;

    // Same image twice gives one texture, the decorator sharing index 0 with no index 1;
    // flip-horizontal swaps u, and rotate-180 swaps both u and v.
    const struct
    {
        const char* declaration;
        bool made;
        int textures;            // of the decorator made
        const char* destination; // texture index 1, when there is one
        float u0, v0, u1, v1;    // texture corners of the drawn quad
    } rows[] = {
        {.declaration = "/assets/img/min.tga, /assets/img/min-1.tga",
         .made = true,
         .textures = 2,
         .destination = "/assets/img/min-1.tga",
         .u0 = 0,
         .v0 = 0,
         .u1 = 1,
         .v1 = 1},
        {.declaration = "/assets/img/min.tga, /assets/img/min.tga",
         .made = true,
         .textures = 1,
         .destination = nullptr,
         .u0 = 0,
         .v0 = 0,
         .u1 = 1,
         .v1 = 1}, // shares index 0
        {.declaration = "/assets/img/min.tga flip-horizontal, /assets/img/min-1.tga",
         .made = true,
         .textures = 2,
         .destination = "/assets/img/min-1.tga",
         .u0 = 1,
         .v0 = 0,
         .u1 = 0,
         .v1 = 1},
        {.declaration = "/assets/img/min.tga rotate-180 contain, /assets/img/min-1.tga",
         .made = true,
         .textures = 2,
         .destination = "/assets/img/min-1.tga",
         .u0 = 1,
         .v0 = 1,
         .u1 = 0,
         .v1 = 0},
        {.declaration = "auto, /assets/img/min-1.tga",
         .made = false,
         .textures = 0,
         .destination = nullptr,
         .u0 = 0,
         .v0 = 0,
         .u1 = 0,
         .v1 = 0},
        {.declaration = "/assets/img/min.tga",
         .made = false,
         .textures = 0,
         .destination = nullptr,
         .u0 = 0,
         .v0 = 0,
         .u1 = 0,
         .v1 = 0}, // no destination
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.declaration);
        // The element sits at (40, 30), so the 27-pixel quad spans 40 to 67 across and 30 to 57
        // down.
        ASSERT_NE(Show(std::string("decorator: image-interpolator( ") + r.declaration + " );", 40, 30),
                  nullptr);
        const Rml::Decorator* decorator = Made();
        if (!r.made)
        {
            // Whether the instancer is asked at all for a declaration without destination is the
            // style sheet parser's business; no decorator either way.
            EXPECT_EQ(decorator, nullptr);
            EXPECT_TRUE(draws.empty());
            continue;
        }
        ASSERT_NE(decorator, nullptr) << "the style sheet reached the instancer";
        ASSERT_EQ(decorator->GetNumTextures(), r.textures);
        EXPECT_TRUE(EndsWith(decorator->GetTexture(0)->GetSource(), "assets/img/min.tga"))
            << decorator->GetTexture(0)->GetSource();
        if (r.destination != nullptr)
        {
            ASSERT_NE(decorator->GetTexture(1), nullptr);
            // Skips the declaration's leading slash, so "/assets/img/min-1.tga" is matched as
            // "assets/img/min-1.tga".
            EXPECT_TRUE(EndsWith(decorator->GetTexture(1)->GetSource(), r.destination + 1));
        }

        // One quad of the source image over the 27 x 27 padding box.
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].texture, min);
        ASSERT_EQ(draws[0].vertices.size(), 4u);
        // Corners are found from the extremes rather than vertex order, so the check holds
        // whatever order the quad's vertices come in.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        std::optional<UiVertex> topLeft, bottomRight;
        for (const UiVertex& v : draws[0].vertices)
        {
            x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
        }
        for (const UiVertex& v : draws[0].vertices)
        {
            if (v.x == x0 && v.y == y0)
                topLeft = v;
            if (v.x == x1 && v.y == y1)
                bottomRight = v;
        }
        EXPECT_EQ(x0, 40.0f);
        EXPECT_EQ(y0, 30.0f);
        EXPECT_EQ(x1, 67.0f);
        EXPECT_EQ(y1, 57.0f);
        ASSERT_TRUE(topLeft && bottomRight);
        // For the flipped row the top-left vertex reads u = 1, v = 0, and the bottom-right u = 0,
        // v = 1.
        EXPECT_EQ(topLeft->u, r.u0);
        EXPECT_EQ(topLeft->v, r.v0);
        EXPECT_EQ(bottomRight->u, r.u1);
        EXPECT_EQ(bottomRight->v, r.v1);
    }
}

TEST_F(ImageInterpolatorTest, HookAroundTheDrawClampsTheValue)
{
    const uint16_t min = TextureOf("assets/img/min.tga");
    const uint16_t min1 = TextureOf("assets/img/min-1.tga");
    const struct
    {
        // Rows trace the clamp to 0..1: 2.5 gives 1, -1 gives 0, and an amount of 0 means no hook
        // call.
        const char* value; // of "image-interpolation"; empty: not declared (default 0)
        float amount;      // handed to the hook; 0: no hook call
    } rows[] = {
        {.value = "", .amount = 0.0f},  {.value = "0", .amount = 0.0f},   {.value = "0.4", .amount = 0.4f},
        {.value = "1", .amount = 1.0f}, {.value = "2.5", .amount = 1.0f}, {.value = "-1", .amount = 0.0f},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.value);
        std::string style = "decorator: image-interpolator( /assets/img/min.tga, /assets/img/min-1.tga );";
        // An empty value means the property is left out, so the default applies.
        if (*r.value != '\0')
            style += std::string(" image-interpolation: ") + r.value + ";";
        ASSERT_NE(Show(style), nullptr);
        // The element keeps the written value, so -1 or 2.5 read back as is; clamping happens only
        // at the draw.
        if (*r.value != '\0') // the value reaches the element as written, unclamped
        {
            EXPECT_EQ(document->GetElementById("b")->GetProperty<float>("image-interpolation"),
                      std::stof(r.value));
        }
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].texture, min) << "the source image alone is drawn";
        if (r.amount == 0.0f)
        {
            EXPECT_TRUE(hooks.empty());
            continue;
        }
        // Two hook calls bracket the draw: the first enables with amount, destination and matrix,
        // the second disables and clears them.
        ASSERT_EQ(hooks.size(), 2u);
        EXPECT_TRUE(hooks[0].enabled);
        EXPECT_FLOAT_EQ(hooks[0].amount, r.amount);
        ASSERT_NE(hooks[0].destination, 0u);
        // The destination is a TextureHandleData pointer held as an integer; its bgfx index must
        // be the second image's.
        EXPECT_EQ(reinterpret_cast<const TextureHandleData*>(hooks[0].destination)->texture.idx, min1);
        ASSERT_TRUE(hooks[0].hasMatrix);
        EXPECT_EQ(hooks[0].matrix, std::vector<float>(kIdentity, kIdentity + 16)) << "no sprite: identity";
        // hooksBefore counts hook calls made before this draw, so 1 places it between the two.
        EXPECT_EQ(draws[0].hooksBefore, 1u) << "drawn between the two calls";
        EXPECT_FALSE(hooks[1].enabled);
        EXPECT_EQ(hooks[1].amount, 0.0f);
        EXPECT_EQ(hooks[1].destination, 0u);
        EXPECT_FALSE(hooks[1].hasMatrix);
    }

    // Hovering sets the value through the style sheet, read anew at the next draw.
    ASSERT_NE(Show("decorator: image-interpolator( /assets/img/min.tga, /assets/img/min-1.tga );", 0, 0,
                   "#b:hover { image-interpolation: 1; }"),
              nullptr);
    EXPECT_TRUE(hooks.empty());
    // The element is 27 by 27 at (0, 0), so (13, 13) lies inside it; the hover style takes effect
    // at the next frame.
    context->ProcessMouseMove(13, 13, 0);
    Frame();
    ASSERT_EQ(hooks.size(), 2u);
    EXPECT_FLOAT_EQ(hooks[0].amount, 1.0f);
}

TEST_F(ImageInterpolatorTest, DrawnAtTheRoundedAbsoluteOffset)
{
    const struct
    {
        float left, top;
        float x, y; // top-left corner of the quad
    } rows[] = {
        {.left = 10.5f, .top = 20.4f, .x = 11, .y = 20},
        {.left = 10.4f, .top = 20.5f, .x = 10, .y = 21},
        {.left = -2.5f, .top = 3.5f, .x = -3, .y = 4}, // halves away from zero
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(std::to_string(r.left) + ", " + std::to_string(r.top));
        ASSERT_NE(Show("decorator: image-interpolator( /assets/img/min.tga, /assets/img/min-1.tga );", r.left,
                       r.top),
                  nullptr);
        ASSERT_EQ(draws.size(), 1u);
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const UiVertex& v : draws[0].vertices)
            x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
        EXPECT_EQ(x0, r.x);
        EXPECT_EQ(y0, r.y);
        EXPECT_EQ(x1, r.x + 27);
        EXPECT_EQ(y1, r.y + 27);
    }
}

} // namespace
