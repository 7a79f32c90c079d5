#include "platform/machine/installed_font.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dos/descriptor_io.h"
#include "platform/machine/vga.h"

namespace platform {
namespace {

GlyphTable font_at_start{};

bool ReadWhole(const std::string& path, GlyphTable& table) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  GlyphTable buffer;
  char extra;
  const bool exact = ReadUpTo(fd, buffer.data(), buffer.size()) == buffer.size() && ReadUpTo(fd, &extra, 1) == 0;
  close(fd);
  if (exact) table = buffer;
  return exact;
}

void MakeDirectories(const std::string& path) {
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0700);
    if (slash == std::string::npos) break;
  }
}

// Written beside the old file and renamed over it, so a reader never sees half.
void WriteWhole(const std::string& path, const GlyphTable& table) {
  MakeDirectories(StateDirectory());
  const std::string temp = path + ".new";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string_view bytes(reinterpret_cast<const char*>(table.data()), table.size());
  const bool complete = WriteAll(fd, bytes) && fsync(fd) == 0;
  close(fd);
  if (!complete || rename(temp.c_str(), path.c_str()) != 0) unlink(temp.c_str());
}

}  // namespace

std::string StateDirectory() {
  if (const char* dir = std::getenv("TULKA_STATE_DIR"); dir != nullptr && *dir != '\0') return dir;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/')
    return std::string(state) + "/tulka";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.local/state/tulka";
}

std::string InstalledFontPath() { return StateDirectory() + "/installed-font.bin"; }

void LoadInstalledFont() {
  Vga& vga = TheVga();
  if (!ReadWhole(InstalledFontPath(), vga.font)) vga.font = RomFont();
  font_at_start = vga.font;
  ++vga.font_generation;
}

void SaveInstalledFont() {
  const GlyphTable& font = TheVga().font;
  if (font == font_at_start) return;
  if (font == RomFont()) {
    unlink(InstalledFontPath().c_str());
  } else {
    WriteWhole(InstalledFontPath(), font);
  }
}

}  // namespace platform
