#include "converter/font_converter.h"

#include "adapter/text_console.h"
#include "converter/font_formats.h"
#include "fontfile/font_file.h"
#include "fontfile/font_header.h"
#include "platform/compression/gzip.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/program.h"
#include "toolkit/exit_diagnostics.h"

namespace converter {
namespace {

using adapter::WriteLine;

// The exit code when both names lead to one file, and for an input that is
// refused.
constexpr int kSameFileExit = 1;
constexpr int kRefusedExit = 1;
// Inputs of the other formats are read whole; no font of theirs comes near this.
constexpr int64_t kLargestInput = 16 << 20;

fontfile::FontFileHeader header{};
fontfile::FontImage font_image{};

void ShowUsage() {
  WriteLine();
  WriteLine("First and second parameters must be specified.");
  WriteLine("Example: DORNAVEX.EXE File1 File2");
  WriteLine("First file - From which to convert.");
  WriteLine("Second file - To which to convert.");
  WriteLine();
}

// Both names are there; an empty word names no file either.
bool BothNamesGiven() {
  return platform::ParamCount() >= 2 && !platform::ParamPath(1).empty() && !platform::ParamPath(2).empty();
}

// The one word "--help", "-h" or "/?" asks for the list of formats too.
bool AsksForHelp() {
  if (platform::ParamCount() != 1) return false;
  const std::string word = platform::ParamPath(1);
  return word == "--help" || word == "-h" || word == "/?";
}

void DosToNative(platform::DosFile& input, platform::DosFile& output) {
  WriteLine("Changing type: DOS format --> TULKA format.");
  input.Seek(0);
  input.Read(font_image.data(), fontfile::kDosFormBytes);
  const fontfile::FontFileHeader made = fontfile::MakeFontFileHeader();
  output.Write(made.data(), fontfile::kHeaderBytes);
  output.Write(font_image.data(), fontfile::kDosFormBytes);
}

void NativeToDos(platform::DosFile& input, platform::DosFile& output) {
  WriteLine("Changing type:  TULKA format --> DOS format.");
  input.Read(font_image.data(), fontfile::kDosFormBytes);
  output.Write(font_image.data(), fontfile::kDosFormBytes);
}

// In the style of the two lines above: two blanks after the colon when the
// editor's own format is converted, one otherwise.
void WriteDirection(Format from, Format to) {
  std::string line = from == Format::kNative ? "Changing type:  " : "Changing type: ";
  line.append(FormatName(from)).append(" format --> ").append(FormatName(to)).append(" format.");
  WriteLine(line);
}

[[noreturn]] void Refuse(const std::string& line) {
  WriteLine(line);
  platform::Halt(kRefusedExit);
}

std::string ReadWholeFile(platform::DosFile& input) {
  const int64_t length = input.Length();
  if (length > kLargestInput) {
    Refuse("The file is " + std::to_string(length) + " bytes long; no font of these formats is over 16 MB.");
  }
  std::string bytes(static_cast<size_t>(length), '\0');
  input.Seek(0);
  input.Read(bytes.data(), length);
  return bytes;
}

// A gzip file is taken for the format it holds.
Format Inflate(std::string& bytes) {
  std::string inflated;
  const platform::GunzipResult result = platform::Gunzip(bytes, kLargestInput, inflated);
  if (result == platform::GunzipResult::kBroken) Refuse("The gzip file is damaged.");
  if (result == platform::GunzipResult::kTooLarge) Refuse("The gzip file holds more than 16 MB; no font is that large.");
  const Format format = InputFormatOf(inflated);
  if (format == Format::kDos || format == Format::kGzip) Refuse("The gzip file holds no PSF, BDF or PNG font.");
  bytes = std::move(inflated);
  return format;
}

// The glyphs of the converter's own formats as the two directions above read
// them, and the comment of a native file that carries one.
fontfile::ForeignFont ReadOwnFormat(Format from, platform::DosFile& input) {
  fontfile::ForeignFont font;
  if (from == Format::kDos) input.Seek(0);
  input.Read(font.glyphs.data(), fontfile::kDosFormBytes);
  const int64_t length = input.Length();
  if (from == Format::kNative && length >= fontfile::kFullFormBytes) {
    input.Seek(length - fontfile::kCommentBytes);
    fontfile::ReadCommentBlock(input, font.comment);
    font.has_comment = true;
  }
  return font;
}

// Every pair but the two above: the input read whole into glyphs (and a
// comment), the output made from them.
void ConvertFormats(Format from, Format to, platform::DosFile& input, platform::DosFile& output) {
  fontfile::ForeignFont font;
  if (from == Format::kNative || from == Format::kDos) {
    WriteDirection(from, to);
    font = ReadOwnFormat(from, input);
  } else {
    std::string bytes = ReadWholeFile(input);
    if (from == Format::kGzip) from = Inflate(bytes);
    WriteDirection(from, to);
    font = DecodeFont(from, bytes);
    if (font.Refused()) Refuse(font.refusal);
  }
  const std::string out = EncodeFont(to, font.glyphs, font.comment, font.has_comment);
  output.Write(out.data(), static_cast<int64_t>(out.size()));
}

}  // namespace

void ConvertFontFile() {
  toolkit::QuietExit = true;
  if (!BothNamesGiven()) {
    ShowUsage();
    if (AsksForHelp()) ShowFormats();
    return;
  }
  const std::string from = platform::ParamPath(1);
  const std::string to = platform::ParamPath(2);
  // Creating the output would empty an input that is the same file, before it
  // is read; such a run changes nothing.
  if (platform::SameExistingFile(from, to)) {
    WriteLine("The input and the output are the same file; nothing was changed.");
    platform::Halt(kSameFileExit);
  }
  platform::DosFile input;
  platform::DosFile output;
  input.OpenExisting(from, platform::DosFile::Access::kRead);
  output.CreateAnew(to);
  input.Read(header.data(), fontfile::kHeaderBytes);
  const Format source = InputFormat(header);
  const Format target = OutputFormat(to, source);
  if (source == Format::kNative && target == Format::kDos) {
    NativeToDos(input, output);
  } else if (source == Format::kDos && target == Format::kNative) {
    DosToNative(input, output);
  } else {
    ConvertFormats(source, target, input, output);
  }
  input.Close();
  output.Close();
  WriteLine("The type of the font changed successfully! ");
}

}  // namespace converter
