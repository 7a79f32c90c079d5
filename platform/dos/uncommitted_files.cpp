#include "platform/dos/uncommitted_files.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/dos/private_file.h"

namespace platform {
namespace {

// A slot is claimed through its flag alone: the path is written before the
// flag is set, so the signal handler never reads half a name.
struct UncommittedSlot {
  std::atomic<bool> used{false};
  char path[PATH_MAX];
};
constexpr int kUncommittedSlots = 16;
UncommittedSlot uncommitted_files[kUncommittedSlots];
static_assert(std::atomic<bool>::is_always_lock_free);

bool RegisterUncommitted(const std::string& path) {
  if (path.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  for (UncommittedSlot& slot : uncommitted_files) {
    if (slot.used.load()) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.used.store(true);
    return true;
  }
  errno = EMFILE;
  return false;
}

}  // namespace

int CreateUncommitted(const std::string& path) {
  if (!RegisterUncommitted(path)) return -1;
  const int fd = CreatePrivateFile(path);
  if (fd >= 0) return fd;
  const int error = errno;
  ReleaseUncommitted(path);
  errno = error;
  return -1;
}

int CreateTemporaryIn(const std::string& folder, const std::string& base, std::string& temp_path) {
  const std::string prefix = "." + base + ".tulka-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_path = RandomFileName(folder, prefix);
    const int fd = CreateUncommitted(temp_path);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

void ReleaseUncommitted(const std::string& path) {
  for (UncommittedSlot& slot : uncommitted_files) {
    if (slot.used.load() && path == slot.path) slot.used.store(false);
  }
}

void DiscardUncommittedFiles() {
  for (UncommittedSlot& slot : uncommitted_files) {
    if (!slot.used.load()) continue;
    unlink(slot.path);
    slot.used.store(false);
  }
}

}  // namespace platform
