// Text: advances against FreeType's for the face, fallback glyphs, wrapping, transforms, and font
// loading failures.

#include <ft2build.h>
#include FT_FREETYPE_H

#include "EngineInspection.h"
#include "FontDatabase.h"
#include "FontFaceHandle.h"
#include "RmlTestEnvironment.h"
#include "Utf8.h"

namespace rmltest {
namespace {

// The run's width from the face's design units: unhinted advances plus kerning pairs, scaled to
// the pixel size without rounding.
float FreeTypeWidth(const char* font_path, int size, const std::u32string& text) {
    // EXPECT rather than ASSERT because gtest's ASSERT macros only compile in functions returning
    // void; a fresh library and face per call keep the reference independent of the engine's font
    // database.
    FT_Library library;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    EXPECT_EQ(FT_New_Face(library, font_path, 0, &face), 0);
    // Design units are converted to pixels by size / units_per_EM; for example, a face of 1000
    // units per em at 20 px scales each unit by 0.02.
    const double scale = double(size) / double(face->units_per_EM);
    double units = 0;
    FT_UInt previous = 0;
    for (char32_t c : text) {
        const FT_UInt index = FT_Get_Char_Index(face, c);
        // Kerning applies only between two glyphs the face has: previous is 0 before the first
        // character, and index 0 means the character is missing. FT_KERNING_UNSCALED keeps the
        // delta in the same design units as the advances.
        if (previous && index && FT_HAS_KERNING(face)) {
            FT_Vector delta;
            FT_Get_Kerning(face, previous, index, FT_KERNING_UNSCALED, &delta);
            units += double(delta.x);
        }
        // FT_LOAD_NO_SCALE leaves advance.x unhinted and in design units, so the advances and
        // kerning can be summed before any scaling.
        FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE);
        units += double(face->glyph->advance.x);
        previous = index;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    // Scaling once at the end, in double, keeps rounding from building up glyph by glyph; only the
    // final result is narrowed to float.
    return float(units * scale);
}

// Sums of a few dozen float advances against the double reference.
constexpr float kWidthError = 0.01f;

class TextTest : public EngineFixture {
protected:
    // The text node is the element's first child; dynamic_cast yields null if that child is not a
    // text element, which callers check before use.
    Rml::ElementText* TextOf(Rml::ElementDocument* doc, const char* id) {
        return dynamic_cast<Rml::ElementText*>(Get(doc, id)->GetFirstChild());
    }
    // Adds the widths of all the laid-out lines, so a run that wraps or splits still reports its
    // total advance.
    static float FragmentsWidth(Rml::ElementText* text) {
        float w = 0;
        for (const auto& f : Fragments(text)) w += f.width;
        return w;
    }
};

TEST_F(TextTest, AdvancesAgreeWithFreeType) {
    // The second sample is built from pairs such as AV, To and WA, so kerning, where the face has
    // it, shows up in the width; each sample gets its own size and so its own scale factor.
    const std::pair<const char*, int> samples[] = {{"Hello World", 20}, {"AVATAR To WAVE", 32}, {"patcher 0.5%", 13}};
    for (const auto& [sample, size] : samples) {
        SCOPED_TRACE(sample);
        // nowrap keeps the whole sample on one line, so one fragment must cover it, as asserted
        // below.
        auto* doc = LoadStyled("#t { white-space: nowrap; font-size: " + std::to_string(size) + "px; }",
                               std::string("<div id='t'>") + sample + "</div>");
        ASSERT_NE(doc, nullptr);
        Rml::ElementText* text = TextOf(doc, "t");
        ASSERT_NE(text, nullptr);
        ASSERT_EQ(Fragments(text).size(), 1u);
        EXPECT_NEAR(Fragments(text)[0].width, FreeTypeWidth(kLato, size, Rml::Utf8::Decode(sample)), kWidthError);
        // Each iteration closes its document and updates before the next load, so documents do not
        // pile up in the context.
        doc->Close();
        context->Update();
    }
}

TEST_F(TextTest, MissingGlyphComesFromTheFallbackFace) {
    // U+2603 (snowman) is in Symbola, not in Lato.
    auto* doc = LoadStyled("#t { font-size: 24px; white-space: nowrap; } #u { font-size: 24px; white-space: nowrap; }",
                           "<div id='t'>\xE2\x98\x83</div><div id='u'>a\xE2\x98\x83</div>");
    ASSERT_NE(doc, nullptr);
    // A zero reference width would let an empty or unmeasured text pass the comparisons below, so
    // it is ruled out first.
    const float snowman = FreeTypeWidth(kSymbola, 24, U"\u2603");
    ASSERT_GT(snowman, 0);
    EXPECT_NEAR(FragmentsWidth(TextOf(doc, "t")), snowman, kWidthError);
    // #u mixes a primary-face glyph with a fallback glyph in one run; the expected width is the
    // plain sum, so nothing is counted between glyphs of different faces.
    EXPECT_NEAR(FragmentsWidth(TextOf(doc, "u")), FreeTypeWidth(kLato, 24, U"a") + snowman, kWidthError);
    // And it is drawn: the element's area gets covered pixels.
    context->Render();
    const Rect r = BorderRect(TextOf(doc, "t"));
    // Counts pixels with nonzero alpha inside the text's border box after rendering; more than 10
    // shows the fallback glyph was rasterised, not just measured.
    int covered = 0;
    for (int y = int(r.y); y < int(r.y + r.h); ++y)
        for (int x = int(r.x); x < int(r.x + r.w); ++x) covered += render->GetImage().At(x, y).alpha > 0;
    EXPECT_GT(covered, 10);
}

TEST_F(TextTest, FallbackListsHandedOutStayValidWhenAFaceIsAdded) {
    Rml::FontDatabase fonts;
    ASSERT_TRUE(fonts.LoadFace("fonts/Lato-Regular.ttf", false, Rml::Style::FontWeight::Auto));
    // The reference is taken while there is no fallback face yet; the checks below show the
    // database updates this same vector in place rather than handing out a new one.
    const Rml::Vector<Rml::FontFaceHandle*>& at16 = fonts.GetFallbackHandles(16);
    EXPECT_TRUE(at16.empty());
    ASSERT_TRUE(fonts.LoadFace("fonts/Symbola.ttf", true, Rml::Style::FontWeight::Auto));
    // A face loaded without the fallback flag must not join the list, so the count stays at one
    // after OpenSans.
    ASSERT_TRUE(fonts.LoadFace("fonts/OpenSans-Regular.ttf", false, Rml::Style::FontWeight::Auto));
    ASSERT_EQ(at16.size(), 1u) << "the list held before gains the new fallback face";
    EXPECT_EQ(&fonts.GetFallbackHandles(16), &at16);
    // A size first asked for after the loads sees the same single fallback face.
    EXPECT_EQ(fonts.GetFallbackHandles(20).size(), 1u);
}

// Serves one file from memory in place, the others as copies.
class InPlaceFiles : public MemoryFileInterface {
public:
    // in_place_bytes owns the buffer handed out by GetFileInPlace; the test expects the database
    // to point straight into it, so it must outlive the database.
    std::string in_place_path, in_place_bytes;
    bool GetFileInPlace(const Rml::String& path, const Rml::byte*& data, size_t& size) override {
        // Every other path returns false, so the database reads those files through Open, which
        // the base records in opened.
        if (path != in_place_path) return false;
        data = reinterpret_cast<const Rml::byte*>(in_place_bytes.data());
        size = in_place_bytes.size();
        return true;
    }
};

// Covers three ways of supplying a face: memory from the file interface in place, a copy read
// through Open, and bytes passed in by the caller.
TEST_F(TextTest, FaceIsReadInPlaceWhereTheFileInterfaceHoldsItElseFromACopy) {
    InPlaceFiles in_place;
    in_place.in_place_path = "fonts/Lato-Regular.ttf";
    in_place.in_place_bytes = ReadDiskFile(kLato);
    in_place.disk["fonts/Lato-Bold.ttf"] = kLatoBold;
    // Swapped in for the inner block only; the database there is destroyed before the fixture's
    // files interface is restored.
    Rml::SetFileInterface(&in_place);
    {
        Rml::FontDatabase fonts;
        ASSERT_TRUE(fonts.LoadFace("fonts/Lato-Regular.ttf", false, Rml::Style::FontWeight::Auto));
        ASSERT_TRUE(fonts.LoadFace("fonts/Lato-Bold.ttf", false, Rml::Style::FontWeight::Auto));
        const std::string bytes = ReadDiskFile(kLatoBold);
        ASSERT_TRUE(fonts.LoadFace(reinterpret_cast<const Rml::byte*>(bytes.data()), bytes.size(), "Lato Copy",
                                   Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Normal, false));
        // GetFaceMemory lists the faces in load order, which the index checks below rely on.
        const Rml::Vector<const Rml::byte*> memory = fonts.GetFaceMemory();
        ASSERT_EQ(memory.size(), 3u);
        EXPECT_EQ(memory[0], reinterpret_cast<const Rml::byte*>(in_place.in_place_bytes.data()));
        EXPECT_EQ(in_place.opened, std::vector<std::string>{"fonts/Lato-Bold.ttf"}) << "only the other is opened";
        // The copied face's address is not known to the test, so only its presence is checked.
        EXPECT_NE(memory[1], nullptr);
        EXPECT_EQ(memory[2], reinterpret_cast<const Rml::byte*>(bytes.data())) << "the caller's bytes, not a copy";
        // Both roads give working faces.
        for (auto weight : {Rml::Style::FontWeight::Normal, Rml::Style::FontWeight::Bold}) {
            Rml::FontFaceHandle* handle = fonts.GetFaceHandle("Lato", Rml::Style::FontStyle::Normal, weight, 16);
            ASSERT_NE(handle, nullptr);
            EXPECT_NE(handle->GetGlyph(U'a'), nullptr);
        }
    }
    Rml::SetFileInterface(&files);
}

// Keeps a copy of every texture made from pixels.
class TextureRecorder : public Rml::RenderInterface {
public:
    // Each entry holds one texture's RGBA bytes, four per pixel, copied so they can be compared
    // after the face has dropped its own pixels.
    std::vector<std::vector<Rml::byte>> made;
    void RenderGeometry(Rml::Vertex*, int, int*, int, Rml::TextureHandle, const Rml::Vector2f&) override {}
    void EnableScissorRegion(bool) override {}
    void SetScissorRegion(int, int, int, int) override {}
    bool GenerateTexture(Rml::TextureHandle& handle, const Rml::byte* source, const Rml::Vector2i& size) override {
        made.emplace_back(source, source + size_t(size.x) * size_t(size.y) * 4);
        // Handles are 1-based positions in made, so the first texture is 1, the next 2 and so on,
        // and 0 is never issued; the asserts below count textures this way.
        handle = made.size();
        return true;
    }
    void ReleaseTexture(Rml::TextureHandle) override {}
};

// A glyph page keeps no pixels once its texture is made; when it gains glyphs or its texture is made
// again, the pixels drawn anew are the same as those of a page that never dropped them.
TEST_F(TextTest, GlyphPageDropsItsPixelsOnceTheTextureIsMadeAndDrawsThemAgainAlike) {
    // The render interfaces outlive the faces, which release their textures when destroyed.
    TextureRecorder recorder, reference_recorder;
    Rml::FontDatabase fonts;
    ASSERT_TRUE(fonts.LoadFace("fonts/Lato-Regular.ttf", false, Rml::Style::FontWeight::Auto));
    Rml::FontFaceHandle* face =
        fonts.GetFaceHandle("Lato", Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Normal, 18);
    ASSERT_NE(face, nullptr);
    // The second text adds glyphs the first lacks, such as D, w and ':', so page 0 must grow.
    const std::u32string first = U"Patching 12%", second = U"Download speed: 3.4 MB/s";

    // GetGlyph is called only to rasterise each character into page 0; its result is not needed.
    for (char32_t c : first) face->GetGlyph(c);
    ASSERT_TRUE(face->HoldsPagePixels(0));
    ASSERT_NE(face->GetTexture(0, &recorder), 0u);
    EXPECT_FALSE(face->HoldsPagePixels(0)) << "the texture holds them now";
    const uint32_t version = face->GetPageVersion(0);
    // Returning handle 1 again means GenerateTexture was not called, so an unchanged page is not
    // uploaded twice.
    EXPECT_EQ(face->GetTexture(0, &recorder), 1u) << "an unchanged page keeps its texture";

    for (char32_t c : second) face->GetGlyph(c);
    EXPECT_GT(face->GetPageVersion(0), version);
    // Handle 2 means the grown page was redrawn and uploaded anew.
    ASSERT_EQ(face->GetTexture(0, &recorder), 2u);
    EXPECT_FALSE(face->HoldsPagePixels(0));
    face->ReleaseTextures(&recorder);
    // After a release the page is redrawn from its glyphs, since it kept no pixels, and becomes
    // texture 3.
    ASSERT_EQ(face->GetTexture(0, &recorder), 3u);

    // The same glyphs on a face at the same size in another database, textured only at the end.
    Rml::FontDatabase fresh;
    ASSERT_TRUE(fresh.LoadFace("fonts/Lato-Regular.ttf", false, Rml::Style::FontWeight::Auto));
    Rml::FontFaceHandle* reference =
        fresh.GetFaceHandle("Lato", Rml::Style::FontStyle::Normal, Rml::Style::FontWeight::Normal, 18);
    // The glyphs go in in the same order as on the first face, but the page is only textured once
    // at the end, so its pixels were never dropped; its one texture is the standard to compare
    // against.
    for (char32_t c : first + second) reference->GetGlyph(c);
    ASSERT_NE(reference->GetTexture(0, &reference_recorder), 0u);
    ASSERT_EQ(recorder.made.size(), 3u);
    EXPECT_TRUE(recorder.made[1] == reference_recorder.made[0]) << "redrawn after growing";
    EXPECT_TRUE(recorder.made[2] == reference_recorder.made[0]) << "redrawn after a release";
    EXPECT_FALSE(recorder.made[0] == recorder.made[1]) << "the second text added glyphs";
}

TEST_F(TextTest, LongTextWrapsAtSpacesWithinItsBox) {
    const std::string words = "The quick brown fox jumps over the lazy dog while the patcher downloads every file";
    auto* doc = LoadStyled("#t { width: 150px; font-size: 16px; }", "<div id='t'>" + words + "</div>");
    ASSERT_NE(doc, nullptr);
    Rml::ElementText* text = TextOf(doc, "t");
    ASSERT_NE(text, nullptr);
    const auto& fragments = Fragments(text);
    ASSERT_GT(fragments.size(), 3u);
    std::u32string joined;
    float previous_y = -1;
    for (const auto& f : fragments) {
        // Every line fits within the 150 px content width.
        EXPECT_LE(f.width, 150.0f);
        EXPECT_GT(f.position.y, previous_y) << "one fragment per line";
        previous_y = f.position.y;
        EXPECT_NE(f.text.front(), U' ') << "no line starts with a space";
        EXPECT_NE(f.text.back(), U' ') << "no line ends with a space";
        // Joining the lines with one space each must rebuild the source exactly, which shows each
        // break removed a single space and no word was split.
        if (!joined.empty()) joined += U' ';
        joined += f.text;
    }
    EXPECT_EQ(joined, Rml::Utf8::Decode(words)) << "lines break only at spaces";
    // The block grows by one line height per line.
    EXPECT_FLOAT_EQ(Get(doc, "t")->GetBox().GetSize().y, float(fragments.size()) * 16 * 1.2f);
}

TEST_F(TextTest, WhiteSpaceAndTransform) {
    // nowrap collapses runs of spaces and the newline into single spaces on one line; pre keeps
    // both spaces and breaks at the newline, giving two fragments.
    auto* doc = LoadStyled("div { white-space: nowrap; } #pre { white-space: pre; } #up { text-transform: uppercase; }",
                           "<div id='n'>a   b\n c</div><div id='pre'>a  b\nc</div><div id='up'>abc</div>");
    ASSERT_NE(doc, nullptr);
    const auto& n = Fragments(TextOf(doc, "n"));
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].text, U"a b c") << "spaces and newlines collapse";
    const auto& pre = Fragments(TextOf(doc, "pre"));
    ASSERT_EQ(pre.size(), 2u);
    EXPECT_EQ(pre[0].text, U"a  b");
    EXPECT_EQ(pre[1].text, U"c");
    EXPECT_EQ(Fragments(TextOf(doc, "up"))[0].text, U"ABC");
}

TEST_F(TextTest, BoldWeightPicksTheBoldFace) {
    auto* doc = LoadStyled("div { white-space: nowrap; font-size: 20px; } #b { font-weight: bold; }",
                           "<div id='r'>Wide</div><div id='b'>Wide</div>");
    ASSERT_NE(doc, nullptr);
    // Each div is measured against the FreeType width of its own file; because the bold advances
    // differ, picking the wrong face fails one of the two checks.
    EXPECT_NEAR(FragmentsWidth(TextOf(doc, "r")), FreeTypeWidth(kLato, 20, U"Wide"), kWidthError);
    EXPECT_NEAR(FragmentsWidth(TextOf(doc, "b")), FreeTypeWidth(kLatoBold, 20, U"Wide"), kWidthError);
}

TEST_F(TextTest, UnknownFamilyAndMissingFontFileAreLoggedNotFatal) {
    // A missing file makes LoadFontFace return false and log an error naming the path.
    EXPECT_FALSE(Rml::LoadFontFace("fonts/none.ttf"));
    EXPECT_TRUE(system.Logged("fonts/none.ttf", Rml::Log::LT_ERROR));
    // Bytes that are not a font are refused too; only the return value is checked here.
    files.files["fonts/garbage.ttf"] = "not a font";
    EXPECT_FALSE(Rml::LoadFontFace("fonts/garbage.ttf"));
    auto* doc = LoadStyled("#t { font-family: NoSuchFamily; width: 100px; height: 20px; }",
                           "<div id='t'>text</div><div id='after'/>");
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(system.Logged("NoSuchFamily"));
    EXPECT_TRUE(context->Render());
    // #t keeps its fixed 20 px height with no usable family, so #after starts at y 20.
    EXPECT_EQ(BorderRect(Get(doc, "after")).y, 20) << "the rest of the document is laid out";
}

}  // namespace
}  // namespace rmltest
