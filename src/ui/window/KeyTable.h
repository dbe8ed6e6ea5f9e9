#pragma once

// GLFW key codes and modifier bits turned into the document library's key identifiers and
// modifier bits. The values are those of Rml::Input::KeyIdentifier and Rml::Input::KeyModifier;
// ConvertKey in InputTranslation.h gives them their enum type.

#include <cstdint>
#include <string>

// RmlUi modifier bits, as produced here.
namespace key_modifier
{
inline constexpr int kCtrl = 1;
inline constexpr int kShift = 2;
inline constexpr int kAlt = 4;
inline constexpr int kMeta = 8;
inline constexpr int kCapsLock = 16;
inline constexpr int kNumLock = 32;
inline constexpr int kScrollLock = 64;
} // namespace key_modifier

// The key table: a GLFW key code to the value of its RmlUi key identifier; 0 (unknown) for every
// code the table does not map, GLFW_KEY_UNKNOWN included.
uint8_t ConvertKeyCode(int glfwKey) noexcept;

// GLFW's modifier bits of a key event to RmlUi's; GLFW has no scroll-lock bit, so the caller
// passes whether that key reads as down.
int ConvertModifierBits(int glfwMods, bool scrollLockDown) noexcept;

// RmlUi's modifier bits from polled key states. `keyDown(glfwKey)` polls one key; the keys are
// polled in a fixed order and a right-hand key only when its left-hand twin is up, because with
// sticky keys a poll consumes a press.
template <typename KeyDown> int PolledModifierBits(KeyDown&& keyDown);

// The log text for a key press the table does not map.
std::string UnmappedKeyWarning(int key, int scancode);

// ---------------------------------------------------------------------------------------------

namespace key_table_detail
{
// GLFW codes used by the poll order (the values of GLFW/glfw3.h).
inline constexpr int kLeftShift = 340, kLeftControl = 341, kLeftAlt = 342;
inline constexpr int kRightShift = 344, kRightControl = 345, kRightAlt = 346;
inline constexpr int kCapsLockKey = 280, kScrollLockKey = 281, kNumLockKey = 282;
} // namespace key_table_detail

template <typename KeyDown> int PolledModifierBits(KeyDown&& keyDown)
{
    using namespace key_table_detail;
    int bits = 0;
    if (keyDown(kLeftControl) || keyDown(kRightControl))
        bits |= key_modifier::kCtrl;
    if (keyDown(kLeftShift) || keyDown(kRightShift))
        bits |= key_modifier::kShift;
    if (keyDown(kLeftAlt) || keyDown(kRightAlt))
        bits |= key_modifier::kAlt;
    if (keyDown(kCapsLockKey))
        bits |= key_modifier::kCapsLock;
    if (keyDown(kNumLockKey))
        bits |= key_modifier::kNumLock;
    if (keyDown(kScrollLockKey))
        bits |= key_modifier::kScrollLock;
    return bits;
}
