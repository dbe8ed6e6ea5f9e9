// Mutated documents and style sheets, from a fixed seed: parsing, layout and drawing of each must
// end without a crash (the sanitizer builds check memory and undefined behaviour).

#include <random>

#include "RmlTestEnvironment.h"
#include "Selector.h"
#include "StyleSheet.h"

namespace rmltest {
namespace {

// Seed that every mutation in the first test starts from. Its head links 's.rcss', which that test
// renames on each pass.
const char* const kSeedRml =
    "<rml><head><title>t &amp; t</title><link type='text/rcss' href='s.rcss'/>"
    "<style>body { display: block; width: 300px; height: 200px; font-family: Lato; } .f { display: flex; }"
    " #a > span + em ~ b:not(.x) { float: right; width: 10%; }</style></head>"
    "<body id='b' class='c' style='padding: 2px'><div class='f'><span>one &lt; two</span><em>x</em><b>y</b></div>"
    "<p style='position: absolute; left: 3px'>text text text $[[KEY]]$ {{value}}</p><br/><![CDATA[raw < "
    "data]]></body></rml>";

const char* const kSeedRcss =
    "div, p { display: block; margin: 1px 2px; border: 1px #ff000080; } .a[b=c]:hover > d { color: rgba(1,2,3,4); }"
    " @spritesheet s { src: a.png; x: 0px 0px 10px 10px; } @media (min-width: 1px) { p { color: red; } }"
    " span { display: inline-block; width: 50%; line-height: 1.5; font-size: 2em; flex: 1 1 0; }";

// Applies 1 to 8 random edits to a copy of the seed. An edit overwrites a character from the
// alphabet, inserts one, erases up to 16, copies a slice of up to 32 characters to another place,
// or overwrites a character with any byte. The loop stops once the string is empty, because `rng()
// % s.size()` would then divide by zero.
std::string Mutate(const std::string& seed, std::mt19937& rng) {
    static const char alphabet[] = "<>/{}:;\"'&#()[]*.,=+~ \n!@-%0123456789abcxyz";
    std::string s = seed;
    const int edits = 1 + int(rng() % 8);
    for (int e = 0; e < edits && !s.empty(); ++e) {
        const size_t pos = rng() % s.size();
        switch (rng() % 5) {
            case 0:
                // Subtracting one leaves out the array's terminating NUL, so only the listed
                // characters are picked.
                s[pos] = alphabet[rng() % (sizeof(alphabet) - 1)];
                break;
            case 1:
                s.insert(pos, 1, alphabet[rng() % (sizeof(alphabet) - 1)]);
                break;
            case 2:
                // std::string::erase clamps the count at the end of the string, so an erase near
                // the end removes fewer characters.
                s.erase(pos, 1 + rng() % 16);
                break;
            case 3: {
                const size_t len = 1 + rng() % 32;
                // The copied slice may start anywhere, and substr shortens it when fewer than len
                // characters follow that start.
                s.insert(pos, s.substr(rng() % s.size(), len));
                break;
            }
            default:
                s[pos] = char(rng() % 256);
                break;
        }
    }
    return s;
}

class ParserFuzzTest : public EngineFixture {};

TEST_F(ParserFuzzTest, MutatedDocumentsLoadLayOutAndDraw) {
    // A fixed seed gives the same 300 documents on every run, so a failing iteration number can be
    // reproduced.
    std::mt19937 rng(12345);
    files.files["s.rcss"] = kSeedRcss;
    for (int i = 0; i < 300; ++i) {
        const std::string rml = Mutate(kSeedRml, rng);
        files.files["s.rcss"] = Mutate(kSeedRcss, rng);
        // Every sheet path is new, so the sheet cache does not hide the mutations.
        const std::string number = std::to_string(i);
        const std::string sheet = "s" + number + ".rcss";
        files.files[sheet] = files.files["s.rcss"];
        std::string doc_rml = rml;
        // 8 is the length of "'s.rcss'". The inserted name "'sN.rcss'" never contains that text,
        // so the loop ends. A mutation that damaged the quoted name leaves the link unreplaced.
        for (size_t p; (p = doc_rml.find("'s.rcss'")) != std::string::npos;) doc_rml.replace(p, 8, "'" + sheet + "'");
        Rml::ElementDocument* doc = context->LoadDocumentFromMemory(doc_rml, "fuzz.rml");
        // A mangled document must still produce a document object, not fail to load.
        ASSERT_NE(doc, nullptr) << "iteration " << i;
        doc->Show();
        context->Update();
        context->Render();
        doc->Close();
        context->Update();
    }
    // Deep nesting is cut off instead of exhausting the stack.
    std::string deep;
    // 5000 opening tags and no closing ones: the depth check has to fire while the tree is still
    // being parsed.
    for (int i = 0; i < 5000; ++i) deep += "<div>";
    Rml::ElementDocument* doc = context->LoadDocumentFromMemory("<rml><body>" + deep + "</body></rml>");
    ASSERT_NE(doc, nullptr);
    context->Update();
    context->Render();
    EXPECT_TRUE(system.Logged("nested too deeply", Rml::Log::LT_ERROR));
}

TEST_F(ParserFuzzTest, MutatedStyleSheetsAndSelectors) {
    std::mt19937 rng(777);
    // Only the parsers run here, with no document. 2000 passes fit because each parse is cheap.
    for (int i = 0; i < 2000; ++i) {
        auto sheet = Rml::StyleSheet::Parse(Mutate(kSeedRcss, rng), "fuzz.rcss");
        ASSERT_NE(sheet, nullptr);
        Rml::SelectorList list;
        // The result is ignored: a mutated selector may fail to parse, but it must not crash.
        Rml::ParseSelectorList(Mutate("#a > span + em ~ b:not(.x:nth-child(2n+1))[c|=d]", rng), list);
    }
    Rml::SelectorList list;
    std::string nested = "a";
    // Wraps "a" 50 times, giving ":not(:not(...:not(a)...))".
    for (int i = 0; i < 50; ++i) nested = ":not(" + nested + ")";
    EXPECT_FALSE(Rml::ParseSelectorList(nested, list)) << "nesting of :not() is bounded";
}

}  // namespace
}  // namespace rmltest
