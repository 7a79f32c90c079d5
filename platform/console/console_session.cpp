#include "platform/console/console_session.h"

#include <cstring>

#include "platform/console/console_font_file.h"

namespace platform {

bool ConsoleSession::Take(const Vga& vga) {
  if (mirror_.Taken()) return true;
  if (refused_) return false;
  refused_ = !mirror_.Take(device_, vga);
  return !refused_;
}

void ConsoleSession::FontChanged(const Vga& vga) {
  if (mirror_.Taken()) {
    mirror_.FontChanged(vga);
  } else {
    Take(vga);
  }
}

void ConsoleSession::Resume(const Vga& vga) { mirror_.Resume(vga); }

bool ConsoleSession::EndsWithDefault(const Vga& vga) const {
  return HoldsFont(vga, RomFont()) || (default_font_ && HoldsFont(vga, *default_font_));
}

std::string ConsoleSession::End(const Vga& vga, bool run_error) {
  if (!mirror_.Taken()) return {};
  int error = 0;
  if (vga.font_generation == generation_ || run_error) {
    error = mirror_.End(ConsoleEnding::kRestore);
  } else if (EndsWithDefault(vga)) {
    const std::optional<SavedConsoleFont> own = ReadConsoleFont();
    error = own ? mirror_.End(ConsoleEnding::kDefault, &own->font, &own->map)
                : mirror_.End(ConsoleEnding::kRestore);
    if (error == 0) RemoveConsoleFont();
  } else {
    if (!ReadConsoleFont()) WriteConsoleFont({mirror_.SavedFont(), mirror_.SavedMap()});
    const Unimap kept = InstalledUnimap(FontMeanings(), vga.glyph_count);
    error = mirror_.End(ConsoleEnding::kKeep, nullptr, &kept);
  }
  if (error == 0) return {};
  return std::string("The console's font could not be put back: ") + std::strerror(error);
}

}  // namespace platform
