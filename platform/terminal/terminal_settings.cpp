#include "platform/terminal/terminal_settings.h"

#include "platform/dos/program.h"

namespace platform {
namespace {

// The locale that chooses the character set: LC_ALL over LC_CTYPE over LANG.
std::string CharacterLocale() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    if (std::string name = GetEnvironment(variable); !name.empty()) return name;
  }
  return {};
}

}  // namespace

TerminalSettings ReadTerminalSettings() {
  TerminalSettings settings;
  settings.term = GetEnvironment("TERM");
  settings.colorterm = GetEnvironment("COLORTERM");
  settings.sty = GetEnvironment("STY");
  settings.in_tmux = !GetEnvironment("TMUX").empty();
  settings.graphics = GetEnvironment("TULKA_GRAPHICS");
  settings.locale = CharacterLocale();
  return settings;
}

}  // namespace platform
