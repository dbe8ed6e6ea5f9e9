/*
 * Compiles data-binding text into a small syntax tree and evaluates it against a DataModel. A
 * Lexer turns characters into Tokens, and a recursive-descent Parser pulls them one at a time.
 * With each token it tells the lexer whether an operand is expected, so '-' is read either as a
 * sign or as subtraction. Parse runs in expression mode, one value-producing expression, or in
 * event mode, a ';'-separated list of assignments and callbacks; it also records each top-level
 * variable name the text reads. Evaluate walks the first tree, converting Variants through
 * ToNumber, ToBool and ToText, while Execute runs event statements against a model and an event.
 */
#include "DataExpression.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "DataModel.h"
#include "RmlUi/Core/Event.h"
#include "RmlUi/Core/Log.h"
#include "RmlUi/Core/StringUtilities.h"

namespace Rml {

// ---- Syntax tree ---------------------------------------------------------------------------------

struct DataExpression::Node {
    // Children by kind: Not has one operand, Binary left then right, Ternary the condition then
    // both branches, Call its arguments with any piped value first, Assign the value, Callback its
    // arguments; Literal, Variable and EventParameter have none.
    enum Kind { Literal, Variable, EventParameter, Not, Binary, Ternary, Call, Assign, Callback };
    Kind kind = Literal;
    Variant value;  // Literal
    String name;    // Variable, EventParameter, Call, Assign, Callback; Binary: the operator
    Vector<UniquePtr<Node>> children;
};

using Node = DataExpression::Node;

namespace {

UniquePtr<Node> MakeNode(Node::Kind kind) {
    auto node = MakeUnique<Node>();
    node->kind = kind;
    return node;
}

// ---- Values --------------------------------------------------------------------------------------

bool IsText(const Variant& v) { return v.GetType() == Variant::STRING; }

// An empty Variant counts as zero; other types go through Variant::Get with 0.0 as the fallback
// argument.
double ToNumber(const Variant& v) {
    if (v.GetType() == Variant::NONE) return 0.0;
    return v.Get<double>(0.0);
}

// Strings are false only when empty, "0" or "false", so 'no' is true; every other type is true
// when its number is non-zero.
bool ToBool(const Variant& v) {
    switch (v.GetType()) {
        case Variant::NONE:
            return false;
        case Variant::STRING: {
            const String s = v.Get<String>();
            return !s.empty() && s != "0" && s != "false";
        }
        default:
            return ToNumber(v) != 0.0;
    }
}

// Arithmetic works in double; ToText prints whole numbers without decimals.
Variant NumberResult(double d) { return Variant(d); }

// Precision is clamped to 0..32. Trimming applies only when a '.' was printed, so precision 0
// keeps '100' intact; with precision 3 and trimming, 2.5 prints '2.500' then becomes '2.5', and
// 3.0 goes '3.000', '3.', '3'.
String FormatNumber(double value, int precision, bool remove_trailing_zeros) {
    if (precision < 0) precision = 0;
    if (precision > 32) precision = 32;
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), "%.*f", precision, value);
    String s = buffer;
    if (remove_trailing_zeros && s.find('.') != String::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    // A small negative such as -0.0001 at precision 3 with trimming becomes '-0.000', then '-0',
    // which is written as '0'.
    if (s == "-0") s = "0";
    return s;
}

// ---- Tokens --------------------------------------------------------------------------------------

struct Token {
    enum Type { End, Name, Number, Text, Operator } type = End;
    String text;
    double number = 0;
};

// Holds a reference to the text, so it must not outlive the string handed to it;
// DataExpression::Parse keeps the text alive for the whole parse.
class Lexer {
public:
    explicit Lexer(const String& text) : text_(text) {}

    // Fills token with the next token after whitespace and returns true, giving an End token once
    // the text is used up; returns false with error set on a bad number, an unterminated string or
    // an unknown character.
    bool Next(Token& token, String& error) {
        while (pos_ < text_.size() && std::isspace((unsigned char)text_[pos_])) ++pos_;
        token = Token{};
        if (pos_ >= text_.size()) return true;
        const char c = text_[pos_];
        // Names may contain '.', '[' and ']', so a path like items[2].name arrives as one Name
        // token.
        if (std::isalpha((unsigned char)c) || c == '_') {
            size_t start = pos_;
            while (pos_ < text_.size() && (std::isalnum((unsigned char)text_[pos_]) || text_[pos_] == '_' ||
                                           text_[pos_] == '.' || text_[pos_] == '[' || text_[pos_] == ']'))
                ++pos_;
            token.type = Token::Name;
            token.text = text_.substr(start, pos_ - start);
            return true;
        }
        // strtod reads sign, digits, fraction and exponent in one go; in '-1.5' at an operand
        // position the token is the number -1.5, while in 'a -1' the '-' follows a Name and is
        // lexed as an operator.
        const bool negative_number = c == '-' && allow_negative_ && pos_ + 1 < text_.size() &&
                                     (std::isdigit((unsigned char)text_[pos_ + 1]) || text_[pos_ + 1] == '.');
        if (std::isdigit((unsigned char)c) ||
            (c == '.' && pos_ + 1 < text_.size() && std::isdigit((unsigned char)text_[pos_ + 1])) || negative_number) {
            const char* begin = text_.c_str() + pos_;
            char* end = nullptr;
            token.number = std::strtod(begin, &end);
            if (end == begin) {
                error = "invalid number";
                return false;
            }
            pos_ += size_t(end - begin);
            token.type = Token::Number;
            return true;
        }
        // Strings use single quotes; only \' is an escape, and any other backslash is copied as
        // is.
        if (c == '\'') {
            ++pos_;
            String s;
            while (pos_ < text_.size() && text_[pos_] != '\'') {
                if (text_[pos_] == '\\' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                    s += '\'';
                    pos_ += 2;
                    continue;
                }
                s += text_[pos_++];
            }
            if (pos_ >= text_.size()) {
                error = "unterminated string";
                return false;
            }
            ++pos_;
            token.type = Token::Text;
            token.text = s;
            return true;
        }
        // Two-character operators are tried first so '<=' is not split into '<' and '='; a lone
        // '&' matches nothing and is reported as an unexpected character.
        static const char* const two_char[] = {"<=", ">=", "==", "!=", "&&", "||"};
        for (const char* op : two_char) {
            if (text_.compare(pos_, 2, op) == 0) {
                token.type = Token::Operator;
                token.text = op;
                pos_ += 2;
                return true;
            }
        }
        if (String("!*/+-<>?:|(),;=").find(c) != String::npos) {
            token.type = Token::Operator;
            token.text = String(1, c);
            ++pos_;
            return true;
        }
        error = CreateString(64, "unexpected character '%c'", c);
        return false;
    }

    // A '-' starts a number only where an operand is expected.
    void AllowNegative(bool allow) { allow_negative_ = allow; }

private:
    const String& text_;
    size_t pos_ = 0;
    bool allow_negative_ = true;
};

// ---- Parser --------------------------------------------------------------------------------------

class Parser {
public:
    // variables is the caller's list, which receives the top-level names the text reads.
    Parser(const String& text, bool event_statements, StringList& variables)
        : lexer_(text), event_(event_statements), variables_(variables) {}

    // The first Advance primes current_; every parse step after that expects current_ to hold its
    // first unread token. Expression mode must consume the whole text, so '1 2' fails with the
    // generic message. Event mode allows a trailing ';' and an empty text, which yields no
    // statements.
    bool Run(Vector<UniquePtr<Node>>& statements, String& error) {
        if (!Advance(true)) return Fail(error);
        if (!event_) {
            auto node = ParseTernary();
            if (!node || current_.type != Token::End) return Fail(error);
            statements.push_back(std::move(node));
            return true;
        }
        while (current_.type != Token::End) {
            auto node = ParseStatement();
            if (!node) return Fail(error);
            statements.push_back(std::move(node));
            if (IsOperator(";")) {
                if (!Advance(true)) return Fail(error);
            } else if (current_.type != Token::End) {
                error_ = "expected ';'";
                return Fail(error);
            }
        }
        return true;
    }

private:
    // Reports the lexer's or parser's message when one was set, else a generic one.
    bool Fail(String& error) {
        error = error_.empty() ? "syntax error" : error_;
        return false;
    }
    bool IsOperator(const char* op) const { return current_.type == Token::Operator && current_.text == op; }
    // operand_expected is true after operators and openers and false after a complete operand;
    // that flag decides whether '-' may start a number.
    bool Advance(bool operand_expected) {
        lexer_.AllowNegative(operand_expected);
        return lexer_.Next(current_, error_);
    }
    bool Expect(const char* op, bool operand_expected) {
        if (!IsOperator(op)) {
            error_ = CreateString(64, "expected '%s'", op);
            return false;
        }
        return Advance(operand_expected);
    }

    // Keeps only the part before the first '.' or '['; items[2].name and items.size both record
    // 'items' once, in order of first use.
    void NoteVariable(const String& address) {
        String top = address.substr(0, address.find_first_of(".["));
        for (const String& v : variables_)
            if (v == top) return;
        variables_.push_back(top);
    }

    // A Name followed by '=' is an assignment, whose target is not recorded as a read variable;
    // otherwise it is a callback, with arguments only when '(' follows, so 'save' and 'save()'
    // both call save with none.
    UniquePtr<Node> ParseStatement() {
        if (current_.type != Token::Name) {
            error_ = "expected an assignment or a callback";
            return nullptr;
        }
        const String name = current_.text;
        if (!Advance(false)) return nullptr;
        if (IsOperator("=")) {
            if (!Advance(true)) return nullptr;
            auto value = ParseTernary();
            if (!value) return nullptr;
            auto node = MakeNode(Node::Assign);
            node->name = name;
            node->children.push_back(std::move(value));
            return node;
        }
        auto node = MakeNode(Node::Callback);
        node->name = name;
        if (IsOperator("(") && !ParseArguments(node->children)) return nullptr;
        return node;
    }

    // Entered with current_ on '('; leaves current_ on the token after ')', read as an operator
    // position.
    bool ParseArguments(Vector<UniquePtr<Node>>& out) {
        if (!Advance(true)) return false;
        if (IsOperator(")")) return Advance(false);
        while (true) {
            auto arg = ParseTernary();
            if (!arg) return false;
            out.push_back(std::move(arg));
            if (IsOperator(",")) {
                if (!Advance(true)) return false;
                continue;
            }
            return Expect(")", false);
        }
    }

    // The condition is a pipe expression and the branches recurse, so 'a ? b : c ? d : e' groups
    // as a ? b : (c ? d : e).
    UniquePtr<Node> ParseTernary() {
        auto condition = ParsePipe();
        if (!condition) return nullptr;
        if (!IsOperator("?")) return condition;
        if (!Advance(true)) return nullptr;
        auto a = ParseTernary();
        if (!a || !Expect(":", true)) return nullptr;
        auto b = ParseTernary();
        if (!b) return nullptr;
        auto node = MakeNode(Node::Ternary);
        node->children.push_back(std::move(condition));
        node->children.push_back(std::move(a));
        node->children.push_back(std::move(b));
        return node;
    }

    // Pipes bind looser than every binary operator and chain left to right: 'x + 1 | round |
    // format(2)' becomes format(round(x + 1), 2), the piped value being the first argument.
    UniquePtr<Node> ParsePipe() {
        auto left = ParseBinary(0);
        if (!left) return nullptr;
        while (IsOperator("|")) {
            if (!Advance(true)) return nullptr;
            if (current_.type != Token::Name) {
                error_ = "expected a transform name after '|'";
                return nullptr;
            }
            auto call = MakeNode(Node::Call);
            call->name = current_.text;
            call->children.push_back(std::move(left));
            if (!Advance(false)) return nullptr;
            if (IsOperator("(") && !ParseArguments(call->children)) return nullptr;
            left = std::move(call);
        }
        return left;
    }

    // Binary levels from loosest to tightest.
    static const Vector<StringList>& Levels() {
        static const Vector<StringList> levels = {
            {"||"}, {"&&"}, {"==", "!=", "<", "<=", ">", ">="}, {"+", "-"}, {"*", "/"},
        };
        return levels;
    }

    // Each level parses the next tighter level for its operands and loops for left associativity:
    // '8 - 3 - 2' is (8 - 3) - 2, giving 3, and '1 + 2 * 3' gives 7 because '*' sits at a deeper
    // level.
    UniquePtr<Node> ParseBinary(size_t level) {
        if (level >= Levels().size()) return ParseUnary();
        auto left = ParseBinary(level + 1);
        if (!left) return nullptr;
        while (current_.type == Token::Operator) {
            const StringList& ops = Levels()[level];
            if (std::find(ops.begin(), ops.end(), current_.text) == ops.end()) break;
            auto node = MakeNode(Node::Binary);
            node->name = current_.text;
            if (!Advance(true)) return nullptr;
            auto right = ParseBinary(level + 1);
            if (!right) return nullptr;
            node->children.push_back(std::move(left));
            node->children.push_back(std::move(right));
            left = std::move(node);
        }
        return left;
    }

    // Only '!' is a prefix operator; a minus before a name, as in '-x', reaches ParsePrimary as an
    // operator token and is reported as unexpected, so negating a variable is written 0 - x.
    UniquePtr<Node> ParseUnary() {
        if (IsOperator("!")) {
            if (!Advance(true)) return nullptr;
            auto operand = ParseUnary();
            if (!operand) return nullptr;
            auto node = MakeNode(Node::Not);
            node->children.push_back(std::move(operand));
            return node;
        }
        return ParsePrimary();
    }

    UniquePtr<Node> ParsePrimary() {
        switch (current_.type) {
            case Token::Number: {
                auto node = MakeNode(Node::Literal);
                node->value = Variant(current_.number);
                if (!Advance(false)) return nullptr;
                return node;
            }
            case Token::Text: {
                auto node = MakeNode(Node::Literal);
                node->value = Variant(current_.text);
                if (!Advance(false)) return nullptr;
                return node;
            }
            case Token::Name: {
                const String name = current_.text;
                if (!Advance(false)) return nullptr;
                // The words true and false become boolean literals before the call and variable
                // checks.
                if (name == "true" || name == "false") {
                    auto node = MakeNode(Node::Literal);
                    node->value = Variant(name == "true");
                    return node;
                }
                if (IsOperator("(")) {
                    auto node = MakeNode(Node::Call);
                    node->name = name;
                    if (!ParseArguments(node->children)) return nullptr;
                    return node;
                }
                // In event mode, names starting with 'ev.' read event parameters with the prefix
                // removed, so ev.button looks up 'button'; outside event mode the same text is an
                // ordinary variable recorded as 'ev'.
                if (event_ && StringUtilities::StartsWith(name, "ev.")) {
                    auto node = MakeNode(Node::EventParameter);
                    node->name = name.substr(3);
                    return node;
                }
                auto node = MakeNode(Node::Variable);
                node->name = name;
                NoteVariable(name);
                return node;
            }
            case Token::Operator:
                // Parentheses only group: the inner node is returned as is, with no node of its
                // own.
                if (current_.text == "(") {
                    if (!Advance(true)) return nullptr;
                    auto inner = ParseTernary();
                    if (!inner || !Expect(")", false)) return nullptr;
                    return inner;
                }
                error_ = "unexpected '" + current_.text + "'";
                return nullptr;
            case Token::End:
                error_ = "unexpected end of expression";
                return nullptr;
        }
        return nullptr;
    }

    Lexer lexer_;
    bool event_;
    StringList& variables_;
    Token current_;
    String error_;
};

// ---- Evaluation ----------------------------------------------------------------------------------

Variant Evaluate(const Node& node, const DataModel& model, const Event* event);

// '+' concatenates when either side is text, else adds numbers: 'n=' + 2 gives 'n=2', because
// ToText prints the double 2 as '2.000' and trims it to '2'. Equality also compares as text when
// either side is text, so 2 == '2.0' is false while 2 == 2.0 is true. An unknown operator gives an
// empty Variant.
Variant ApplyBinary(const String& op, const Variant& a, const Variant& b) {
    if (op == "+") {
        if (IsText(a) || IsText(b)) return Variant(DataExpression::ToText(a) + DataExpression::ToText(b));
        return NumberResult(ToNumber(a) + ToNumber(b));
    }
    if (op == "-") return NumberResult(ToNumber(a) - ToNumber(b));
    if (op == "*") return NumberResult(ToNumber(a) * ToNumber(b));
    if (op == "/") return NumberResult(ToNumber(a) / ToNumber(b));
    if (op == "==" || op == "!=") {
        bool equal;
        if (IsText(a) || IsText(b))
            equal = DataExpression::ToText(a) == DataExpression::ToText(b);
        else
            equal = ToNumber(a) == ToNumber(b);
        return Variant(op == "==" ? equal : !equal);
    }
    if (op == "<") return Variant(ToNumber(a) < ToNumber(b));
    if (op == "<=") return Variant(ToNumber(a) <= ToNumber(b));
    if (op == ">") return Variant(ToNumber(a) > ToNumber(b));
    if (op == ">=") return Variant(ToNumber(a) >= ToNumber(b));
    if (op == "&&") return Variant(ToBool(a) && ToBool(b));
    if (op == "||") return Variant(ToBool(a) || ToBool(b));
    return Variant();
}

// A transform registered on the model wins over a built-in of the same name and receives the
// arguments even when there are none; the built-ins all need at least the piped value.
Variant CallTransform(const String& name, const VariantList& args, const DataModel& model) {
    if (const DataTransformFunc* func = model.GetTransform(name)) return (*func)(args);
    if (args.empty()) {
        Log::Message(Log::LT_WARNING, "Data transform '%s' needs an argument.", name.c_str());
        return Variant();
    }
    if (name == "to_upper") return Variant(StringUtilities::ToUpper(DataExpression::ToText(args[0])));
    if (name == "to_lower") return Variant(StringUtilities::ToLower(DataExpression::ToText(args[0])));
    if (name == "round") return Variant(std::round(ToNumber(args[0])));
    // Precision comes from the second argument, defaulting to 0, and zeros are trimmed when the
    // third is true: 3.14159 | format(2) gives '3.14'.
    if (name == "format") {
        const int precision = args.size() > 1 ? int(ToNumber(args[1])) : 0;
        const bool trim = args.size() > 2 && ToBool(args[2]);
        return Variant(FormatNumber(ToNumber(args[0]), precision, trim));
    }
    Log::Message(Log::LT_WARNING, "Could not find data transform function '%s'.", name.c_str());
    return Variant();
}

// Arguments are evaluated left to right, each with the same model and event.
VariantList EvaluateArguments(const Node& node, const DataModel& model, const Event* event) {
    VariantList args;
    for (const auto& child : node.children) args.push_back(Evaluate(*child, model, event));
    return args;
}

Variant Evaluate(const Node& node, const DataModel& model, const Event* event) {
    switch (node.kind) {
        case Node::Literal:
            return node.value;
        case Node::Variable: {
            Variant value;
            // A missing variable is logged and yields an empty Variant, which later reads as 0,
            // false or empty text.
            if (!model.GetVariable(node.name, value))
                Log::Message(Log::LT_WARNING, "Could not find variable name '%s' in data model '%s'.",
                             node.name.c_str(), model.GetName().c_str());
            return value;
        }
        case Node::EventParameter: {
            // Plain Evaluate passes no event, so event parameters read as empty there; a parameter
            // the event lacks is empty too.
            if (!event) return Variant();
            auto it = event->GetParameters().find(node.name);
            return it == event->GetParameters().end() ? Variant() : it->second;
        }
        case Node::Not:
            return Variant(!ToBool(Evaluate(*node.children[0], model, event)));
        case Node::Binary: {
            const Variant a = Evaluate(*node.children[0], model, event);
            // && and || do not evaluate their right side when the left decides.
            if (node.name == "&&" && !ToBool(a)) return Variant(false);
            if (node.name == "||" && ToBool(a)) return Variant(true);
            return ApplyBinary(node.name, a, Evaluate(*node.children[1], model, event));
        }
        // Only the chosen branch is evaluated.
        case Node::Ternary:
            return ToBool(Evaluate(*node.children[0], model, event)) ? Evaluate(*node.children[1], model, event)
                                                                     : Evaluate(*node.children[2], model, event);
        case Node::Call:
            return CallTransform(node.name, EvaluateArguments(node, model, event), model);
        // Statements produce no value here; Execute is what applies them.
        case Node::Assign:
        case Node::Callback:
            return Variant();
    }
    return Variant();
}

}  // namespace

// ---- DataExpression ------------------------------------------------------------------------------

DataExpression::DataExpression() = default;
DataExpression::~DataExpression() = default;
DataExpression::DataExpression(DataExpression&&) noexcept = default;
DataExpression& DataExpression::operator=(DataExpression&&) noexcept = default;

// Earlier results are cleared first, so after a failed Parse there are no statements and Evaluate
// returns an empty Variant.
bool DataExpression::Parse(const String& text, bool event_statements, String& error) {
    statements_.clear();
    variables_.clear();
    Parser parser(text, event_statements, variables_);
    if (!parser.Run(statements_, error)) {
        statements_.clear();
        return false;
    }
    if (statements_.empty() && !event_statements) {
        error = "empty expression";
        return false;
    }
    return true;
}

// Only the first statement is evaluated; in expression mode it is the only one.
Variant DataExpression::Evaluate(const DataModel& model, const Event* event) const {
    if (statements_.empty()) return Variant();
    return Rml::Evaluate(*statements_.front(), model, event);
}

// Statements run in text order; a failed assignment or an unknown callback is logged and the
// remaining statements still run.
void DataExpression::Execute(DataModel& model, Event& event) const {
    for (const auto& statement : statements_) {
        if (statement->kind == Node::Assign) {
            const Variant value = Rml::Evaluate(*statement->children[0], model, &event);
            if (!model.SetVariable(statement->name, value))
                Log::Message(Log::LT_WARNING, "Could not assign to variable '%s' in data model '%s'.",
                             statement->name.c_str(), model.GetName().c_str());
        } else if (statement->kind == Node::Callback) {
            const DataEventFunc* callback = model.GetEventCallback(statement->name);
            if (!callback) {
                Log::Message(Log::LT_WARNING, "Could not find data event callback '%s' in data model '%s'.",
                             statement->name.c_str(), model.GetName().c_str());
                continue;
            }
            // Arguments are evaluated before the call, so they see the model as it was before the
            // callback ran.
            const VariantList args = EvaluateArguments(*statement, model, &event);
            // Copy: the callback may remove the model and with it the function object.
            DataEventFunc func = *callback;
            func(DataModelHandle(&model), event, args);
            // If the callback removed the model, the remaining statements are skipped because
            // model no longer refers to a live object.
            if (!DataModel::IsLive(&model)) return;
        }
    }
}

// Booleans print as '1' and '0', floating values with up to three decimals and trailing zeros
// trimmed (1.23456 gives '1.235', 0.5 gives '0.5'), BYTE values as integers, and every other type
// through Variant's own string conversion.
String DataExpression::ToText(const Variant& value) {
    switch (value.GetType()) {
        case Variant::NONE:
            return String();
        case Variant::BOOL:
            return value.Get<bool>() ? "1" : "0";
        case Variant::FLOAT:
        case Variant::DOUBLE:
            return FormatNumber(value.Get<double>(), 3, true);
        case Variant::BYTE:
            return std::to_string(value.Get<int>());
        default:
            return value.Get<String>();
    }
}

}  // namespace Rml
