// Reads a Linux console's font and Unicode map back from the kernel (KDFONTOP
// with KD_FONT_OP_GET, GIO_UNIMAP) and prints them: a line "FONT width height
// count", one line a glyph of its 32 rows in hex, then a line "MAP entries"
// and one line an entry, its code point and font position in hex. Built
// static, for the console test's guest.

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: console_font_probe /dev/ttyN\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_NOCTTY);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<unsigned char> data(512 * 32 * 4);
  console_font_op op{};
  op.op = KD_FONT_OP_GET;
  op.width = 32;
  op.height = 32;
  op.charcount = 512;
  op.data = data.data();
  if (ioctl(fd, KDFONTOP, &op) != 0) {
    std::printf("FONT error %s\n", std::strerror(errno));
    return 1;
  }
  std::printf("FONT %u %u %u\n", op.width, op.height, op.charcount);
  const unsigned pitch = (op.width + 7) / 8 * 32;
  for (unsigned glyph = 0; glyph < op.charcount; ++glyph) {
    for (unsigned i = 0; i < pitch; ++i) std::printf("%02x", data[glyph * pitch + i]);
    std::printf("\n");
  }
  // Asked first with no room, the kernel answers ENOMEM and the count.
  unimapdesc map{0, nullptr};
  if (ioctl(fd, GIO_UNIMAP, &map) != 0 && errno != ENOMEM) {
    std::printf("MAP error %s\n", std::strerror(errno));
    return 1;
  }
  std::vector<unipair> entries(map.entry_ct);
  map.entries = entries.data();
  if (!entries.empty() && ioctl(fd, GIO_UNIMAP, &map) != 0) {
    std::printf("MAP error %s\n", std::strerror(errno));
    return 1;
  }
  std::printf("MAP %u\n", static_cast<unsigned>(map.entry_ct));
  for (unsigned i = 0; i < map.entry_ct; ++i)
    std::printf("%04x %03x\n", entries[i].unicode, entries[i].fontpos);
  return 0;
}
