#include "fontfile/default_font.h"

#include "adapter/char_generator.h"
#include "adapter/mouse.h"
#include "adapter/text_console.h"
#include "fontfile/font_file.h"
#include "platform/dos/dir_search.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/program.h"

#ifndef TULKA_DATA_DIR
#define TULKA_DATA_DIR "/usr/local/share/tulka"
#endif

namespace fontfile {

FontImage DefaultFontImage{};

namespace {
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
  if (platform::FindFirst(beside, platform::attribute::kAnyEntry)) return beside;
  const size_t slash = beside.rfind('/');
  const std::string installed =
      std::string(TULKA_DATA_DIR) + "/" + (slash == std::string::npos ? beside : beside.substr(slash + 1));
  if (platform::FindFirst(installed, platform::attribute::kAnyEntry)) return installed;
  return beside;  // missing: opening it reports the run-time error
}

void LoadDefaultFont() {
  const std::string path = DefaultFontFilePath();
  if (default_font_file.IsOpen()) default_font_file.Close();
  default_font_file.OpenExisting(path);
  if (ReadFontFileHeader(default_font_file)) {
    default_font_file.Read(DefaultFontImage.data(), kDosFormBytes);
  } else {
    adapter::WriteLine("Cannot recognize DEFAULT FONT file !");
  }
  adapter::LoadAdapterFont(DefaultFontImage);
  adapter::MouseSetTextCursor();
}

}  // namespace fontfile
