#include "platform/codepage/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage/cp866.h"

namespace platform {
namespace {

struct NameCase {
  const char* test_name;
  const char* name;
  const char* shown;  // what Name() gives
  uint8_t byte;
  char32_t first;
};

// Sets as users type them and as the X fonts of Debian name their charsets,
// each with a byte whose character tells the sets apart.
const NameCase kNames[] = {
    {"Dos437", "437", "437", 0x80, 0x00C7},
    {"Cp437", "cp437", "CP437", 0x80, 0x00C7},
    {"Ibm437", "IBM437", "IBM437", 0x9B, 0x00A2},
    {"Dos850", "850", "850", 0x9B, 0x00F8},
    {"Dos852", "852", "852", 0xA5, 0x0105},
    {"Dos866", "866", "866", 0x80, 0x0410},
    {"Cp866", "Cp866", "CP866", 0xF0, 0x0401},
    {"Koi8R", "KOI8-R", "KOI8-R", 0xC1, 0x0430},
    {"Koi8U", "koi8-u", "KOI8-U", 0xA4, 0x0454},
    {"Windows1251", "1251", "1251", 0xC0, 0x0410},
    {"Cp1251", "CP1251", "CP1251", 0xB9, 0x2116},
    {"MicrosoftCp1251", "Microsoft-CP1251", "MICROSOFT-CP1251", 0xC0, 0x0410},
    {"ParatypePt154", "PARATYPE-PT154", "PARATYPE-PT154", 0x8E, 0x04BA},
    {"Iso8859_1", "ISO8859-1", "ISO8859-1", 0xE9, 0x00E9},
    {"Iso_8859_5", "ISO-8859-5", "ISO-8859-5", 0xB0, 0x0410},
    {"Iso8859_5", "iso8859-5", "ISO8859-5", 0xB0, 0x0410},
    {"Iso8859_7", "ISO8859-7", "ISO8859-7", 0xC1, 0x0391},
    {"Iso8859_16", "ISO8859-16", "ISO8859-16", 0xA4, 0x20AC},
    {"SurroundingBlanks", " 437 ", "437", 0x80, 0x00C7},
};

class CodePageNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(CodePageNameTest, NamesTheSetAndItsCharacters) {
  const NameCase& test = GetParam();
  const std::optional<CodePage> page = FindCodePage(test.name);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->Name(), test.shown);
  ASSERT_FALSE(page->Names(test.byte).empty());
  EXPECT_EQ(page->Names(test.byte).front(), test.first);
  EXPECT_EQ(page->Position(test.first), test.byte);
  // Every set: the DOS pictures on the controls, ASCII between, U+FFFD on 00h.
  EXPECT_EQ(page->Names(0x00).front(), U'\xFFFD');
  EXPECT_EQ(page->Names(0x01).front(), U'\x263A');
  EXPECT_EQ(page->Names(0x7F).front(), U'\x2302');
  EXPECT_EQ(page->Names('A').front(), U'A');
  EXPECT_EQ(page->Position(U'A'), 'A');
}

INSTANTIATE_TEST_SUITE_P(Names, CodePageNameTest, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<NameCase>& test) {
                           return std::string(test.param.test_name);
                         });

// The charsets of the X fonts Debian installs (xfonts-base, xfonts-cyrillic,
// Terminus, Spleen) as their CHARSET_REGISTRY and CHARSET_ENCODING name them,
// but for the Unicode and the two-byte ones.
TEST(CodePageTest, EveryEightBitCharsetOfDebiansXFontsIsFound) {
  for (const char* charset :
       {"ISO8859-1", "ISO8859-2", "ISO8859-3", "ISO8859-4", "ISO8859-5", "ISO8859-7", "ISO8859-8",
        "ISO8859-9", "ISO8859-10", "ISO8859-11", "ISO8859-13", "ISO8859-14", "ISO8859-15", "ISO8859-16",
        "KOI8-R", "KOI8-U", "ISO646.1991-IRV", "Paratype-PT154", "Microsoft-CP1251"}) {
    const std::optional<CodePage> page = FindCodePage(charset);
    ASSERT_TRUE(page.has_value()) << charset;
    EXPECT_EQ(page->Names('z').front(), U'z') << charset;
  }
  // ASCII: its upper half stands for nothing.
  EXPECT_TRUE(FindCodePage("ISO646.1991-IRV")->Names(0xC0).empty());
}

// Names of no 8-bit set: unknown ones, multibyte and stateful sets, a number
// that iconv knows only as an EBCDIC set, and what iconv would take as options.
TEST(CodePageTest, NamesOfNoEightBitSetFindNone) {
  for (const char* name :
       {"", "  ", "cp9999", "999", "NOSUCHSET", "UTF-8", "SHIFT_JIS", "UTF-7", "ISO-2022-JP", "UTF-16",
        "GB2312", "KSC5601.1987-0", "ISO10646-1", "880", "CP437//TRANSLIT", "IBM-", "FONTSPECIFIC-0"}) {
    EXPECT_FALSE(FindCodePage(name).has_value()) << name;
  }
}

TEST(CodePageTest, BytesASetLacksStandForNothing) {
  const std::optional<CodePage> windows = FindCodePage("1251");
  ASSERT_TRUE(windows.has_value());
  EXPECT_TRUE(windows->Names(0x98).empty());
  // ISO 8859's C1 controls are no characters a glyph stands for.
  const std::optional<CodePage> latin = FindCodePage("ISO8859-1");
  ASSERT_TRUE(latin.has_value());
  EXPECT_TRUE(latin->Names(0x85).empty());
  EXPECT_EQ(latin->Position(0x85), -1);
}

TEST(CodePageTest, CodePage866IsThePlatformsTable) {
  const CodePage& page = DefaultCodePage();
  EXPECT_EQ(page.Name(), "866");
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    ASSERT_FALSE(page.Names(static_cast<uint8_t>(byte)).empty());
    EXPECT_EQ(page.Names(static_cast<uint8_t>(byte)).front(), Cp866ToUnicode(static_cast<uint8_t>(byte)));
  }
  // iconv's IBM866 agrees with it.
  const std::optional<CodePage> through_iconv = FindCodePage("CSIBM866");
  ASSERT_TRUE(through_iconv.has_value());
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(through_iconv->Names(static_cast<uint8_t>(byte)), page.Names(static_cast<uint8_t>(byte)))
        << byte;
  }
}

struct EquivalentCase {
  const char* test_name;
  const char* page;
  uint8_t byte;
  std::vector<char32_t> names;
};

const EquivalentCase kEquivalents[] = {
    {"RightPointer", "437", 0x10, {0x25BA, 0x25B6}},
    {"LeftPointer", "866", 0x11, {0x25C4, 0x25C0}},
    {"Diamond", "437", 0x04, {0x2666, 0x25C6}},
    {"SharpSAndBeta", "437", 0xE1, {0x00DF, 0x03B2}},
    {"OhmSign", "437", 0xEA, {0x03A9, 0x2126}},
    {"DoubleLinesAndHeavy", "866", 0xCD, {0x2550, 0x2501}},
    {"KoiDoubleCorner", "KOI8-R", 0xA5, {0x2554, 0x250F}},
    // Latin 1 has no beta: its ß stands for it.
    {"SharpSOfLatin1", "ISO8859-1", 0xDF, {0x00DF, 0x03B2}},
    {"HyphenTakesTheDashes", "437", 0x2D, {0x002D, 0x00AD, 0x2010, 0x2011}},
    // A set's own character is never another byte's further name.
    {"SoftHyphenOfLatin1", "ISO8859-1", 0x2D, {0x002D, 0x2010, 0x2011}},
    {"LetterWithoutEquivalent", "866", 0x80, {0x0410}},
};

class CodePageEquivalentTest : public ::testing::TestWithParam<EquivalentCase> {};

TEST_P(CodePageEquivalentTest, ABytesGlyphStandsForItsEquivalents) {
  const EquivalentCase& test = GetParam();
  const std::optional<CodePage> page = FindCodePage(test.page);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->Names(test.byte), test.names);
  for (const char32_t name : test.names) {
    EXPECT_EQ(page->Position(name), test.byte) << std::hex << static_cast<uint32_t>(name);
  }
}

INSTANTIATE_TEST_SUITE_P(Equivalents, CodePageEquivalentTest, ::testing::ValuesIn(kEquivalents),
                         [](const ::testing::TestParamInfo<EquivalentCase>& test) {
                           return std::string(test.param.test_name);
                         });

// Where a set's own byte and a DOS picture stand for one character (Latin 1's
// ¶ on B6h, the picture on 14h), the character's position is the set's byte.
TEST(CodePageTest, ACharacterOnTwoBytesHasTheSetsOwnPosition) {
  const std::optional<CodePage> latin = FindCodePage("ISO8859-1");
  ASSERT_TRUE(latin.has_value());
  EXPECT_EQ(latin->Names(0x14).front(), U'\x00B6');
  EXPECT_EQ(latin->Position(0x00B6), 0xB6);
  EXPECT_EQ(latin->Position(0x00A7), 0xA7);
  EXPECT_EQ(latin->Position(0x263A), 0x01);
  EXPECT_EQ(latin->Position(0x0410), -1);
}

TEST(CodePageTest, EveryNameOfAPageHasOnePosition) {
  for (const char* name :
       {"437", "850", "852", "866", "1251", "KOI8-R", "ISO8859-1", "ISO8859-5", "CP1258", "TCVN"}) {
    const std::optional<CodePage> page = FindCodePage(name);
    ASSERT_TRUE(page.has_value()) << name;
    for (int byte = 0; byte < 256; ++byte) {
      const std::vector<char32_t>& names = page->Names(static_cast<uint8_t>(byte));
      for (size_t i = 1; i < names.size(); ++i)
        EXPECT_EQ(page->Position(names[i]), byte) << name << " " << byte;
      if (!names.empty() && byte >= 0x20 && byte != 0x7F) {
        EXPECT_EQ(page->Position(names[0]), byte) << name;
      }
    }
  }
}

}  // namespace
}  // namespace platform
