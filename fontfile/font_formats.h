#pragma once
// The font formats both programs read and write besides the native file: how
// a file is recognised by its first bytes, the names of the formats, and the
// reading and writing of each, gzip-compressed ones included.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fontfile/bitmap_font.h"
#include "fontfile/font_types.h"

namespace fontfile {

// kDos is the bare font: 4096 bytes of 8x16, or 256 or 512 glyphs of another
// height.
enum class Format { kNative, kDos, kPsf1, kPsf2, kBdf, kPng, kHex, kC, kCpi, kGzip };

// Files of the formats other than the native one are read whole; no font of
// theirs comes near this.
constexpr int64_t kLargestFontFile = 16 << 20;

// The format of a file from its first 48 bytes: the native header, one of
// the other formats' signatures, else the bare DOS format.
Format InputFormat(const FontFileHeader& first_bytes);
// The same by the signatures alone (for what a gzip file holds): kDos when
// none is there.
Format InputFormatOf(std::string_view bytes);

// The format's name: "TULKA", "DOS", "PSF", ...
std::string_view FormatName(Format format);

// The bytes a gzip file holds, or the line that says why they cannot be had
// (a damaged file, one that inflates past kLargestFontFile).
struct Inflated {
  std::string bytes;
  std::string refusal;
};
Inflated InflateFontFile(std::string_view gzip_bytes);

// How a font is to be read: the height asked for (a code page file's font, a
// bare font's or a sheet's size) and the code page (of a code page file).
struct ReadChoice {
  std::optional<int> height;
  std::optional<int> code_page;
};

// Reads a font in one of the formats that are recognised by content (never
// kNative, kDos or kGzip). A code page file's page number, when it names one,
// goes to page.
FontRead DecodeFont(Format format, std::string_view bytes, const ReadChoice& choice,
                    std::optional<int>& page);

// The shapes of a bare font that a length allows: 256 or 512 glyphs of a
// height from 1 to 32 (of the height given, when one is), 256 glyphs first.
struct BareShape {
  int count = 0;
  int height = 0;
};
std::vector<BareShape> BareShapes(size_t length, std::optional<int> height);

// A bare font of that many bytes: 4096 bytes are 8x16; other lengths are
// 256 or 512 glyphs of the height given or the one the length allows (256
// glyphs of up to 16 lines where both fit; beyond, the user says which).
FontRead DecodeBareFont(std::string_view bytes, std::optional<int> height);

// Whether a format holds Unicode names with its glyphs (a font of a format
// that does not is placed in a code page's order).
bool HoldsTable(Format format);

// The format a font is written in, and whether gzip-compressed.
struct Output {
  Format format;
  bool gzip = false;
};

// The file's bytes, or the line that says why the font does not go into
// that format (its size).
struct Encoded {
  std::string bytes;
  std::string refusal;
};
Encoded EncodeFont(const Output& output, const BitmapFont& font);

}  // namespace fontfile
