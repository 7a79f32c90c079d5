#include "fontfile/font_file.h"

#include "fontfile/font_header.h"

namespace fontfile {

bool ReadFontFileHeader(platform::DosFile& file) {
  FontFileHeader header{};
  file.Read(header.data(), kHeaderBytes);
  return IsFontFileHeader(header);
}

namespace {

// The editor takes the old 128-glyph size (whose glyph read then fails) and
// every length from the short form up.
bool EditorAcceptsLength(int64_t length) { return length == kOldFormBytes || length >= kShortFormBytes; }

}  // namespace

void ReadCommentBlock(platform::DosFile& file, CommentBlock& comment) {
  file.Read(comment.data(), kCommentBytes);
  for (CommentLine& line : comment) line.length = static_cast<uint8_t>(line.Length());
}

bool ReadFontFile(FontFile& font_file, FontImage& font_image, CommentBlock& comment) {
  font_file.file.OpenExisting(font_file.path);
  if (!ReadFontFileHeader(font_file.file)) return false;
  const int64_t length = font_file.file.Length();
  if (!EditorAcceptsLength(length)) return false;
  font_file.file.Read(font_image.data(), kDosFormBytes);
  if (length >= kFullFormBytes) {
    font_file.file.Seek(length - kCommentBytes);
    ReadCommentBlock(font_file.file, comment);
  }
  return true;
}

void WriteFontFile(FontFile& font_file, const FontImage& font_image, const CommentBlock& comment) {
  const FontFileHeader header = MakeFontFileHeader();
  font_file.file.CreateAnew(font_file.path);
  font_file.file.Write(header.data(), kHeaderBytes);
  font_file.file.Write(font_image.data(), kDosFormBytes);
  font_file.file.Write(comment.data(), kCommentBytes);
  font_file.file.Commit();
}

bool ReadFontFile(FontFile& font_file, BitmapFont& font, CommentBlock& comment) {
  FontImage glyphs{};
  if (!ReadFontFile(font_file, glyphs, comment)) return false;
  font = FontOfImage(glyphs);
  return true;
}

void WriteFontFile(FontFile& font_file, const BitmapFont& font, const CommentBlock& comment) {
  WriteFontFile(font_file, ImageOfFont(font), comment);
}

void CloseFontFile(FontFile& font_file) {
  if (font_file.file.IsOpen()) font_file.file.Close();
}

}  // namespace fontfile
