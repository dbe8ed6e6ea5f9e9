// The window's serif texts (the status line and the start button's label) are kerned: the document
// library lays them out with the embedded face's kerning pairs, as FreeType gives them.

#include "RmlNoopHarness.h"
#include "resources/embedded/EmbeddedFilesystem.h"

#include <RmlUi/Core/ElementDocument.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace rmltest
{
namespace
{

struct FreeTypeRun
{
    float width = 0;   // unhinted advances plus kerning, at fractions of a pixel
    float kerning = 0; // the kerning pairs' part of it
};

// The run of `text` (ASCII) in the embedded face at `path`, measured by FreeType itself: the
// face's design units scaled to the pixel size without rounding.
FreeTypeRun MeasureWithFreeType(const std::string& path, int size, const std::string& text)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadEmbeddedFile(path, bytes)) << path;
    FT_Library library = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    EXPECT_EQ(FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face), 0);
    EXPECT_TRUE(FT_HAS_KERNING(face)) << path;
    const double scale = static_cast<double>(size) / static_cast<double>(face->units_per_EM);
    double advances = 0, kerning = 0;
    FT_UInt previous = 0;
    for (const char c : text)
    {
        const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
        if (previous != 0)
        {
            FT_Vector delta{};
            FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &delta);
            kerning += static_cast<double>(delta.x);
        }
        FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE);
        advances += static_cast<double>(face->glyph->advance.x);
        previous = glyph;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return {static_cast<float>((advances + kerning) * scale), static_cast<float>(kerning * scale)};
}

class FontKerningTest : public RmlNoopTest
{
};

TEST_F(FontKerningTest, SerifTextsAreLaidOutWithTheFacesKerningPairs)
{
    struct Case
    {
        const char* face;  // the embedded file the style asks for
        const char* style; // as window.rcss sets it for that text
        int size;
        const char* text;
    };
    const Case cases[] = {
        {"assets/fonts/Philosopher-Bold.ttf", "font-weight: bold;", 24, "WAVE To Vault"}, // start button
        {"assets/fonts/Philosopher-Bold.ttf", "font-weight: bold;", 18, "AVATAR Ty LT"},  // status line
        {"assets/fonts/Philosopher-Regular.ttf", "", 18, "AVATAR Ty LT"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.size) + "px");
        const FreeTypeRun expected = MeasureWithFreeType(c.face, c.size, c.text);
        ASSERT_LT(expected.kerning, 0) << "the sample holds kerning pairs that close up";

        const std::string rml = std::string("<rml><head><style>body { width: 1034px; height: 571px; }"
                                            "#t { position: absolute; white-space: nowrap; "
                                            "font-family: Liberation Serif; font-size: ") +
                                std::to_string(c.size) + "px; " + c.style +
                                " }</style></head><body><div id='t'>" + c.text + "</div></body></rml>";
        Rml::ElementDocument* document = context->LoadDocumentFromMemory(rml);
        ASSERT_NE(document, nullptr);
        document->Show();
        context->Update();
        const float width = document->GetElementById("t")->GetBox().GetSize().x;
        // A dozen float advances summed against the double reference.
        EXPECT_NEAR(width, expected.width, 0.01f)
            << "without kerning it would be " << expected.width - expected.kerning;
        document->Close();
        context->Update();
    }
}

} // namespace
} // namespace rmltest
