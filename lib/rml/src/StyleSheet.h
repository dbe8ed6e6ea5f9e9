#pragma once
// A parsed RCSS style sheet: rules in source order.

#include "RmlUi/Core/PropertyDictionary.h"
#include "Selector.h"

namespace Rml {

struct StyleRule {
    ComplexSelector selector;
    int specificity = 0;  // the selector's weight
    int index = 0;        // position in the sheet, breaks ties
    SharedPtr<const PropertyDictionary> properties;
};

// "@decorator name : type { declarations }", kept for the decorator code.
struct DecoratorRule {
    String name;
    String type;
    Vector<std::pair<String, String>> declarations;
    int line = 0;
};

class StyleSheet {
public:
    // Parses RCSS text; errors are logged with source_path and line, and the bad parts skipped.
    static SharedPtr<StyleSheet> Parse(const String& rcss, const String& source_path, int line_offset = 0);

    const Vector<StyleRule>& GetRules() const { return rules; }
    const Vector<DecoratorRule>& GetDecoratorRules() const { return decorator_rules; }
    const String& GetSourcePath() const { return source_path; }

private:
    Vector<StyleRule> rules;
    Vector<DecoratorRule> decorator_rules;
    String source_path;
};

}  // namespace Rml
