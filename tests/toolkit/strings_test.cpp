#include "toolkit/strings.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/machine.h"

namespace toolkit {
namespace {

using testing_support::RunAsProgram;

std::string Bytes(int first, int last) {
  std::string bytes;
  for (int b = first; b <= last; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST(SpacesTest, GivesTheCountOfBlanks) {
  for (const int count : {0, 1, 20, 70, 255}) {
    SCOPED_TRACE(count);
    EXPECT_EQ(Spaces(static_cast<uint8_t>(count)).View(), std::string(static_cast<size_t>(count), ' '));
  }
}

struct UpperCaseCase {
  std::string text, upper;
};

TEST(UpperCaseTest, MakesLatinAndCyrillicLettersCapital) {
  const UpperCaseCase cases[] = {
      {"", ""},
      {"Hello, world!", "HELLO, WORLD!"},
      {"az@[`{", "AZ@[`{"},
      {"\xA0\xAF\xE0\xEF\xF1", "\x80\x8F\x90\x9F\xF0"},
      // привет, ёж -> ПРИВЕТ, ЁЖ
      {"\xAF\xE0\xA8\xA2\xA5\xE2, \xF1\xA6", "\x8F\x90\x88\x82\x85\x92, \xF0\x86"},
      {std::string("a\0b", 3), std::string("A\0B", 3)},
  };
  for (const UpperCaseCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(UpperCase(c.text).View(), c.upper);
  }
}

TEST(UpperCaseTest, LeavesEveryOtherByteAsItIs) {
  // Capitals, digits, punctuation, the controls, the box-drawing and block
  // characters, Ё and the signs after ё.
  const std::string unchanged[] = {Bytes(0x00, 0x60), Bytes(0x7B, 0x9F), Bytes(0xB0, 0xDF), "\xF0",
                                   Bytes(0xF2, 0xFF)};
  for (const std::string& bytes : unchanged) {
    SCOPED_TRACE(testing::Message() << std::hex << int{static_cast<uint8_t>(bytes.front())});
    EXPECT_EQ(UpperCase(bytes).View(), bytes);
  }
}

TEST(ScrambleTextTest, TheEmptyStringStaysEmptyForEveryKey) {
  for (int key = 0; key < 256; ++key) EXPECT_TRUE(ScrambleText("", static_cast<uint8_t>(key)).Empty()) << key;
}

struct ScrambleCase {
  std::string text;
  uint8_t key;
  std::string scrambled;
};

TEST(ScrambleTextTest, GivesTheKnownBytesAndUndoesItself) {
  const ScrambleCase cases[] = {
      // The information box's title as the program file carries it.
      {"Tulka 3.0", 0x5C, "\x08\x29\x30\x37\x3D\x7C\x6F\x72\x6C"},
      {std::string("Font\0\xFF\x80 z", 9), 0x00, std::string("Font\0\xFF\x80 z", 9)},
      {"Font", 0x01, "Gnou"},
      {"az\xA0\xA3", 0x80, "\xE1\xFA\x20\x23"},
      {std::string("\0\x0F\xF0\xFF", 4), 0xFF, std::string("\xFF\xF0\x0F\0", 4)},
  };
  for (const ScrambleCase& c : cases) {
    SCOPED_TRACE(c.text);
    const String scrambled = ScrambleText(c.text, c.key);
    EXPECT_EQ(scrambled.View(), c.scrambled);
    EXPECT_EQ(ScrambleText(scrambled.View(), c.key).View(), c.text);
  }
}

TEST(ScrambleTextTest, ACharacterEqualToTheKeyBecomesAZeroByteThatStays) {
  const String scrambled = ScrambleText("aKa", 'K');
  EXPECT_EQ(scrambled.View(), std::string_view("\x2A\0\x2A", 3));
  EXPECT_EQ(ScrambleText(scrambled.View(), 'K').View(), "aKa");
}

// SwitchGiven reads the command line of the running program.
std::string asked_switch;
bool switch_given = false;
void AskForSwitch() { switch_given = SwitchGiven(asked_switch); }

struct SwitchCase {
  std::vector<std::string> parameters;
  std::string switch_text;  // code page 866
  bool given;
};

TEST(SwitchGivenTest, MatchesAWholeParameterWhateverItsCaseAndPlace) {
  const std::vector<std::string> join = {"/join", "a.fnt", "b.fnt"};
  const SwitchCase cases[] = {
      {join, "/Join", true},
      {join, "/JOIN", true},
      {{"/JOINED", "a.fnt", "b.fnt"}, "/Join", false},
      {{"-join", "a.fnt", "b.fnt"}, "/Join", false},
      {join, "/J", false},
      {{"/JOINED", "a.fnt", "b.fnt"}, "/J", false},
      {{"-join", "a.fnt", "b.fnt"}, "/J", false},
      {{"a.fnt", "b.fnt", "/join"}, "/Join", true},
      {{"/set", "font.fnt"}, "/SET", true},
      {{"font.fnt", "/set", "/SET"}, "/SET", true},
      {{"font.fnt", "/SET"}, "/!SET", false},
      {{"font.fnt"}, "font.fnt", true},
      {{"font.fnt"}, "FONT.FNT", true},
      {{"/join a.fnt"}, "/join", false},
      {{}, "/Join", false},
      {{}, "", false},
      // Cyrillic letters typed in either case: /ПРОБА typed, /проба asked.
      {{"/ПРОБА"}, "/\xAF\xE0\xAE\xA1\xA0", true},
      {{"/проба"}, "/\x8F\x90\x8E\x81\x80", true},
      {{"/ПРОБА"}, "/\xAF\xE0\xAE\xA1", false},
  };
  for (const SwitchCase& c : cases) {
    std::string trace = c.switch_text + " in";
    for (const std::string& parameter : c.parameters) trace += " [" + parameter + "]";
    SCOPED_TRACE(trace);
    asked_switch = c.switch_text;
    switch_given = !c.given;
    EXPECT_EQ(RunAsProgram(c.parameters, AskForSwitch), 0);
    EXPECT_EQ(switch_given, c.given);
  }
}

}  // namespace
}  // namespace toolkit
