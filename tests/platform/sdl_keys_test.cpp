#include "platform/window/sdl_keys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace platform {

void PrintTo(const KeyPress& key, std::ostream* out) {
  *out << "{" << static_cast<int>(key.ascii) << ", " << static_cast<int>(key.scan) << "}";
}

namespace {

SDL_Event Key(Uint32 type, SDL_Scancode code, Uint16 modifiers, Uint32 at = 0) {
  SDL_Event event{};
  event.type = type;
  event.key.timestamp = at;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = code;
  event.key.keysym.mod = modifiers;
  return event;
}
SDL_Event Down(SDL_Scancode code, Uint16 modifiers = KMOD_NONE, Uint32 at = 0) {
  return Key(SDL_KEYDOWN, code, modifiers, at);
}
SDL_Event Up(SDL_Scancode code, Uint16 modifiers = KMOD_NONE) { return Key(SDL_KEYUP, code, modifiers); }
SDL_Event Text(const std::string& utf8, Uint32 at = 0) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  event.text.timestamp = at;
  utf8.copy(event.text.text, sizeof event.text.text - 1);
  return event;
}

struct Case {
  const char* name;
  std::vector<SDL_Event> events;
  std::vector<KeyPress> keys;
  bool is_break = false;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
std::string CaseName(const ::testing::TestParamInfo<Case>& tested) { return tested.param.name; }

class SdlKeysTest : public ::testing::TestWithParam<Case> {};

TEST_P(SdlKeysTest, EventsGiveTheBiosPairs) {
  SdlKeyTranslator translator;
  SdlKeyResult all;
  for (const SDL_Event& event : GetParam().events) {
    const SdlKeyResult one = translator.Translate(event);
    all.keys.insert(all.keys.end(), one.keys.begin(), one.keys.end());
    all.break_pressed = all.break_pressed || one.break_pressed;
  }
  EXPECT_EQ(all.keys, GetParam().keys);
  EXPECT_EQ(all.break_pressed, GetParam().is_break);
}

constexpr Uint16 kShift = KMOD_LSHIFT, kCtrl = KMOD_LCTRL, kAlt = KMOD_LALT, kNum = KMOD_NUM;

// Keys that SDL sends no text for, or whose text the table's answer replaces.
const Case kTableKeys[] = {
    {"Up", {Down(SDL_SCANCODE_UP)}, {Extended(72)}},
    {"Down", {Down(SDL_SCANCODE_DOWN)}, {Extended(80)}},
    {"Left", {Down(SDL_SCANCODE_LEFT)}, {Extended(75)}},
    {"Right", {Down(SDL_SCANCODE_RIGHT)}, {Extended(77)}},
    {"Home", {Down(SDL_SCANCODE_HOME)}, {Extended(71)}},
    {"End", {Down(SDL_SCANCODE_END)}, {Extended(79)}},
    {"PgUp", {Down(SDL_SCANCODE_PAGEUP)}, {Extended(73)}},
    {"PgDn", {Down(SDL_SCANCODE_PAGEDOWN)}, {Extended(81)}},
    {"Ins", {Down(SDL_SCANCODE_INSERT)}, {Extended(82)}},
    {"Del", {Down(SDL_SCANCODE_DELETE)}, {Extended(83)}},
    {"ShiftUpIsUp", {Down(SDL_SCANCODE_UP, kShift)}, {Extended(72)}},
    {"F1", {Down(SDL_SCANCODE_F1)}, {Extended(59)}},
    {"F2", {Down(SDL_SCANCODE_F2)}, {Extended(60)}},
    {"ShiftF2", {Down(SDL_SCANCODE_F2, kShift)}, {Extended(0x55)}},
    {"CtrlF1", {Down(SDL_SCANCODE_F1, kCtrl)}, {Extended(0x5E)}},
    {"AltF1", {Down(SDL_SCANCODE_F1, kAlt)}, {Extended(0x68)}},
    {"F12", {Down(SDL_SCANCODE_F12)}, {Extended(0x86)}},
    {"Enter", {Down(SDL_SCANCODE_RETURN)}, {{13, 0x1C}}},
    {"CtrlEnter", {Down(SDL_SCANCODE_RETURN, kCtrl)}, {{10, 0x1C}}},
    {"KeypadEnter", {Down(SDL_SCANCODE_KP_ENTER)}, {{13, 0x1C}}},
    {"Esc", {Down(SDL_SCANCODE_ESCAPE)}, {{27, 0x01}}},
    {"Tab", {Down(SDL_SCANCODE_TAB)}, {{9, 0x0F}}},
    {"ShiftTab", {Down(SDL_SCANCODE_TAB, kShift)}, {Extended(0x0F)}},
    {"Backspace", {Down(SDL_SCANCODE_BACKSPACE)}, {{8, 0x0E}}},
    {"CtrlBackspace", {Down(SDL_SCANCODE_BACKSPACE, kCtrl)}, {{127, 0x0E}}},
    {"CtrlHome", {Down(SDL_SCANCODE_HOME, kCtrl)}, {Extended(0x77)}},
    {"AltDel", {Down(SDL_SCANCODE_DELETE, kAlt)}, {Extended(0xA3)}},
    {"CtrlLetter", {Down(SDL_SCANCODE_A, kCtrl)}, {{1, 0x1E}}},
    {"CtrlShiftLetter", {Down(SDL_SCANCODE_Z, kCtrl | kShift)}, {{26, 0x2C}}},
    {"CtrlTwoIsNul", {Down(SDL_SCANCODE_2, kCtrl)}, {Extended(0x03)}},
    {"CtrlSix", {Down(SDL_SCANCODE_6, kCtrl)}, {{0x1E, 0x07}}},
    {"CtrlBracket", {Down(SDL_SCANCODE_LEFTBRACKET, kCtrl)}, {{0x1B, 0x1A}}},
    {"AltLetterWithItsText", {Down(SDL_SCANCODE_Q, kAlt), Text("q")}, {Extended(0x10)}},
    {"AltEight", {Down(SDL_SCANCODE_8, kAlt), Text("8")}, {Extended(127)}},
    {"RightAltEight", {Down(SDL_SCANCODE_8, KMOD_RALT), Text("8")}, {Extended(127)}},
    {"AltZero", {Down(SDL_SCANCODE_0, kAlt)}, {Extended(0x81)}},
    {"CtrlDigitWithoutPairSwallowsItsText", {Down(SDL_SCANCODE_1, kCtrl), Text("1")}, {}},
    {"ShiftAndCtrlAloneGiveNothing",
     {Down(SDL_SCANCODE_LSHIFT, kShift), Down(SDL_SCANCODE_RCTRL, KMOD_RCTRL)},
     {}},
    {"KeyUpGivesNothing", {Up(SDL_SCANCODE_UP)}, {}},
};
INSTANTIATE_TEST_SUITE_P(Table, SdlKeysTest, ::testing::ValuesIn(kTableKeys), CaseName);

// The keypad: NumLock (Shift turns it round) gives digits with the keypad's
// scan codes; without it the editing keys; keypad 5 then gives nothing.
const Case kKeypadKeys[] = {
    {"EightWithoutNumLockIsUp", {Down(SDL_SCANCODE_KP_8)}, {Extended(72)}},
    {"EightWithNumLock", {Down(SDL_SCANCODE_KP_8, kNum), Text("8")}, {{'8', 0x48}}},
    {"ShiftEightWithNumLockIsUp", {Down(SDL_SCANCODE_KP_8, kNum | kShift)}, {Extended(72)}},
    {"ShiftEightWithoutNumLock", {Down(SDL_SCANCODE_KP_8, kShift), Text("8")}, {{'8', 0x48}}},
    {"OneIsEnd", {Down(SDL_SCANCODE_KP_1)}, {Extended(79)}},
    {"ZeroIsIns", {Down(SDL_SCANCODE_KP_0)}, {Extended(82)}},
    {"PointIsDel", {Down(SDL_SCANCODE_KP_PERIOD)}, {Extended(83)}},
    {"PointWithNumLock", {Down(SDL_SCANCODE_KP_PERIOD, kNum), Text(".")}, {{'.', 0x53}}},
    {"FiveWithoutNumLock", {Down(SDL_SCANCODE_KP_5)}, {}},
    {"DigitTextOfAKeyReadAsEditingKeyIsSwallowed", {Down(SDL_SCANCODE_KP_1), Text("1")}, {Extended(79)}},
    {"CtrlSevenIsCtrlHome", {Down(SDL_SCANCODE_KP_7, kCtrl | kNum)}, {Extended(0x77)}},
    {"Plus", {Down(SDL_SCANCODE_KP_PLUS, kNum), Text("+")}, {{'+', 0x4E}}},
    {"Minus", {Down(SDL_SCANCODE_KP_MINUS), Text("-")}, {{'-', 0x4A}}},
};
INSTANTIATE_TEST_SUITE_P(Keypad, SdlKeysTest, ::testing::ValuesIn(kKeypadKeys), CaseName);

// Characters come through text input, each once, with the scan code of the
// key that typed it; code page 866 for other layouts.
const Case kTypedKeys[] = {
    {"Letter", {Down(SDL_SCANCODE_A), Text("a"), Up(SDL_SCANCODE_A)}, {{'a', 0x1E}}},
    {"ShiftLetter",
     {Down(SDL_SCANCODE_LSHIFT, kShift), Down(SDL_SCANCODE_A, kShift), Text("A")},
     {{'A', 0x1E}}},
    {"LayoutDecidesTheCharacter", {Down(SDL_SCANCODE_Y), Text("z")}, {{'z', 0x15}}},
    {"ShiftedDigitOfTheLayout", {Down(SDL_SCANCODE_2, kShift), Text("\"")}, {{'"', 0x03}}},
    {"Space", {Down(SDL_SCANCODE_SPACE), Text(" ")}, {{' ', 0x39}}},
    {"CyrillicSmallA", {Down(SDL_SCANCODE_F), Text("а")}, {{0xA0, 0x21}}},
    {"CyrillicCapitalYo", {Down(SDL_SCANCODE_GRAVE, kShift), Text("Ё")}, {{0xF0, 0x29}}},
    {"CyrillicWord",
     {Down(SDL_SCANCODE_R), Text("к"), Down(SDL_SCANCODE_J), Text("о"), Down(SDL_SCANCODE_N), Text("т")},
     {{0xAA, 0x13}, {0xAE, 0x24}, {0xE2, 0x31}}},
    {"TextWithoutAKeyHasNoScan", {Text("ж№")}, {{0xA6, 0}, {0xFC, 0}}},
    {"CharacterWithoutAByteIsDropped", {Down(SDL_SCANCODE_E), Text("€")}, {}},
    {"TextRightAfterAKeyWithoutTextComes", {Down(SDL_SCANCODE_TAB), Text("Ж")}, {{9, 0x0F}, {0x86, 0}}},
    {"TextLongAfterAnAltKeyComes",
     {Down(SDL_SCANCODE_A, kAlt, 1000), Text("ж", 1200)},
     {Extended(0x1E), {0xA6, 0}}},
    {"TextAfterAnArrowStillComes",
     {Down(SDL_SCANCODE_UP), Down(SDL_SCANCODE_B), Text("b")},
     {Extended(72), {'b', 0x30}}},
    {"TextThatNeverCameSwallowsNothingLater",
     {Down(SDL_SCANCODE_A, kAlt), Up(SDL_SCANCODE_A), Down(SDL_SCANCODE_C), Text("c")},
     {Extended(0x1E), {'c', 0x2E}}},
};
INSTANTIATE_TEST_SUITE_P(Typed, SdlKeysTest, ::testing::ValuesIn(kTypedKeys), CaseName);

// Alt held while digits are typed on the keypad gives that code when Alt is
// let go, as the BIOS did; Ctrl+C and Ctrl+Break are a break.
const Case kSpecialKeys[] = {
    {"AltCode",
     {Down(SDL_SCANCODE_LALT, kAlt), Down(SDL_SCANCODE_KP_6, kAlt), Up(SDL_SCANCODE_KP_6, kAlt),
      Down(SDL_SCANCODE_KP_5, kAlt), Up(SDL_SCANCODE_KP_5, kAlt), Up(SDL_SCANCODE_LALT)},
     {{'A', 0}}},
    {"AltCodeWithNumLockSwallowsTheDigitsText",
     {Down(SDL_SCANCODE_RALT, KMOD_RALT | kNum), Down(SDL_SCANCODE_KP_2, KMOD_RALT | kNum), Text("2"),
      Down(SDL_SCANCODE_KP_5, KMOD_RALT | kNum), Text("5"), Down(SDL_SCANCODE_KP_2, KMOD_RALT | kNum),
      Text("2"), Up(SDL_SCANCODE_RALT, kNum)},
     {{252, 0}}},
    {"AltCodeCountsModuloByte",
     {Down(SDL_SCANCODE_KP_2, kAlt), Down(SDL_SCANCODE_KP_5, kAlt), Down(SDL_SCANCODE_KP_7, kAlt),
      Up(SDL_SCANCODE_LALT)},
     {{1, 0}}},
    {"AltCodeZeroGivesNothing", {Down(SDL_SCANCODE_KP_0, kAlt), Up(SDL_SCANCODE_LALT)}, {}},
    {"AltCodeEndsAtAnotherKey",
     {Down(SDL_SCANCODE_KP_6, kAlt), Down(SDL_SCANCODE_A, kAlt), Up(SDL_SCANCODE_LALT)},
     {Extended(0x1E)}},
    {"AltAloneGivesNothing", {Down(SDL_SCANCODE_LALT, kAlt), Up(SDL_SCANCODE_LALT)}, {}},
    {"CtrlC", {Down(SDL_SCANCODE_C, kCtrl)}, {}, true},
    {"CtrlBreak", {Down(SDL_SCANCODE_PAUSE, KMOD_RCTRL)}, {}, true},
    {"AltCIsNoBreak", {Down(SDL_SCANCODE_C, kAlt | kCtrl)}, {Extended(0x2E)}},
};
INSTANTIATE_TEST_SUITE_P(Special, SdlKeysTest, ::testing::ValuesIn(kSpecialKeys), CaseName);

}  // namespace
}  // namespace platform
