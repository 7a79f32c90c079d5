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

// The file holds the font packed at its height. The 8x16 font of 256 glyphs
// is its 4096 bytes alone; any other is followed by two bytes, its height and
// its count in blocks of 256, so no length can be taken for another shape.
constexpr size_t kShapeBytes = 2;
constexpr size_t kLargestFile = static_cast<size_t>(kMaxGlyphCount) * kMaxGlyphHeight + kShapeBytes;

struct InstalledShape {
  std::vector<uint8_t> glyphs;
  int count = kGlyphCount;
  int height = kGlyphHeight;
};

InstalledShape font_at_start;

InstalledShape ShapeOf(const Vga& vga) { return {InstalledGlyphs(vga), vga.glyph_count, vga.glyph_height}; }

bool Same(const InstalledShape& a, const InstalledShape& b) {
  return a.count == b.count && a.height == b.height && a.glyphs == b.glyphs;
}

bool ParseShape(std::vector<uint8_t> bytes, InstalledShape& shape) {
  if (bytes.size() == static_cast<size_t>(kFontBytes)) {
    shape = {std::move(bytes), kGlyphCount, kGlyphHeight};
    return true;
  }
  if (bytes.size() < kShapeBytes) return false;
  const int height = bytes[bytes.size() - 2];
  const int count = bytes[bytes.size() - 1] * kGlyphCount;
  const bool known = height >= 1 && height <= kMaxGlyphHeight && (count == kGlyphCount || count == kMaxGlyphCount);
  if (!known || bytes.size() != static_cast<size_t>(count * height) + kShapeBytes) return false;
  bytes.resize(bytes.size() - kShapeBytes);
  shape = {std::move(bytes), count, height};
  return true;
}

// A link, a FIFO or a device in the file's place is not read (a FIFO would
// hold the open or the read).
bool ReadWhole(const std::string& path, InstalledShape& shape) {
  if (path.empty()) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat info;
  std::vector<uint8_t> buffer(kLargestFile + 1);
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  const size_t got = regular ? ReadUpTo(fd, buffer.data(), buffer.size()) : 0;
  close(fd);
  buffer.resize(got);
  return regular && got <= kLargestFile && ParseShape(std::move(buffer), shape);
}

std::string Failure(const char* what, const std::string& path, int error) {
  return std::string(what) + " " + path + " (" + std::strerror(error) + ")";
}

std::string FileBytes(const InstalledShape& shape) {
  std::string bytes(shape.glyphs.begin(), shape.glyphs.end());
  if (shape.count != kGlyphCount || shape.height != kGlyphHeight) {
    bytes += static_cast<char>(shape.height);
    bytes += static_cast<char>(shape.count / kGlyphCount);
  }
  return bytes;
}

// Written to a private temporary file under a random name and renamed over the
// old one, so a reader never sees half and nobody can plant the temporary.
std::string WriteWhole(const std::string& path, const InstalledShape& shape) {
  if (std::string problem = PrepareStateDirectory(); !problem.empty()) return problem;
  const std::string temp = RandomFileName(StateDirectory(), ".installed-font.bin.");
  const int fd = CreatePrivateFile(temp);
  if (fd < 0) return Failure("cannot create", temp, errno);
  const bool complete = WriteAll(fd, FileBytes(shape)) && fsync(fd) == 0;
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

// Loaded as through the BIOS, so that a font of another height comes with
// the cursor the BIOS gives cells of that height, as when it was installed.
void LoadInstalledFont() {
  InstalledShape shape;
  if (!ReadWhole(InstalledFontPath(), shape)) shape = {{RomFont().begin(), RomFont().end()}, kGlyphCount, kGlyphHeight};
  BiosLoadUserFont(shape.glyphs.data(), shape.count, 0, shape.height);
  font_at_start = ShapeOf(TheVga());
}

std::string SaveInstalledFont() {
  const Vga& vga = TheVga();
  const InstalledShape font = ShapeOf(vga);
  if (Same(font, font_at_start)) return "";
  const std::string path = InstalledFontPath();
  if (path.empty()) return PrepareStateDirectory();
  if (HoldsFont(vga, RomFont())) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return Failure("cannot remove", path, errno);
    return "";
  }
  return WriteWhole(path, font);
}

}  // namespace platform
