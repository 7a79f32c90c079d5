#include "tests/support/machine.h"

#include <cstdlib>

#include "adapter/text_console.h"
#include "platform/codepage/cp866.h"
#include "platform/display/display.h"
#include "platform/dos/program.h"
#include "platform/install/install_platform.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/speaker.h"
#include "tests/support/program_run.h"
#include "toolkit/exit_diagnostics.h"
#include "toolkit/toolkit_settings.h"

namespace testing_support {

void FreshMachine(const std::string& keys) {
  setenv("TULKA_DISPLAY", "headless", 1);
  setenv("TULKA_KEYS", keys.c_str(), 1);
  unsetenv("TULKA_DUMP");
  // The installed font's folder, one for the test process, removed as it ends.
  static const Sandbox state_box;
  setenv("TULKA_STATE_DIR", state_box.StateDir().c_str(), 1);
  platform::StartDisplay();
  platform::ClearKeyboard();
  platform::ClearSpeakerLog();
  platform::BiosSetMode3();
  adapter::ConsoleStart();
  toolkit::ResetToolkitSettings();
  toolkit::QuietExit = false;
}

int RunAsProgram(const std::vector<std::string>& parameters, void (*body)()) {
  FreshMachine();
  std::vector<std::string> words = {"program"};
  words.insert(words.end(), parameters.begin(), parameters.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  platform::InstallPlatform();
  return platform::RunProgram(static_cast<int>(words.size()), argv.data(), body);
}

std::string ScreenRowText(int row) {
  std::string text;
  for (int column = 0; column < platform::kScreenColumns; ++column)
    platform::AppendUtf8(text, platform::Cp866ToUnicode(platform::TheVga().At(column, row - 1).character));
  return text;
}

std::string ScreenBytes(int column, int row, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i)
    bytes += static_cast<char>(platform::TheVga().At(column - 1 + i, row - 1).character);
  return bytes;
}

uint8_t AttributeAt(int column, int row) { return platform::TheVga().At(column - 1, row - 1).attribute; }
uint8_t CharacterAt(int column, int row) { return platform::TheVga().At(column - 1, row - 1).character; }

int ExitCodeOf(const std::function<void()>& code) {
  try {
    code();
  } catch (const platform::ProgramEnd& end) {
    return end.code;
  }
  return -1;
}

}  // namespace testing_support
