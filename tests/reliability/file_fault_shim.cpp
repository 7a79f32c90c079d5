// A library preloaded into a built program (LD_PRELOAD) to bring about, at an
// exact moment, file faults that a test cannot time from outside:
//
//   RELIABILITY_VANISH=NAME      the first time the program opens an existing
//                                file whose name is NAME, the file is taken
//                                away just before the open, after whatever
//                                test of its existence came first;
//   RELIABILITY_VANISH_AS=KIND   what is left under the name: "gone" (the
//                                default), "folder" or "fifo";
//   RELIABILITY_DISK_DIR=DIR     the faults below happen to files in DIR:
//   RELIABILITY_DISK_FULL_AFTER=N
//                                writes fail with a full disk (ENOSPC) once
//                                N bytes have gone to them;
//   RELIABILITY_FLUSH_FAILS=1    flushing them to the disk (fsync) fails with
//                                an input/output error (EIO), as when the
//                                medium is pulled out;
//   RELIABILITY_FOLDER_FLUSH_FAILS=1
//                                flushing the folder DIR itself fails so.

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using OpenFunction = int (*)(const char*, int, ...);
using WriteFunction = ssize_t (*)(int, const void*, size_t);
using FsyncFunction = int (*)(int);

bool vanished = false;
long long disk_bytes_written = 0;

const char* Setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

std::string LastComponent(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

void VanishBeforeOpen(const char* path, int flags) {
  const char* name = Setting("RELIABILITY_VANISH");
  if (vanished || name == nullptr || (flags & O_CREAT) != 0 || LastComponent(path) != name) return;
  struct stat info;
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return;
  vanished = true;
  unlink(path);
  const char* kind = Setting("RELIABILITY_VANISH_AS");
  if (kind != nullptr && std::strcmp(kind, "folder") == 0) mkdir(path, 0755);
  if (kind != nullptr && std::strcmp(kind, "fifo") == 0) mkfifo(path, 0644);
}

bool OnFaultyDisk(int fd) {
  const char* dir = Setting("RELIABILITY_DISK_DIR");
  if (dir == nullptr) return false;
  char link[64];
  char target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length <= 0) return false;
  target[length] = '\0';
  const size_t dir_length = std::strlen(dir);
  return std::strncmp(target, dir, dir_length) == 0 && target[dir_length] == '/';
}

bool IsFaultyFolder(int fd) {
  const char* dir = Setting("RELIABILITY_DISK_DIR");
  char link[64];
  char target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = dir != nullptr ? readlink(link, target, sizeof target - 1) : -1;
  if (length <= 0) return false;
  target[length] = '\0';
  return std::strcmp(target, dir) == 0;
}

int OpenWith(const char* symbol, const char* path, int flags, va_list arguments) {
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
  VanishBeforeOpen(path, flags);
  const auto real = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, symbol));
  return real(path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int fd = OpenWith("open", path, flags, arguments);
  va_end(arguments);
  return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int fd = OpenWith("open64", path, flags, arguments);
  va_end(arguments);
  return fd;
}

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  static const auto real = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
  const char* full_after = Setting("RELIABILITY_DISK_FULL_AFTER");
  if (full_after == nullptr || !OnFaultyDisk(fd)) return real(fd, buffer, count);
  const long long limit = std::atoll(full_after);
  const long long room = limit - disk_bytes_written;
  if (room <= 0) {
    errno = ENOSPC;
    return -1;
  }
  const ssize_t put = real(fd, buffer, std::min<size_t>(count, static_cast<size_t>(room)));
  if (put > 0) disk_bytes_written += put;
  return put;
}

extern "C" int fsync(int fd) {
  static const auto real = reinterpret_cast<FsyncFunction>(dlsym(RTLD_NEXT, "fsync"));
  if ((Setting("RELIABILITY_FLUSH_FAILS") != nullptr && OnFaultyDisk(fd)) ||
      (Setting("RELIABILITY_FOLDER_FLUSH_FAILS") != nullptr && IsFaultyFolder(fd))) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}
