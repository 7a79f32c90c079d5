// A small program for the tests in real terminals: it takes the screen
// through the terminal back-end, and writes each key it reads as the DOS key
// (ASCII and scan code in hex) on a line of the file its first parameter
// names, after a line "ready" once it waits for keys. The key q ends it.

#include <cstdio>
#include <string>

#include "adapter/text_console.h"
#include "platform/display/display.h"
#include "platform/dos/program.h"
#include "platform/install/install_platform.h"
#include "platform/machine/keyboard.h"

namespace {

std::string output_path;

void Append(const std::string& line) {
  if (FILE* file = std::fopen(output_path.c_str(), "a")) {
    std::fputs((line + "\n").c_str(), file);
    std::fclose(file);
  }
}

void EchoKeys() {
  adapter::ConsoleStart();
  adapter::TextMode3();
  adapter::ClrScr();
  adapter::WriteText("Key echo: q ends");
  platform::RequireFullScreen();
  platform::PresentScreen();
  Append("ready");
  while (true) {
    const platform::KeyPress key = platform::ReadKeyboard();
    char line[16];
    std::snprintf(line, sizeof line, "%02X %02X", key.ascii, key.scan);
    Append(line);
    if (key.ascii == 'q') return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  output_path = argv[1];
  platform::InstallPlatform();
  return platform::RunProgram(argc, argv, EchoKeys);
}
