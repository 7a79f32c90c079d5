#include "fontfile/default_font.h"

#include "adapter/char_generator.h"
#include "adapter/mouse.h"
#include "adapter/text_console.h"
#include "fontfile/font_file.h"
#include "platform/console/linux_console.h"
#include "platform/dos/dir_search.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/program.h"

#ifndef TULKA_DATA_DIR
#define TULKA_DATA_DIR "/usr/local/share/tulka"
#endif
#ifndef TULKA_DATA_FROM_BIN
#define TULKA_DATA_FROM_BIN "../share/tulka"
#endif

namespace fontfile {

FontImage DefaultFontImage{};

namespace {
constexpr int kReadPastEndCode = 100;
// Stays open after a load, as the original kept it; a later load re-opens it.
platform::DosFile default_font_file;
}  // namespace

std::string DefaultFontFileName(const std::string& program_path) {
  // A dot that starts the file's name (a hidden file) begins no extension.
  const size_t slash = program_path.rfind('/');
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = program_path.rfind('.');
  const bool has_extension = dot != std::string::npos && dot > name_start;
  if (has_extension) return program_path.substr(0, dot) + ".dat";
  return program_path + ".dat";
}

std::string DefaultFontFilePath() {
  const std::string beside = DefaultFontFileName(platform::ProgramPath());
  const size_t slash = beside.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : beside.substr(0, slash);
  const std::string name = slash == std::string::npos ? beside : beside.substr(slash + 1);
  for (const std::string& path :
       {beside, folder + "/" TULKA_DATA_FROM_BIN "/" + name, std::string(TULKA_DATA_DIR) + "/" + name}) {
    if (platform::FindFirst(path, platform::attribute::kAnyEntry)) return path;
  }
  return beside;  // missing: opening it reports the run-time error
}

DefaultFontFailure TryLoadDefaultFont() {
  const std::string path = DefaultFontFilePath();
  if (default_font_file.IsOpen()) default_font_file.Close();
  if (const int code = default_font_file.TryOpenExisting(path, platform::DosFile::Access::kRead); code != 0) {
    return {code, "cannot open", path};
  }
  const int64_t length = default_font_file.Length();
  if (length < kHeaderBytes) return {kReadPastEndCode, "read past the end of", path};
  if (ReadFontFileHeader(default_font_file)) {
    if (length < kHeaderBytes + kDosFormBytes) return {kReadPastEndCode, "read past the end of", path};
    default_font_file.Read(DefaultFontImage.data(), kDosFormBytes);
  } else {
    adapter::WriteLine("Cannot recognize DEFAULT FONT file !");
  }
  adapter::LoadAdapterFont(DefaultFontImage);
  platform::ConsoleDefaultFontLoaded(DefaultFontImage);
  adapter::MouseSetTextCursor();
  return {};
}

void LoadDefaultFont() {
  const DefaultFontFailure failure = TryLoadDefaultFont();
  if (failure.code != 0) platform::RunError(failure.code, failure.what, failure.path);
}

}  // namespace fontfile
