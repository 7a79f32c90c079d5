#include "fontfile/font_file.h"

#include <optional>
#include <string_view>

#include "fontfile/font_header.h"
#include "platform/dos/program.h"

namespace fontfile {

bool ReadFontFileHeader(platform::DosFile& file) {
  FontFileHeader header{};
  file.Read(header.data(), kHeaderBytes);
  return IsFontFileHeader(header);
}

namespace {

using platform::DosFile;

constexpr int kAccessDenied = 5;

// The editor takes the old 128-glyph size (whose glyph read then fails) and
// every length from the short form up.
bool EditorAcceptsLength(int64_t length) { return length == kOldFormBytes || length >= kShortFormBytes; }

// The native file's glyphs and, when it carries one, its comment; the file
// is open and stands past its header.
bool ReadNativeFile(DosFile& file, FontImage& font_image, CommentBlock& comment) {
  const int64_t length = file.Length();
  if (!EditorAcceptsLength(length)) return false;
  file.Read(font_image.data(), kDosFormBytes);
  if (length >= kFullFormBytes) {
    file.Seek(length - kCommentBytes);
    ReadCommentBlock(file, comment);
  }
  return true;
}

std::string ReadWholeFile(DosFile& file) {
  std::string bytes(static_cast<size_t>(file.Length()), '\0');
  file.Seek(0);
  file.Read(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

// A bare font of 256 glyphs past 16 lines has the length of one of 512
// glyphs of half its height, a text mode's: it is taken for that one. None
// for a length of no bare font, and for the 4096 bytes that the converter
// reads as one but the editor never did.
std::optional<BitmapFont> DecodeEditorBareFont(std::string_view bytes) {
  const std::vector<BareShape> shapes = BareShapes(bytes.size(), std::nullopt);
  if (shapes.empty() || static_cast<int64_t>(bytes.size()) == kDosFormBytes) return std::nullopt;
  constexpr int kTallestTextMode = 16;
  const BareShape shape = shapes[0].height <= kTallestTextMode ? shapes[0] : shapes.back();
  return DecodeBareFont(bytes, shape.height).font;
}

// What a file of a format the editor does not write back is called.
std::string_view KindName(Format format) {
  switch (format) {
    case Format::kPng: return "PNG sheet";
    case Format::kHex: return "hex font";
    default: return "code page file";
  }
}

// The editor edits glyphs 8 dots wide, 256 or 512 of them.
bool Editable(const BitmapFont& font) {
  return font.width == 8 && (font.Count() == 256 || font.Count() == 512);
}

std::string SizeOf(const BitmapFont& font) {
  return std::to_string(font.Count()) + " glyphs of " + SizeName(font.width, font.height);
}

std::string NotEditable(const BitmapFont& font) {
  return "The font has " + SizeOf(font) + "; the editor edits 256 or 512 of 8x1 to 8x32.";
}

// A format the editor reads but does not write back: the line names the
// font's size where it can be read, and the way to a format the editor
// writes (each line shorter than the screen's 80 columns).
std::string NotWrittenBack(Format format, std::string_view bytes) {
  std::optional<int> page;
  const FontRead read = DecodeFont(format, bytes, {}, page);
  const std::string what = read.Refused()
                               ? "The file is a " + std::string(KindName(format))
                               : "The " + std::string(KindName(format)) + " has " + SizeOf(read.font);
  return what + ": convert it to PSF with dornavex.";
}

FontFileRead Loaded() { return {FontFileRead::Result::kLoaded, {}}; }
FontFileRead Unknown() { return {FontFileRead::Result::kUnknown, {}}; }
FontFileRead Refusal(std::string line) { return {FontFileRead::Result::kRefused, std::move(line)}; }

// A file of another format than the native one, open, read whole.
FontFileRead ReadOtherFormat(FontFile& font_file, std::string bytes, BitmapFont& font,
                             CommentBlock& comment) {
  Format format = InputFormatOf(bytes);
  font_file.gzip = format == Format::kGzip;
  if (font_file.gzip) {
    Inflated inflated = InflateFontFile(bytes);
    if (!inflated.refusal.empty()) return Refusal(inflated.refusal);
    bytes = std::move(inflated.bytes);
    format = InputFormatOf(bytes);
  }
  FontRead read;
  std::optional<int> page;
  switch (format) {
    case Format::kPsf1:
    case Format::kPsf2:
    case Format::kBdf:
      read = DecodeFont(format, bytes, {}, page);
      if (read.Refused()) return Refusal(read.refusal);
      break;
    case Format::kDos:
      if (std::optional<BitmapFont> bare = DecodeEditorBareFont(bytes)) {
        read.font = std::move(*bare);
        break;
      }
      return Unknown();
    case Format::kPng:
    case Format::kHex:
    case Format::kCpi: return Refusal(NotWrittenBack(format, bytes));
    default: return Unknown();
  }
  if (!Editable(read.font)) return Refusal(NotEditable(read.font));
  font_file.format = format;
  font = std::move(read.font);
  font_file.held_bits = font.bits;
  if (format == Format::kBdf) comment = font.comment;
  font_file.held_comment = comment;
  return Loaded();
}

// Whether a file the user cannot write opens for reading: one that may hold
// a font of another format (not the native header, not too short to have
// one, not too long to be read whole).
bool OpensForReading(DosFile& file, const std::string& path) {
  if (file.TryOpenExisting(path, DosFile::Access::kRead) != 0) return false;
  const int64_t length = file.Length();
  return length >= kHeaderBytes && length <= kLargestFontFile && !ReadFontFileHeader(file);
}

// A file the user cannot write: a font of another format opens for reading;
// any other file ends the run with access denied, as it always did.
FontFileRead ReadReadOnlyFile(FontFile& font_file, BitmapFont& font, CommentBlock& comment) {
  DosFile& file = font_file.file;
  if (!OpensForReading(file, font_file.path)) file.OpenExisting(font_file.path);
  FontFileRead read = ReadOtherFormat(font_file, ReadWholeFile(file), font, comment);
  if (read.result == FontFileRead::Result::kUnknown) file.OpenExisting(font_file.path);
  font_file.read_only = true;
  return read;
}

// Trailing blanks are no part of a comment line: the closing dialogue pads
// every line to 70 characters, and a BDF's COMMENT lines are not padded.
CommentBlock Trimmed(const CommentBlock& comment) {
  CommentBlock trimmed{};
  for (size_t i = 0; i < comment.size(); ++i) {
    std::string_view text = comment[i].View();
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    trimmed[i].Assign(text);
  }
  return trimmed;
}

bool HoldsFont(const FontFile& font_file, const BitmapFont& font, const CommentBlock& comment) {
  return font.bits == font_file.held_bits &&
         (!KeepsComment(font_file) || Trimmed(comment) == Trimmed(font_file.held_comment));
}

std::string OtherFormatBytes(const FontFile& font_file, const BitmapFont& font, const CommentBlock& comment) {
  BitmapFont written = font;
  if (KeepsComment(font_file)) {
    written.comment = Trimmed(comment);
    written.has_comment = true;
  }
  // Every format the editor opens takes every font it edits.
  return EncodeFont({font_file.format, font_file.gzip}, written).bytes;
}

// Where the saves of a file opened for reading go: its copy, made the first
// time.
const std::string& CopyFor(FontFile& font_file) {
  if (font_file.kept_as.empty()) {
    font_file.kept_as = platform::FreeCopyName(font_file.path);
    if (font_file.kept_as.empty())
      platform::RunError(kAccessDenied, "cannot be written, and has no copy:", font_file.path);
  }
  return font_file.kept_as;
}

// The lines of what the opens and creations of the file did unasked.
void CollectNotes(FontFile& font_file) {
  for (std::string& note : platform::TakeFileNotes()) font_file.notes.push_back(std::move(note));
}

// A native file of an unusual length is kept whole before its first save
// rewrites it in full form.
void KeepUnusualFile(FontFile& font_file) {
  if (font_file.unusual_bytes.empty()) return;
  const std::string kept = platform::KeepCopy(font_file.path, font_file.unusual_bytes);
  if (kept.empty()) {
    platform::RunError(kAccessDenied, "would lose bytes to a save, and has no copy:", font_file.path);
  }
  font_file.notes.push_back(font_file.path + " was " + std::to_string(font_file.unusual_bytes.size()) +
                            " bytes long; all of them are kept in " + kept + ".");
  font_file.unusual_bytes.clear();
}

void WriteOtherFormat(FontFile& font_file, const BitmapFont& font, const CommentBlock& comment) {
  if (HoldsFont(font_file, font, comment)) return;
  const std::string bytes = OtherFormatBytes(font_file, font, comment);
  font_file.file.CreateAnew(font_file.read_only ? CopyFor(font_file) : font_file.path);
  font_file.file.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  font_file.file.Commit();
  font_file.held_bits = font.bits;
  font_file.held_comment = comment;
}

}  // namespace

void ReadCommentBlock(platform::DosFile& file, CommentBlock& comment) {
  file.Read(comment.data(), kCommentBytes);
  for (CommentLine& line : comment) line.length = static_cast<uint8_t>(line.Length());
}

bool ReadFontFile(FontFile& font_file, FontImage& font_image, CommentBlock& comment) {
  font_file.file.OpenExisting(font_file.path);
  if (!ReadFontFileHeader(font_file.file)) return false;
  return ReadNativeFile(font_file.file, font_image, comment);
}

void WriteFontFile(FontFile& font_file, const FontImage& font_image, const CommentBlock& comment) {
  const FontFileHeader header = MakeFontFileHeader();
  font_file.file.CreateAnew(font_file.path);
  font_file.file.Write(header.data(), kHeaderBytes);
  font_file.file.Write(font_image.data(), kDosFormBytes);
  font_file.file.Write(comment.data(), kCommentBytes);
  font_file.file.Commit();
}

FontFileRead ReadFontFile(FontFile& font_file, BitmapFont& font, CommentBlock& comment) {
  if (font_file.file.TryOpenExisting(font_file.path, DosFile::Access::kReadWrite) == kAccessDenied) {
    return ReadReadOnlyFile(font_file, font, comment);
  }
  DosFile& file = font_file.file;
  file.OpenExisting(font_file.path);
  CollectNotes(font_file);
  if (ReadFontFileHeader(file)) {
    FontImage glyphs{};
    if (!ReadNativeFile(file, glyphs, comment)) return Unknown();
    font = FontOfImage(glyphs);
    if (const int64_t length = file.Length(); length != kShortFormBytes && length != kFullFormBytes) {
      font_file.unusual_bytes = ReadWholeFile(file);
    }
    return Loaded();
  }
  if (file.Length() > kLargestFontFile) return Unknown();
  return ReadOtherFormat(font_file, ReadWholeFile(file), font, comment);
}

void WriteFontFile(FontFile& font_file, const BitmapFont& font, const CommentBlock& comment) {
  if (font_file.format == Format::kNative) {
    KeepUnusualFile(font_file);
    WriteFontFile(font_file, ImageOfFont(font), comment);
  } else {
    WriteOtherFormat(font_file, font, comment);
  }
  CollectNotes(font_file);
}

void CloseFontFile(FontFile& font_file) {
  if (font_file.file.IsOpen()) font_file.file.Close();
}

bool KeepsComment(const FontFile& font_file) {
  return font_file.format == Format::kNative || font_file.format == Format::kBdf;
}

}  // namespace fontfile
