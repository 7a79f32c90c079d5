#pragma once
// Font data for tests, as byte strings: glyph tables from the console fonts
// installed on the system and from the project's own fonts, and native font
// files built from them.

#include <string>
#include <vector>

namespace testing_support {

// The 4096 glyph bytes of a PSF1 font in /usr/share/console-cyrillic (package
// console-cyrillic), such as "alt-antiq-8x16.psf".
std::string PsfGlyphs(const std::string& name);

// The 48-byte header of a native font file.
std::string HeaderBytes();

// The 710-byte comment block: each given line (at most ten) with its length
// byte, the unused characters and lines zero, as a new comment is.
std::string CommentBytes(const std::vector<std::string>& lines);

// A native file in short form (header and glyphs) and in full form (with the
// comment block after them).
std::string ShortFormFile(const std::string& glyphs);
std::string FullFormFile(const std::string& glyphs, const std::string& comment_bytes);

// The glyphs of the default font file that the build puts beside the editor.
std::string DefaultFontGlyphs();
// The adapter's built-in font.
std::string RomFontGlyphs();

}  // namespace testing_support
