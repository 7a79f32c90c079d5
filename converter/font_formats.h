#pragma once
// The formats the converter knows besides its own two: how an input is
// recognised by its first bytes, how an output's format follows from its
// name, the names the direction line gives them, and the reading and writing
// of each.

#include <string>
#include <string_view>

#include "fontfile/foreign_font.h"
#include "fontfile/font_types.h"

namespace converter {

enum class Format { kNative, kDos, kPsf1, kPsf2, kBdf, kPng, kHex, kC, kGzip };

// The format of an input from its first 48 bytes: the native header, one of
// the other formats' signatures, else the bare DOS format.
Format InputFormat(const fontfile::FontFileHeader& first_bytes);
// The same by the signatures alone (for what a gzip file holds): kDos when
// none is there.
Format InputFormatOf(std::string_view bytes);

// The format an output name asks for by its extension, letter case ignored;
// a name of no such extension gets the other of the converter's own two.
Format OutputFormat(std::string_view name, Format input);

// The name in the direction line: "TULKA", "DOS", "PSF", ...
std::string_view FormatName(Format format);

// Reads a font in one of the formats that are recognised by content (never
// kNative, kDos or kGzip).
fontfile::ForeignFont DecodeFont(Format format, std::string_view bytes);

// The output file's bytes; the comment goes where the format carries one
// (the native file's full form, BDF) and has_comment says there is one.
std::string EncodeFont(Format format, const fontfile::FontImage& glyphs, const fontfile::CommentBlock& comment,
                       bool has_comment);

// The lines of the list of formats that the help shows after the usage.
void ShowFormats();

}  // namespace converter
