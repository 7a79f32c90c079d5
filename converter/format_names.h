#pragma once
// What the converter alone says of the formats: the format an output's name
// asks for, and the list of formats its help shows.

#include <string_view>

#include "fontfile/font_formats.h"

namespace converter {

using fontfile::Format;
using fontfile::Output;

// The format an output name asks for by its extension, letter case ignored,
// and whether it is to be gzip-compressed (".psf.gz"); a name of no such
// extension gets the other of the converter's own two.
Output OutputFormat(std::string_view name, Format input);

// The lines of the list of formats that the help shows after the usage.
void ShowFormats();

}  // namespace converter
