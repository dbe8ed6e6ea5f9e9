#include "ui/window/KeyTable.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace
{

// The whole mapping, written out from the published key codes (not from GLFW's header) so that a
// wrong constant in the table shows up here.
std::map<int, int> ExpectedTable()
{
    std::map<int, int> t = {
        {32, 1},    {44, 40},   {45, 41},   {46, 42},   {61, 68},  {96, 44},  {162, 50},  {256, 81},
        {257, 72},  {258, 70},  {259, 69},  {260, 98},  {261, 99}, {262, 92}, {263, 90},  {264, 93},
        {265, 91},  {266, 86},  {267, 87},  {268, 89},  {269, 88}, {280, 74}, {281, 132}, {282, 131},
        {284, 73},  {330, 66},  {331, 67},  {332, 62},  {333, 65}, {334, 63}, {335, 61},  {340, 138},
        {341, 140}, {344, 139}, {345, 141}, {348, 143},
    };
    for (int k = 0; k <= 9; ++k)
        t[48 + k] = 2 + k; // digits
    for (int k = 0; k < 26; ++k)
        t[65 + k] = 12 + k; // letters
    for (int k = 0; k < 24; ++k)
        t[290 + k] = 107 + k; // F1..F24
    for (int k = 0; k <= 9; ++k)
        t[320 + k] = 51 + k; // keypad digits
    return t;
}

TEST(KeyTable, MapsExactlyTheListedKeys)
{
    const std::map<int, int> expected = ExpectedTable();
    ASSERT_EQ(expected.size(), 106u);
    // Every code GLFW can deliver (and a margin on both sides) either maps as listed or is unknown.
    for (int code = -2; code <= 400; ++code)
    {
        const auto it = expected.find(code);
        const int want = it == expected.end() ? 0 : it->second;
        EXPECT_EQ(ConvertKeyCode(code), want) << "GLFW key " << code;
    }
    EXPECT_EQ(ConvertKeyCode(1 << 20), 0);
}

TEST(KeyTable, KeysTheTableDeliberatelyLeavesOut)
{
    // apostrophe, slash, semicolon, brackets, backslash, WORLD_1, print screen, F25, keypad equal,
    // both alts and both supers: unknown, while the alt bit still comes through the modifiers.
    for (int code : {39, 47, 59, 91, 92, 93, 161, 283, 314, 336, 342, 343, 346, 347, -1})
        EXPECT_EQ(ConvertKeyCode(code), 0) << code;
}

TEST(KeyTable, EventModifierBits)
{
    struct Row
    {
        int glfwMods;
        bool scrollLock;
        int expected;
    };
    const Row rows[] = {
        {.glfwMods = 0x00, .scrollLock = false, .expected = 0},
        {.glfwMods = 0x01, .scrollLock = false, .expected = key_modifier::kShift},
        {.glfwMods = 0x02, .scrollLock = false, .expected = key_modifier::kCtrl},
        {.glfwMods = 0x04, .scrollLock = false, .expected = key_modifier::kAlt},
        {.glfwMods = 0x08, .scrollLock = false, .expected = key_modifier::kMeta},
        {.glfwMods = 0x10, .scrollLock = false, .expected = key_modifier::kCapsLock},
        {.glfwMods = 0x20, .scrollLock = false, .expected = key_modifier::kNumLock},
        {.glfwMods = 0x00, .scrollLock = true, .expected = key_modifier::kScrollLock},
        {.glfwMods = 0x3f, .scrollLock = true, .expected = 127},
        {.glfwMods = 0x40, .scrollLock = false, .expected = 0}, // bits GLFW may add later carry nothing
    };
    for (const Row& r : rows)
        EXPECT_EQ(ConvertModifierBits(r.glfwMods, r.scrollLock), r.expected) << std::hex << r.glfwMods;
}

// A keyboard with sticky keys: a key pressed and released since its last poll reads as down once.
struct StickyKeyboard
{
    std::map<int, bool> held;
    std::map<int, bool> sticky;
    std::vector<int> polls;

    bool operator()(int key)
    {
        polls.push_back(key);
        const bool down = held[key] || sticky[key];
        sticky[key] = false;
        return down;
    }
};

TEST(KeyTable, PolledModifiersOrderAndStickyPresses)
{
    StickyKeyboard kb;
    EXPECT_EQ(PolledModifierBits(kb), 0);
    // Nothing held: both halves of each pair are polled, then the three lock keys.
    EXPECT_EQ(kb.polls, (std::vector<int>{341, 345, 340, 344, 342, 346, 280, 282, 281}));

    // Left control held: the right control is not polled, so its sticky press survives this poll.
    StickyKeyboard kb2;
    kb2.held[341] = true;
    kb2.sticky[345] = true;
    EXPECT_EQ(PolledModifierBits(kb2), key_modifier::kCtrl);
    EXPECT_EQ(kb2.polls, (std::vector<int>{341, 340, 344, 342, 346, 280, 282, 281}));
    EXPECT_TRUE(kb2.sticky[345]);

    // A caps-lock press since the last poll counts once; the next poll no longer sees it.
    StickyKeyboard kb3;
    kb3.sticky[280] = true;
    kb3.held[344] = true;
    kb3.held[346] = true;
    EXPECT_EQ(PolledModifierBits(kb3), key_modifier::kCapsLock | key_modifier::kShift | key_modifier::kAlt);
    EXPECT_EQ(PolledModifierBits(kb3), key_modifier::kShift | key_modifier::kAlt);
}

TEST(KeyTable, UnmappedKeyWarningText)
{
    EXPECT_EQ(UnmappedKeyWarning(39, 48), "Failed to convert keypress-> key: 39 scancode: 48");
    EXPECT_EQ(UnmappedKeyWarning(-1, 0), "Failed to convert keypress-> key: -1 scancode: 0");
}

} // namespace
