// RCSS text to rules: comments, rule blocks, declarations and the @-rules this engine knows.

#include <cstring>

#include "InteractionHooks.h"
#include "RmlUi/Core/Log.h"
#include "RmlUi/Core/StringUtilities.h"
#include "RmlUi/Core/StyleSheetSpecification.h"
#include "StyleSheet.h"

namespace Rml {

namespace {

// Cursor over RCSS text that tracks the current line, counting newlines inside skipped comments
// too, so parse errors point at source lines.
class SheetReader {
public:
    SheetReader(const String& text_, int line_offset) : text(text_), line(1 + line_offset) {}

    // Reads up to one of the stop characters outside quotes, parentheses and comments. Returns the
    // stop character found (0 at the end of the text).
    char ReadUntil(const char* stops, String& out) {
        out.clear();
        char quote = 0;
        int depth = 0;
        while (pos < text.size()) {
            const char c = text[pos];
            if (!quote && c == '/' && pos + 1 < text.size() && text[pos + 1] == '*') {
                const size_t end = text.find("*/", pos + 2);
                const size_t stop = end == String::npos ? text.size() : end + 2;
                for (size_t i = pos; i < stop; ++i)
                    if (text[i] == '\n') ++line;
                pos = stop;
                out += ' ';
                continue;
            }
            ++pos;
            if (c == '\n') ++line;
            // Inside quotes every character, stop characters included, is copied until the same
            // quote character appears again.
            if (quote) {
                if (c == quote) quote = 0;
                out += c;
                continue;
            }
            if (c == '"' || c == '\'') {
                quote = c;
                out += c;
                continue;
            }
            // Stops count only outside parentheses, so the ';' in "url(a;b)" stays in the value; a
            // ')' with no open '(' leaves depth at zero.
            if (c == '(') ++depth;
            if (c == ')' && depth > 0) --depth;
            if (depth == 0 && std::strchr(stops, c)) return c;
            out += c;
        }
        return 0;
    }

    // Skips a block whose "{" was just read, nested blocks included.
    void SkipBlock() {
        // Counts braces from the one already read: for "a { b } c }" depth goes 1, 2, 1, 0, and
        // reading stops after the last '}'. Text that ends inside the block just ends the skip,
        // with no error.
        int depth = 1;
        String ignored;
        while (depth > 0) {
            const char c = ReadUntil("{}", ignored);
            if (c == 0) return;
            depth += c == '{' ? 1 : -1;
        }
    }

    int Line() const { return line; }
    bool AtEnd() const { return pos >= text.size(); }

private:
    // Held by reference, so the reader must not outlive the string given to the constructor.
    const String& text;
    size_t pos = 0;
    int line;
};

// Reads "name: value;" declarations up to the block's closing brace.
Vector<std::pair<String, String>> ReadDeclarations(SheetReader& reader, const String& path,
                                                   Vector<int>* lines = nullptr) {
    Vector<std::pair<String, String>> declarations;
    String chunk;
    while (true) {
        // Line where reading of this declaration begins, which is where the previous ';' or '{'
        // left off; it is used for this declaration's error messages.
        const int line = reader.Line();
        const char stop = reader.ReadUntil(";}", chunk);
        const String declaration = StringUtilities::StripWhitespace(chunk);
        if (!declaration.empty()) {
            // Splits at the first colon only, so "background: url(a:b)" gives name "background"
            // and value "url(a:b)"; names are lowercased and values kept as written.
            const size_t colon = declaration.find(':');
            if (colon == String::npos) {
                Log::ParseError(path, line, "Syntax error parsing property declaration '%s'.", declaration.c_str());
            } else {
                declarations.emplace_back(
                    StringUtilities::ToLower(StringUtilities::StripWhitespace(declaration.substr(0, colon))),
                    StringUtilities::StripWhitespace(declaration.substr(colon + 1)));
                // lines stays parallel to the returned declarations because an entry is added only
                // for each accepted declaration.
                if (lines) lines->push_back(line);
            }
        }
        // '{' is not a stop here, so the text of a nested block becomes part of a declaration.
        if (stop == '}' || stop == 0) {
            if (stop == 0) Log::ParseError(path, reader.Line(), "Style sheet ended inside a rule block.");
            return declarations;
        }
    }
}

}  // namespace

SharedPtr<StyleSheet> StyleSheet::Parse(const String& rcss, const String& source_path, int line_offset) {
    auto sheet = MakeShared<StyleSheet>();
    sheet->source_path = source_path;
    SheetReader reader(rcss, line_offset);
    String prelude;
    // Counts rules across the whole sheet, one per selector, so "a, b {} c {}" gives indices 0, 1
    // and 2.
    int rule_index = 0;
    while (!reader.AtEnd()) {
        const int line = reader.Line();
        const char stop = reader.ReadUntil("{};", prelude);
        const String head = StringUtilities::StripWhitespace(prelude);
        if (stop == 0) {
            if (!head.empty())
                Log::ParseError(source_path, line, "Style sheet ended before the block of '%s'.", head.c_str());
            break;
        }
        // A bare ';' with nothing before it is skipped silently, while a stray '}' is always
        // reported.
        if (stop == '}' || stop == ';') {
            if (!head.empty() || stop == '}')
                Log::ParseError(source_path, line, "Unexpected '%c' after '%s'; skipped.", stop, head.c_str());
            continue;
        }
        // stop == '{'
        if (!head.empty() && head[0] == '@') {
            // The at-rule name runs to the first whitespace: "@decorator glow : shadow" gives
            // at_name "decorator" and rest "glow : shadow".
            const size_t name_end = head.find_first_of(" \t\r\n", 1);
            const String at_name =
                StringUtilities::ToLower(head.substr(1, name_end == String::npos ? String::npos : name_end - 1));
            const String rest =
                name_end == String::npos ? String() : StringUtilities::StripWhitespace(head.substr(name_end));
            if (at_name == "spritesheet") {
                auto declarations = ReadDeclarations(reader, source_path);
                Detail::AddSpritesheet(rest, source_path, declarations, line);
            } else if (at_name == "decorator") {
                DecoratorRule rule;
                const size_t colon = rest.find(':');
                rule.line = line;
                // The declarations are read before the header is checked, so an invalid header
                // still consumes its whole block.
                rule.declarations = ReadDeclarations(reader, source_path);
                if (colon == String::npos) {
                    Log::ParseError(source_path, line, "Decorator rule '%s' needs 'name : type'.", rest.c_str());
                    continue;
                }
                rule.name = StringUtilities::StripWhitespace(rest.substr(0, colon));
                rule.type = StringUtilities::StripWhitespace(rest.substr(colon + 1));
                sheet->decorator_rules.push_back(std::move(rule));
            } else {
                // @keyframes, @media and others are not supported by this engine.
                Log::ParseError(source_path, line, "The at-rule '@%s' is not supported; its block is skipped.",
                                at_name.c_str());
                reader.SkipBlock();
            }
            continue;
        }

        SelectorList selectors;
        Vector<int> lines;
        // Read before the selector is validated, so a rule with a bad selector is skipped together
        // with its block.
        auto declarations = ReadDeclarations(reader, source_path, &lines);
        if (head.empty() || !ParseSelectorList(head, selectors)) {
            Log::ParseError(source_path, line, "Invalid selector '%s'; the rule is skipped.", head.c_str());
            continue;
        }
        // One dictionary is shared by every selector of the list, with a source that records the
        // path, line and selector text.
        auto properties = MakeShared<PropertyDictionary>();
        auto source = MakeShared<PropertySource>(source_path, line, head);
        for (size_t i = 0; i < declarations.size(); ++i) {
            const auto& [name, value] = declarations[i];
            PropertyDictionary parsed;
            // Each declaration is parsed into its own dictionary because a shorthand can expand to
            // several properties; a failed one is logged at its own line and the rest of the rule
            // is kept.
            if (!StyleSheetSpecification::ParsePropertyDeclaration(parsed, name, value)) {
                Log::ParseError(source_path, lines[i], "Syntax error parsing property declaration '%s: %s;'.",
                                name.c_str(), value.c_str());
                continue;
            }
            for (const auto& [pid, property] : parsed.GetProperties()) {
                Property copy = property;
                copy.source = source;
                properties->SetProperty(pid, copy);
            }
        }
        for (ComplexSelector& selector : selectors.selectors) {
            StyleRule rule;
            // Specificity is read before the selector is moved out of the list.
            rule.specificity = selector.Specificity();
            rule.selector = std::move(selector);
            rule.index = rule_index++;
            rule.properties = properties;
            sheet->rules.push_back(std::move(rule));
        }
    }
    return sheet;
}

}  // namespace Rml
