#include "platform/codepage/cp866.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace platform {
namespace {

// All 256 bytes as a DOS screen shows them, written out independently of the
// code's own tables. Byte 0 is a blank glyph and reads as a space.
constexpr std::string_view kAllGlyphs =
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~⌂"
    "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
    "абвгдежзийклмноп░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    "рстуфхцчшщъыьэюяЁёЄєЇїЎў°∙·√№¤■\u00A0";

std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST(Cp866Test, EveryByteShowsItsDosGlyph) { EXPECT_EQ(Cp866ToUtf8(AllBytes()), kAllGlyphs); }

TEST(Cp866Test, EveryByteReadsBackAndNoneIsAControl) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const char32_t code_point = Cp866ToUnicode(static_cast<uint8_t>(b));
    EXPECT_GE(code_point, U'\x20');
    EXPECT_FALSE(code_point >= 0x7F && code_point < 0xA0);
    EXPECT_EQ(UnicodeToCp866(code_point), b == 0 ? 0x20 : b);
  }
}

TEST(Cp866Test, KnownPoints) {
  struct Case {
    uint8_t byte;
    char32_t code_point;
  };
  constexpr Case kCases[] = {
      {0x19, U'↓'}, {0x7F, U'⌂'}, {0x80, U'А'}, {0xB0, U'░'},      {0xC9, U'╔'},
      {0xE0, U'р'}, {0xF1, U'ё'}, {0xFC, U'№'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(Cp866ToUnicode(c.byte), c.code_point);
    EXPECT_EQ(UnicodeToCp866(c.code_point), c.byte);
  }
}

TEST(Cp866Test, AsciiControlsMapToThemselves) {
  for (char32_t control : {U'\0', U'\t', U'\n', U'\r', U'\x1B', U'\x7F'}) {
    EXPECT_EQ(UnicodeToCp866(control), static_cast<int>(control));
  }
}

TEST(Cp866Test, CodePointsWithoutAByteGiveTheFallback) {
  for (char32_t code_point : {U'€', U'Ā', U'\u0080', U'\u00A1', U'\uFFFD', U'😀', char32_t{0x110000}}) {
    SCOPED_TRACE(static_cast<unsigned>(code_point));
    EXPECT_EQ(UnicodeToCp866(code_point), -1);
    EXPECT_EQ(UnicodeToCp866(code_point, '?'), '?');
  }
}

TEST(Cp866Test, AppendUtf8EncodesEachLength) {
  struct Case {
    char32_t code_point;
    std::string_view utf8;
  };
  constexpr Case kCases[] = {
      {0x00, std::string_view("\0", 1)},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      // What UTF-8 cannot carry comes out as U+FFFD.
      {0xD800, "\xEF\xBF\xBD"},
      {0xDFFF, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<unsigned>(c.code_point));
    std::string out = "x";
    AppendUtf8(out, c.code_point);
    EXPECT_EQ(out, "x" + std::string(c.utf8));
  }
}

TEST(Cp866Test, DecodeUtf8) {
  struct Case {
    std::string_view name;
    std::string_view text;
    char32_t code_point;  // checked only where bytes > 0
    int bytes;
  };
  constexpr Case kCases[] = {
      {"ascii, rest untouched", "AB", U'A', 1},
      {"two bytes", "\xD0\x90!", U'А', 2},
      {"three bytes", "\xE2\x96\x91", U'░', 3},
      {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
      {"lowest of two", "\xC2\x80", 0x80, 2},
      {"lowest of three", "\xE0\xA0\x80", 0x800, 3},
      {"lowest of four", "\xF0\x90\x80\x80", 0x10000, 4},
      {"last before surrogates", "\xED\x9F\xBF", 0xD7FF, 3},
      {"highest", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"overlong slash", "\xC0\xAF", 0, -1},
      {"overlong C1", "\xC1\xBF", 0, -1},
      {"overlong three", "\xE0\x80\xAF", 0, -1},
      {"overlong four", "\xF0\x8F\xBF\xBF", 0, -1},
      {"high surrogate", "\xED\xA0\x80", 0, -1},
      {"low surrogate", "\xED\xBF\xBF", 0, -1},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, -1},
      {"lead F5", "\xF5\x80\x80\x80", 0, -1},
      {"byte FF", "\xFF", 0, -1},
      {"stray continuation", "\x80", 0, -1},
      {"stray continuation BF", "\xBF\x41", 0, -1},
      {"two cut by ascii", "\xD0\x41", 0, -1},
      {"three cut after two", "\xE2\x96\x41", 0, -2},
      {"four cut after three", "\xF0\x9F\x98\x41", 0, -3},
      {"four cut by a lead", "\xF0\x9F\xD0\x90", 0, -2},
      {"empty", "", 0, 0},
      {"start of two", "\xD0", 0, 0},
      {"start of three", "\xE2\x96", 0, 0},
      {"start of four", "\xF0\x9F\x98", 0, 0},
      {"start that can never finish", "\xE0\x80", 0, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Utf8Step step = DecodeUtf8(c.text);
    EXPECT_EQ(step.bytes, c.bytes);
    if (c.bytes > 0) {
      EXPECT_EQ(step.code_point, c.code_point);
    }
  }
}

TEST(Cp866Test, Utf8ToCp866) {
  struct Case {
    std::string_view name;
    std::string_view utf8;
    char fallback;
    std::string_view cp866;
  };
  constexpr Case kCases[] = {
      {"empty", "", '?', ""},
      {"cyrillic", "Привет, Ёж", '?', "\x8F\xE0\xA8\xA2\xA5\xE2, \xF0\xA6"},
      {"graphics", "☺╔═╗↓⌂", '?', "\x01\xC9\xCD\xBB\x19\x7F"},
      {"controls stay", "\t\x1B", '?', "\t\x1B"},
      {"no byte", "a€b", '?', "a?b"},
      {"own fallback", "€", '#', "#"},
      {"stray continuation", "a\x80z", '?', "a?z"},
      {"broken keeps the next character", "\xE2\x96Z", '?', "?Z"},
      {"overlong, byte by byte", "\xE0\x80\xAF", '?', "\?\?\?"},
      {"surrogate", "\xED\xA0\x80!", '?', "\?\?\?!"},
      {"cut off at the end", "ab\xE2\x96", '?', "ab?"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToCp866(c.utf8, c.fallback), c.cp866);
  }
}

TEST(Cp866Test, AllGlyphsReadBackAsTheirBytes) {
  std::string expected = AllBytes();
  expected[0] = ' ';
  EXPECT_EQ(Utf8ToCp866(kAllGlyphs), expected);
}

// A name folds to one form in either letter case, Latin and Cyrillic alike,
// and stays apart from every name that differs in more than case.
TEST(FoldedNameTest, LetterCaseIsIgnoredAndNothingElse) {
  struct Case {
    std::string_view a, b;
    bool same;
  };
  const Case cases[] = {
      {"font.fnt", "FONT.FNT", true},
      {"шрифт.fnt", "ШРИФТ.FNT", true},
      {"ёжик", "ЁЖИК", true},
      {"абвгдежзийклмнопрстуфхцчшщъыьэюя", "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ", true},
      {"є", "Є", false},  // left as it is, as UpperCase leaves it
      {"е", "ё", false},
      {"\x01", "\u263A", false},  // a control and the glyph that shows it
      {"a\xFF", "a\xFE", false},  // bytes that are no UTF-8
      {"a\xFF", "A\xFF", true},
  };
  for (const Case& c : cases) EXPECT_EQ(FoldedName(c.a) == FoldedName(c.b), c.same) << c.a << " / " << c.b;
}

// The lookup and the letter case of the programs' text are one table: a
// byte and its capital fold alike, and every other pair of letters apart.
TEST(FoldedNameTest, FoldsAsTheUpperCaseTableDoes) {
  for (int a = 0x20; a < 256; ++a) {
    for (int b = 0x20; b < 256; ++b) {
      const bool same = Cp866UpperCase(static_cast<uint8_t>(a)) == Cp866UpperCase(static_cast<uint8_t>(b));
      EXPECT_EQ(FoldedName(Cp866ToUtf8(std::string(1, static_cast<char>(a)))) ==
                    FoldedName(Cp866ToUtf8(std::string(1, static_cast<char>(b)))),
                same)
          << a << " " << b;
    }
  }
}

TEST(ShowableUtf8Test, ControlsBecomePicturesAndBrokenBytesTheReplacement) {
  struct Case {
    std::string_view text, shown;
  };
  const Case cases[] = {
      {"plain.fnt", "plain.fnt"},
      {"шрифт.fnt", "шрифт.fnt"},
      {"a\rb\nc", "a\u266Ab\u25D9c"},
      {"\x1b[2J\a\b\x7f", "\u2190[2J\u2022\u25D8\u2302"},
      {"\u009B1m", "\uFFFD1m"},  // a C1 control
      {"a\xFF"
       "b",
       "a\uFFFDb"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShowableUtf8(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace platform
