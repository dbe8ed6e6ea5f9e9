#pragma once
// The expressions of data bindings: "{{ a + 1 }}", data-if, data-class-*, data-event-*.
//
// Operands: variable names (letters, digits, '_', '.', '[', ']'), numbers (optional leading '-'),
// single-quoted strings with \' escapes, true, false, and ev.<parameter> in event expressions.
// Operators from tightest: !; * /; + - (+ joins text when a side is text); < <= > >= == !=;
// &&; ||; the pipe "| fn(args)"; ?:. Transforms: to_upper, to_lower, round, format(precision,
// remove_trailing_zeros) and the model's own, also called as fn(a). Event expressions are
// statements separated by ';': "name = expr" assigns a variable, "callback(args)" or a bare
// "callback" calls a bound event callback.

#include "RmlUi/Core/Types.h"
#include "RmlUi/Core/Variant.h"

namespace Rml {

class DataModel;
class Event;

class DataExpression {
public:
    struct Node;

    DataExpression();
    ~DataExpression();
    DataExpression(DataExpression&&) noexcept;
    DataExpression& operator=(DataExpression&&) noexcept;

    // False, with error set, when the text is not an expression (or, with event_statements, a
    // list of statements).
    bool Parse(const String& text, bool event_statements, String& error);

    // Value of a parsed value expression; an unknown variable gives an empty value.
    Variant Evaluate(const DataModel& model, const Event* event = nullptr) const;
    // Runs the statements of a parsed event expression.
    void Execute(DataModel& model, Event& event) const;

    // The top-level variable names the expression reads.
    const StringList& GetVariableNames() const { return variables_; }

    // The text form of a value as data views show it: floats with up to three decimals and no
    // trailing zeros, booleans as 1 or 0.
    static String ToText(const Variant& value);

private:
    Vector<UniquePtr<Node>> statements_;
    StringList variables_;
};

}  // namespace Rml
