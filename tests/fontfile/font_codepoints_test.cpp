// The Unicode table of the fonts against the system's own tables of code page
// 866: glibc's IBM866 charmap and console-cyrillic's screen font map.

#include "fontfile/font_codepoints.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/compression/gzip.h"
#include "tests/support/program_run.h"

namespace fontfile {
namespace {

// Every "BYTE CODE-POINT" pair that a gzipped table gives, by the pattern that
// picks the two numbers (in hex) out of a line.
std::multimap<int, char32_t> TablePairs(const std::string& path, const std::regex& pattern) {
  std::multimap<int, char32_t> pairs;
  std::string text;
  if (platform::Gunzip(testing_support::ReadFile(path), 1 << 24, text) != platform::GunzipResult::kDone) {
    return pairs;
  }
  std::istringstream lines(text);
  std::string line;
  std::smatch match;
  while (std::getline(lines, line)) {
    if (!std::regex_search(line, match, pattern)) continue;
    pairs.emplace(std::stoi(match[1].str(), nullptr, 16), static_cast<char32_t>(std::stoul(match[2].str(), nullptr, 16)));
  }
  return pairs;
}

TEST(FontCodePointsTest, AgreeWithGlibcsIbm866ForAllPrintableBytes) {
  // <U0410>     /x80         CYRILLIC CAPITAL LETTER A
  const auto pairs = TablePairs("/usr/share/i18n/charmaps/IBM866.gz", std::regex(R"(^<U([0-9A-Fa-f]+)>\s+/x([0-9a-fA-F]{2}))"));
  if (pairs.empty()) GTEST_SKIP() << "no /usr/share/i18n/charmaps/IBM866.gz (package locales)";
  int compared = 0;
  for (const auto& [code_point, byte] : pairs) {
    // The pattern gives the code point first here.
    if (byte < 0x20 || byte == 0x7F) continue;  // glibc maps these to the controls
    SCOPED_TRACE(static_cast<int>(byte));
    EXPECT_EQ(GlyphCodePoint(static_cast<uint8_t>(byte)), static_cast<char32_t>(code_point));
    EXPECT_EQ(GlyphPosition(static_cast<char32_t>(code_point)), static_cast<int>(byte));
    ++compared;
  }
  EXPECT_EQ(compared, 256 - 33);
}

TEST(FontCodePointsTest, EachGlyphsCharacterIsOneTheConsoleCyrillicMapGivesIt) {
  // 0x80	U+0410
  const auto pairs = TablePairs("/usr/share/console-cyrillic/cp866.sfm.gz", std::regex(R"(^0x([0-9a-fA-F]{2})\s+U\+([0-9a-fA-F]+))"));
  if (pairs.empty()) GTEST_SKIP() << "no /usr/share/console-cyrillic/cp866.sfm.gz (package console-cyrillic)";
  for (int byte = 0; byte < 256; ++byte) {
    if (byte == 0x7F) continue;  // the map gives only the control DEL
    SCOPED_TRACE(byte);
    std::set<char32_t> given;
    for (auto [it, end] = pairs.equal_range(byte); it != end; ++it) given.insert(it->second);
    EXPECT_TRUE(given.contains(GlyphCodePoint(static_cast<uint8_t>(byte))));
  }
}

TEST(FontCodePointsTest, TheDosPicturesAndTheReplacementCharacter) {
  EXPECT_EQ(GlyphCodePoint(0x00), U'\uFFFD');
  EXPECT_EQ(GlyphCodePoint(0x01), U'☺');
  EXPECT_EQ(GlyphCodePoint(0x1F), U'▼');
  EXPECT_EQ(GlyphCodePoint(0x20), U' ');
  EXPECT_EQ(GlyphCodePoint(0x7F), U'⌂');
  EXPECT_EQ(GlyphPosition(U'\uFFFD'), 0);
  for (const char32_t control : {U'\0', U'\x01', U'\n', U'\x1F', U'\x7F'}) EXPECT_EQ(GlyphPosition(control), -1);
  EXPECT_EQ(GlyphPosition(U'€'), -1);
  // Every glyph its own character: the table can be read back.
  std::set<char32_t> seen;
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t code_point = GlyphCodePoint(static_cast<uint8_t>(byte));
    EXPECT_TRUE(seen.insert(code_point).second) << byte;
    EXPECT_EQ(GlyphPosition(code_point), byte);
  }
}

}  // namespace
}  // namespace fontfile
