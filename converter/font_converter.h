#pragma once
// The converter's main sequence: a native font file to the bare 4096-byte DOS
// format, or the other way, the direction chosen by the input's header.

namespace converter {

void ConvertFontFile();

}  // namespace converter
