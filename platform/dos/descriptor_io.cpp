#include "platform/dos/descriptor_io.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/signals.h"

namespace platform {
namespace {

// A write of at most PIPE_BUF bytes to a pipe that polls writable does not
// block; to a terminal it may, and a signal then cuts it short.
constexpr size_t kChunk = PIPE_BUF;

// Waits until the descriptor takes bytes; false when a break came first. The
// break signals are held back from the check of the break to the wait, which
// lets them in, so a break in between ends the wait at once.
bool WritableUnlessBreak(int fd) {
  const sigset_t breaks = BreakSignals();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &breaks, &previous);
  bool writable = false;
  while (!writable && !BreakPending()) {
    pollfd out{fd, POLLOUT, 0};
    // An error or a closed reader is left to the write to report.
    writable = ppoll(&out, 1, nullptr, &previous) > 0 || errno != EINTR;
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return writable;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};
      if (poll(&out, 1, 1000) <= 0) return false;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

WriteEnd WriteUnlessBreak(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    if (!WritableUnlessBreak(fd)) return WriteEnd::kBroken;
    const ssize_t n = write(fd, bytes.data(), std::min(bytes.size(), kChunk));
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      return WriteEnd::kRefused;
    }
  }
  return WriteEnd::kWritten;
}

void WriteWithoutWaiting(int fd, std::string_view bytes) {
  // Set not to block only for these writes: the description is shared with
  // whoever else holds the descriptor.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return;
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  fcntl(fd, F_SETFL, flags);
}

size_t ReadUpTo(int fd, void* buffer, size_t count) {
  size_t got = 0;
  while (got < count) {
    const ssize_t n = read(fd, static_cast<char*>(buffer) + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

std::string ReadWhole(int fd) {
  std::string bytes;
  char buffer[65536];
  if (lseek(fd, 0, SEEK_SET) < 0) return bytes;
  while (const size_t got = ReadUpTo(fd, buffer, sizeof buffer)) bytes.append(buffer, got);
  return bytes;
}

int WriteWhole(int fd, std::string_view bytes, bool flush) {
  errno = 0;
  if (lseek(fd, 0, SEEK_SET) < 0 || !WriteAll(fd, bytes) ||
      ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || (flush && fsync(fd) != 0 && errno != EINVAL)) {
    return errno != 0 ? errno : EIO;
  }
  return 0;
}

int CopyContent(int from, int to, int64_t count) {
  if (lseek(from, 0, SEEK_SET) < 0 || lseek(to, 0, SEEK_SET) < 0) return errno;
  char buffer[65536];
  while (count > 0) {
    const size_t got = ReadUpTo(from, buffer, static_cast<size_t>(std::min<int64_t>(count, sizeof buffer)));
    if (got == 0) return EIO;
    if (!WriteAll(to, std::string_view(buffer, got))) return errno != 0 ? errno : EIO;
    count -= static_cast<int64_t>(got);
  }
  return 0;
}

}  // namespace platform
