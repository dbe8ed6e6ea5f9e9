#pragma once
// Builds element trees from RML text (pugixml), and writes elements back as RML.

#include "RmlUi/Core/ElementDocument.h"
#include "RmlUi/Core/PropertyDictionary.h"

namespace Rml {

class DocumentBuilder {
public:
    // Parses a whole document (<rml><head>...</head><body>...</body></rml>) into the document
    // element. Errors are logged; whatever parsed is kept. source_path is the path style sheet links
    // are joined to; source_url is what GetSourceURL reports.
    static void BuildDocument(ElementDocument* document, const String& rml, const String& source_path,
                              const String& source_url);
    // Parses RML content and appends it as children of the element.
    static void ParseInner(Element* parent, const String& rml);
    // Parses the declarations of a style attribute.
    static void ParseInlineStyle(PropertyDictionary& properties, const String& style, const String& source_path);
    // The element and its subtree as RML.
    static String ToRml(const Element* element);
};

}  // namespace Rml
