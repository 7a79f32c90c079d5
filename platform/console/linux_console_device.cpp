#include <linux/kd.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "platform/console/console_device.h"

namespace platform {
namespace {

static_assert(sizeof(UnimapPair) == sizeof(unipair));

// The largest font the kernel hands over: 512 glyphs of 32 x 32.
constexpr int kMaxWidth = 32;
constexpr int kMaxHeight = 32;
constexpr int kMaxCharcount = 512;

int Result(int status) { return status == 0 ? 0 : errno; }

class LinuxConsoleDevice final : public ConsoleDevice {
 public:
  explicit LinuxConsoleDevice(int fd) : fd_(fd) {}

  int GetMode(int& mode) override {
    // KDGETMODE stores an int.
    return Result(ioctl(fd_, KDGETMODE, &mode));
  }

  int GetFont(ConsoleFont& font) override {
    std::vector<uint8_t> buffer(ConsoleFont::BytesFor(kMaxWidth, kMaxCharcount));
    console_font_op op{};
    op.op = KD_FONT_OP_GET;
    op.width = kMaxWidth;
    op.height = kMaxHeight;
    op.charcount = kMaxCharcount;
    op.data = buffer.data();
    if (ioctl(fd_, KDFONTOP, &op) != 0) return errno;
    if (op.width < 1 || op.width > kMaxWidth || op.height < 1 || op.height > kMaxHeight || op.charcount < 1 ||
        op.charcount > kMaxCharcount)
      return EINVAL;
    font.width = static_cast<int>(op.width);
    font.height = static_cast<int>(op.height);
    font.charcount = static_cast<int>(op.charcount);
    buffer.resize(ConsoleFont::BytesFor(font.width, font.charcount));
    font.data = std::move(buffer);
    return 0;
  }

  int SetFont(const ConsoleFont& font) override {
    if (font.data.size() != ConsoleFont::BytesFor(font.width, font.charcount)) return EINVAL;
    console_font_op op{};
    op.op = KD_FONT_OP_SET;
    op.width = static_cast<unsigned>(font.width);
    op.height = static_cast<unsigned>(font.height);
    op.charcount = static_cast<unsigned>(font.charcount);
    op.data = const_cast<unsigned char*>(font.data.data());  // only read by the kernel
    return Result(ioctl(fd_, KDFONTOP, &op));
  }

  int GetUnimap(Unimap& map) override {
    // Asked first with no room, the kernel answers ENOMEM and the count.
    unimapdesc desc{0, nullptr};
    if (ioctl(fd_, GIO_UNIMAP, &desc) != 0 && errno != ENOMEM) return errno;
    Unimap entries(desc.entry_ct);
    desc.entries = reinterpret_cast<unipair*>(entries.data());
    if (!entries.empty() && ioctl(fd_, GIO_UNIMAP, &desc) != 0) return errno;
    entries.resize(desc.entry_ct);
    map = std::move(entries);
    return 0;
  }

  int ClearUnimap() override {
    unimapinit advice{};
    return Result(ioctl(fd_, PIO_UNIMAPCLR, &advice));
  }

  int SetUnimap(const Unimap& map) override {
    unimapdesc desc{static_cast<unsigned short>(map.size()),
                    reinterpret_cast<unipair*>(const_cast<UnimapPair*>(map.data()))};
    return Result(ioctl(fd_, PIO_UNIMAP, &desc));
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<ConsoleDevice> MakeLinuxConsoleDevice(int fd) {
  return std::make_unique<LinuxConsoleDevice>(fd);
}

}  // namespace platform
