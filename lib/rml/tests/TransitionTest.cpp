// Tweens, transition values and a transition of a registered number property over time.

#include "../src/Transition.h"
#include "InteractionFixture.h"
#include "RmlUi/Core/Tween.h"

namespace {

using interaction_test::EngineTest;

// Each case parses a name and samples the curve at t; for example, quadratic-in at 0.5 gives 0.25,
// and cubic-in-out at 0.75 gives 1 − 0.5³ / 2 = 0.9375. The last two cases show t outside [0, 1]
// clamped to the end values.
TEST(TweenTest, CurvesAndDirections) {
    struct Case {
        const char* name;
        float t;
        float expected;
    };
    const std::vector<Case> cases = {
        {.name = "linear-in", .t = 0.25f, .expected = 0.25f},
        {.name = "linear-in-out", .t = 0.8f, .expected = 0.8f},
        {.name = "quadratic-in", .t = 0.5f, .expected = 0.25f},
        {.name = "quadratic-out", .t = 0.5f, .expected = 0.75f},
        {.name = "cubic-in-out", .t = 0.25f, .expected = 0.0625f},
        {.name = "cubic-in-out", .t = 0.75f, .expected = 0.9375f},
        {.name = "quartic-in", .t = 0.5f, .expected = 0.0625f},
        {.name = "quintic-in", .t = 0.5f, .expected = 0.03125f},
        {.name = "sine-in", .t = 1.f, .expected = 1.f},
        {.name = "sine-out", .t = 0.f, .expected = 0.f},
        {.name = "circular-in", .t = 1.f, .expected = 1.f},
        {.name = "exponential-in", .t = 0.f, .expected = 0.f},
        {.name = "elastic-out", .t = 1.f, .expected = 1.f},
        {.name = "bounce-out", .t = 1.f, .expected = 1.f},
        {.name = "bounce-in", .t = 0.f, .expected = 0.f},
        {.name = "back-in", .t = 0.f, .expected = 0.f},
        {.name = "quadratic-in", .t = -1.f, .expected = 0.f},
        {.name = "quadratic-in", .t = 2.f, .expected = 1.f},
    };
    for (const Case& c : cases) {
        Rml::Tween tween;
        ASSERT_TRUE(Rml::Tween::Parse(c.name, tween)) << c.name;
        EXPECT_NEAR(tween(c.t), c.expected, 1e-5f) << c.name << " at " << c.t;
    }
    Rml::Tween back;
    ASSERT_TRUE(Rml::Tween::Parse("back-in", back));
    EXPECT_LT(back(0.2f), 0.f);  // overshoots backwards first

    Rml::Tween unused;
    // Rejected: names without a direction, an unknown direction, a direction alone, the empty
    // string, and a trailing extra part.
    for (const char* bad : {"linear", "quadratic", "quadratic-up", "in-out", "", "sine-in-out-x"})
        EXPECT_FALSE(Rml::Tween::Parse(bad, unused)) << bad;
}

TEST(TransitionValueTest, ParsesItemsAndBlendsValues) {
    std::vector<Rml::TransitionSpec> specs;
    bool all = false;
    std::string error;
    // Property names need a live specification.
    interaction_test::TestSystem system;
    Rml::SetSystemInterface(&system);
    ASSERT_TRUE(Rml::Initialise());
    // In "width 1s 0.5s 0.2", the second time is the delay and the bare trailing number is the
    // reverse adjustment factor.
    ASSERT_TRUE(Rml::ParseTransitionList("opacity 0.3s linear-in-out, width 1s 0.5s 0.2", specs, all, error)) << error;
    ASSERT_EQ(specs.size(), 2u);
    EXPECT_EQ(specs[0].id, Rml::PropertyId::Opacity);
    EXPECT_FLOAT_EQ(specs[0].duration, 0.3f);
    EXPECT_EQ(specs[0].tween, Rml::Tween(Rml::Tween::Linear, Rml::Tween::InOut));
    EXPECT_FLOAT_EQ(specs[1].delay, 0.5f);
    EXPECT_FLOAT_EQ(specs[1].reverse_adjustment_factor, 0.2f);
    EXPECT_TRUE(Rml::ParseTransitionList("all 2s", specs, all, error));
    EXPECT_TRUE(all);
    // Rejected: no duration, a zero duration, all mixed with a property name, a tween without a
    // direction, an unknown property, and a time in ms.
    for (const char* bad : {"opacity", "opacity 0s", "all width 1s", "opacity 1s linear", "nosuch 1s", "opacity 300ms"})
        EXPECT_FALSE(Rml::ParseTransitionList(bad, specs, all, error)) << bad;
    EXPECT_TRUE(Rml::ParseTransitionList("none", specs, all, error));
    // "none" succeeds and leaves the list empty.
    EXPECT_TRUE(specs.empty());

    Rml::Property out;
    EXPECT_TRUE(Rml::InterpolateProperty(Rml::Property(10.f, Rml::Property::PX), Rml::Property(20.f, Rml::Property::PX),
                                         0.25f, out));
    // 10 + 0.25 × (20 − 10) = 12.5, keeping the PX unit of the endpoints.
    EXPECT_FLOAT_EQ(out.Get<float>(), 12.5f);
    EXPECT_EQ(out.unit, Rml::Property::PX);
    // Colours blend in linear light: halfway between black and white is brighter than 128.
    EXPECT_TRUE(Rml::InterpolateProperty(Rml::Property(Rml::Colourb(0, 0, 0, 0), Rml::Property::COLOUR),
                                         Rml::Property(Rml::Colourb(255, 255, 255, 255), Rml::Property::COLOUR), 0.5f,
                                         out));
    EXPECT_EQ(out.Get<Rml::Colourb>(), Rml::Colourb(188, 188, 188, 128));
    // Keywords switch halfway.
    EXPECT_FALSE(Rml::InterpolateProperty(Rml::Property(0, Rml::Property::KEYWORD),
                                          Rml::Property(1, Rml::Property::KEYWORD), 0.4f, out));
    EXPECT_EQ(out.Get<int>(), 0);
    // The system interface is a local, so the engine is shut down and the pointer cleared before
    // it goes out of scope.
    Rml::Shutdown();
    Rml::SetSystemInterface(nullptr);
}

class TransitionTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The property is registered after Initialise and before the document loads, so the style
        // sheet can parse and transition "blend".
        Rml::StyleSheetSpecification::RegisterProperty("blend", "0", true, false).AddParser("number");
        blend = Rml::StyleSheetSpecification::GetPropertyId("blend");
        ASSERT_NE(blend, Rml::PropertyId::Invalid);
        document = Load(R"(<rml><head><style>
            body { display: block; width: 100px; height: 100px; }
            #box { display: block; width: 10px; height: 10px; transition: blend 0.3s linear-in-out; }
            #box.on { blend: 1; }
            </style></head><body><div id="box"></div></body></rml>)");
        ASSERT_NE(document, nullptr);
        box = document->GetElementById("box");
    }

    // Sets the clock and then updates, so any running transition advances to that time; -1 means
    // the property has no value at all.
    float ValueAt(double time) {
        system.now = time;
        context->Update();
        const Rml::Property* p = box->GetProperty(blend);
        return p ? p->Get<float>() : -1.f;
    }

    Rml::PropertyId blend = Rml::PropertyId::Invalid;
    Rml::ElementDocument* document = nullptr;
    Rml::Element* box = nullptr;
};

TEST_F(TransitionTest, NumberPropertyRunsFromZeroToOneOverItsDuration) {
    std::vector<std::string> ended;
    struct End : Rml::EventListener {
        std::vector<std::string>* out;
        void ProcessEvent(Rml::Event& e) override { out->push_back(e.GetParameter<std::string>("property", "")); }
    } listener;
    listener.out = &ended;
    box->AddEventListener("transitionend", &listener);

    // Setting the class at clock 1.0 makes 1.0 the transition's start time.
    system.now = 1.0;
    box->SetClass("on", true);
    EXPECT_FLOAT_EQ(ValueAt(1.0), 0.f);  // starts moving on the next update
    // linear-in-out over 0.3 s: 0.1 / 0.3 gives 1/3, 0.15 / 0.3 gives 0.5, and 0.25 / 0.3 gives
    // 5/6.
    EXPECT_NEAR(ValueAt(1.1), 1.f / 3.f, 1e-4f);
    EXPECT_NEAR(ValueAt(1.15), 0.5f, 1e-4f);
    EXPECT_NEAR(ValueAt(1.25), 5.f / 6.f, 1e-4f);
    EXPECT_TRUE(ended.empty());
    EXPECT_FLOAT_EQ(ValueAt(1.3), 1.f);
    // transitionend fires once, with the property name as its "property" parameter, only when the
    // end value is reached.
    EXPECT_EQ(ended, (std::vector<std::string>{"blend"}));
    EXPECT_EQ(box->GetInlineProperties().GetProperty(blend), nullptr);  // the sheet's value again

    // Back to 0; a long stall advances the animation by at most 0.1 s per update.
    system.now = 5.0;
    box->SetClass("on", false);
    EXPECT_FLOAT_EQ(ValueAt(5.0), 1.f);
    // Four seconds pass but only 0.1 s counts: 1 − 0.1 / 0.3 = 2/3; each later update then moves
    // another 1/3.
    EXPECT_NEAR(ValueAt(9.0), 2.f / 3.f, 1e-4f);
    EXPECT_NEAR(ValueAt(9.1), 1.f / 3.f, 1e-4f);
    EXPECT_FLOAT_EQ(ValueAt(9.2), 0.f);
}

TEST_F(TransitionTest, InlineChangesDoNotStartTransitions) {
    // Setting the property inline jumps straight to the new value, with no in-between values at
    // later times.
    box->SetProperty("blend", "1");
    EXPECT_FLOAT_EQ(ValueAt(0.1), 1.f);
    EXPECT_FLOAT_EQ(ValueAt(0.2), 1.f);
}

// A frame needs drawing only after something that can alter the picture; a running transition
// keeps asking for frames until it ends.
TEST_F(TransitionTest, RenderIsPendingOnlyWhileThePictureCanChange) {
    EXPECT_TRUE(context->IsRenderPending()) << "nothing drawn yet";
    system.now = 1.0;
    Frame();
    EXPECT_FALSE(context->IsRenderPending());
    // The comma expression runs Update before reading the flag.
    EXPECT_FALSE((context->Update(), context->IsRenderPending())) << "an update with nothing to do";
    context->ProcessMouseMove(300, 250, 0);  // outside the body
    EXPECT_FALSE((context->Update(), context->IsRenderPending())) << "a move that hovers nothing new";

    box->SetClass("on", true);
    int frames = 0;
    // With 0.05 s steps the loop covers well past the 0.3 s transition, so it must have ended by
    // the loop's end.
    for (double t = 1.0; t < 2.0; t += 0.05) {
        system.now = t;
        context->Update();
        if (context->IsRenderPending()) {
            ++frames;
            context->Render();
        }
    }
    // 0.3 s at 0.05 s steps: the start, five moving values and the end value.
    EXPECT_GE(frames, 6);
    EXPECT_LE(frames, 8);
    EXPECT_FALSE(context->IsRenderPending());

    box->SetClass("on", true);  // already set: no change
    EXPECT_FALSE((context->Update(), context->IsRenderPending()));

    // Resizing the context changes the layout, so a frame is due again until the next Frame.
    context->SetDimensions({401, 300});
    EXPECT_TRUE(context->IsRenderPending());
    Frame();
    EXPECT_FALSE(context->IsRenderPending());
}

}  // namespace
