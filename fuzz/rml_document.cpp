// Input: an RML document. It may link "style.rcss" (a fixed sheet) and itself through other names.
#include "RmlHarness.h"

namespace
{

const char* const kSheet =
    R"(body { width: 1034px; height: 571px; font-family: Lato; font-size: 14px; color: #fff; }
div { display: block; }
.row { display: flex; flex-direction: row; justify-content: space-between; }
#bar { width: 50%; height: 12px; background-color: #336699; transition: width 0.5s linear-in-out; }
.button:hover { background-color: rgba(255, 255, 255, 128); }
p { margin: 4px 0; white-space: pre-wrap; }
)";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rmlsupport::MemoryFileInterface files;
    files.files["doc.rml"].assign(reinterpret_cast<const char*>(data), size);
    files.files["style.rcss"] = kSheet;
    fuzz::RunDocument(files, "doc.rml");
    return 0;
}
