#include "converter/font_converter.h"

#include <charconv>

#include "adapter/text_console.h"
#include "converter/command_line.h"
#include "converter/format_names.h"
#include "fontfile/bdf_font.h"
#include "fontfile/code_page_font.h"
#include "fontfile/font_file.h"
#include "fontfile/font_formats.h"
#include "fontfile/font_header.h"
#include "fontfile/text_fonts.h"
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
  line.append(fontfile::FormatName(from))
      .append(" format --> ")
      .append(fontfile::FormatName(to))
      .append(" format.");
  WriteLine(line);
}

[[noreturn]] void Refuse(const std::string& line) {
  WriteLine(line);
  platform::Halt(kRefusedExit);
}

std::string ReadWholeFile(platform::DosFile& input) {
  const int64_t length = input.Length();
  if (length > fontfile::kLargestFontFile) {
    Refuse("The file is " + std::to_string(length) + " bytes long; no font of these formats is over 16 MB.");
  }
  std::string bytes(static_cast<size_t>(length), '\0');
  input.Seek(0);
  input.Read(bytes.data(), length);
  return bytes;
}

// A gzip file is taken for the format it holds.
Format Inflate(std::string& bytes) {
  fontfile::Inflated inflated = fontfile::InflateFontFile(bytes);
  if (!inflated.refusal.empty()) Refuse(inflated.refusal);
  const Format format = fontfile::InputFormatOf(inflated.bytes);
  if (format == Format::kDos || format == Format::kGzip)
    Refuse("The gzip file holds no PSF, BDF, PNG, hex or CPI font.");
  bytes = std::move(inflated.bytes);
  return format;
}

// The glyphs of a native file as the direction above reads them, and its
// comment where it carries one.
fontfile::BitmapFont ReadNative(platform::DosFile& input) {
  fontfile::FontImage glyphs{};
  input.Read(glyphs.data(), fontfile::kDosFormBytes);
  fontfile::BitmapFont font = fontfile::FontOfImage(glyphs);
  const int64_t length = input.Length();
  if (length >= fontfile::kFullFormBytes) {
    input.Seek(length - fontfile::kCommentBytes);
    fontfile::ReadCommentBlock(input, font.comment);
    font.has_comment = true;
  }
  return font;
}

// The code page the user named, else the one a code page file's font is
// for, else code page 866; none for a code page file's page that no 8-bit
// set of iconv's is.
std::optional<platform::CodePage> ChosenPage(const CommandLine& line, std::optional<int> file_page) {
  if (line.page) return line.page;
  if (!file_page) return platform::DefaultCodePage();
  std::optional<platform::CodePage> page = platform::FindCodePage(std::to_string(*file_page));
  if (!page) {
    WriteLine("Code page " + std::to_string(*file_page) +
              " is not known; the font goes without a Unicode table.");
  }
  return page;
}

// A code page number, for choosing among a code page file's fonts.
std::optional<int> PageNumber(const CommandLine& line) {
  if (!line.codepage) return std::nullopt;
  int number = 0;
  const std::string& name = *line.codepage;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  if (error != std::errc() || end != name.data() + name.size()) {
    Refuse("A code page file's pages are numbered; --codepage " + name + " names none of them.");
  }
  return number;
}

// A font whose glyphs the output cannot all hold, or that came by Unicode
// alone to a format without a table, takes the code page's glyphs in the
// code page's order.
bool ChoosesByCodePage(Format from, Format to, const fontfile::BitmapFont& font) {
  if (from == Format::kHex || font.Count() > fontfile::kMaxFontGlyphs) return true;
  const bool by_unicode = from == Format::kBdf && fontfile::IsUnicodeCharset(font.bdf.charset);
  return by_unicode && !fontfile::HoldsTable(to);
}

void ChooseGlyphs(fontfile::BitmapFont& font, const platform::CodePage& page) {
  int left_out = 0;
  font = fontfile::ChooseGlyphs(font, page, left_out);
  if (left_out > 0) {
    WriteLine(std::to_string(left_out) + " glyphs of the font are left out: code page " + page.Name() +
              " has no place for them.");
  }
}

fontfile::BitmapFont ReadFont(Format& from, Format to, platform::DosFile& input, const CommandLine& line,
                              std::optional<int>& file_page) {
  if (from == Format::kNative) {
    WriteDirection(from, to);
    return ReadNative(input);
  }
  std::string bytes = ReadWholeFile(input);
  if (from == Format::kGzip) from = Inflate(bytes);
  WriteDirection(from, to);
  const fontfile::ReadChoice choice{line.height, from == Format::kCpi ? PageNumber(line) : std::nullopt};
  fontfile::FontRead read = fontfile::DecodeFont(from, bytes, choice, file_page);
  if (read.Refused()) Refuse(read.refusal);
  return std::move(read.font);
}

// Every pair but the two above: the input read whole into a font, the output
// made from it.
void ConvertFormats(Format from, const Output& to, platform::DosFile& input, platform::DosFile& output,
                    const CommandLine& line) {
  std::optional<int> file_page;
  fontfile::BitmapFont font = ReadFont(from, to.format, input, line, file_page);
  const std::optional<platform::CodePage> page = ChosenPage(line, file_page);
  if (page && ChoosesByCodePage(from, to.format, font)) {
    ChooseGlyphs(font, *page);
    // The code page's glyphs of a font of two widths (Unifont) are its narrow ones.
    fontfile::NarrowToHalfWidth(font);
  }
  const bool gets_table = !font.has_table && (line.codepage || !font.says_no_table);
  if (page && gets_table) fontfile::GiveCodePageTable(font, *page);
  const fontfile::Encoded out = fontfile::EncodeFont(to, font);
  if (!out.refusal.empty()) Refuse(out.refusal);
  output.Write(out.bytes.data(), static_cast<int64_t>(out.bytes.size()));
}

}  // namespace

void ConvertFontFile() {
  toolkit::QuietExit = true;
  const CommandLine line = ReadCommandLine();
  if (line.from.empty() || line.to.empty()) {
    ShowUsage();
    if (AsksForHelp()) {
      ShowFormats();
      ShowOptions();
    }
    return;
  }
  if (!line.refusal.empty()) Refuse(line.refusal);
  // Creating the output would empty an input that is the same file, before it
  // is read; such a run changes nothing.
  if (platform::SameExistingFile(line.from, line.to)) {
    WriteLine("The input and the output are the same file; nothing was changed.");
    platform::Halt(kSameFileExit);
  }
  platform::DosFile input;
  platform::DosFile output;
  input.OpenExisting(line.from, platform::DosFile::Access::kRead);
  output.CreateAnew(line.to);
  // A file put back from a save that a kill cut short is said first.
  for (const std::string& note : platform::TakeFileNotes()) WriteLine(note);
  input.Read(header.data(), fontfile::kHeaderBytes);
  const Format source = fontfile::InputFormat(header);
  const Output target = OutputFormat(line.to, source);
  if (source == Format::kNative && target.format == Format::kDos && !target.gzip) {
    NativeToDos(input, output);
  } else if (source == Format::kDos && target.format == Format::kNative) {
    DosToNative(input, output);
  } else {
    ConvertFormats(source, target, input, output, line);
  }
  input.Close();
  output.Close();
  WriteLine("The type of the font changed successfully! ");
}

}  // namespace converter
