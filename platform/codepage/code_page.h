#pragma once
// The 8-bit character sets that fonts without a Unicode table are drawn for
// (the DOS code pages 437, 850, 852, 866, Windows 1251, KOI8-R, the ISO 8859
// sets, and any other 8-bit set that glibc's iconv knows), and the characters
// that stand for each of their 256 bytes as the Linux console's tables give
// them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class CodePage {
 public:
  // The name as the user will read it in a line: "866", "KOI8-R", "ISO8859-1".
  const std::string& Name() const { return name_; }
  // The characters that stand for the byte, the set's own first, then the
  // other characters the console's tables draw with the same glyph (10h:
  // U+25BA, then U+25B6). Bytes 01h-1Fh and 7Fh stand for the pictures a DOS
  // screen shows there (U+263A for 01h, U+2302 for 7Fh) in every set; byte
  // 00h for U+FFFD, the character the console draws where its font has none.
  // Empty where the set has no character for the byte.
  const std::vector<char32_t>& Names(uint8_t byte) const { return names_[byte]; }
  // The byte that one of those characters stands on, or -1.
  int Position(char32_t code_point) const;

 private:
  friend std::optional<CodePage> FindCodePage(std::string_view name);
  std::string name_;
  std::vector<std::vector<char32_t>> names_ = std::vector<std::vector<char32_t>>(256);
  // Every (code point, byte) of names_, sorted by code point.
  std::vector<std::pair<char32_t, uint8_t>> positions_;
};

// The code page of a name as a user types it or a BDF's charset names it,
// letter case ignored: "437", "CP437", "IBM437", "866", "1251", "CP1251",
// "MICROSOFT-CP1251", "KOI8-R", "ISO8859-5", "ISO-8859-5"... nullopt when no
// 8-bit set of that name is known.
std::optional<CodePage> FindCodePage(std::string_view name);

// Code page 866, the default of the programs.
const CodePage& DefaultCodePage();

}  // namespace platform
