// Data models: bound strings and scalars in text, translation of bound text, no work for
// unchanged values, event callbacks with arguments, class and if bindings, and the expressions.

#include <cstdint>

#include "../src/DataExpression.h"
#include "../src/DataModel.h"
#include "../src/ElementAccess.h"
#include "InteractionFixture.h"

namespace {

using interaction_test::EngineTest;

// count starts at 2, so #mixed first reads "5 / ABC / few". The click handler runs two statements:
// the callback receives count before the assignment raises it, and data-class-shown follows the
// new value.
const char* kDocument = R"(<rml><head><style>
body { display: block; width: 400px; height: 300px; }
div { display: block; height: 20px; }
.shown { width: 10px; }
</style></head>
<body data-model="stats">
<div id="status">{{info_label}}</div>
<div id="percent">$[[PERCENT]]$</div>
<div id="mixed">{{ count * 2 + 1 }} / {{ name | to_upper }} / {{ count > 3 ? 'many' : 'few' }}</div>
<div id="button" data-event-click="clicked(7, 'seven', count); count = count + 1" data-class-shown="count > 3"></div>
<div id="plain" data-event-click="bare"></div>
<div id="conditional" data-if="visible">x</div>
</body></rml>)";

class Owner {
public:
    void OnClick(Rml::DataModelHandle handle, Rml::Event& event, const Rml::VariantList& args) {
        ++calls;
        last_args = args;
        last_type = event.GetType();
        // Records that the callback was given a handle on a live model.
        handle_valid = bool(handle);
    }
    void OnBare(Rml::DataModelHandle, Rml::Event&, const Rml::VariantList& args) {
        ++bare_calls;
        bare_args = args.size();
    }
    int calls = 0;
    int bare_calls = 0;
    // Starts at 99 so that a zero proves the callback set it.
    size_t bare_args = 99;
    bool handle_valid = false;
    std::string last_type;
    Rml::VariantList last_args;
};

class DataModelTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The PERCENT translation itself contains a binding, so the translated text is bound
        // again; that is how "0%" and later "37%" appear.
        system.translations = {
            {"PERCENT", "{{percentage}}%"}, {"DOWNLOADING", "Letöltés..."}, {"CHECKING", "Ellenőrzés..."}};
        Rml::DataModelConstructor constructor = context->CreateDataModel("stats");
        ASSERT_TRUE(constructor);
        ASSERT_TRUE(constructor.Bind("info_label", &info_label));
        ASSERT_TRUE(constructor.Bind("percentage", &percentage));
        ASSERT_TRUE(constructor.Bind("count", &count));
        ASSERT_TRUE(constructor.Bind("name", &name));
        ASSERT_TRUE(constructor.Bind("visible", &visible));
        ASSERT_TRUE(constructor.BindEventCallback("clicked", &Owner::OnClick, &owner));
        ASSERT_TRUE(constructor.BindEventCallback("bare", &Owner::OnBare, &owner));
        // The model is complete before the document that names it in data-model is loaded.
        handle = constructor.GetModelHandle();
        document = Load(kDocument);
        ASSERT_NE(document, nullptr);
    }

    std::string Text(const char* id) {
        Rml::Element* e = document->GetElementById(id);
        if (!e || e->GetNumChildren() == 0) return "<none>";
        auto* text = dynamic_cast<Rml::ElementText*>(e->GetChild(0));
        return text ? text->GetText() : "<not text>";
    }

    void Click(const char* id) {
        Rml::Element* e = document->GetElementById(id);
        // One pixel inside the border box's top-left corner; the move comes first so the press
        // lands on this element.
        const Rml::Vector2f p = e->GetAbsoluteOffset(Rml::Box::BORDER) + Rml::Vector2f(1, 1);
        context->ProcessMouseMove(int(p.x), int(p.y), 0);
        context->ProcessMouseButtonDown(0, 0);
        context->ProcessMouseButtonUp(0, 0);
    }

    // Holds a translation key, not text; it shows as the key's translation.
    std::string info_label = "$[[CHECKING]]$";
    uint8_t percentage = 0;
    int count = 2;
    std::string name = "abc";
    bool visible = false;
    Owner owner;
    Rml::DataModelHandle handle;
    Rml::ElementDocument* document = nullptr;
};

TEST_F(DataModelTest, BoundValuesShowTranslatedAndUpdateWhenDirtied) {
    EXPECT_EQ(Text("status"), "Ellenőrzés...");
    EXPECT_EQ(Text("percent"), "0%");
    EXPECT_EQ(Text("mixed"), "5 / ABC / few");

    // Changed data shows only after the model is told and the context updated.
    info_label = "$[[DOWNLOADING]]$";
    percentage = 37;
    context->Update();
    EXPECT_EQ(Text("status"), "Ellenőrzés...");
    // Dirtying marks variables until the next Update, which re-evaluates their bindings and clears
    // the mark.
    handle.DirtyAllVariables();
    EXPECT_TRUE(handle.IsVariableDirty("percentage"));
    context->Update();
    EXPECT_FALSE(handle.IsVariableDirty("percentage"));
    EXPECT_EQ(Text("status"), "Letöltés...");
    EXPECT_EQ(Text("percent"), "37%");  // a number, not the character 37

    // 255 is the largest uint8_t, and it is still shown as a number.
    percentage = 255;
    handle.DirtyVariable("percentage");
    context->Update();
    EXPECT_EQ(Text("percent"), "255%");
    EXPECT_EQ(Text("status"), "Letöltés...");
}

TEST_F(DataModelTest, UnchangedValuesCauseNoNewTextOrGeometry) {
    Frame();
    const int compiles = render.compiles;
    const int translations = system.translate_calls;
    // Nothing that can change what is drawn: no layout, and the frame is replayed.
    const uint64_t epoch = Rml::ElementAccess::FrameOf(context).change_epoch;
    for (int i = 0; i < 3; ++i) {
        handle.DirtyAllVariables();
        // Dirtying a variable whose value is the same must cost nothing, even when repeated and
        // combined with DirtyAllVariables.
        handle.DirtyVariable("count");
        Frame();
    }
    EXPECT_EQ(system.translate_calls, translations);
    EXPECT_EQ(render.compiles, compiles);
    EXPECT_EQ(Rml::ElementAccess::FrameOf(context).change_epoch, epoch);
    // The dirty mark is cleared even though nothing was redone.
    EXPECT_FALSE(handle.IsVariableDirty("count"));

    // One changed value translates one text again.
    percentage = 1;
    handle.DirtyAllVariables();
    Frame();
    // Only the PERCENT text depends on percentage, so exactly one translation runs; the status
    // text is untouched.
    EXPECT_EQ(system.translate_calls, translations + 1);
    EXPECT_EQ(Text("percent"), "1%");
}

TEST_F(DataModelTest, EventCallbackGetsItsArgumentsAndAssignmentsDirtyTheirVariable) {
    Click("button");
    ASSERT_EQ(owner.calls, 1);
    EXPECT_TRUE(owner.handle_valid);
    EXPECT_EQ(owner.last_type, "click");
    ASSERT_EQ(owner.last_args.size(), 3u);
    EXPECT_EQ(owner.last_args[0].Get<int>(), 7);
    EXPECT_EQ(owner.last_args[1].Get<std::string>(), "seven");
    // The third argument is count as it was before the assignment, 2; the assignment then makes it
    // 3.
    EXPECT_EQ(owner.last_args[2].Get<int>(), 2);
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(handle.IsVariableDirty("count"));
    context->Update();
    // 3 * 2 + 1 = 7, and 3 is not more than 3, so the text reads "few" and there is no "shown"
    // class.
    EXPECT_EQ(Text("mixed"), "7 / ABC / few");
    EXPECT_FALSE(document->GetElementById("button")->IsClassSet("shown"));

    Click("button");
    context->Update();
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(document->GetElementById("button")->IsClassSet("shown"));
    // With count 4: 4 * 2 + 1 = 9, "many", and the class appears.
    EXPECT_EQ(Text("mixed"), "9 / ABC / many");

    Click("plain");
    EXPECT_EQ(owner.bare_calls, 1);
    // A callback named without parentheses receives an empty argument list.
    EXPECT_EQ(owner.bare_args, 0u);
}

TEST_F(DataModelTest, DataIfHidesWithDisplayNone) {
    Rml::Element* e = document->GetElementById("conditional");
    const Rml::Property* display = e->GetInlineProperties().GetProperty(Rml::PropertyId::Display);
    // data-if starts false, which sets an inline display property on the element; making it true
    // removes that property again.
    ASSERT_NE(display, nullptr);
    visible = true;
    handle.DirtyVariable("visible");
    context->Update();
    EXPECT_EQ(e->GetInlineProperties().GetProperty(Rml::PropertyId::Display), nullptr);
}

TEST_F(DataModelTest, ModelNamesAreUniqueAndRemovalIsSafe) {
    // A second model with the same name is refused, and removing an unknown name returns false.
    EXPECT_FALSE(context->CreateDataModel("stats"));
    EXPECT_FALSE(context->RemoveDataModel("nope"));
    EXPECT_TRUE(context->RemoveDataModel("stats"));
    // The document still refers to the removed model: updates, clicks and closing do nothing bad.
    handle.DirtyAllVariables();
    // After removal the handle no longer records dirty variables, and clicks reach no callback.
    EXPECT_FALSE(handle.IsVariableDirty("count"));
    Click("button");
    EXPECT_EQ(owner.calls, 0);
    context->Update();
    document->Close();
    context->Update();
}

// ---- Expressions without a document ---------------------------------------------------------------

TEST(DataExpressionTest, ValuesOfTheSupportedSubset) {
    // A model built without a context evaluates expressions directly, with no document involved.
    Rml::DataModel model("m", nullptr);
    int i = 7;
    double d = 2.5;
    std::string s = "Ab";
    bool b = true;
    uint8_t u = 200;
    Rml::DataModelConstructor c(&model);
    c.Bind("i", &i);
    c.Bind("d", &d);
    c.Bind("s", &s);
    c.Bind("b", &b);
    c.Bind("u", &u);

    // Division is floating point, so (7 + 1) / 3 is 2.667. Subtraction groups left, so 10 - 4 - 3
    // is 3. + joins text with numbers. A pipe applies to everything on its left, so 1 / 3 is taken
    // before format(2). Format's second argument drops trailing zeros, and an unbound name gives
    // empty text.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"i", "7"},
        {"u", "200"},
        {"d", "2.5"},
        {"b", "1"},
        {"!b", "0"},
        {"i * 2 + 1", "15"},
        {"i + d * 2", "12"},
        {"(i + 1) / 3", "2.667"},
        {"-1.5 + i", "5.5"},
        {"10 - 4 - 3", "3"},
        {"s + i", "Ab7"},
        {"'it\\'s'", "it's"},
        {"i == 7 && s == 'Ab'", "1"},
        {"i != 7 || false", "0"},
        {"i >= 7 ? 'yes' : 'no'", "yes"},
        {"i < 7 ? 'yes' : 'no'", "no"},
        {"s | to_upper", "AB"},
        {"to_lower(s)", "ab"},
        {"d | round", "3"},
        {"1 / 3 | format(2)", "0.33"},
        {"2.5 | format(3, true)", "2.5"},
        {"missing", ""},
    };
    for (const auto& [text, expected] : cases) {
        Rml::DataExpression expression;
        std::string error;
        ASSERT_TRUE(expression.Parse(text, false, error)) << text << ": " << error;
        // ToText formats results as the document shows them, so booleans become "1" and "0".
        EXPECT_EQ(Rml::DataExpression::ToText(expression.Evaluate(model)), expected) << text;
    }

    // Malformed expressions are refused, with a reason.
    for (const char* bad : {"", "i +", "(i", "'open", "i ? 1", "a b", "| x", "#"}) {
        Rml::DataExpression expression;
        std::string error;
        // Each refusal must come with a non-empty reason.
        EXPECT_FALSE(expression.Parse(bad, false, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

}  // namespace
