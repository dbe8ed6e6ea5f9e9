/*
 * Key identifiers are one-byte values that run contiguously from 0 to 176 in related groups.
 * Modifier flags are separate bits that combine with bitwise OR into one state value. The two
 * enumerations are independent: a key event carries one KeyIdentifier together with the set of
 * KeyModifier bits held at that moment.
 */
#pragma once
// Key identifiers and modifier flags of the input calls of Rml::Context. Every value is fixed:
// applications translate their platform's key codes into these numbers.

namespace Rml {
namespace Input {

// The enumeration is unscoped, so its names sit directly in Rml::Input and convert implicitly to
// integers.
enum KeyIdentifier : unsigned char {
    KI_UNKNOWN = 0,
    KI_SPACE = 1,

    // Digits are consecutive, so digit d maps to KI_0 + d; for example, 7 gives 2 + 7 = 9, which
    // is KI_7.
    KI_0 = 2,
    KI_1 = 3,
    KI_2 = 4,
    KI_3 = 5,
    KI_4 = 6,
    KI_5 = 7,
    KI_6 = 8,
    KI_7 = 9,
    KI_8 = 10,
    KI_9 = 11,

    // Letters are consecutive in alphabetical order, so the n-th letter counting from 0 is KI_A +
    // n; for example, Z is n = 25, giving 12 + 25 = 37.
    KI_A = 12,
    KI_B = 13,
    KI_C = 14,
    KI_D = 15,
    KI_E = 16,
    KI_F = 17,
    KI_G = 18,
    KI_H = 19,
    KI_I = 20,
    KI_J = 21,
    KI_K = 22,
    KI_L = 23,
    KI_M = 24,
    KI_N = 25,
    KI_O = 26,
    KI_P = 27,
    KI_Q = 28,
    KI_R = 29,
    KI_S = 30,
    KI_T = 31,
    KI_U = 32,
    KI_V = 33,
    KI_W = 34,
    KI_X = 35,
    KI_Y = 36,
    KI_Z = 37,

    // The trailing comments give the characters these keys carry on a common US layout; other
    // layouts may place different characters on the same key identifiers.
    KI_OEM_1 = 38,       // ;:
    KI_OEM_PLUS = 39,    // =+
    KI_OEM_COMMA = 40,   // ,<
    KI_OEM_MINUS = 41,   // -_
    KI_OEM_PERIOD = 42,  // .>
    KI_OEM_2 = 43,       // /?
    KI_OEM_3 = 44,       // `~
    KI_OEM_4 = 45,       // [{
    KI_OEM_5 = 46,       // \|
    KI_OEM_6 = 47,       // ]}
    KI_OEM_7 = 48,       // '"
    KI_OEM_8 = 49,
    KI_OEM_102 = 50,  // the extra key of 102-key keyboards

    // Numpad digits are consecutive too, so numpad digit d maps to KI_NUMPAD0 + d; for example, 4
    // gives 51 + 4 = 55.
    KI_NUMPAD0 = 51,
    KI_NUMPAD1 = 52,
    KI_NUMPAD2 = 53,
    KI_NUMPAD3 = 54,
    KI_NUMPAD4 = 55,
    KI_NUMPAD5 = 56,
    KI_NUMPAD6 = 57,
    KI_NUMPAD7 = 58,
    KI_NUMPAD8 = 59,
    KI_NUMPAD9 = 60,
    KI_NUMPADENTER = 61,
    KI_MULTIPLY = 62,
    KI_ADD = 63,
    KI_SEPARATOR = 64,
    KI_SUBTRACT = 65,
    KI_DECIMAL = 66,
    KI_DIVIDE = 67,
    KI_OEM_NEC_EQUAL = 68,

    KI_BACK = 69,
    KI_TAB = 70,
    KI_CLEAR = 71,
    KI_RETURN = 72,
    KI_PAUSE = 73,
    KI_CAPITAL = 74,

    KI_KANA = 75,
    KI_HANGUL = 76,
    KI_JUNJA = 77,
    KI_FINAL = 78,
    KI_HANJA = 79,
    KI_KANJI = 80,

    KI_ESCAPE = 81,

    KI_CONVERT = 82,
    KI_NONCONVERT = 83,
    KI_ACCEPT = 84,
    KI_MODECHANGE = 85,

    KI_PRIOR = 86,
    KI_NEXT = 87,
    KI_END = 88,
    KI_HOME = 89,
    KI_LEFT = 90,
    KI_UP = 91,
    KI_RIGHT = 92,
    KI_DOWN = 93,
    KI_SELECT = 94,
    KI_PRINT = 95,
    KI_EXECUTE = 96,
    KI_SNAPSHOT = 97,
    KI_INSERT = 98,
    KI_DELETE = 99,
    KI_HELP = 100,

    KI_LWIN = 101,
    KI_RWIN = 102,
    KI_APPS = 103,
    KI_POWER = 104,
    KI_SLEEP = 105,
    KI_WAKE = 106,

    // Function keys F1 to F24 are consecutive, so Fn maps to KI_F1 + n - 1; for example, F12 gives
    // 107 + 11 = 118.
    KI_F1 = 107,
    KI_F2 = 108,
    KI_F3 = 109,
    KI_F4 = 110,
    KI_F5 = 111,
    KI_F6 = 112,
    KI_F7 = 113,
    KI_F8 = 114,
    KI_F9 = 115,
    KI_F10 = 116,
    KI_F11 = 117,
    KI_F12 = 118,
    KI_F13 = 119,
    KI_F14 = 120,
    KI_F15 = 121,
    KI_F16 = 122,
    KI_F17 = 123,
    KI_F18 = 124,
    KI_F19 = 125,
    KI_F20 = 126,
    KI_F21 = 127,
    KI_F22 = 128,
    KI_F23 = 129,
    KI_F24 = 130,

    KI_NUMLOCK = 131,
    KI_SCROLL = 132,

    KI_OEM_FJ_JISHO = 133,
    KI_OEM_FJ_MASSHOU = 134,
    KI_OEM_FJ_TOUROKU = 135,
    KI_OEM_FJ_LOYA = 136,
    KI_OEM_FJ_ROYA = 137,

    // Left and right variants come in adjacent pairs with the left key first.
    KI_LSHIFT = 138,
    KI_RSHIFT = 139,
    KI_LCONTROL = 140,
    KI_RCONTROL = 141,
    KI_LMENU = 142,
    KI_RMENU = 143,

    KI_BROWSER_BACK = 144,
    KI_BROWSER_FORWARD = 145,
    KI_BROWSER_REFRESH = 146,
    KI_BROWSER_STOP = 147,
    KI_BROWSER_SEARCH = 148,
    KI_BROWSER_FAVORITES = 149,
    KI_BROWSER_HOME = 150,
    KI_VOLUME_MUTE = 151,
    KI_VOLUME_DOWN = 152,
    KI_VOLUME_UP = 153,
    KI_MEDIA_NEXT_TRACK = 154,
    KI_MEDIA_PREV_TRACK = 155,
    KI_MEDIA_STOP = 156,
    KI_MEDIA_PLAY_PAUSE = 157,
    KI_LAUNCH_MAIL = 158,
    KI_LAUNCH_MEDIA_SELECT = 159,
    KI_LAUNCH_APP1 = 160,
    KI_LAUNCH_APP2 = 161,

    KI_OEM_AX = 162,
    KI_ICO_HELP = 163,
    KI_ICO_00 = 164,
    KI_PROCESSKEY = 165,
    KI_ICO_CLEAR = 166,
    KI_ATTN = 167,
    KI_CRSEL = 168,
    KI_EXSEL = 169,
    KI_EREOF = 170,
    KI_PLAY = 171,
    KI_ZOOM = 172,
    KI_PA1 = 173,
    KI_OEM_CLEAR = 174,

    KI_LMETA = 175,
    KI_RMETA = 176,
};

// Each modifier occupies its own bit, so they combine by OR and are tested with AND; for example,
// Ctrl+Shift is 1 | 2 = 3, and (3 & KM_SHIFT) is non-zero.
enum KeyModifier {
    KM_CTRL = 1 << 0,
    KM_SHIFT = 1 << 1,
    KM_ALT = 1 << 2,
    KM_META = 1 << 3,
    KM_CAPSLOCK = 1 << 4,
    KM_NUMLOCK = 1 << 5,
    // The highest bit used is 1 << 6 = 64, so every combination of modifiers fits in 7 bits.
    KM_SCROLLLOCK = 1 << 6,
};

}  // namespace Input
}  // namespace Rml
