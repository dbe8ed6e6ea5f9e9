#pragma once
// Linked style sheets are parsed once and kept by their resolved path until Shutdown.

#include "StyleSheet.h"

namespace Rml {

class StyleSheetCache {
public:
    // The parsed sheet, or null (logged) when the file cannot be read.
    static SharedPtr<StyleSheet> Load(const String& path);
    static void Clear();
};

}  // namespace Rml
