// Input: an RCSS style sheet, linked from a fixed document that has the kinds of elements the
// launcher's document has, so the sheet's selectors match and its values reach layout and drawing.
#include "RmlHarness.h"

namespace
{

const char* const kDocument = R"(<rml>
<head>
  <title>Fuzz</title>
  <link type="text/rcss" href="style.rcss"/>
</head>
<body id="window" class="main">
  <div id="header" class="row"><span class="title">Runeva</span><div class="button close" id="close"></div></div>
  <div id="content">
    <p class="status">Checking files&#8230; 12 / 340</p>
    <p>Line one<br/>line two with <b>bold</b> and <i>italic</i> text that wraps across the width.</p>
    <img src="image.tga" width="32" height="32"/>
    <progress id="progress" value="0.4" max="1"/>
    <div class="row"><div class="button" id="start">Start</div><div class="button" id="settings">Settings</div></div>
    <div style="float: left; width: 40px; height: 40px;"></div><div style="clear: both;"></div>
    <div style="position: absolute; left: 10px; top: 10px; z-index: 2;" class="overlay">x</div>
    <handle move_target="#document"/>
  </div>
</body>
</rml>
)";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rmlsupport::MemoryFileInterface files;
    files.files["doc.rml"] = kDocument;
    files.files["style.rcss"].assign(reinterpret_cast<const char*>(data), size);
    fuzz::RunDocument(files, "doc.rml");
    return 0;
}
