#include "tests/support/table_screen_fixture.h"

#include <utility>

#include "adapter/char_generator.h"
#include "fontfile/font_file.h"
#include "fontfile/psf_font.h"
#include "platform/compression/gzip.h"
#include "screens/character_table.h"
#include "screens/editor_state.h"
#include "screens/sample_text.h"
#include "tests/support/machine.h"
#include "toolkit/strings.h"

namespace testing_support {

void TableScreenTest::SetUp() {
  screens::FontImage = fontfile::FontOfImage(platform::RomFont());
  screens::CommentBlock = {};
  screens::FontFile.name = toolkit::UpperCase(file_name_);
  screens::FontFile.path = FilePath().string();
  // A new native file: nothing of the test before.
  screens::FontFile.kept_as.clear();
  screens::FontFile.format = fontfile::Format::kNative;
  screens::FontFile.gzip = false;
  screens::FontFile.read_only = false;
  screens::FontFile.held_bits.clear();
  screens::FontFile.held_comment = {};
}

void TableScreenTest::TearDown() { fontfile::CloseFontFile(screens::FontFile); }

void TableScreenTest::UseFont(fontfile::BitmapFont font) {
  WriteFile(FilePath(), fontfile::WritePsf(font, font.psf.version == 2 ? 2 : 1));
  static_cast<void>(fontfile::ReadFontFile(screens::FontFile, screens::FontImage, screens::CommentBlock));
  screens::FontImage = std::move(font);
  installs_font_ = true;
}

int TableScreenTest::RunTableScreen(const std::string& keys, void (*before_screen)()) {
  FreshMachine(keys);
  if (installs_font_) adapter::LoadAdapterFont(screens::FontImage.bits, screens::FontImage.height);
  if (before_screen != nullptr) before_screen();
  screens::SetSampleTextDefaults();
  screens::PrepareCharacterTableScreen();
  return ExitCodeOf([] { screens::CharacterTableScreen(); });
}

fontfile::BitmapFont PatternedFont(int height, int count) {
  fontfile::BitmapFont font = fontfile::BlankFont(8, height, count);
  for (int code = 0; code < count; ++code) {
    for (int y = 0; y < height; ++y) {
      const int line = (code + 37 * y + 1) & 0xFF;
      font.Glyph(code)[y] = static_cast<uint8_t>(code < 256 ? line : ~line);
    }
  }
  return font;
}

fontfile::BitmapFont ConsoleFont(const std::string& name) {
  const std::string packed = ReadFile("/usr/share/consolefonts/" + name);
  std::string psf;
  if (platform::Gunzip(packed, 1 << 20, psf) != platform::GunzipResult::kDone) return fontfile::BitmapFont{};
  fontfile::FontRead read = fontfile::ReadPsf(psf);
  return read.Refused() ? fontfile::BitmapFont{} : std::move(read.font);
}

}  // namespace testing_support
