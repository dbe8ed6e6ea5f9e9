#pragma once
// Style sheet selectors: parsing, specificity and matching against elements.

#include "RmlUi/Core/Element.h"

namespace Rml {

struct SelectorList;

// One simple-selector sequence, like "div.a#b[c]:hover".
struct CompoundSelector {
    struct Attribute {
        enum class Op { Exists, Equals, Includes, DashMatch, Prefix, Suffix, Substring };
        String name;
        Op op = Op::Exists;
        String value;
    };
    struct Structural {
        enum class Kind { NthChild, NthLastChild, NthOfType, NthLastOfType, Empty };
        Kind kind;
        int a = 0, b = 0;
    };

    String tag;  // empty means any (also for "*")
    String id;
    StringList classes;
    StringList pseudo_classes;
    Vector<Attribute> attributes;
    Vector<Structural> structural;
    Vector<SharedPtr<SelectorList>> negations;

    bool Matches(const Element* element) const;
    int Specificity() const;
};

enum class Combinator { Descendant, Child, NextSibling, SubsequentSibling };

// A complex selector: compounds joined by combinators, left to right.
struct ComplexSelector {
    Vector<CompoundSelector> compounds;
    Vector<Combinator> combinators;  // combinators[i] joins compounds[i] and compounds[i + 1]

    bool Matches(const Element* element) const;
    int Specificity() const;
};

struct SelectorList {
    Vector<ComplexSelector> selectors;
};

// Parses a comma-separated selector list; false when any selector is malformed.
bool ParseSelectorList(const String& text, SelectorList& out);

}  // namespace Rml
