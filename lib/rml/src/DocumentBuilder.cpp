// RML documents: <head> (title, linked and inline style sheets) and <body>, parsed with pugixml.
// Text goes through the system interface's translation before its entities are decoded.

#include "DocumentBuilder.h"

#include <pugixml.hpp>

#include "CoreState.h"
#include "ElementAccess.h"
#include "InteractionHooks.h"
#include "RmlUi/Core/ElementText.h"
#include "RmlUi/Core/Log.h"
#include "RmlUi/Core/StringUtilities.h"
#include "RmlUi/Core/StyleSheetSpecification.h"
#include "StyleSheet.h"
#include "StyleSheetCache.h"
#include "Utf8.h"

namespace Rml {

namespace {

// The combined flags leave both comments and escape processing off. As a result, pugixml keeps
// entities as written, and DecodeEntities decodes them after translation.
constexpr unsigned parse_options =
    (pugi::parse_default | pugi::parse_comments) & ~pugi::parse_escapes & ~pugi::parse_comments;

// Decodes the five XML named entities, &nbsp;, and decimal or hex numeric references into UTF-8.
// Anything unrecognised stays as written: "&copy;" is copied literally, while "&#x41;" becomes
// "A".
String DecodeEntities(const String& text) {
    if (text.find('&') == String::npos) return text;
    String out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const size_t end = text.find(';', i);
        // A missing semicolon, or one more than 12 characters away, means the ampersand is plain
        // text.
        if (end == String::npos || end - i > 12) {
            out += text[i];
            continue;
        }
        const String name = text.substr(i + 1, end - i - 1);
        char32_t code = 0;
        if (name == "lt")
            code = '<';
        else if (name == "gt")
            code = '>';
        else if (name == "amp")
            code = '&';
        else if (name == "quot")
            code = '"';
        else if (name == "apos")
            code = '\'';
        else if (name == "nbsp")
            code = 0xA0;
        else if (name.size() > 1 && name[0] == '#') {
            // "#x" or "#X" selects base 16, so "#x41" parses "41" as 65; otherwise the digits are
            // read as decimal.
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const String digits = name.substr(hex ? 2 : 1);
            char* stop = nullptr;
            const unsigned long value = digits.empty() ? 0 : std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
            // The whole digit string must parse, and the value must be a valid Unicode scalar:
            // above zero, at most 0x10FFFF and outside the surrogate range.
            if (stop && *stop == '\0' && value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF))
                code = char32_t(value);
        }
        // Zero means unrecognised. Only the ampersand is copied and the scan resumes at the next
        // character, so the entity name follows as ordinary text.
        if (code == 0) {
            out += text[i];
            continue;
        }
        Utf8::Append(out, code);
        // Jumps to the semicolon; the loop increment then moves past it.
        i = end;
    }
    return out;
}

bool IsWhitespaceOnly(const String& text) {
    for (char c : text)
        if (!StringUtilities::IsWhitespace(c)) return false;
    return true;
}

// Returns the 1-based line number of a byte offset by counting the newlines before it. Offsets
// past the end count the whole buffer, and negative ones give 1.
int LineOf(const String& buffer, ptrdiff_t offset) {
    int line = 1;
    for (ptrdiff_t i = 0; i < offset && i < ptrdiff_t(buffer.size()); ++i)
        if (buffer[size_t(i)] == '\n') ++line;
    return line;
}

// Turns pugixml nodes into elements under a parent. It holds references to the path and buffer,
// which must outlive it.
class Builder {
public:
    Builder(const String& source_path_, const String& buffer_) : source_path(source_path_), buffer(buffer_) {}

    // Text and CDATA nodes become text elements, and element nodes are created recursively.
    // Comments and other node kinds are skipped.
    void BuildChildren(Element* parent, const pugi::xml_node& node, int depth) {
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                AddText(parent, child.value(), depth, child.type() == pugi::node_cdata);
            } else if (child.type() == pugi::node_element) {
                // Deeply nested input is cut off rather than risking the stack.
                if (depth > 256) {
                    Log::ParseError(source_path, LineOf(buffer, child.offset_debug()),
                                    "Elements nested too deeply; the rest is skipped.");
                    // Returning here also drops the remaining siblings at this level.
                    return;
                }
                ElementPtr element = CreateElement(child.name());
                SetAttributes(element.get(), child);
                // The element is attached before the hook runs and before its children are built,
                // so both see it in the tree with its owner document set.
                Element* raw = parent->AppendChild(std::move(element));
                Detail::OnElementAttributesParsed(raw);
                BuildChildren(raw, child, depth + 1);
            }
        }
    }

    static void SetAttributes(Element* element, const pugi::xml_node& node) {
        ElementAttributes attributes;
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
            attributes[StringUtilities::ToLower(a.name())] = DecodeEntities(a.value());
        // With no attributes SetAttributes is not called, so no attribute change is reported.
        if (!attributes.empty()) element->SetAttributes(attributes);
    }

    void AddText(Element* parent, const String& raw, int depth, bool cdata) {
        String translated = raw;
        // TranslateString writes into its first argument. Without a system interface the text
        // stays as parsed.
        if (SystemInterface* system = GetCoreState().system_interface) system->TranslateString(translated, raw);
        // Text is dropped only when the translated result is all whitespace.
        if (IsWhitespaceOnly(translated)) return;
        // A translation may bring markup with it.
        if (!cdata && translated.find('<') != String::npos && depth < 64) {
            pugi::xml_document fragment;
            const auto result =
                fragment.load_buffer(translated.data(), translated.size(), parse_options | pugi::parse_fragment);
            if (result) {
                // The fragment's nodes go under the same parent the text would have used. A
                // fragment that fails to parse falls through and is kept as text.
                BuildChildren(parent, fragment, depth + 1);
                return;
            }
        }
        auto text = MakeUnique<ElementText>();
        // CDATA text is kept verbatim; other text has its entities decoded.
        text->SetText(cdata ? translated : DecodeEntities(translated));
        ElementText* raw_text = static_cast<ElementText*>(parent->AppendChild(std::move(text)));
        // The undecoded translated text is passed on, so data expressions are read exactly as
        // written.
        if (translated.find("{{") != String::npos) Detail::OnTextWithDataExpression(raw_text, translated);
    }

    static ElementPtr CreateElement(const String& tag) {
        const String name = StringUtilities::ToLower(tag);
        // Registered custom element types take precedence; any other tag becomes a plain Element.
        if (ElementPtr custom = Detail::InstanceCustomElement(name)) return custom;
        return MakeUnique<Element>(name);
    }

private:
    const String& source_path;
    const String& buffer;
};

// Handles the <head> children in order, appending each linked or inline sheet to sheets in
// document order. Unknown or unsupported elements are logged and skipped.
void ParseHead(ElementDocument* document, const pugi::xml_node& head, const String& source_path, const String& buffer,
               Vector<SharedPtr<StyleSheet>>& sheets) {
    SystemInterface* system = GetCoreState().system_interface;
    for (pugi::xml_node node = head.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) continue;
        const String name = StringUtilities::ToLower(node.name());
        const int line = LineOf(buffer, node.offset_debug());
        if (name == "title") {
            // Only the direct text of <title> is used: it is translated first, then decoded.
            String title = node.child_value(), translated = title;
            if (system) system->TranslateString(translated, title);
            document->SetTitle(DecodeEntities(translated));
        } else if (name == "link") {
            const String type = StringUtilities::ToLower(DecodeEntities(node.attribute("type").value()));
            const String href = DecodeEntities(node.attribute("href").value());
            // A link without a type but with a relation (an icon, a stylesheet for browsers) holds
            // nothing the engine reads.
            if (type.empty() && node.attribute("rel")) {
                Log::Message(Log::LT_DEBUG, "%s:%d: <link rel=\"%s\"> without a type is ignored.", source_path.c_str(),
                             line, node.attribute("rel").value());
                continue;
            }
            // This branch is also reached by a link that has neither a type nor a rel.
            if (type.empty() || href.empty()) {
                Log::ParseError(source_path, line, "A <link> needs both a type and an href.");
                continue;
            }
            // The type is compared after lowercasing, so "TEXT/CSS" is accepted.
            if (type != "text/rcss" && type != "text/css") {
                Log::ParseError(source_path, line, "The link type '%s' is not supported.", type.c_str());
                continue;
            }
            String path = href;
            // Without a system interface the href is used as given.
            if (system) system->JoinPath(path, source_path, href);
            // A sheet that fails to load is left out of the list.
            if (SharedPtr<StyleSheet> sheet = StyleSheetCache::Load(path)) sheets.push_back(sheet);
        } else if (name == "style") {
            String text;
            // Only direct text and CDATA children are concatenated; elements nested inside <style>
            // are ignored.
            for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
                if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
            // Inline sheets keep "&gt;" (child combinator written as an entity) readable.
            sheets.push_back(StyleSheet::Parse(DecodeEntities(text), source_path, line - 1));
        } else if (name == "meta") {
            Log::Message(Log::LT_DEBUG, "%s:%d: <meta> is ignored.", source_path.c_str(), line);
        } else if (name == "script") {
            Log::ParseError(source_path, line, "Scripts are not supported; <script> is ignored.");
        } else {
            Log::ParseError(source_path, line, "The element <%s> is not allowed in <head>; ignored.", name.c_str());
        }
    }
}

// Writes text elements escaped, and other elements as tags with their attributes, recursing into
// the children.
void SerialiseElement(const Element* element, String& out) {
    // Text elements are recognised by the "#text" tag name.
    if (element->GetTagName() == "#text") {
        for (char c : static_cast<const ElementText*>(element)->GetText()) {
            if (c == '<')
                out += "&lt;";
            else if (c == '>')
                out += "&gt;";
            else if (c == '&')
                out += "&amp;";
            else
                out += c;
        }
        return;
    }
    out += '<';
    out += element->GetTagName();
    for (const auto& [name, value] : element->GetAttributes()) {
        out += ' ';
        out += name;
        out += "=\"";
        // Attribute values are converted to strings and escaped to fit inside double quotes.
        for (char c : value.Get<String>()) {
            if (c == '"')
                out += "&quot;";
            else if (c == '&')
                out += "&amp;";
            else if (c == '<')
                out += "&lt;";
            else
                out += c;
        }
        out += '"';
    }
    // Childless elements are written self-closed, e.g. <img src="a.png"/>.
    if (element->GetNumChildren() == 0) {
        out += "/>";
        return;
    }
    out += '>';
    for (int i = 0; i < element->GetNumChildren(); ++i) SerialiseElement(element->GetChild(i), out);
    out += "</";
    out += element->GetTagName();
    out += '>';
}

}  // namespace

void DocumentBuilder::BuildDocument(ElementDocument* document, const String& rml, const String& source_path,
                                    const String& source_url) {
    pugi::xml_document xml;
    const pugi::xml_parse_result result = xml.load_buffer(rml.data(), rml.size(), parse_options);
    // A parse error is logged, but building continues with whatever pugixml produced.
    if (!result) {
        Log::ParseError(source_path, LineOf(rml, result.offset), "Failed to parse the document: %s.",
                        result.description());
    }

    pugi::xml_node root = xml.child("rml");
    // Without an <rml> root, head and body are looked for at the top level.
    if (!root) root = xml;
    pugi::xml_node head = root.child("head");
    pugi::xml_node body = root.child("body");

    Vector<SharedPtr<StyleSheet>> sheets;
    if (head) {
        // The source URL is taken when the head is read, so a document without <head> has none.
        ElementAccess::DocumentOf(document).source_url = source_url;
        ParseHead(document, head, source_path, rml, sheets);
    }
    // Replaces the document's sheet list, even when the new list is empty.
    ElementAccess::DocumentOf(document).style_sheets = std::move(sheets);
    if (!body) {
        // The message is skipped when parsing already failed, since that error has been logged.
        if (result) Log::ParseError(source_path, -1, "The document has no <body>.");
        return;
    }
    Builder builder(source_path, rml);
    // The body's attributes are set on the document element itself; the body gets no element of
    // its own.
    builder.SetAttributes(document, body);
    Detail::OnElementAttributesParsed(document);
    builder.BuildChildren(document, body, 0);
}

void DocumentBuilder::ParseInner(Element* parent, const String& rml) {
    pugi::xml_document xml;
    const pugi::xml_parse_result result = xml.load_buffer(rml.data(), rml.size(), parse_options | pugi::parse_fragment);
    // The owner's source URL serves as the path in parse error messages. A parent without an owner
    // document logs with an empty path.
    const String path = parent->GetOwnerDocument() ? parent->GetOwnerDocument()->GetSourceURL() : String();
    if (!result) Log::ParseError(path, LineOf(rml, result.offset), "Failed to parse RML: %s.", result.description());
    Builder builder(path, rml);
    // Parsed nodes are appended after any existing children.
    builder.BuildChildren(parent, xml, 0);
}

// Splits the style on ';' and parses each "name: value" pair. Bad declarations are logged and
// skipped; valid ones are set into properties, with later ones overriding earlier ones.
void DocumentBuilder::ParseInlineStyle(PropertyDictionary& properties, const String& style, const String& source_path) {
    StringList declarations;
    StringUtilities::ExpandString(declarations, style, ';');
    auto source = MakeShared<PropertySource>(source_path, -1, "style");
    for (const String& declaration : declarations) {
        // The split is at the first colon, so the value may itself contain colons.
        const size_t colon = declaration.find(':');
        if (colon == String::npos) {
            Log::Message(Log::LT_WARNING, "Syntax error parsing inline style '%s'.", declaration.c_str());
            continue;
        }
        const String name = StringUtilities::ToLower(StringUtilities::StripWhitespace(declaration.substr(0, colon)));
        const String value = StringUtilities::StripWhitespace(declaration.substr(colon + 1));
        PropertyDictionary parsed;
        if (!StyleSheetSpecification::ParsePropertyDeclaration(parsed, name, value)) {
            Log::Message(Log::LT_WARNING, "Syntax error parsing inline property declaration '%s: %s;'.", name.c_str(),
                         value.c_str());
            continue;
        }
        for (const auto& [id, property] : parsed.GetProperties()) {
            Property copy = property;
            // All properties from one style string share a single source record named "style",
            // with no line number.
            copy.source = source;
            properties.SetProperty(id, copy);
        }
    }
}

// Serialises the element itself, not just its children, e.g. <div class="a">x</div>.
String DocumentBuilder::ToRml(const Element* element) {
    String out;
    SerialiseElement(element, out);
    return out;
}

}  // namespace Rml
