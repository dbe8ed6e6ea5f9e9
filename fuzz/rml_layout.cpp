// Input: a program that builds nested markup, one byte per step. The low four bits pick the step:
// open an element of one of ten kinds of box (block, inline-block, flex row and column, floats,
// absolute, relative, clipping block, inline), close the innermost one, or add text; the high four
// bits pick a modifier class (percentage and fixed sizes, min/max sizes, auto margins, flex
// factors, nowrap...). The markup goes through the loader and is laid out with a fixed sheet of
// those classes, so any depth of shrink-to-fit, flex, float and positioned boxes in any mix is a
// few bytes away.
#include "RmlHarness.h"

#include <vector>

namespace
{

const char* const kSheet = R"(
body { width: 1034px; height: 571px; font-family: Lato; font-size: 14px; }
.k0 { display: block; }
.k1 { display: inline-block; }
.k2 { display: flex; }
.k3 { display: flex; flex-direction: column; }
.k4 { float: left; }
.k5 { float: right; }
.k6 { position: absolute; left: 5px; top: 5px; }
.k7 { display: block; position: relative; top: 3px; }
.k8 { display: block; overflow: hidden; }
.m1 { width: 50%; }
.m2 { width: 120px; height: 20px; }
.m3 { min-width: 100px; }
.m4 { max-width: 40%; }
.m5 { height: 30%; min-height: 10px; }
.m6 { margin: 0 auto; }
.m7 { padding: 5%; border: 3px #fff; }
.m8 { flex: 1 1 0; }
.m9 { flex-grow: 2; flex-shrink: 0; flex-basis: 30%; }
.m10 { white-space: nowrap; }
.m11 { align-items: center; align-self: flex-end; justify-content: space-between; }
.m12 { min-width: 0; box-sizing: border-box; width: 100%; padding: 0 4px; }
.m13 { clear: both; text-align: right; }
.m14 { line-height: 2; margin: -4px 6px 8px; }
.m15 { position: absolute; right: 0; bottom: 0; width: auto; }
)";

const char* const kTexts[] = {"ab cd ef", "Averyveryverylongwordthatdoesnotbreak", "<br/>",
                              "x y z w v u t s r q p", "line\none"};

std::string Markup(const uint8_t* data, size_t size)
{
    std::string body;
    std::vector<const char*> open;
    for (size_t i = 0; i < size; ++i)
    {
        const int step = data[i] & 0x0f, modifier = data[i] >> 4;
        if (step < 10)
        {
            const char* tag = step == 9 ? "span" : "div";
            body += std::string("<") + tag + " class=\"k" + std::to_string(step) + " m" +
                    std::to_string(modifier) + "\">";
            open.push_back(tag);
        }
        else if (step == 10)
        {
            if (!open.empty())
            {
                body += std::string("</") + open.back() + ">";
                open.pop_back();
            }
        }
        else
        {
            body += kTexts[step - 11];
        }
    }
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        body += std::string("</") + *it + ">";
    return "<rml><head><link type=\"text/rcss\" href=\"layout.rcss\"/></head><body>" + body + "</body></rml>";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rmlsupport::MemoryFileInterface files;
    files.files["doc.rml"] = Markup(data, size);
    files.files["layout.rcss"] = kSheet;
    fuzz::RunDocument(files, "doc.rml");
    return 0;
}
