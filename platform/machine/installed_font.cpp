#include "platform/machine/installed_font.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/descriptor_io.h"
#include "platform/dos/private_file.h"
#include "platform/dos/state_folder.h"
#include "platform/machine/vga.h"

namespace platform {
namespace {

GlyphTable font_at_start{};

// A link, a FIFO or a device in the file's place is not read (a FIFO would
// hold the open or the read).
bool ReadWhole(const std::string& path, GlyphTable& table) {
  if (path.empty()) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat info;
  GlyphTable buffer;
  char extra;
  const bool exact = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                     ReadUpTo(fd, buffer.data(), buffer.size()) == buffer.size() && ReadUpTo(fd, &extra, 1) == 0;
  close(fd);
  if (exact) table = buffer;
  return exact;
}

std::string Failure(const char* what, const std::string& path, int error) {
  return std::string(what) + " " + path + " (" + std::strerror(error) + ")";
}

// Written to a private temporary file under a random name and renamed over the
// old one, so a reader never sees half and nobody can plant the temporary.
std::string WriteWhole(const std::string& path, const GlyphTable& table) {
  if (std::string problem = PrepareStateDirectory(); !problem.empty()) return problem;
  const std::string temp = RandomFileName(StateDirectory(), ".installed-font.bin.");
  const int fd = CreatePrivateFile(temp);
  if (fd < 0) return Failure("cannot create", temp, errno);
  const std::string_view bytes(reinterpret_cast<const char*>(table.data()), table.size());
  const bool complete = WriteAll(fd, bytes) && fsync(fd) == 0;
  const int error = errno;
  close(fd);
  if (complete && rename(temp.c_str(), path.c_str()) == 0) return "";
  const int rename_error = complete ? errno : error;
  unlink(temp.c_str());
  return Failure("cannot write", path, rename_error);
}

}  // namespace

std::string InstalledFontPath() {
  const std::string folder = StateDirectory();
  return folder.empty() ? "" : folder + "/installed-font.bin";
}

void LoadInstalledFont() {
  Vga& vga = TheVga();
  if (!ReadWhole(InstalledFontPath(), vga.font)) vga.font = RomFont();
  font_at_start = vga.font;
  ++vga.font_generation;
}

std::string SaveInstalledFont() {
  const GlyphTable& font = TheVga().font;
  if (font == font_at_start) return "";
  const std::string path = InstalledFontPath();
  if (path.empty()) return PrepareStateDirectory();
  if (font == RomFont()) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return Failure("cannot remove", path, errno);
    return "";
  }
  return WriteWhole(path, font);
}

}  // namespace platform
