#pragma once
// A bitmap font as the formats of the console world hold it (PSF, BDF, PNG
// sheets, Unifont hex, CPI, bare fonts of any height): 1 to 32 pixels wide, 1
// to 32 scan lines high, up to 512 glyphs, each glyph with the Unicode
// characters it stands for, and what its own format carries besides, so that
// a font written back in its format loses nothing. The native file and the
// bare 4096-byte font are the 256 glyphs of 8x16 of a FontImage; a font of that
// size converts to and from one.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fontfile/font_types.h"

namespace fontfile {

constexpr int kMaxFontWidth = 32;
constexpr int kMaxFontHeight = 32;
// The most glyphs a font of the model holds; a Unicode font of more (a BDF,
// Unifont's hex) is read whole and then chosen from by a code page.
constexpr int kMaxFontGlyphs = 512;

// One name of a glyph: a single code point, or a sequence of several (a
// letter and its combining marks) as PSF tables hold them.
using UnicodeName = std::u32string;
using UnicodeNames = std::vector<UnicodeName>;

// What a PSF file held besides its glyphs and table, so that it is written
// back as it was. version 0: the font came from no PSF file.
struct PsfDetails {
  int version = 0;               // 1 or 2
  uint8_t psf1_mode = 0;         // PSF1's mode byte
  uint32_t psf2_flags = 0;       // PSF2's flags word
  std::string psf2_header_rest;  // PSF2 header bytes past the 32 it defines
};

// What a BDF file held besides its glyphs, so that a BDF written from it keeps
// its FONT name, properties and comments. present false: no BDF.
struct BdfDetails {
  bool present = false;
  // Every line from STARTFONT to the line before CHARS, as it stood (CR and
  // LF taken off); the writer puts back what the glyphs changed
  // (FONTBOUNDINGBOX) and leaves the rest.
  std::vector<std::string> header_lines;
  // The charset the glyphs' encodings are in, as CHARSET_REGISTRY and
  // CHARSET_ENCODING name it ("ISO10646-1", "KOI8-R", "ISO8859-1").
  std::string charset;
  // For each glyph, its STARTCHAR name, its ENCODING as the file gave it,
  // and its SWIDTH line's words after the keyword (empty when it had none).
  std::vector<std::string> glyph_names;
  std::vector<int> encodings;
  std::vector<std::string> swidths;
};

struct BitmapFont {
  int width = 8;
  int height = 16;
  // Rows below the baseline, -1 when the format does not say (PSF, bare,
  // CPI); BDF writes height / 4 then.
  int descent = -1;
  // count glyphs of height rows of RowBytes() bytes, top row first, the
  // leftmost pixel in bit 7 of a row's first byte. The bits right of a row's
  // last pixel are drawn by no one; a PSF keeps what its file had there (some
  // of Terminus' unused glyphs carry noise), so it is written back the same.
  std::vector<uint8_t> bits;
  // One list a glyph (names.size() == Count() when has_table); the names in
  // the order the file gave them.
  std::vector<UnicodeNames> names;
  bool has_table = false;
  // The file says the font has no table (a PSF without one, a BDF of unnamed
  // glyphs, a sheet whose chunk holds none): it is given no code page's.
  bool says_no_table = false;
  // The native file's comment, or the first ten COMMENT lines of a BDF.
  CommentBlock comment{};
  bool has_comment = false;
  PsfDetails psf;
  BdfDetails bdf;

  int RowBytes() const { return (width + 7) / 8; }
  int GlyphBytes() const { return RowBytes() * height; }
  int Count() const { return GlyphBytes() == 0 ? 0 : static_cast<int>(bits.size()) / GlyphBytes(); }
  uint8_t* Glyph(int index) {
    return bits.data() + static_cast<size_t>(index) * static_cast<size_t>(GlyphBytes());
  }
  const uint8_t* Glyph(int index) const {
    return bits.data() + static_cast<size_t>(index) * static_cast<size_t>(GlyphBytes());
  }
  bool IsNativeSize() const { return width == 8 && height == 16 && Count() == 256; }
};

// An empty font of that size: every glyph blank, no table.
BitmapFont BlankFont(int width, int height, int count);

// The 256 glyphs of 8x16 as a font of the model, no table; and back, for a
// font whose IsNativeSize().
BitmapFont FontOfImage(const FontImage& glyphs);
FontImage ImageOfFont(const BitmapFont& font);

// A font read from a file, or the one line that says why it was refused.
struct FontRead {
  BitmapFont font;
  std::string refusal;  // empty when the font was read

  bool Refused() const { return !refusal.empty(); }
};

inline FontRead Refused(std::string line) {
  FontRead read;
  read.refusal = std::move(line);
  return read;
}

// "8x16", "8x14", "16x32".
std::string SizeName(int width, int height);

// The line for a font of a format (kind: "PSF2", "BDF") too large for the
// model: "The BDF font's glyphs are 40x29; fonts of up to 32x32 pixels convert."
std::string SizeOutside(std::string_view kind, int64_t width, int64_t height);

// The line for a font the native format cannot take: "The font has 512 glyphs
// of 8x16; the TULKA format holds 256 glyphs of 8x16." (a negative count
// leaves the count out).
std::string SizeRefusal(int64_t glyphs, int64_t width, int64_t height);

}  // namespace fontfile
