// Selector parsing and matching. Structural and sibling matching skips text nodes, as RCSS does.

#include "Selector.h"

#include <cctype>

#include "RmlUi/Core/ElementText.h"
#include "RmlUi/Core/StringUtilities.h"

namespace Rml {

namespace {

constexpr int tag_weight = 10'000;
constexpr int class_weight = 100'000;
constexpr int id_weight = 1'000'000;

bool IsText(const Element* e) { return e->GetTagName() == "#text"; }

// Siblings that count for structural selectors: the parent's DOM children except text nodes.
Vector<const Element*> ElementSiblings(const Element* element) {
    Vector<const Element*> list;
    const Element* parent = element->GetParentNode();
    if (!parent) return {element};
    for (int i = 0; i < parent->GetNumChildren(true); ++i) {
        const Element* child = parent->GetChild(i);
        if (!child) {
            // Non-DOM children are reachable only through the full index range.
            break;
        }
        if (!IsText(child)) list.push_back(child);
    }
    return list;
}

bool MatchesNth(int a, int b, int position) {
    // position is 1-based; is there an n >= 0 with a*n + b == position?
    if (a == 0) return position == b;
    const int diff = position - b;
    if (diff % a != 0) return false;
    return diff / a >= 0;
}

bool ParseNth(const String& raw, int& a, int& b) {
    String s;
    for (char c : raw)
        if (!StringUtilities::IsWhitespace(c)) s += char(std::tolower(static_cast<unsigned char>(c)));
    if (s == "odd") {
        a = 2;
        b = 1;
        return true;
    }
    if (s == "even") {
        a = 2;
        b = 0;
        return true;
    }
    const size_t n = s.find('n');
    auto parse_int = [](const String& t, int& out) {
        if (t.empty()) return false;
        size_t i = 0;
        if (t[0] == '+' || t[0] == '-') i = 1;
        if (i >= t.size()) return false;
        for (size_t j = i; j < t.size(); ++j)
            if (!std::isdigit(static_cast<unsigned char>(t[j]))) return false;
        out = std::stoi(t);
        return true;
    };
    if (n == String::npos) {
        a = 0;
        return parse_int(s, b);
    }
    const String as = s.substr(0, n);
    if (as.empty() || as == "+")
        a = 1;
    else if (as == "-")
        a = -1;
    else if (!parse_int(as, a))
        return false;
    const String bs = s.substr(n + 1);
    b = 0;
    return bs.empty() || parse_int(bs, b);
}

class Parser {
public:
    explicit Parser(const String& text_) : text(text_) {}

    bool ParseList(SelectorList& out) {
        while (true) {
            SkipSpace();
            ComplexSelector complex;
            if (!ParseComplex(complex)) return false;
            out.selectors.push_back(std::move(complex));
            SkipSpace();
            if (pos >= text.size()) return true;
            if (text[pos] != ',') return false;
            ++pos;
        }
    }

private:
    const String& text;
    size_t pos = 0;
    int nesting = 0;

    void SkipSpace() {
        while (pos < text.size() && StringUtilities::IsWhitespace(text[pos])) ++pos;
    }
    static bool IsIdentChar(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
               static_cast<unsigned char>(c) >= 0x80;
    }
    String Ident() {
        const size_t start = pos;
        while (pos < text.size() && IsIdentChar(text[pos])) ++pos;
        return text.substr(start, pos - start);
    }

    bool ParseComplex(ComplexSelector& complex) {
        CompoundSelector compound;
        if (!ParseCompound(compound)) return false;
        complex.compounds.push_back(std::move(compound));
        while (true) {
            const size_t before = pos;
            SkipSpace();
            if (pos >= text.size() || text[pos] == ',' || text[pos] == ')') {
                pos = pos >= text.size() ? pos : pos;
                return true;
            }
            Combinator combinator = Combinator::Descendant;
            if (text[pos] == '>') {
                combinator = Combinator::Child;
                ++pos;
            } else if (text[pos] == '+') {
                combinator = Combinator::NextSibling;
                ++pos;
            } else if (text[pos] == '~') {
                combinator = Combinator::SubsequentSibling;
                ++pos;
            } else if (pos == before)
                return false;  // two compounds without space between
            SkipSpace();
            CompoundSelector next;
            if (!ParseCompound(next)) return false;
            complex.combinators.push_back(combinator);
            complex.compounds.push_back(std::move(next));
        }
    }

    bool ParseCompound(CompoundSelector& c) {
        bool any = false;
        if (pos < text.size() && text[pos] == '*') {
            ++pos;  // the universal selector: the tag stays empty
            any = true;
        } else if (pos < text.size() && IsIdentChar(text[pos])) {
            c.tag = StringUtilities::ToLower(Ident());
            any = true;
        }
        while (pos < text.size()) {
            const char ch = text[pos];
            if (ch == '.') {
                ++pos;
                String name = Ident();
                if (name.empty()) return false;
                c.classes.push_back(name);
            } else if (ch == '#') {
                ++pos;
                String name = Ident();
                if (name.empty()) return false;
                c.id = name;
            } else if (ch == '[') {
                ++pos;
                if (!ParseAttribute(c)) return false;
            } else if (ch == ':') {
                ++pos;
                if (pos < text.size() && text[pos] == ':') return false;  // pseudo-elements are not supported
                if (!ParsePseudo(c)) return false;
            } else {
                break;
            }
            any = true;
        }
        return any;
    }

    bool ParseAttribute(CompoundSelector& c) {
        SkipSpace();
        CompoundSelector::Attribute attribute;
        attribute.name = StringUtilities::ToLower(Ident());
        if (attribute.name.empty()) return false;
        SkipSpace();
        if (pos >= text.size()) return false;
        using Op = CompoundSelector::Attribute::Op;
        if (text[pos] == ']') {
            ++pos;
            c.attributes.push_back(attribute);
            return true;
        }
        const char op = text[pos];
        if (op == '=') {
            attribute.op = Op::Equals;
            ++pos;
        } else if (pos + 1 < text.size() && text[pos + 1] == '=') {
            switch (op) {
                case '~':
                    attribute.op = Op::Includes;
                    break;
                case '|':
                    attribute.op = Op::DashMatch;
                    break;
                case '^':
                    attribute.op = Op::Prefix;
                    break;
                case '$':
                    attribute.op = Op::Suffix;
                    break;
                case '*':
                    attribute.op = Op::Substring;
                    break;
                default:
                    return false;
            }
            pos += 2;
        } else {
            return false;
        }
        SkipSpace();
        if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
            const char quote = text[pos++];
            const size_t end = text.find(quote, pos);
            if (end == String::npos) return false;
            attribute.value = text.substr(pos, end - pos);
            pos = end + 1;
        } else {
            attribute.value = Ident();
        }
        SkipSpace();
        if (pos >= text.size() || text[pos] != ']') return false;
        ++pos;
        c.attributes.push_back(attribute);
        return true;
    }

    bool ParsePseudo(CompoundSelector& c) {
        const String name = StringUtilities::ToLower(Ident());
        if (name.empty()) return false;
        String argument;
        bool has_argument = false;
        if (pos < text.size() && text[pos] == '(') {
            int depth = 1;
            const size_t start = ++pos;
            while (pos < text.size() && depth > 0) {
                if (text[pos] == '(') ++depth;
                if (text[pos] == ')') --depth;
                ++pos;
            }
            if (depth != 0) return false;
            argument = text.substr(start, pos - start - 1);
            has_argument = true;
        }
        using Kind = CompoundSelector::Structural::Kind;
        auto structural = [&](Kind kind, int a, int b) {
            c.structural.push_back({kind, a, b});
            return true;
        };
        if (name == "not") {
            if (!has_argument || nesting > 8) return false;
            auto list = MakeShared<SelectorList>();
            Parser inner(argument);
            inner.nesting = nesting + 1;
            if (!inner.ParseList(*list)) return false;
            c.negations.push_back(list);
            return true;
        }
        if (name == "nth-child" || name == "nth-last-child" || name == "nth-of-type" || name == "nth-last-of-type") {
            int a = 0, b = 0;
            if (!has_argument || !ParseNth(argument, a, b)) return false;
            const Kind kind = name == "nth-child"        ? Kind::NthChild
                              : name == "nth-last-child" ? Kind::NthLastChild
                              : name == "nth-of-type"    ? Kind::NthOfType
                                                         : Kind::NthLastOfType;
            return structural(kind, a, b);
        }
        if (has_argument) return false;
        if (name == "first-child") return structural(Kind::NthChild, 0, 1);
        if (name == "last-child") return structural(Kind::NthLastChild, 0, 1);
        if (name == "only-child") return structural(Kind::NthChild, 0, 1) && structural(Kind::NthLastChild, 0, 1);
        if (name == "first-of-type") return structural(Kind::NthOfType, 0, 1);
        if (name == "last-of-type") return structural(Kind::NthLastOfType, 0, 1);
        if (name == "only-of-type") return structural(Kind::NthOfType, 0, 1) && structural(Kind::NthLastOfType, 0, 1);
        if (name == "empty") return structural(Kind::Empty, 0, 0);
        c.pseudo_classes.push_back(name);
        return true;
    }
};

bool MatchAttribute(const CompoundSelector::Attribute& attribute, const Element* element) {
    const Variant* v = element->GetAttribute(attribute.name);
    if (!v) return false;
    using Op = CompoundSelector::Attribute::Op;
    if (attribute.op == Op::Exists) return true;
    const String value = v->Get<String>();
    const String& want = attribute.value;
    switch (attribute.op) {
        case Op::Equals:
            return value == want;
        case Op::Includes: {
            size_t i = 0;
            while (i < value.size()) {
                while (i < value.size() && value[i] == ' ') ++i;
                size_t j = i;
                while (j < value.size() && value[j] != ' ') ++j;
                if (j > i && value.compare(i, j - i, want) == 0 && j - i == want.size()) return true;
                i = j;
            }
            return false;
        }
        case Op::DashMatch:
            return value == want || StringUtilities::StartsWith(value, want + "-");
        case Op::Prefix:
            return !want.empty() && StringUtilities::StartsWith(value, want);
        case Op::Suffix:
            return !want.empty() && value.size() >= want.size() &&
                   value.compare(value.size() - want.size(), want.size(), want) == 0;
        case Op::Substring:
            return !want.empty() && value.find(want) != String::npos;
        default:
            return false;
    }
}

bool MatchStructural(const CompoundSelector::Structural& s, const Element* element) {
    using Kind = CompoundSelector::Structural::Kind;
    if (s.kind == Kind::Empty) {
        for (int i = 0; i < element->GetNumChildren(); ++i) {
            const Element* child = element->GetChild(i);
            if (!IsText(child)) return false;
            if (!static_cast<const ElementText*>(child)->GetText().empty()) return false;
        }
        return true;
    }
    const Vector<const Element*> siblings = ElementSiblings(element);
    int position = 0, count = 0;
    const bool of_type = s.kind == Kind::NthOfType || s.kind == Kind::NthLastOfType;
    for (const Element* sibling : siblings) {
        if (of_type && sibling->GetTagName() != element->GetTagName()) continue;
        ++count;
        if (sibling == element) position = count;
    }
    if (position == 0) return false;
    const bool from_end = s.kind == Kind::NthLastChild || s.kind == Kind::NthLastOfType;
    return MatchesNth(s.a, s.b, from_end ? count - position + 1 : position);
}

const Element* PreviousElementSibling(const Element* element) {
    const Element* parent = element->GetParentNode();
    if (!parent) return nullptr;
    const Element* previous = nullptr;
    for (int i = 0; i < parent->GetNumChildren(true); ++i) {
        const Element* child = parent->GetChild(i);
        if (!child) break;
        if (child == element) return previous;
        if (!IsText(child)) previous = child;
    }
    return nullptr;
}

bool MatchFrom(const ComplexSelector& selector, int index, const Element* element) {
    if (!selector.compounds[size_t(index)].Matches(element)) return false;
    if (index == 0) return true;
    const Combinator combinator = selector.combinators[size_t(index) - 1];
    switch (combinator) {
        case Combinator::Child: {
            const Element* parent = element->GetParentNode();
            return parent && MatchFrom(selector, index - 1, parent);
        }
        case Combinator::Descendant:
            for (const Element* a = element->GetParentNode(); a; a = a->GetParentNode())
                if (MatchFrom(selector, index - 1, a)) return true;
            return false;
        case Combinator::NextSibling: {
            const Element* previous = PreviousElementSibling(element);
            return previous && MatchFrom(selector, index - 1, previous);
        }
        case Combinator::SubsequentSibling:
            for (const Element* p = PreviousElementSibling(element); p; p = PreviousElementSibling(p))
                if (MatchFrom(selector, index - 1, p)) return true;
            return false;
    }
    return false;
}

}  // namespace

bool CompoundSelector::Matches(const Element* element) const {
    if (!tag.empty() && element->GetTagName() != tag) return false;
    if (!id.empty() && element->GetId() != id) return false;
    for (const String& c : classes)
        if (!element->IsClassSet(c)) return false;
    for (const String& p : pseudo_classes)
        if (!element->IsPseudoClassSet(p)) return false;
    for (const Attribute& a : attributes)
        if (!MatchAttribute(a, element)) return false;
    for (const Structural& s : structural)
        if (!MatchStructural(s, element)) return false;
    for (const auto& negation : negations)
        for (const ComplexSelector& selector : negation->selectors)
            if (selector.Matches(element)) return false;
    return true;
}

int CompoundSelector::Specificity() const {
    int specificity = 0;
    if (!tag.empty()) specificity += tag_weight;
    if (!id.empty()) specificity += id_weight;
    specificity += class_weight * int(classes.size() + pseudo_classes.size() + attributes.size() + structural.size());
    // :not() counts its most specific argument.
    for (const auto& negation : negations) {
        int best = 0;
        for (const ComplexSelector& selector : negation->selectors) best = std::max(best, selector.Specificity());
        specificity += best;
    }
    return specificity;
}

bool ComplexSelector::Matches(const Element* element) const {
    if (compounds.empty() || IsText(element)) return false;
    return MatchFrom(*this, int(compounds.size()) - 1, element);
}

int ComplexSelector::Specificity() const {
    int specificity = 0;
    for (const CompoundSelector& c : compounds) specificity += c.Specificity();
    return specificity;
}

bool ParseSelectorList(const String& text, SelectorList& out) {
    Parser parser(text);
    return parser.ParseList(out) && !out.selectors.empty();
}

}  // namespace Rml
