#include "platform/dos/private_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

namespace platform {
namespace {

// Random bits from the kernel; a clock-seeded generator only where the kernel
// has none to give.
uint64_t RandomBits() {
  uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) return bits;
  static uint64_t state = static_cast<uint64_t>(getpid()) ^
                          static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return state;
}

}  // namespace

std::string RandomFileName(const std::string& folder, const std::string& prefix) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr size_t kSuffix = 8;
  std::string name = folder + "/" + prefix.substr(0, NAME_MAX - kSuffix);
  uint64_t bits = RandomBits();
  for (size_t i = 0; i < kSuffix; ++i) {
    name += kLetters[bits % (sizeof kLetters - 1)];
    bits /= sizeof kLetters - 1;
  }
  return name;
}

int CreatePrivateFile(const std::string& path) {
  return open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
}

int SyncFolder(int folder_fd) { return fsync(folder_fd) == 0 || errno == EINVAL ? 0 : errno; }

}  // namespace platform
