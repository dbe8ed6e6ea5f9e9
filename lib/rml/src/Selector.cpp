// Selector parsing and matching. Structural and sibling matching skips text nodes, as RCSS does.

#include "Selector.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "RmlUi/Core/ElementText.h"
#include "RmlUi/Core/StringUtilities.h"

namespace Rml {

namespace {

// The weights set the ranking id > class > tag, and specificities are sums: "div.a" is 110000 and
// "#x .a .b" is 1200000.
constexpr int tag_weight = 10'000;
constexpr int class_weight = 100'000;
constexpr int id_weight = 1'000'000;

// Text nodes are recognised only by their tag name.
bool IsText(const Element* e) { return e->GetTagName() == "#text"; }

// Is there an n >= 0 with a*n + b == position (1-based)? In 64 bits: a and b span the whole int range.
bool MatchesNth(int a, int b, int position) {
    // For odd (a=2, b=1) at position 5, diff is 4, which divides by 2 with n=2. For a=-1, b=3,
    // position 2 gives n=1 and matches, while position 4 gives n=-1 and does not.
    const int64_t diff = int64_t(position) - b;
    if (a == 0) return diff == 0;
    return diff % a == 0 && diff / a >= 0;
}

// An optionally signed decimal integer; values beyond the int range saturate, as in browsers.
bool ParseInteger(const String& t, bool sign_required, int& out) {
    size_t i = 0;
    const bool negative = !t.empty() && t[0] == '-';
    if (!t.empty() && (t[0] == '+' || t[0] == '-'))
        i = 1;
    else if (sign_required)
        return false;
    if (i >= t.size()) return false;
    // The value is clamped at every digit, so it never overflows: "99999999999" gives 2147483647
    // and "-99999999999" gives the int minimum.
    const int64_t limit = negative ? -int64_t(std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
    int64_t value = 0;
    for (; i < t.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
        value = std::min(limit, value * 10 + (t[i] - '0'));
    }
    out = int(negative ? -value : value);
    return true;
}

// Blanks are removed and letters lowercased first, so "2N + 1" parses. "3" gives a=0, b=3; "-n+3"
// gives a=-1, b=3; "n" gives a=1, b=0.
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
    if (n == String::npos) {
        a = 0;
        return ParseInteger(s, false, b);
    }
    const String as = s.substr(0, n);
    if (as.empty() || as == "+")
        a = 1;
    else if (as == "-")
        a = -1;
    else if (!ParseInteger(as, false, a))
        return false;
    // After "n" the offset needs its sign: "2n+1", not "2n1".
    const String bs = s.substr(n + 1);
    b = 0;
    return bs.empty() || ParseInteger(bs, true, b);
}

// A recursive-descent parser that reads the text by reference, so the text must outlive the
// parser. pos is the read position, and nesting is the :not depth.
class Parser {
public:
    explicit Parser(const String& text_) : text(text_) {}

    // Appends each comma-separated complex selector. A trailing comma fails because the empty
    // compound after it is rejected. On failure, out keeps what was already appended.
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
    // Bytes of 0x80 and above count as identifier characters, so UTF-8 names pass unchanged.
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
            // The end of the text, a ',' or a ')' ends the selector without consuming the
            // character, leaving it for ParseList or the :not argument.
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

    // Only the tag is lowercased; classes and the id keep their case. A later '#' replaces an
    // earlier id, so "#a#b" keeps b. A compound with no part at all fails.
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

    // The name is lowercased, and "[name]" alone leaves the operator at its default. A quoted
    // value runs to the next quote of the same kind, with no escapes. An unquoted value is an
    // identifier and may be empty, as in "[a=]".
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

    // The argument is found by balancing parentheses, so ":not(:nth-child(2))" yields
    // ":nth-child(2)".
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
            // Nesting over 8 levels of :not fails, which bounds the recursion. The inner parser
            // reads argument, a local that outlives it.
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
        // Every remaining pseudo-class takes no argument. The positional ones become nth forms
        // with a=0, b=1; only-child and only-of-type add two checks.
        if (has_argument) return false;
        if (name == "first-child") return structural(Kind::NthChild, 0, 1);
        if (name == "last-child") return structural(Kind::NthLastChild, 0, 1);
        if (name == "only-child") return structural(Kind::NthChild, 0, 1) && structural(Kind::NthLastChild, 0, 1);
        if (name == "first-of-type") return structural(Kind::NthOfType, 0, 1);
        if (name == "last-of-type") return structural(Kind::NthLastOfType, 0, 1);
        if (name == "only-of-type") return structural(Kind::NthOfType, 0, 1) && structural(Kind::NthLastOfType, 0, 1);
        if (name == "empty") return structural(Kind::Empty, 0, 0);
        // Any other name is kept and checked against the element's pseudo-class state at match
        // time.
        c.pseudo_classes.push_back(name);
        return true;
    }
};

// The attribute's value is read as a String. For "~=" words are split on spaces only: "a bb c"
// includes "bb" but not "b". "|=" with "en" matches "en" and "en-us". An empty value never matches
// "^=", "$=" or "*=".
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

// What one match of a selector against an element has learnt so far, so that no element is tried
// twice for the same compound: that keeps the match linear in the tree instead of exponential in
// the compounds. A match walks up through ancestors and back through siblings; the siblings of
// each parent it meets are listed once.
class MatchState {
public:
    // Where an element stands among its parent's element children (text nodes do not count).
    struct Place {
        const Element* parent = nullptr;  // null for an element without parent
        int index = -1;                   // 0-based; -1 when the element is no element child
    };

    // An element without a parent gets index 0, so it counts as the first and only child. A text
    // node, or a child outside the element list, gets -1. The search tries the previous answer and
    // its neighbours before a full scan.
    Place PlaceOf(const Element* element) {
        const Element* parent = element->GetParentNode();
        if (!parent) return {nullptr, 0};
        Siblings& s = SiblingsOf(parent);
        // Walks go from sibling to sibling: look beside the last answer first.
        for (int i : {s.last, s.last - 1, s.last + 1})
            if (i >= 0 && i < int(s.elements.size()) && s.elements[size_t(i)] == element) return {parent, s.last = i};
        for (size_t i = 0; i < s.elements.size(); ++i)
            if (s.elements[i] == element) return {parent, s.last = int(i)};
        return {parent, -1};
    }
    // A parentless element counts as having one sibling, itself.
    int NumSiblings(const Place& place) { return place.parent ? int(SiblingsOf(place.parent).elements.size()) : 1; }
    // The element children of the parent; the list stays valid for the whole match.
    const Vector<const Element*>& ElementChildren(const Element* parent) { return SiblingsOf(parent).elements; }
    // 1-based position among the siblings of the same tag, and their number.
    std::pair<int, int> TypePosition(const Place& place) {
        // Requires index >= 0, which MatchStructural checks. Both lists are built on the first
        // call for a parent: siblings p, div, p give positions 1, 1, 2 and counts 2, 1, 2.
        if (!place.parent) return {1, 1};
        Siblings& s = SiblingsOf(place.parent);
        if (s.type_position.empty()) {
            UnorderedMap<String, int> of_tag;
            for (const Element* e : s.elements) s.type_position.push_back(++of_tag[e->GetTagName()]);
            for (const Element* e : s.elements) s.type_count.push_back(of_tag[e->GetTagName()]);
        }
        return {s.type_position[size_t(place.index)], s.type_count[size_t(place.index)]};
    }

    // Compound index (with what is left of it) matched the element itself but not what lies beyond.
    bool Failed(const ComplexSelector& selector, int index, const Element* element) const {
        return !failed.empty() && failed.count({&selector, index, element, false}) != 0;
    }
    void SetFailed(const ComplexSelector& selector, int index, const Element* element) {
        failed.insert({&selector, index, element, false});
    }
    // Neither the element nor any of its ancestors matches compound index (with what is left of it).
    bool FailedUpwards(const ComplexSelector& selector, int index, const Element* element) const {
        return !failed.empty() && failed.count({&selector, index, element, true}) != 0;
    }
    void SetFailedUpwards(const ComplexSelector& selector, int index, const Element* element) {
        failed.insert({&selector, index, element, true});
    }
    // The siblings up to this index (from the first) do not match compound index; -1 if none is known.
    int& FailedBefore(const ComplexSelector& selector, int index, const Element* parent) {
        // Created at -1 on first use. The caller updates it through the returned reference.
        return failed_before.try_emplace({&selector, index, parent, false}, -1).first->second;
    }

private:
    struct Key {
        const ComplexSelector* selector;
        int index;
        const Element* element;
        bool upwards;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            // Mixes the two pointers with the index and the upwards flag, so keys that differ in
            // any of the four fields tend to differ in hash.
            const size_t h = std::hash<const void*>()(k.element) ^ (std::hash<const void*>()(k.selector) << 1);
            return h ^ (size_t(k.index) * 2 + size_t(k.upwards)) * size_t(0x9E3779B97F4A7C15ull);
        }
    };
    struct Siblings {
        Vector<const Element*> elements;
        int last = 0;
        Vector<int> type_position, type_count;  // made on first use
    };

    // Built once per parent per match; references stay valid because unordered_map does not move
    // its elements when it grows. The loop stops at the first null child.
    Siblings& SiblingsOf(const Element* parent) {
        auto [it, inserted] = siblings.try_emplace(parent);
        Siblings& s = it->second;
        if (!inserted) return s;
        // Non-DOM children are reachable only through the full index range; they are nobody's siblings.
        for (int i = 0; i < parent->GetNumChildren(true); ++i) {
            const Element* child = parent->GetChild(i);
            if (!child) break;
            if (!IsText(child)) s.elements.push_back(child);
        }
        return s;
    }

    std::unordered_set<Key, KeyHash> failed;
    std::unordered_map<Key, int, KeyHash> failed_before;
    UnorderedMap<const Element*, Siblings> siblings;
};

bool MatchComplex(const ComplexSelector& selector, const Element* element, MatchState& state);

bool MatchStructural(const CompoundSelector::Structural& s, const Element* element, MatchState& state) {
    using Kind = CompoundSelector::Structural::Kind;
    // :empty allows only text children with empty text; any element child, or any text, fails it.
    if (s.kind == Kind::Empty) {
        for (int i = 0; i < element->GetNumChildren(); ++i) {
            const Element* child = element->GetChild(i);
            if (!IsText(child)) return false;
            if (!static_cast<const ElementText*>(child)->GetText().empty()) return false;
        }
        return true;
    }
    const MatchState::Place place = state.PlaceOf(element);
    // Elements without a place, such as text nodes, match no positional pseudo-class.
    if (place.index < 0) return false;
    switch (s.kind) {
        case Kind::NthChild:
            return MatchesNth(s.a, s.b, place.index + 1);
        case Kind::NthLastChild:
            // The position from the end is count minus index: with 5 siblings, index 3 is second
            // from the end.
            return MatchesNth(s.a, s.b, state.NumSiblings(place) - place.index);
        case Kind::NthOfType:
            return MatchesNth(s.a, s.b, state.TypePosition(place).first);
        case Kind::NthLastOfType: {
            const auto [position, count] = state.TypePosition(place);
            return MatchesNth(s.a, s.b, count - position + 1);
        }
        case Kind::Empty:
            break;
    }
    return false;
}

bool MatchCompound(const CompoundSelector& c, const Element* element, MatchState& state) {
    // Cheap checks on the tag, id and classes come first; structural checks and negations, which
    // may build sibling lists or recurse, come last.
    if (!c.tag.empty() && element->GetTagName() != c.tag) return false;
    if (!c.id.empty() && element->GetId() != c.id) return false;
    for (const String& name : c.classes)
        if (!element->IsClassSet(name)) return false;
    for (const String& p : c.pseudo_classes)
        if (!element->IsPseudoClassSet(p)) return false;
    for (const CompoundSelector::Attribute& a : c.attributes)
        if (!MatchAttribute(a, element)) return false;
    for (const CompoundSelector::Structural& s : c.structural)
        if (!MatchStructural(s, element, state)) return false;
    // The element fails if any selector in a :not list matches it. The negation shares this
    // match's state and caches.
    for (const auto& negation : c.negations)
        for (const ComplexSelector& selector : negation->selectors)
            if (MatchComplex(selector, element, state)) return false;
    return true;
}

// Compound index and everything left of it against the element.
bool MatchFrom(const ComplexSelector& selector, int index, const Element* element, MatchState& state);

// ... against the element or one of its ancestors. The ancestors walked past are dead ends for
// every later walk of the same compound.
bool MatchUpwards(const ComplexSelector& selector, int index, const Element* start, MatchState& state) {
    Vector<const Element*> passed;
    // Climbs from start toward the root and stops at an ancestor already known to fail, since
    // everything above it has failed too. The ancestors passed are recorded only when the whole
    // climb fails.
    for (const Element* e = start; e && !state.FailedUpwards(selector, index, e); e = e->GetParentNode()) {
        if (MatchFrom(selector, index, e, state)) return true;
        passed.push_back(e);
    }
    for (const Element* e : passed) state.SetFailedUpwards(selector, index, e);
    return false;
}

// ... against one of the element siblings before the one at place. The siblings walked past are a
// run from the first one, remembered as its end.
bool MatchBefore(const ComplexSelector& selector, int index, const MatchState::Place& place, MatchState& state) {
    // Tries siblings from index-1 down to failed_before+1. A failed call at index 3 tries 2, 1 and
    // 0, then stores 2, so a later call at index 5 tries only 4 and 3.
    if (!place.parent || place.index <= 0) return false;
    int& failed_before = state.FailedBefore(selector, index, place.parent);
    const Vector<const Element*>& siblings = state.ElementChildren(place.parent);
    for (int i = place.index - 1; i > failed_before; --i)
        if (MatchFrom(selector, index, siblings[size_t(i)], state)) return true;
    failed_before = std::max(failed_before, place.index - 1);
    return false;
}

bool MatchFrom(const ComplexSelector& selector, int index, const Element* element, MatchState& state) {
    // The element must match this compound before the cache is read, because Failed entries are
    // recorded only for elements that matched it.
    if (!MatchCompound(selector.compounds[size_t(index)], element, state)) return false;
    if (index == 0) return true;
    if (state.Failed(selector, index, element)) return false;
    const int left = index - 1;
    bool matched = false;
    // combinators[left] joins compound left to compound index.
    switch (selector.combinators[size_t(left)]) {
        case Combinator::Child: {
            const Element* parent = element->GetParentNode();
            matched = parent && MatchFrom(selector, left, parent, state);
            break;
        }
        case Combinator::Descendant:
            matched = MatchUpwards(selector, left, element->GetParentNode(), state);
            break;
        case Combinator::NextSibling: {
            const MatchState::Place place = state.PlaceOf(element);
            // The previous element sibling is taken from the element-only list, so text nodes in
            // between are skipped. Index 0 or -1 has no previous sibling.
            const Element* previous =
                place.index > 0 ? state.ElementChildren(place.parent)[size_t(place.index) - 1] : nullptr;
            matched = previous && MatchFrom(selector, left, previous, state);
            break;
        }
        case Combinator::SubsequentSibling:
            matched = MatchBefore(selector, left, state.PlaceOf(element), state);
            break;
    }
    // Records that this element matched the compound but the part to its left did not, so later
    // walks skip it.
    if (!matched) state.SetFailed(selector, index, element);
    return matched;
}

bool MatchComplex(const ComplexSelector& selector, const Element* element, MatchState& state) {
    // Text nodes never match. Matching starts from the rightmost compound and moves left.
    if (selector.compounds.empty() || IsText(element)) return false;
    return MatchFrom(selector, int(selector.compounds.size()) - 1, element, state);
}

}  // namespace

bool CompoundSelector::Matches(const Element* element) const {
    // Each call uses a fresh state, so no caches carry over between calls.
    MatchState state;
    return MatchCompound(*this, element, state);
}

// "li.a:first-child" scores 10000 + 2*100000 = 210000. A :not list adds its most specific
// selector, so ":not(.a, #b)" adds 1000000.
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
    MatchState state;
    return MatchComplex(*this, element, state);
}

int ComplexSelector::Specificity() const {
    int specificity = 0;
    for (const CompoundSelector& c : compounds) specificity += c.Specificity();
    return specificity;
}

bool ParseSelectorList(const String& text, SelectorList& out) {
    Parser parser(text);
    // Text that parses to no selector counts as failure. out is not cleared first, and on failure
    // it may hold what was parsed before the error.
    return parser.ParseList(out) && !out.selectors.empty();
}

}  // namespace Rml
