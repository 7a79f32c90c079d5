// The BDF reader: any text is read or refused with a line, in bounded time
// and memory; a font that is read writes out as BDF, with its own header and
// names or as a font of no BDF file, and reads back to the same glyphs and
// the same names for each, and the same comment.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fontfile/bdf_font.h"
#include "fuzz/fuzz_support.h"

namespace {

// A glyph's names as a written BDF gives them back: single characters
// first, then sequences.
std::vector<fontfile::UnicodeNames> WrittenOrder(const fontfile::BitmapFont& font) {
  std::vector<fontfile::UnicodeNames> all;
  for (const fontfile::UnicodeNames& names : font.names) {
    fontfile::UnicodeNames ordered;
    for (const fontfile::UnicodeName& name : names) {
      if (name.size() == 1) ordered.push_back(name);
    }
    for (const fontfile::UnicodeName& name : names) {
      if (name.size() > 1) ordered.push_back(name);
    }
    all.push_back(ordered);
  }
  return all;
}

// Whether two comments say the same but for blanks at the lines' ends.
bool SameComment(const fontfile::CommentBlock& a, const fontfile::CommentBlock& b) {
  return std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
    std::string_view p = x.View(), q = y.View();
    while (!p.empty() && p.back() == ' ') p.remove_suffix(1);
    while (!q.empty() && q.back() == ' ') q.remove_suffix(1);
    return p == q;
  });
}

bool ReadsBackAs(const std::string& bdf, const fontfile::BitmapFont& font) {
  const fontfile::FontRead again = fontfile::ReadBdf(bdf);
  return !again.Refused() && again.font.width == font.width && again.font.height == font.height &&
         again.font.bits == font.bits && again.font.has_table == font.has_table &&
         WrittenOrder(again.font) == WrittenOrder(font) && SameComment(again.font.comment, font.comment);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const fontfile::FontRead read = fontfile::ReadBdf(bytes);
  if (read.Refused()) {
    fuzzing::Require(read.refusal.find('\n') == std::string::npos, "a refusal is one line");
    return 0;
  }
  fuzzing::Require(ReadsBackAs(fontfile::WriteBdf(read.font), read.font), "a written BDF reads back");
  fontfile::BitmapFont plain = read.font;
  plain.bdf = fontfile::BdfDetails{};
  fuzzing::Require(ReadsBackAs(fontfile::WriteBdf(plain), read.font), "a BDF written anew reads back");
  return 0;
}
