#pragma once
// The editor's font file: its name, the open file, and the reads and writes of
// the native format and of the console's formats the editor saves back in
// their own (PSF, BDF, bare fonts, each also gzip-compressed).

#include <cstdint>
#include <string>
#include <vector>

#include "fontfile/bitmap_font.h"
#include "fontfile/font_formats.h"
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
  // The format the file came in and whether it was gzip-compressed; a new
  // file is a native one.
  Format format = Format::kNative;
  bool gzip = false;
  // A file of another format that the user cannot write, open for reading.
  bool read_only = false;
  // For a file of another format: the glyphs and the comment it holds, as
  // last read or written. A save of the same writes nothing.
  std::vector<uint8_t> held_bits;
  CommentBlock held_comment{};
  // A native file of a length other than the short and the full form's,
  // whose bytes past the glyphs and the comment the first save would drop:
  // all its bytes, until that save has kept them in a copy.
  std::string unusual_bytes;
  // The lines to show after the run of what was done to the file unasked.
  std::vector<std::string> notes;
};

// Opens an existing file and loads the glyphs and, when the file carries one,
// the comment. False when the file is not recognised by header or length.
bool ReadFontFile(FontFile& font_file, FontImage& font_image, CommentBlock& comment);
// Re-creates the file in full form (header, glyphs, comment) and leaves it open.
void WriteFontFile(FontFile& font_file, const FontImage& font_image, const CommentBlock& comment);

// What the editor's load made of a file.
struct FontFileRead {
  enum class Result { kLoaded, kUnknown, kRefused };
  Result result = Result::kUnknown;
  // kRefused: the one line that says why the editor does not edit the font.
  std::string refusal;
};

// The editor's load of an existing file: a native file as above; else the
// file read whole (gzip inflated) as PSF, BDF or a bare font of 256 or 512
// glyphs that is not 4096 bytes long. A font the editor does not edit
// (wider than 8 dots, other than 256 or 512 glyphs, of a format it does not
// write back) is refused. A file of another format that the user cannot
// write is opened for reading; any other file that cannot be opened for
// writing ends the run with access denied. The font's comment goes to
// comment where its format holds one.
FontFileRead ReadFontFile(FontFile& font_file, BitmapFont& font, CommentBlock& comment);
// The save of every editor screen: a native file re-created in full form (a
// file of an unusual length is first kept whole in a copy beside it, else in
// the state folder, with a note; the run ends when no copy can be made); a
// font of another format written in it as it came (gzip-compressed if it
// came so), or nothing when the file holds that font already; the font of a
// file opened for reading goes to a copy (kept_as), made at its first save.
void WriteFontFile(FontFile& font_file, const BitmapFont& font, const CommentBlock& comment);
void CloseFontFile(FontFile& font_file);

// Whether the file's format keeps the comment (the native file, BDF); PSF and
// bare fonts hold none.
bool KeepsComment(const FontFile& font_file);

// Reads the 48-byte header and tests it.
bool ReadFontFileHeader(platform::DosFile& file);
// Reads the 710 bytes of a comment from where the file stands. A damaged line
// whose length byte claims more than 70 characters is taken as 70: nothing
// reads past the line's own record.
void ReadCommentBlock(platform::DosFile& file, CommentBlock& comment);

}  // namespace fontfile
