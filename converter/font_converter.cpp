#include "converter/font_converter.h"

#include "adapter/text_console.h"
#include "fontfile/font_header.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/program.h"
#include "toolkit/exit_diagnostics.h"

namespace converter {
namespace {

using adapter::WriteLine;

// The exit code when both names lead to one file.
constexpr int kSameFileExit = 1;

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

}  // namespace

void ConvertFontFile() {
  toolkit::QuietExit = true;
  if (!BothNamesGiven()) {
    ShowUsage();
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
  if (fontfile::IsFontFileHeader(header)) {
    NativeToDos(input, output);
  } else {
    DosToNative(input, output);
  }
  input.Close();
  output.Close();
  WriteLine("The type of the font changed successfully! ");
}

}  // namespace converter
