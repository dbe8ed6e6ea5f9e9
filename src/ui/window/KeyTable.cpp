/*
 * Builds a lookup table at compile time from each GLFW key code to a document-library key
 * identifier value. It also turns GLFW's modifier flags into that library's modifier bits. The
 * header's polling template uses plain key numbers, which this file checks against GLFW's own.
 */
#include "ui/window/KeyTable.h"

#include <GLFW/glfw3.h>
#include <array>
#include <fmt/format.h>

namespace
{

// One slot for each code from 0 to the highest GLFW key.
constexpr int kTableSize = GLFW_KEY_LAST + 1;

// Identifier values of Rml::Input::KeyIdentifier.
constexpr std::array<uint8_t, kTableSize> BuildTable()
{
    // Zero-initialised, so each code not set below reads as unknown.
    std::array<uint8_t, kTableSize> t{};
    t[GLFW_KEY_SPACE] = 1;
    t[GLFW_KEY_COMMA] = 40;
    t[GLFW_KEY_MINUS] = 41;
    t[GLFW_KEY_PERIOD] = 42;
    // Digits 0 to 9 become 2 to 11; the letter loop below maps A to Z onto 12 to 37.
    for (int k = 0; k <= 9; ++k)
        t[GLFW_KEY_0 + k] = static_cast<uint8_t>(2 + k);
    t[GLFW_KEY_EQUAL] = 68; // KI_OEM_NEC_EQUAL, as the original table has it (not KI_OEM_PLUS)
    for (int k = 0; k < 26; ++k)
        t[GLFW_KEY_A + k] = static_cast<uint8_t>(12 + k);
    t[GLFW_KEY_GRAVE_ACCENT] = 44;
    t[GLFW_KEY_WORLD_2] = 50;
    t[GLFW_KEY_ESCAPE] = 81;
    t[GLFW_KEY_ENTER] = 72;
    t[GLFW_KEY_TAB] = 70;
    t[GLFW_KEY_BACKSPACE] = 69;
    t[GLFW_KEY_INSERT] = 98;
    t[GLFW_KEY_DELETE] = 99;
    t[GLFW_KEY_RIGHT] = 92;
    t[GLFW_KEY_LEFT] = 90;
    t[GLFW_KEY_DOWN] = 93;
    t[GLFW_KEY_UP] = 91;
    t[GLFW_KEY_PAGE_UP] = 86;
    t[GLFW_KEY_PAGE_DOWN] = 87;
    t[GLFW_KEY_HOME] = 89;
    t[GLFW_KEY_END] = 88;
    t[GLFW_KEY_CAPS_LOCK] = 74;
    t[GLFW_KEY_SCROLL_LOCK] = 132;
    t[GLFW_KEY_NUM_LOCK] = 131;
    t[GLFW_KEY_PAUSE] = 73;
    // F1 to F24 become 107 to 130, and the keypad loop below maps keypad 0 to 9 onto 51 to 60.
    for (int k = 0; k < 24; ++k)
        t[GLFW_KEY_F1 + k] = static_cast<uint8_t>(107 + k);
    for (int k = 0; k <= 9; ++k)
        t[GLFW_KEY_KP_0 + k] = static_cast<uint8_t>(51 + k);
    t[GLFW_KEY_KP_DECIMAL] = 66;
    t[GLFW_KEY_KP_DIVIDE] = 67;
    t[GLFW_KEY_KP_MULTIPLY] = 62;
    t[GLFW_KEY_KP_SUBTRACT] = 65;
    t[GLFW_KEY_KP_ADD] = 63;
    t[GLFW_KEY_KP_ENTER] = 61;
    t[GLFW_KEY_LEFT_SHIFT] = 138;
    t[GLFW_KEY_LEFT_CONTROL] = 140;
    t[GLFW_KEY_RIGHT_SHIFT] = 139;
    t[GLFW_KEY_RIGHT_CONTROL] = 141;
    t[GLFW_KEY_MENU] = 143; // KI_RMENU, not KI_APPS
    return t;
}

constexpr std::array<uint8_t, kTableSize> kKeyTable = BuildTable();

// The header spells these codes as plain numbers. This stops the build if any differs from GLFW's,
// since the polled modifiers would otherwise read the wrong keys.
static_assert(key_table_detail::kLeftShift == GLFW_KEY_LEFT_SHIFT &&
              key_table_detail::kRightAlt == GLFW_KEY_RIGHT_ALT &&
              key_table_detail::kCapsLockKey == GLFW_KEY_CAPS_LOCK &&
              key_table_detail::kNumLockKey == GLFW_KEY_NUM_LOCK &&
              key_table_detail::kScrollLockKey == GLFW_KEY_SCROLL_LOCK);

} // namespace

uint8_t ConvertKeyCode(int glfwKey) noexcept
{
    // Negative codes, such as GLFW_KEY_UNKNOWN, and codes past the table give 0.
    if (glfwKey < 0 || glfwKey >= kTableSize)
        return 0;
    return kKeyTable[static_cast<std::size_t>(glfwKey)];
}

int ConvertModifierBits(int glfwMods, bool scrollLockDown) noexcept
{
    // For example GLFW_MOD_SHIFT | GLFW_MOD_CONTROL gives kShift | kCtrl, which is 3. The caps and
    // num lock bits arrive only when the window reports lock-key modifiers.
    int bits = 0;
    if (glfwMods & GLFW_MOD_SHIFT)
        bits |= key_modifier::kShift;
    if (glfwMods & GLFW_MOD_CONTROL)
        bits |= key_modifier::kCtrl;
    if (glfwMods & GLFW_MOD_ALT)
        bits |= key_modifier::kAlt;
    if (glfwMods & GLFW_MOD_SUPER)
        bits |= key_modifier::kMeta;
    if (glfwMods & GLFW_MOD_CAPS_LOCK)
        bits |= key_modifier::kCapsLock;
    if (glfwMods & GLFW_MOD_NUM_LOCK)
        bits |= key_modifier::kNumLock;
    if (scrollLockDown)
        bits |= key_modifier::kScrollLock;
    return bits;
}

std::string UnmappedKeyWarning(int key, int scancode)
{
    return fmt::format("Failed to convert keypress-> key: {0} scancode: {1}", key, scancode);
}
