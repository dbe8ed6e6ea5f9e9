#pragma once
// Path joining and normalisation for document-relative references.

#include "RmlUi/Core/Types.h"

namespace Rml::URL {

// A leading "/" is stripped (relative to the file interface's root); a ":" before the first slash
// returns the path unchanged; otherwise "\" becomes "/", the file name is cut off document_path,
// the path appended and the result normalised.
String Join(const String& document_path, const String& path);
// Collapses "dir/../" pairs only ("./" is kept, a ".." above the start stays); drops a "?query".
String Normalise(const String& path);
// The form a loaded document reports as its source: ":" becomes "|", "../" collapsed.
String SourceForm(const String& path);

}  // namespace Rml::URL
