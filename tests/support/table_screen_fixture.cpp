#include "tests/support/table_screen_fixture.h"

#include "fontfile/font_file.h"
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
}

void TableScreenTest::TearDown() { fontfile::CloseFontFile(screens::FontFile); }

int TableScreenTest::RunTableScreen(const std::string& keys, void (*before_screen)()) {
  FreshMachine(keys);
  if (before_screen != nullptr) before_screen();
  screens::SetSampleTextDefaults();
  screens::PrepareCharacterTableScreen();
  return ExitCodeOf([] { screens::CharacterTableScreen(); });
}

}  // namespace testing_support
