#include "tests/support/font_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fontfile/font_header.h"
#include "fontfile/font_types.h"
#include "tests/support/program_run.h"

namespace testing_support {
namespace {

constexpr size_t kGlyphBytes = fontfile::kDosFormBytes;
constexpr size_t kPsfHeaderBytes = 4;

}  // namespace

std::string PsfGlyphs(const std::string& name) {
  const std::string psf = ReadFile("/usr/share/console-cyrillic/" + name);
  EXPECT_GE(psf.size(), kPsfHeaderBytes + kGlyphBytes) << name;
  return psf.substr(std::min(psf.size(), kPsfHeaderBytes), kGlyphBytes);
}

std::string HeaderBytes() {
  const fontfile::FontFileHeader header = fontfile::MakeFontFileHeader();
  return {header.begin(), header.end()};
}

std::string CommentBytes(const std::vector<std::string>& lines) {
  EXPECT_LE(lines.size(), static_cast<size_t>(fontfile::kCommentLines));
  constexpr size_t kLineBytes = fontfile::kCommentWidth + 1;
  std::string block(fontfile::kCommentBytes, '\0');
  for (size_t i = 0; i < lines.size() && i < fontfile::kCommentLines; ++i) {
    EXPECT_LE(lines[i].size(), static_cast<size_t>(fontfile::kCommentWidth)) << lines[i];
    const std::string text = lines[i].substr(0, fontfile::kCommentWidth);
    block[i * kLineBytes] = static_cast<char>(text.size());
    block.replace(i * kLineBytes + 1, text.size(), text);
  }
  return block;
}

std::string ShortFormFile(const std::string& glyphs) { return HeaderBytes() + glyphs; }

std::string FullFormFile(const std::string& glyphs, const std::string& comment_bytes) {
  return HeaderBytes() + glyphs + comment_bytes;
}

std::string DefaultFontGlyphs() {
  return ReadFile(BinaryDir() / "tulka.dat").substr(fontfile::kHeaderBytes, kGlyphBytes);
}

std::string RomFontGlyphs() { return ReadFile(SourceDir() / "data/rom_font.bin"); }

}  // namespace testing_support
