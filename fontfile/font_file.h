#pragma once
// The editor's font file: its name, the open file, and the reads and writes of
// the native format.

#include <string>

#include "fontfile/bitmap_font.h"
#include "fontfile/font_types.h"
#include "platform/dos/dos_file.h"

namespace fontfile {

struct FontFile {
  platform::String name;  // upper case, for everything shown
  std::string path;       // as typed, the file is opened and created by it
  // Held against a second editor and against changes by other programs.
  platform::DosFile file{platform::DosFile::Sharing::kDenyOthers};
  // For a file the user cannot write: the copy in which the saves keep the
  // font instead, once one has been made; empty otherwise.
  std::string kept_as;
};

// Opens an existing file and loads the glyphs and, when the file carries one,
// the comment. False when the file is not recognised by header or length.
bool ReadFontFile(FontFile& font_file, FontImage& font_image, CommentBlock& comment);
// Re-creates the file in full form (header, glyphs, comment) and leaves it open.
void WriteFontFile(FontFile& font_file, const FontImage& font_image, const CommentBlock& comment);
// The same for the editor's font.
bool ReadFontFile(FontFile& font_file, BitmapFont& font, CommentBlock& comment);
void WriteFontFile(FontFile& font_file, const BitmapFont& font, const CommentBlock& comment);
void CloseFontFile(FontFile& font_file);

// Reads the 48-byte header and tests it.
bool ReadFontFileHeader(platform::DosFile& file);
// Reads the 710 bytes of a comment from where the file stands. A damaged line
// whose length byte claims more than 70 characters is taken as 70: nothing
// reads past the line's own record.
void ReadCommentBlock(platform::DosFile& file, CommentBlock& comment);

}  // namespace fontfile
