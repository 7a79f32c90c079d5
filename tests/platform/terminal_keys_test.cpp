#include "platform/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// For the messages of failed expectations.
void PrintTo(const TerminalInput& input, std::ostream* out) {
  static const char* const kKinds[] = {"nothing", "key", "break", "keyboard flags", "device attributes"};
  *out << kKinds[static_cast<int>(input.kind)];
  if (input.kind == TerminalInputKind::kKey)
    *out << " " << int{input.key.ascii} << "/" << int{input.key.scan};
}

namespace {

using Kind = TerminalInputKind;

TerminalInput K(KeyPress key) { return {Kind::kKey, key}; }
TerminalInput X(uint8_t code) { return K(Extended(code)); }
TerminalInput C(uint8_t ascii, uint8_t scan = 0) { return K(Character(ascii, scan)); }
const TerminalInput kBreak{Kind::kBreak, {}};
const TerminalInput kEnter = C(13, 0x1C);
const TerminalInput kEsc = C(27, 0x01);

// Decodes bytes arriving in the given pieces, as a reader would: each piece
// decoded as far as it goes, and once everything is in, the Esc timeout.
std::vector<TerminalInput> Decode(const std::vector<std::string>& pieces) {
  std::vector<TerminalInput> inputs;
  std::string pending;
  auto drain = [&](bool timed_out) {
    while (true) {
      const TerminalDecodeStep step = DecodeTerminalInput(pending, timed_out);
      if (step.consumed == 0) return;
      pending.erase(0, step.consumed);
      if (step.input.kind != Kind::kNothing) inputs.push_back(step.input);
    }
  };
  for (const std::string& piece : pieces) {
    pending += piece;
    drain(false);
  }
  drain(true);
  EXPECT_TRUE(pending.empty());
  return inputs;
}

std::vector<TerminalInput> Decode(const std::string& bytes) {
  return Decode(std::vector<std::string>{bytes});
}

std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      out += "\\e";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

struct KeyCase {
  const char* terminal;
  std::string bytes;
  std::vector<TerminalInput> expected;
};

std::ostream& operator<<(std::ostream& out, const KeyCase& c) {
  return out << c.terminal << " " << Printable(c.bytes);
}

// What terminals send, and the DOS key each must give.
const std::vector<KeyCase> kKeyCases = {
    // xterm, normal and application cursor mode, with modifiers.
    {"xterm", "\x1b[A", {X(key::kUp)}},
    {"xterm", "\x1b[B", {X(key::kDown)}},
    {"xterm", "\x1b[C", {X(key::kRight)}},
    {"xterm", "\x1b[D", {X(key::kLeft)}},
    {"xterm", "\x1b[H", {X(key::kHome)}},
    {"xterm", "\x1b[F", {X(key::kEnd)}},
    {"xterm", "\x1bOA", {X(key::kUp)}},
    {"xterm", "\x1bOD", {X(key::kLeft)}},
    {"xterm", "\x1bOH", {X(key::kHome)}},
    {"xterm", "\x1bOF", {X(key::kEnd)}},
    {"xterm", "\x1bOP", {X(key::kF1)}},
    {"xterm", "\x1bOQ", {X(key::kF2)}},
    {"xterm", "\x1b[2~", {X(key::kIns)}},
    {"xterm", "\x1b[3~", {X(key::kDel)}},
    {"xterm", "\x1b[5~", {X(key::kPgUp)}},
    {"xterm", "\x1b[6~", {X(key::kPgDn)}},
    {"xterm Ctrl+Up", "\x1b[1;5A", {X(key::kUp)}},
    {"xterm Shift+End", "\x1b[1;2F", {X(key::kEnd)}},
    {"xterm Shift+F1", "\x1b[1;2P", {X(key::kF1)}},
    {"xterm Ctrl+Del", "\x1b[3;5~", {X(key::kDel)}},
    {"xterm Alt+PgDn", "\x1b[6;3~", {X(key::kPgDn)}},
    {"xterm Shift+Tab", "\x1b[Z", {X(15)}},
    {"xterm Alt+8",
     "\x1b"
     "8",
     {X(key::kAlt8)}},
    {"xterm 8-bit meta Alt+8", "\u00b8", {X(key::kAlt8)}},
    {"xterm modifyOtherKeys Ctrl+C", "\x1b[27;5;99~", {kBreak}},
    {"xterm modifyOtherKeys Alt+8", "\x1b[27;3;56~", {X(key::kAlt8)}},
    {"xterm old modifier form", "\x1bO5P", {X(key::kF1)}},
    // VTE (GNOME Terminal and others).
    {"VTE", "\x1bOH", {X(key::kHome)}},
    {"VTE Alt+Left", "\x1b[1;3D", {X(key::kLeft)}},
    {"VTE Ctrl+PgUp", "\x1b[5;5~", {X(key::kPgUp)}},
    // rxvt and urxvt.
    {"rxvt", "\x1b[7~", {X(key::kHome)}},
    {"rxvt", "\x1b[8~", {X(key::kEnd)}},
    {"rxvt", "\x1b[11~", {X(key::kF1)}},
    {"rxvt", "\x1b[12~", {X(key::kF2)}},
    {"rxvt Shift+Up", "\x1b[a", {X(key::kUp)}},
    {"rxvt Shift+Right", "\x1b[c", {X(key::kRight)}},
    {"rxvt Ctrl+Left", "\x1bOd", {X(key::kLeft)}},
    {"rxvt Ctrl+Down", "\x1bOb", {X(key::kDown)}},
    {"rxvt Ctrl+Ins", "\x1b[2^", {X(key::kIns)}},
    {"rxvt Shift+Del", "\x1b[3$", {X(key::kDel)}},
    {"rxvt Ctrl+Shift+PgUp", "\x1b[5@", {X(key::kPgUp)}},
    {"rxvt Alt+Up, as Esc and Up", "\x1b\x1b[A", {kEsc, X(key::kUp)}},
    // tmux and screen.
    {"tmux", "\x1b[1~", {X(key::kHome)}},
    {"tmux", "\x1b[4~", {X(key::kEnd)}},
    {"screen", "\x1bOA", {X(key::kUp)}},
    // The Linux console.
    {"linux", "\x1b[[A", {X(key::kF1)}},
    {"linux", "\x1b[[B", {X(key::kF2)}},
    {"linux F3", "\x1b[[C", {}},
    {"linux", "\x1b[1~", {X(key::kHome)}},
    {"linux", "\x1b[4~", {X(key::kEnd)}},
    {"linux keypad 5", "\x1b[G", {}},
    // The application keypad.
    {"keypad 0", "\x1bOp", {C('0')}},
    {"keypad 8", "\x1bOx", {C('8')}},
    {"keypad 9", "\x1bOy", {C('9')}},
    {"keypad Enter", "\x1bOM", {kEnter}},
    {"keypad *", "\x1bOj", {C('*')}},
    {"keypad +", "\x1bOk", {C('+')}},
    {"keypad -", "\x1bOm", {C('-')}},
    {"keypad .", "\x1bOn", {C('.')}},
    {"keypad /", "\x1bOo", {C('/')}},
    // kitty's keyboard protocol, disambiguated keys.
    {"kitty Esc", "\x1b[27u", {kEsc}},
    {"kitty F1", "\x1b[P", {X(key::kF1)}},
    {"kitty F2", "\x1b[Q", {X(key::kF2)}},
    {"kitty Ctrl+F1", "\x1b[1;5P", {X(key::kF1)}},
    {"kitty Home", "\x1b[7~", {X(key::kHome)}},
    {"kitty Ctrl+Backspace", "\x1b[127;5u", {C(127, 0x0E)}},
    {"kitty Alt+Backspace", "\x1b[127;3u", {C(8, 0x0E)}},
    {"kitty Ctrl+Enter", "\x1b[13;5u", {C(10, 0x1C)}},
    {"kitty Shift+Tab", "\x1b[9;2u", {X(15)}},
    {"kitty Ctrl+C", "\x1b[99;5u", {kBreak}},
    {"kitty Ctrl+C, Cyrillic layout", "\x1b[1089::99;5u", {kBreak}},
    {"kitty Ctrl+Break", "\x1b[57362;5u", {kBreak}},
    {"kitty Pause", "\x1b[57362u", {}},
    {"kitty Ctrl+A", "\x1b[97;5u", {C(1)}},
    {"kitty Ctrl+Space", "\x1b[32;5u", {X(3)}},
    {"kitty Alt+8", "\x1b[56;3u", {X(key::kAlt8)}},
    {"kitty Alt+x", "\x1b[120;3u", {X(0x2D)}},
    {"kitty Alt+Cyrillic", "\x1b[1078;3u", {C(0xA6)}},
    {"kitty key release", "\x1b[97;5:3u", {}},
    {"kitty key repeat", "\x1b[99;5:2u", {kBreak}},
    {"kitty keypad 0", "\x1b[57399u", {C('0')}},
    {"kitty keypad 8", "\x1b[57407u", {C('8')}},
    {"kitty keypad Enter", "\x1b[57414u", {kEnter}},
    {"kitty keypad Left", "\x1b[57417u", {X(key::kLeft)}},
    {"kitty keypad Del", "\x1b[57426u", {X(key::kDel)}},
    {"kitty keypad 5 without NumLock", "\x1b[57427~", {}},
    {"kitty Caps Lock", "\x1b[57358u", {}},
    // Single bytes, as every terminal sends them.
    {"Backspace where DEL erases", "\x7f", {C(8, 0x0E)}},
    {"Ctrl+Backspace where DEL erases", "\x08", {C(127, 0x0E)}},
    {"Enter", "\r", {kEnter}},
    {"Ctrl+J", "\n", {C(10)}},
    {"Tab", "\t", {C(9, 0x0F)}},
    {"Space", " ", {C(32, 0x39)}},
    {"letters", "aZ", {C('a'), C('Z')}},
    {"Ctrl+C", "\x03", {kBreak}},
    {"Ctrl+Space", std::string(1, '\0'), {X(3)}},
    {"Ctrl+\\ stays a character", "\x1c", {C(28)}},
    {"Ctrl+Z stays a character", "\x1a", {C(26)}},
    {"Esc alone", "\x1b", {kEsc}},
    {"Esc twice", "\x1b\x1b", {kEsc, kEsc}},
    {"Esc, then a sequence's start with nothing after", "\x1b[", {kEsc, C('[')}},
    {"Esc, then O", "\x1bO", {kEsc, C('O')}},
    // Typed text.
    {"Cyrillic", "жЖЁ", {C(0xA6), C(0x86), C(0xF0)}},
    {"a DOS graphic", "☺", {C(1)}},
    {"no code page 866 byte", "€", {}},
    {"broken UTF-8", "\xff\x80", {}},
    {"UTF-8 cut off", "\xd0", {}},
    // The terminal's answers.
    {"kitty flags", "\x1b[?1u", {{Kind::kKeyboardFlags, {}}}},
    {"device attributes", "\x1b[?62;22c", {{Kind::kDeviceAttributes, {}}}},
    {"secondary device attributes", "\x1b[>1;95;0c", {{Kind::kTerminalType, {}, 1}}},
    {"GNU screen's secondary device attributes", "\x1b[>83;40900;0c", {{Kind::kTerminalType, {}, 83}}},
    {"mode report", "\x1b[?2026;2$y", {}},
    {"bracketed paste mark", "\x1b[200~", {}},
    {"SGR mouse report", "\x1b[<0;10;5M", {}},
    // A stream of several.
    {"mixed", "a\x1b[Ab\x1bOPж\r", {C('a'), X(key::kUp), C('b'), X(key::kF1), C(0xA6), kEnter}},
};

class TerminalKeysTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TerminalKeysTest, GivesTheDosKey) { EXPECT_EQ(Decode(GetParam().bytes), GetParam().expected); }

// However the bytes are cut into reads, the keys are the same: no sequence
// is taken apart before the timeout says it is complete.
TEST_P(TerminalKeysTest, GivesTheSameKeysWhenTheBytesArriveInPieces) {
  const std::string& bytes = GetParam().bytes;
  for (size_t cut = 1; cut < bytes.size(); ++cut) {
    EXPECT_EQ(Decode({bytes.substr(0, cut), bytes.substr(cut)}), GetParam().expected) << "cut at " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(Sequences, TerminalKeysTest, ::testing::ValuesIn(kKeyCases));

TEST(TerminalKeysWaitTest, AnUnfinishedSequenceWaitsForMoreBytes) {
  for (const std::string bytes : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1b[[", "\xd0"}) {
    EXPECT_EQ(DecodeTerminalInput(bytes, false).consumed, 0u) << Printable(bytes);
  }
}

TEST(TerminalKeysWaitTest, AControlByteEndsASequence) {
  // An ESC in the middle starts the next sequence; the broken one is dropped.
  EXPECT_EQ(Decode("\x1b[1;5\x1b[B"), std::vector<TerminalInput>{X(key::kDown)});
  EXPECT_EQ(Decode("\x1b[\r"), (std::vector<TerminalInput>{kEsc, C('['), kEnter}));
  EXPECT_EQ(Decode("\x1bO\x7f"), (std::vector<TerminalInput>{kEsc, C('O'), C(8, 0x0E)}));
}

// Esc and the next key, typed quickly, arrive together from tmux and screen:
// the Esc is kept, and only ESC 8 is Alt+8.
TEST(TerminalKeysEscapeTest, EscThenAKeyInOneReadIsEscAndTheKey) {
  const std::vector<std::pair<std::string, TerminalInput>> keys = {
      {"\r", kEnter},
      {"*", C('*')},
      {"x", C('x')},
      {"Q", C('Q')},
      {"1", C('1')},
      {"=", C('=')},
      {" ", C(32, 0x39)},
      {"\x7f", C(8, 0x0E)},
      {"\t", C(9, 0x0F)},
      {"ж", C(0xA6)},
      {"\x1b[B", X(key::kDown)},
      {"\x1bOP", X(key::kF1)},
  };
  for (const auto& [bytes, key] : keys) {
    EXPECT_EQ(Decode("\x1b" + bytes), (std::vector<TerminalInput>{kEsc, key})) << Printable(bytes);
  }
  EXPECT_EQ(Decode("\x1b"
                   "8"),
            std::vector<TerminalInput>{X(key::kAlt8)});
}

std::vector<TerminalInput> DecodeWith(const std::string& bytes, const KeyConventions& conventions) {
  std::vector<TerminalInput> inputs;
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const TerminalDecodeStep step = DecodeTerminalInput(rest, true, conventions);
    if (step.input.kind != Kind::kNothing) inputs.push_back(step.input);
    rest.remove_prefix(step.consumed);
  }
  return inputs;
}

// The terminal's own settings: which of DEL and ^H Backspace sends, and the
// suspend character.
TEST(TerminalKeysConventionsTest, TheEraseCharacterIsBackspaceAndTheOtherCtrlBackspace) {
  const TerminalInput backspace = C(8, 0x0E);
  const TerminalInput ctrl_backspace = C(127, 0x0E);
  KeyConventions del;
  EXPECT_EQ(DecodeWith("\x7f\x08", del), (std::vector<TerminalInput>{backspace, ctrl_backspace}));
  KeyConventions caret_h;
  caret_h.erase = 8;
  EXPECT_EQ(DecodeWith("\x7f\x08", caret_h), (std::vector<TerminalInput>{ctrl_backspace, backspace}));
  EXPECT_EQ(DecodeWith("\x1b[104;5u", caret_h), std::vector<TerminalInput>{backspace})
      << "kitty's Ctrl+H is ^H";
  EXPECT_EQ(DecodeWith("\x1b[127;5u", caret_h), std::vector<TerminalInput>{ctrl_backspace});
}

TEST(TerminalKeysConventionsTest, TheSuspendCharacterSuspendsWhereThereIsOne) {
  const TerminalInput suspend{Kind::kSuspend, {}};
  KeyConventions with;
  with.suspend = 26;
  EXPECT_EQ(DecodeWith("\x1a", with), std::vector<TerminalInput>{suspend});
  EXPECT_EQ(DecodeWith("\x1b[122;5u", with), std::vector<TerminalInput>{suspend}) << "kitty's Ctrl+Z";
  EXPECT_EQ(DecodeWith("\x1a", KeyConventions{}), std::vector<TerminalInput>{C(26)});
}

// Typed text in the locale's character set.
TEST(TerminalKeysConventionsTest, TextIsReadInTheTerminalsCharacterSet) {
  const TerminalCharset koi8 = TerminalCharset::ForCodeset("KOI8-R");
  const TerminalCharset ascii = TerminalCharset::ForCodeset("ANSI_X3.4-1968");
  const TerminalCharset cp866 = TerminalCharset::ForCodeset("CP866");
  KeyConventions conventions;
  conventions.charset = &koi8;
  EXPECT_EQ(DecodeWith("\xd6\xf6"
                       "a",
                       conventions),
            (std::vector<TerminalInput>{C(0xA6), C(0x86), C('a')}))
      << "жЖa";
  conventions.charset = &cp866;
  EXPECT_EQ(DecodeWith("\xa6\x86", conventions), (std::vector<TerminalInput>{C(0xA6), C(0x86)}));
  conventions.charset = &ascii;
  EXPECT_EQ(DecodeWith("\xb8\xe1"
                       "a",
                       conventions),
            (std::vector<TerminalInput>{X(key::kAlt8), C('a')}))
      << "the eighth bit is Meta: Alt+8, and Alt+a has no meaning";
}

TEST(TerminalKeysWaitTest, AnOverlongSequenceIsDroppedWithoutWaiting) {
  const std::string overlong = "\x1b[" + std::string(200, '1');
  const TerminalDecodeStep step = DecodeTerminalInput(overlong, false);
  EXPECT_GT(step.consumed, 0u);
  EXPECT_LE(step.consumed, overlong.size());
  EXPECT_EQ(step.input.kind, Kind::kNothing);
}

// Any bytes at all: the decoder never claims more than it was given, always
// moves on once the timeout has passed, and so never holds input for good.
TEST(TerminalKeysWaitTest, AnyBytesDecodeSafely) {
  std::mt19937 random(866);
  const std::string alphabet =
      std::string("\x1b\x1b\x1b[[O;:?~u0123456789ABCDPQ\x7f\x08\r\x03\xd0\xb6\xe2\x98\xff\x80");
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 24);
  for (int run = 0; run < 20000; ++run) {
    std::string bytes;
    for (int n = length(random); n > 0; --n) bytes += alphabet[pick(random)];
    for (bool timed_out : {false, true}) {
      std::string_view rest = bytes;
      while (!rest.empty()) {
        const TerminalDecodeStep step = DecodeTerminalInput(rest, timed_out);
        ASSERT_LE(step.consumed, rest.size()) << Printable(bytes);
        if (step.consumed == 0) {
          ASSERT_FALSE(timed_out) << Printable(bytes);
          break;
        }
        rest.remove_prefix(step.consumed);
      }
    }
  }
}

}  // namespace
}  // namespace platform
