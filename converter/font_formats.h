#pragma once
// The formats the converter knows besides its own two: how an input is
// recognised by its first bytes, how an output's format follows from its
// name, the names the direction line gives them, and the reading and writing
// of each.

#include <optional>
#include <string>
#include <string_view>

#include "fontfile/bitmap_font.h"
#include "fontfile/font_types.h"

namespace converter {

// kDos is the bare font: 4096 bytes of 8x16, or 256 or 512 glyphs of another
// height.
enum class Format { kNative, kDos, kPsf1, kPsf2, kBdf, kPng, kHex, kC, kCpi, kGzip };

// The format of an input from its first 48 bytes: the native header, one of
// the other formats' signatures, else the bare DOS format.
Format InputFormat(const fontfile::FontFileHeader& first_bytes);
// The same by the signatures alone (for what a gzip file holds): kDos when
// none is there.
Format InputFormatOf(std::string_view bytes);

// The format an output name asks for by its extension, letter case ignored,
// and whether it is to be gzip-compressed (".psf.gz"); a name of no such
// extension gets the other of the converter's own two.
struct Output {
  Format format;
  bool gzip = false;
};
Output OutputFormat(std::string_view name, Format input);

// The name in the direction line: "TULKA", "DOS", "PSF", ...
std::string_view FormatName(Format format);

// How a font is to be read: the height asked for (a code page file's font, a
// bare font's or a sheet's size) and the code page (of a code page file).
struct ReadChoice {
  std::optional<int> height;
  std::optional<int> code_page;
};

// Reads a font in one of the formats that are recognised by content (never
// kNative, kDos or kGzip). A code page file's page number, when it names one,
// goes to page.
fontfile::FontRead DecodeFont(Format format, std::string_view bytes, const ReadChoice& choice,
                              std::optional<int>& page);

// A bare font of that many bytes: 4096 bytes are 8x16; other lengths are
// 256 or 512 glyphs of the height given or the one the length allows (256
// glyphs of up to 16 lines where both fit; beyond, the user says which).
fontfile::FontRead DecodeBareFont(std::string_view bytes, std::optional<int> height);

// Whether a format holds Unicode names with its glyphs (a font of a format
// that does not is placed in a code page's order).
bool HoldsTable(Format format);

// The output file's bytes, or the line that says why the font does not go
// into that format (its size).
struct Encoded {
  std::string bytes;
  std::string refusal;
};
Encoded EncodeFont(const Output& output, const fontfile::BitmapFont& font);

// The lines of the list of formats that the help shows after the usage.
void ShowFormats();

}  // namespace converter
