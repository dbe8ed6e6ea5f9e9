// Event phases and order, listener lifetime, hover/active/focus state, cursor changes and the
// parameters of input events.

#include <functional>

#include "InteractionFixture.h"
#include "RmlUi/Core/Input.h"

namespace {

using interaction_test::EngineTest;

// Layout: inner sits at outer's offset plus 20, so it covers 30..80 on both axes. Point (40,40)
// hits inner inside outer, (220,20) hits other, and points such as (5,5) or (300,200) hit only the
// body.
const char* kDocument = R"(<rml><head><style>
body { display: block; width: 400px; height: 300px; }
div { display: block; position: absolute; }
#outer { left: 10px; top: 10px; width: 100px; height: 100px; }
#inner { left: 20px; top: 20px; width: 50px; height: 50px; }
#other { left: 200px; top: 10px; width: 50px; height: 50px; cursor: pointer; }
</style></head><body id="doc"><div id="outer"><div id="inner"></div></div><div id="other"></div></body></rml>)";

// Turns a phase into the label used in log entries; any phase other than the three named ones is
// logged as 'none'.
const char* PhaseName(Rml::EventPhase phase) {
    switch (phase) {
        case Rml::EventPhase::Capture:
            return "capture";
        case Rml::EventPhase::Target:
            return "target";
        case Rml::EventPhase::Bubble:
            return "bubble";
        default:
            return "none";
    }
}

// Writes "element:type:phase" for every event it sees; an optional action runs afterwards.
class Recorder : public Rml::EventListener {
public:
    // The log is held by reference, so the vector has to outlive the recorder.
    Recorder(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    void ProcessEvent(Rml::Event& event) override {
        log_.push_back(name_ + ":" + event.GetType() + ":" + PhaseName(event.GetPhase()));
        // Events with no 'button' parameter record -1, so the starting value -2 means no event was
        // seen at all.
        last_button = event.GetParameter<int>("button", -1);
        // The action runs after the entry is logged, so a listener that stops propagation or
        // deletes itself still shows up once.
        if (action) action(event);
    }
    // Counted once per AddEventListener call, so one listener added for three event types counts
    // three.
    void OnAttach(Rml::Element*) override { ++attached; }
    void OnDetach(Rml::Element*) override { ++detached; }

    std::function<void(Rml::Event&)> action;
    int last_button = -2;
    int attached = 0;
    int detached = 0;

private:
    std::vector<std::string>& log_;
    std::string name_;
};

class EventInputTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        document = Load(kDocument);
        ASSERT_NE(document, nullptr);
        outer = document->GetElementById("outer");
        inner = document->GetElementById("inner");
        other = document->GetElementById("other");
        ASSERT_TRUE(outer && inner && other);
    }

    // The move comes first so the context knows which element is under the pointer before the
    // press and release go to it.
    void ClickAt(int x, int y, int button = 0) {
        context->ProcessMouseMove(x, y, 0);
        context->ProcessMouseButtonDown(button, 0);
        context->ProcessMouseButtonUp(button, 0);
    }

    Rml::ElementDocument* document = nullptr;
    Rml::Element* outer = nullptr;
    Rml::Element* inner = nullptr;
    Rml::Element* other = nullptr;
    std::vector<std::string> log;
};

TEST_F(EventInputTest, ClickRunsCaptureTargetAndBubbleInOrder) {
    Recorder doc_capture(log, "doc"), doc_bubble(log, "doc"), outer_capture(log, "outer"), outer_bubble(log, "outer"),
        inner_capture(log, "inner"), inner_bubble(log, "inner");
    for (const char* type : {"mousedown", "mouseup", "click"}) {
        // Each element gets one capture listener (third argument true) and one bubble listener for
        // every type.
        document->AddEventListener(type, &doc_capture, true);
        document->AddEventListener(type, &doc_bubble, false);
        outer->AddEventListener(type, &outer_capture, true);
        outer->AddEventListener(type, &outer_bubble, false);
        inner->AddEventListener(type, &inner_capture, true);
        inner->AddEventListener(type, &inner_bubble, false);
    }
    EXPECT_EQ(doc_capture.attached, 3);

    // (40,40) is inside inner, so inner is the target and outer and the document are its
    // ancestors.
    ClickAt(40, 40);

    std::vector<std::string> expected;
    for (const char* type : {"mousedown", "mouseup", "click"}) {
        const std::string t = type;
        // At the target element capture and bubble listeners both run in the target phase, which
        // is why inner appears twice with ':target'.
        expected.insert(expected.end(), {"doc:" + t + ":capture", "outer:" + t + ":capture", "inner:" + t + ":target",
                                         "inner:" + t + ":target", "outer:" + t + ":bubble", "doc:" + t + ":bubble"});
    }
    EXPECT_EQ(log, expected);
    EXPECT_EQ(doc_capture.last_button, 0);

    // A right button sends down and up but no click.
    log.clear();
    ClickAt(40, 40, 1);
    // Twelve entries: mousedown and mouseup, each reaching all six listeners, and no click.
    EXPECT_EQ(log.size(), 12u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "doc:click:capture"), 0);
    EXPECT_EQ(doc_capture.last_button, 1);
}

TEST_F(EventInputTest, StopPropagationEndsAfterTheCurrentElement) {
    Recorder doc_capture(log, "doc"), outer_first(log, "outer1"), outer_second(log, "outer2"),
        inner_target(log, "inner");
    document->AddEventListener("click", &doc_capture, true);
    outer->AddEventListener("click", &outer_first, true);
    outer->AddEventListener("click", &outer_second, true);
    inner->AddEventListener("click", &inner_target);
    // The first capture listener on outer stops propagation; outer's second listener still runs,
    // but inner is never reached.
    outer_first.action = [](Rml::Event& e) { e.StopPropagation(); };

    ClickAt(40, 40);
    EXPECT_EQ(log, (std::vector<std::string>{"doc:click:capture", "outer1:click:capture", "outer2:click:capture"}));

    // Immediate stop skips the rest of the same element too.
    log.clear();
    outer_first.action = [](Rml::Event& e) { e.StopImmediatePropagation(); };
    ClickAt(40, 40);
    // With immediate stop, outer's second listener is skipped as well.
    EXPECT_EQ(log, (std::vector<std::string>{"doc:click:capture", "outer1:click:capture"}));
}

TEST_F(EventInputTest, ListenerDeletedInItsOwnHandlerIsNeverCalledAgain) {
    // Allocated with new because the listener deletes itself from inside its own handler.
    auto* self_deleting = new Recorder(log, "inner");
    Recorder doc_bubble(log, "doc");
    inner->AddEventListener("click", self_deleting);
    inner->AddEventListener("mousedown", self_deleting);
    document->AddEventListener("click", &doc_bubble);
    // Only the click deletes it; the mousedown earlier in the same ClickAt still reaches it, and
    // nothing listens for mouseup.
    self_deleting->action = [self_deleting](Rml::Event& e) {
        if (e.GetType() == "click") delete self_deleting;
    };

    ClickAt(40, 40);
    // The click still goes on to the document's bubble listener after the target listener is gone.
    EXPECT_EQ(log, (std::vector<std::string>{"inner:mousedown:target", "inner:click:target", "doc:click:bubble"}));

    log.clear();
    ClickAt(40, 40);
    // On the second click neither the mousedown nor the click registration reaches the deleted
    // listener; only the document's listener fires.
    EXPECT_EQ(log, (std::vector<std::string>{"doc:click:bubble"}));
    // Removing the stale pointer is harmless.
    inner->RemoveEventListener("click", self_deleting);
}

TEST_F(EventInputTest, ListenerRemovedByAnEarlierHandlerIsSkippedAndDetached) {
    Recorder first(log, "first"), second(log, "second");
    inner->AddEventListener("click", &first);
    inner->AddEventListener("click", &second);
    // The first listener removes the second while the click is still being dispatched to inner.
    first.action = [&](Rml::Event&) { inner->RemoveEventListener("click", &second); };
    ClickAt(40, 40);
    EXPECT_EQ(log, (std::vector<std::string>{"first:click:target"}));
    // The removed listener is skipped for the rest of this dispatch and its OnDetach runs exactly
    // once.
    EXPECT_EQ(second.detached, 1);

    // An element that goes tells its listeners.
    Rml::ElementPtr removed = outer->RemoveChild(inner);
    removed.reset();
    EXPECT_EQ(first.detached, 1);
}

TEST_F(EventInputTest, HoverAndActiveFollowMovesPressesAndLeave) {
    auto hovered = [&](Rml::Element* e) { return e->IsPseudoClassSet("hover"); };
    auto active = [&](Rml::Element* e) { return e->IsPseudoClassSet("active"); };
    Recorder over(log, "over"), out(log, "out"), click(log, "click");
    inner->AddEventListener("mouseover", &over);
    inner->AddEventListener("mouseout", &out);
    inner->AddEventListener("click", &click);

    // Hover is set on the element under the pointer and on each of its ancestors up to the
    // document.
    context->ProcessMouseMove(40, 40, 0);
    EXPECT_TRUE(hovered(inner) && hovered(outer) && hovered(document));
    EXPECT_FALSE(hovered(other));
    EXPECT_EQ(context->GetHoverElement(), inner);

    // Moving inside the same element sends no new mouseover.
    context->ProcessMouseMove(45, 45, 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "over:mouseover:target"), 1);

    // A press sets :active along the same chain and moves focus to inner, with the document marked
    // focused too.
    context->ProcessMouseButtonDown(0, 0);
    EXPECT_TRUE(active(inner) && active(outer) && active(document));
    EXPECT_FALSE(active(other));
    EXPECT_TRUE(inner->IsPseudoClassSet("focus") && document->IsPseudoClassSet("focus"));

    // Pressed and dragged onto another element: hover moves, active stays.
    context->ProcessMouseMove(220, 20, 0);
    EXPECT_FALSE(hovered(inner) || hovered(outer));
    EXPECT_TRUE(hovered(other) && hovered(document));
    EXPECT_TRUE(active(inner));
    EXPECT_EQ(std::count(log.begin(), log.end(), "out:mouseout:target"), 1);

    // Released elsewhere: no click, active cleared everywhere.
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "click:click:target"), 0);
    EXPECT_FALSE(active(inner) || active(outer) || active(document));

    // The pointer leaves the window: nothing stays hovered.
    EXPECT_TRUE(context->ProcessMouseLeave());
    EXPECT_FALSE(hovered(other) || hovered(document));
    EXPECT_EQ(context->GetHoverElement(), nullptr);

    // Mouse leave while pressed keeps :active.
    context->ProcessMouseMove(40, 40, 0);
    context->ProcessMouseButtonDown(0, 0);
    // Leaving the window while the button is down clears hover but keeps :active on the pressed
    // element.
    context->ProcessMouseLeave();
    EXPECT_TRUE(active(inner));
    EXPECT_FALSE(hovered(inner));
}

TEST_F(EventInputTest, CursorReachesTheSystemInterfaceOnlyWhenItChanges) {
    context->ProcessMouseMove(40, 40, 0);  // no cursor property: still the empty name, no call
    EXPECT_TRUE(system.cursors.empty());
    // Both moves land inside 'other'; the cursor name is sent only once because it is unchanged on
    // the second move.
    context->ProcessMouseMove(210, 20, 0);
    context->ProcessMouseMove(220, 30, 0);
    context->Update();
    EXPECT_EQ(system.cursors, (std::vector<std::string>{"pointer"}));
    context->ProcessMouseMove(300, 200, 0);  // the body has none
    EXPECT_EQ(system.cursors, (std::vector<std::string>{"pointer", ""}));
    // After leaving the window no further cursor call is made, even across an Update.
    context->ProcessMouseLeave();
    context->Update();
    EXPECT_EQ(system.cursors.size(), 2u);

    // A style change under a still pointer is noticed by Update.
    context->ProcessMouseMove(40, 40, 0);
    // The pointer stays put over inner; changing its cursor property is only seen on the next
    // Update, which sends 'move'.
    inner->SetProperty("cursor", "move");
    context->Update();
    EXPECT_EQ(system.cursors.back(), "move");
    EXPECT_EQ(system.cursors.size(), 3u);
}

TEST_F(EventInputTest, DoubleClickNeedsTwoPressesCloseInTimeAndPlace) {
    Recorder recorder(log, "inner");
    for (const char* type : {"mousedown", "mouseup", "click", "dblclick"}) inner->AddEventListener(type, &recorder);
    // system.now drives the double-click timing: presses 0.2 apart and 1px apart count as a double
    // click.
    system.now = 1.0;
    ClickAt(40, 40);
    system.now = 1.2;
    ClickAt(41, 41);
    // The dblclick is sent right after the second mousedown and before its mouseup and click.
    EXPECT_EQ(log, (std::vector<std::string>{"inner:mousedown:target", "inner:mouseup:target", "inner:click:target",
                                             "inner:mousedown:target", "inner:dblclick:target", "inner:mouseup:target",
                                             "inner:click:target"}));
    log.clear();
    system.now = 5.0;
    ClickAt(40, 40);
    // A gap of 0.6 between the clicks is too long, so no dblclick is sent.
    system.now = 5.6;  // too late
    ClickAt(40, 40);
    EXPECT_EQ(std::count(log.begin(), log.end(), "inner:dblclick:target"), 0);
}

TEST_F(EventInputTest, KeyTextAndWheelEventsCarryTheirParameters) {
    std::vector<Rml::Dictionary> seen;
    Recorder recorder(log, "inner");
    recorder.action = [&](Rml::Event& e) { seen.push_back(e.GetParameters()); };
    for (const char* type : {"keydown", "keyup", "textinput", "mousescroll", "mousemove"})
        inner->AddEventListener(type, &recorder);

    // The click's mousemove is also recorded, which is why seen and log are cleared before the
    // checks.
    ClickAt(40, 40);  // focuses the inner element
    EXPECT_EQ(context->GetFocusElement(), inner);
    seen.clear();
    log.clear();

    // Each modifier flag becomes its own 0/1 parameter: shift and caps lock are 1 here, ctrl is 0.
    EXPECT_TRUE(context->ProcessKeyDown(Rml::Input::KI_TAB, Rml::Input::KM_SHIFT | Rml::Input::KM_CAPSLOCK));
    EXPECT_TRUE(context->ProcessKeyUp(Rml::Input::KI_OEM_NEC_EQUAL, 0));
    EXPECT_TRUE(context->ProcessTextInput(Rml::Character(0xE9)));
    EXPECT_TRUE(context->ProcessMouseWheel(-1.f, Rml::Input::KM_CTRL));
    context->ProcessMouseMove(41, 40, Rml::Input::KM_ALT);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0]["key_identifier"].Get<int>(), 70);
    EXPECT_EQ(seen[0]["shift_key"].Get<int>(), 1);
    EXPECT_EQ(seen[0]["caps_lock_key"].Get<int>(), 1);
    EXPECT_EQ(seen[0]["ctrl_key"].Get<int>(), 0);
    // The key_identifier parameter is the enum's integer value; 68 matches KI_OEM_NEC_EQUAL in the
    // table below.
    EXPECT_EQ(seen[1]["key_identifier"].Get<int>(), 68);
    // The text parameter holds the input character encoded as a UTF-8 string.
    EXPECT_EQ(seen[2]["text"].Get<std::string>(), "\xC3\xA9");
    EXPECT_FLOAT_EQ(seen[3]["wheel_delta_y"].Get<float>(), -1.f);
    EXPECT_EQ(seen[3]["ctrl_key"].Get<int>(), 1);
    // mousemove reports the new pointer position and the modifier flags passed to
    // ProcessMouseMove.
    EXPECT_EQ(seen[4]["mouse_x"].Get<int>(), 41);
    EXPECT_EQ(seen[4]["alt_key"].Get<int>(), 1);

    // A stopped key event reports it.
    recorder.action = [](Rml::Event& e) { e.StopPropagation(); };
    // The Process calls return false once a listener stops propagation and true otherwise, as the
    // calls above show.
    EXPECT_FALSE(context->ProcessKeyDown(Rml::Input::KI_A, 0));
    EXPECT_FALSE(context->ProcessMouseWheel(1.f, 0));
}

// Handlers that destroy the elements the input code still holds (pressed, dragged, focused,
// clicked before, hovered): the rest of the press, drag, release and double click goes on safely.
TEST_F(EventInputTest, HandlersThatDestroyHeldElementsLeaveNoDanglingState) {
    // Three ways a handler can destroy held elements: replace the whole body content, remove inner
    // from outer, or close the document.
    enum class Removal { InnerRmlOfBody, RemoveChildOfOuter, CloseDocument };
    struct Case {
        const char* event;
        const char* listen_on;  // "inner", "outer" or "other" (focused first)
        Removal removal;
    };
    const std::vector<Case> cases = {
        {.event = "mousedown", .listen_on = "inner", .removal = Removal::RemoveChildOfOuter},
        {.event = "mousedown", .listen_on = "outer", .removal = Removal::InnerRmlOfBody},
        {.event = "click", .listen_on = "inner", .removal = Removal::RemoveChildOfOuter},
        {.event = "click", .listen_on = "outer", .removal = Removal::InnerRmlOfBody},
        {.event = "click", .listen_on = "inner", .removal = Removal::CloseDocument},
        {.event = "mouseup", .listen_on = "inner", .removal = Removal::InnerRmlOfBody},
        {.event = "mouseup", .listen_on = "inner", .removal = Removal::CloseDocument},
        {.event = "dblclick", .listen_on = "inner", .removal = Removal::RemoveChildOfOuter},
        {.event = "dragstart", .listen_on = "inner", .removal = Removal::RemoveChildOfOuter},
        {.event = "drag", .listen_on = "inner", .removal = Removal::InnerRmlOfBody},
        {.event = "dragend", .listen_on = "inner", .removal = Removal::RemoveChildOfOuter},
        {.event = "focus", .listen_on = "inner", .removal = Removal::RemoveChildOfOuter},
        {.event = "blur", .listen_on = "other", .removal = Removal::RemoveChildOfOuter},
        {.event = "blur", .listen_on = "other", .removal = Removal::InnerRmlOfBody},
        {.event = "mouseover", .listen_on = "inner", .removal = Removal::InnerRmlOfBody},
        {.event = "mouseout", .listen_on = "inner", .removal = Removal::RemoveChildOfOuter},
    };
    // Each row loads a fresh document in the same context, so leftover state from earlier rows is
    // tested as well.
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " " << c.event << " on " << c.listen_on);
        Rml::ElementDocument* doc = Load(kDocument);
        ASSERT_NE(doc, nullptr);
        Rml::Element* in = doc->GetElementById("inner");
        Rml::Element* out = doc->GetElementById("outer");
        Rml::Element* oth = doc->GetElementById("other");
        // The drag property on inner makes the press-and-move below fire dragstart, drag and
        // dragend on it.
        in->SetProperty("drag", "drag");
        context->Update();
        // Any value other than 'inner' or 'outer' selects 'other'.
        Rml::Element* listen = std::string(c.listen_on) == "inner"   ? in
                               : std::string(c.listen_on) == "outer" ? out
                                                                     : oth;
        bool removed = false;
        std::vector<std::string> events;
        Recorder remover(events, c.listen_on);
        // The removal runs only once per row, even if the event fires again after the first
        // removal.
        remover.action = [&](Rml::Event&) {
            if (removed) return;
            removed = true;
            switch (c.removal) {
                case Removal::InnerRmlOfBody:
                    doc->SetInnerRML("<div id='fresh'/>");
                    break;
                case Removal::RemoveChildOfOuter:
                    out->RemoveChild(in);
                    break;
                case Removal::CloseDocument:
                    doc->Close();
                    break;
            }
        };
        listen->AddEventListener(c.event, &remover);
        // For the blur rows 'other' is focused first, so the press on inner takes focus from it
        // and fires blur there.
        if (listen == oth) oth->Focus();
        // Spacing each row's clock 10 apart keeps one row's last click from pairing with the next
        // row's first click as a double click.
        system.now = 10.0 * double(i + 1);
        // Two clicks in place (a double click), then a drag.
        context->ProcessMouseMove(40, 40, 0);
        context->ProcessMouseButtonDown(0, 0);
        context->ProcessMouseButtonUp(0, 0);
        system.now += 0.1;
        context->ProcessMouseButtonDown(0, 0);
        context->ProcessMouseButtonUp(0, 0);
        // A third press followed by moves of 6 and 8 pixels starts and continues a drag; the
        // release ends it and the final move sets hover somewhere new.
        context->ProcessMouseButtonDown(0, 0);
        context->ProcessMouseMove(46, 46, 0);
        context->ProcessMouseMove(48, 48, 0);
        context->ProcessMouseButtonUp(0, 0);
        context->ProcessMouseMove(220, 20, 0);
        Frame();
        EXPECT_TRUE(removed);
        if (c.removal != Removal::CloseDocument) {
            // When the document was closed instead, its elements are not looked up.
            EXPECT_EQ(doc->GetElementById("inner"), nullptr);
        }
        // If the context still reports mouse interaction, a hover element must exist.
        EXPECT_FALSE(context->IsMouseInteracting() && context->GetHoverElement() == nullptr);
        // The context still works: a press on what is there now.
        context->ProcessMouseMove(5, 5, 0);
        context->ProcessMouseButtonDown(0, 0);
        context->ProcessMouseButtonUp(0, 0);
        context->ProcessMouseLeave();
        // Rows that already closed the document must not close it a second time.
        if (c.removal != Removal::CloseDocument) doc->Close();
        Frame();
    }
}

TEST(InputValues, KeyIdentifiersAndModifiersHaveTheirFixedNumbers) {
    using namespace Rml::Input;
    const std::vector<std::pair<int, int>> table = {
        {KI_UNKNOWN, 0},
        {KI_SPACE, 1},
        {KI_0, 2},
        {KI_9, 11},
        {KI_A, 12},
        {KI_Z, 37},
        {KI_OEM_1, 38},
        {KI_OEM_PLUS, 39},
        {KI_OEM_102, 50},
        {KI_NUMPAD0, 51},
        {KI_NUMPADENTER, 61},
        {KI_OEM_NEC_EQUAL, 68},
        {KI_BACK, 69},
        {KI_CAPITAL, 74},
        {KI_KANJI, 80},
        {KI_ESCAPE, 81},
        {KI_MODECHANGE, 85},
        {KI_PRIOR, 86},
        {KI_DOWN, 93},
        {KI_HELP, 100},
        {KI_APPS, 103},
        {KI_WAKE, 106},
        {KI_F1, 107},
        {KI_F24, 130},
        {KI_NUMLOCK, 131},
        {KI_SCROLL, 132},
        {KI_OEM_FJ_ROYA, 137},
        {KI_LSHIFT, 138},
        {KI_RMENU, 143},
        {KI_BROWSER_BACK, 144},
        {KI_LAUNCH_APP2, 161},
        {KI_OEM_AX, 162},
        {KI_OEM_CLEAR, 174},
        {KI_LMETA, 175},
        {KI_RMETA, 176},
        {KM_CTRL, 1},
        {KM_SHIFT, 2},
        {KM_ALT, 4},
        {KM_META, 8},
        {KM_CAPSLOCK, 16},
        {KM_NUMLOCK, 32},
        {KM_SCROLLLOCK, 64},
    };
    // Pins each Input enumerator to a fixed number, so a reordering of the enums fails here.
    for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].first, table[i].second) << "row " << i;
    // KeyIdentifier takes one byte, so every key value has to fit in 0..255; the largest listed is
    // 176.
    static_assert(sizeof(KeyIdentifier) == 1);
}

}  // namespace

namespace {

using HandleTest = EngineTest;

TEST_F(HandleTest, HandleMovesItsTargetAndIgnoresAMissingOne) {
    Rml::ElementDocument* document = Load(R"(<rml><head><style>
        body { display: block; width: 400px; height: 300px; }
        #win { display: block; position: absolute; left: 50px; top: 40px; width: 100px; height: 100px; }
        handle { display: block; width: 100px; height: 20px; }
        </style></head><body><div id="win"><handle id="h" move_target="win"></handle>
        <handle id="h2" size_target="nothing"></handle></div></body></rml>)");
    ASSERT_NE(document, nullptr);
    Rml::Element* win = document->GetElementById("win");
    std::vector<std::string> log;
    Recorder handled(log, "win");
    win->AddEventListener("handledrag", &handled);

    // (60,45) is on handle 'h' at the top of win, which sits at (50,40); dragging by (20,30) moves
    // win to (70,70).
    context->ProcessMouseMove(60, 45, 0);
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseMove(80, 75, 0);
    context->ProcessMouseButtonUp(0, 0);
    context->Update();
    EXPECT_EQ(win->GetAbsoluteOffset(Rml::Box::BORDER), Rml::Vector2f(70, 70));
    // One handledrag entry is logged, in the bubble phase, since it is sent to the handle and
    // reaches win as an ancestor.
    EXPECT_EQ(log, (std::vector<std::string>{"win:handledrag:bubble"}));

    // A size target that does not exist: the drag changes nothing.
    context->ProcessMouseMove(80, 95, 0);
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseMove(120, 130, 0);
    context->ProcessMouseButtonUp(0, 0);
    context->Update();
    EXPECT_EQ(win->GetAbsoluteOffset(Rml::Box::BORDER), Rml::Vector2f(70, 70));
    EXPECT_EQ(win->GetBox().GetSize(), Rml::Vector2f(100, 100));
}

}  // namespace

namespace {

// A move or size target destroyed after the handle found it: later drags leave it alone until the
// attribute names a target again.
TEST_F(HandleTest, TargetsDestroyedAfterTheyWereFoundAreNotTouched) {
    struct Case {
        const char* attribute;
        bool during_drag;  // destroyed by a handledrag listener rather than between two drags
    };
    // Each target kind is destroyed either between two drags or by a handledrag listener during
    // the first drag.
    const std::vector<Case> cases = {{.attribute = "move_target", .during_drag = false},
                                     {.attribute = "size_target", .during_drag = false},
                                     {.attribute = "move_target", .during_drag = true},
                                     {.attribute = "size_target", .during_drag = true}};
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " " << c.attribute
                                        << (c.during_drag ? " during" : " between"));
        Rml::ElementDocument* document = Load(std::string(R"(<rml><head><style>
            body { display: block; width: 400px; height: 300px; }
            div { display: block; position: absolute; left: 50px; top: 40px; width: 100px; height: 100px; }
            handle { display: block; position: absolute; left: 0px; top: 200px; width: 100px; height: 20px; }
            </style></head><body><div id="win"></div><handle id="h" )") +
                                              c.attribute + R"(="win"></handle></body></rml>)");
        ASSERT_NE(document, nullptr);
        Rml::Element* handle = document->GetElementById("h");
        // Presses on the handle at (10,205) and moves by dx in two steps so the handle sees more
        // than one drag move.
        auto drag = [&](int dx) {
            context->ProcessMouseMove(10, 205, 0);
            context->ProcessMouseButtonDown(0, 0);
            context->ProcessMouseMove(10 + dx / 2, 205, 0);
            context->ProcessMouseMove(10 + dx, 205, 0);
            context->ProcessMouseButtonUp(0, 0);
            context->Update();
        };
        std::vector<std::string> log;
        Recorder remover(log, "h");
        remover.action = [&](Rml::Event&) {
            if (Rml::Element* win = document->GetElementById("win")) document->RemoveChild(win);
        };
        if (c.during_drag) {
            handle->AddEventListener("handledrag", &remover);
            drag(20);
            drag(20);
        } else {
            drag(20);
            document->RemoveChild(document->GetElementById("win"));
            drag(20);
        }
        EXPECT_EQ(document->GetElementById("win"), nullptr);
        // The listener is removed so it does not delete the new 'win' created below.
        handle->RemoveEventListener("handledrag", &remover);

        // A new element with the id is taken only once the attribute is set again.
        document->AppendChild(document->CreateElement("div"))->SetId("win");
        context->Update();
        Rml::Element* win = document->GetElementById("win");
        ASSERT_NE(win, nullptr);
        const Rml::Vector2f offset = win->GetAbsoluteOffset(Rml::Box::BORDER);
        const Rml::Vector2f size = win->GetBox().GetSize();
        // The handle does not look its target up again by id, so this drag leaves the new element
        // as it was.
        drag(30);
        EXPECT_EQ(win->GetAbsoluteOffset(Rml::Box::BORDER), offset);
        EXPECT_EQ(win->GetBox().GetSize(), size);
        // Setting the attribute again makes the handle take the new element as its target.
        handle->SetAttribute(c.attribute, "win");
        drag(30);
        // A 30px horizontal drag moves a move target by (30,0) or grows a size target by (30,0).
        if (std::string(c.attribute) == "move_target")
            EXPECT_EQ(win->GetAbsoluteOffset(Rml::Box::BORDER), offset + Rml::Vector2f(30, 0));
        else
            EXPECT_EQ(win->GetBox().GetSize(), size + Rml::Vector2f(30, 0));
        document->Close();
        context->Update();
    }
}

}  // namespace
