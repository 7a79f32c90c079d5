#include "platform/dos/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "platform/dos/program.h"

namespace platform {
namespace {

constexpr int kFileNotFound = 2, kPathNotFound = 3, kTooManyOpenFiles = 4, kAccessDenied = 5,
              kReadPastEnd = 100, kDiskWrite = 101, kFileNotOpen = 103, kWriteProtected = 150,
              kHardwareFailure = 162;

// The temporary files of files created anew and not yet committed. A fatal
// signal handler discards them, so the table is fixed and a slot is claimed
// through its flag alone: the path is written before the flag is set.
struct UncommittedSlot {
  std::atomic<bool> used{false};
  char path[PATH_MAX];
};
constexpr int kUncommittedSlots = 16;
UncommittedSlot uncommitted_files[kUncommittedSlots];
static_assert(std::atomic<bool>::is_always_lock_free);

bool RegisterUncommitted(const std::string& path) {
  if (path.size() >= PATH_MAX) return false;
  for (UncommittedSlot& slot : uncommitted_files) {
    if (slot.used.load()) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.used.store(true);
    return true;
  }
  return false;
}

void ReleaseUncommitted(const std::string& path) {
  for (UncommittedSlot& slot : uncommitted_files) {
    if (slot.used.load() && path == slot.path) slot.used.store(false);
  }
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// How the component is spelled in the directory that prefix names (the
// current one when empty): itself when it exists as typed, else the first in
// sorted order of the entries equal to it but for letter case; empty if none.
std::string SpellingOnDisk(const std::string& prefix, std::string_view component) {
  struct stat info;
  const std::string exact = prefix + std::string(component);
  if (lstat(exact.c_str(), &info) == 0) return std::string(component);
  if (errno != ENOENT) return {};
  DIR* directory = opendir(prefix.empty() ? "." : prefix.c_str());
  if (directory == nullptr) return {};
  std::string best;
  while (const dirent* entry = readdir(directory)) {
    const std::string_view entry_name = entry->d_name;
    if (EqualIgnoringCase(entry_name, component) && (best.empty() || entry_name < best)) {
      best = entry_name;
    }
  }
  closedir(directory);
  return best;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A missing file is "file not found" when its directory exists, else "path not
// found".
int MissingFileCode(const std::string& path) {
  return IsDirectory(DirectoryOf(path)) ? kFileNotFound : kPathNotFound;
}

// The error for an open that failed: a name that exists but is no file (a
// socket, say) is access denied whatever errno said.
int OpenFailureCode(int error, const std::string& path) {
  if (error == ENOENT) return MissingFileCode(path);
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode)) {
    return kAccessDenied;
  }
  return DosErrorFromErrno(error);
}

// The DOS read-only attribute: a regular file without the owner's write bit.
bool IsReadOnlyFile(const struct stat& info) {
  return S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0;
}

// The path that symbolic links lead to, the last link's target even when that
// does not exist yet; errno-style error (ELOOP) through error.
std::string FollowLinks(std::string path, int& error) {
  error = 0;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0) {
      error = errno;
      return path;
    }
    const std::string link(target, static_cast<size_t>(length));
    path = link.front() == '/' ? link : DirectoryOf(path) + "/" + link;
  }
  error = ELOOP;
  return path;
}

// A name for the temporary file beside target: ".NAME.tulka-XXXXXX", the name
// shortened so that the whole stays within one directory entry.
std::string TemporaryName(const std::string& directory, const std::string& base) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static uint64_t state = static_cast<uint64_t>(getpid()) ^
                          static_cast<uint64_t>(
                              std::chrono::steady_clock::now().time_since_epoch().count());
  constexpr size_t kSuffix = 6;
  const std::string prefix = "." + base.substr(0, NAME_MAX - kSuffix - 8) + ".tulka-";
  std::string name = directory + "/" + prefix;
  for (size_t i = 0; i < kSuffix; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    name += kLetters[(state >> 33) % (sizeof kLetters - 1)];
  }
  return name;
}

// Creates a new temporary file beside target, registered as uncommitted,
// with the given permissions (or the default ones through the umask when mode
// is 0). Gives the descriptor, or -1 with errno set.
int CreateTemporary(const std::string& directory, const std::string& base, mode_t mode,
                    std::string& temp_path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_path = TemporaryName(directory, base);
    if (!RegisterUncommitted(temp_path)) {
      errno = EMFILE;
      return -1;
    }
    const int fd = open(temp_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      const int error = errno;
      ReleaseUncommitted(temp_path);
      errno = error;
      if (error == EEXIST) continue;
      return -1;
    }
    if (mode != 0 && fchmod(fd, mode) != 0) {
      const int error = errno;
      close(fd);
      unlink(temp_path.c_str());
      ReleaseUncommitted(temp_path);
      errno = error;
      return -1;
    }
    return fd;
  }
  errno = EEXIST;
  return -1;
}

// 0, or errno of the directory's flush. File systems that cannot flush a
// directory (EINVAL) count as flushed.
int SyncDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int result = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  close(fd);
  return result;
}

}  // namespace

DosFile::~DosFile() {
  if (!IsOpen()) return;
  // Not closed by the program: ended by a run-time error, so a file created
  // anew is left as it was.
  if (uncommitted_) {
    unlink(temp_path_.c_str());
    ReleaseUncommitted(temp_path_);
  }
  close(fd_);
}

void DosFile::Fail(int code, const char* what) const { RunError(code, what, name_); }

void DosFile::Forget() {
  fd_ = -1;
  path_.clear();
  temp_path_.clear();
  target_path_.clear();
  uncommitted_ = false;
}

void DosFile::Begin(std::string_view name) {
  CheckBreak();
  if (IsOpen()) Close();
  name_.assign(name);
  path_ = ResolveDosName(name);
}

void DosFile::RequireOpen() const {
  CheckBreak();
  if (!IsOpen()) Fail(kFileNotOpen, "file not open");
}

void DosFile::OpenExisting(std::string_view name) {
  Begin(name);
  // O_NONBLOCK so that a FIFO cannot hold the open; it is refused below.
  const int fd = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) Fail(OpenFailureCode(errno, path_), "cannot open");
  struct stat info;
  int code = 0;
  if (fstat(fd, &info) != 0) {
    code = DosErrorFromErrno(errno);
  } else if ((!S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode)) || IsReadOnlyFile(info)) {
    code = kAccessDenied;
  } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    code = DosErrorFromErrno(errno);
  }
  if (code != 0) {
    close(fd);
    Fail(code, "cannot open");
  }
  fd_ = fd;
}

void DosFile::CreateAnew(std::string_view name) {
  Begin(name);
  int error = 0;
  const std::string target = FollowLinks(path_, error);
  if (error != 0) Fail(DosErrorFromErrno(error), "cannot create");
  const std::string directory = DirectoryOf(target);
  struct stat info;
  mode_t mode = 0;
  if (lstat(target.c_str(), &info) == 0) {
    if (S_ISCHR(info.st_mode)) {
      CreateOnDevice(target);
      return;
    }
    if (!S_ISREG(info.st_mode) || IsReadOnlyFile(info)) Fail(kAccessDenied, "cannot create");
    mode = info.st_mode & 07777;
  } else if (errno == ENOENT) {
    if (!IsDirectory(directory)) Fail(kPathNotFound, "cannot create");
  } else {
    Fail(DosErrorFromErrno(errno), "cannot create");
  }
  if (stat(directory.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0) {
    Fail(kAccessDenied, "cannot create");
  }
  std::string temp_path;
  const int fd = CreateTemporary(directory, BaseNameOf(target), mode, temp_path);
  if (fd < 0) Fail(DosErrorFromErrno(errno), "cannot create");
  fd_ = fd;
  temp_path_ = temp_path;
  target_path_ = target;
  uncommitted_ = true;
}

void DosFile::CreateOnDevice(const std::string& device) {
  const int fd = open(device.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) Fail(DosErrorFromErrno(errno), "cannot create");
  fd_ = fd;
}

void DosFile::Read(void* buffer, int64_t count) {
  RequireOpen();
  auto* bytes = static_cast<char*>(buffer);
  while (count > 0) {
    const ssize_t got = read(fd_, bytes, static_cast<size_t>(count));
    if (got < 0) {
      if (errno != EINTR) Fail(DosErrorFromErrno(errno), "cannot read");
      CheckBreak();
      continue;
    }
    if (got == 0) Fail(kReadPastEnd, "read past the end of");
    bytes += got;
    count -= got;
  }
}

void DosFile::Write(const void* buffer, int64_t count) {
  RequireOpen();
  const auto* bytes = static_cast<const char*>(buffer);
  while (count > 0) {
    const ssize_t put = write(fd_, bytes, static_cast<size_t>(count));
    if (put < 0) {
      if (errno != EINTR) Fail(DosErrorFromErrno(errno), "cannot write");
      CheckBreak();
      continue;
    }
    if (put == 0) Fail(kDiskWrite, "cannot write");
    bytes += put;
    count -= put;
  }
}

void DosFile::Seek(int64_t position) {
  RequireOpen();
  if (lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) {
    Fail(DosErrorFromErrno(errno), "cannot seek in");
  }
}

int64_t DosFile::Length() {
  RequireOpen();
  struct stat info;
  if (fstat(fd_, &info) != 0) Fail(DosErrorFromErrno(errno), "cannot read the length of");
  return info.st_size;
}

DosDateTime DosFile::DateTime() {
  RequireOpen();
  struct stat info;
  if (fstat(fd_, &info) != 0) Fail(DosErrorFromErrno(errno), "cannot read the date of");
  struct tm local;
  localtime_r(&info.st_mtime, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

void DosFile::Commit() {
  RequireOpen();
  if (fsync(fd_) != 0 && errno != EINVAL) Fail(DosErrorFromErrno(errno), "cannot write");
  if (!uncommitted_) return;
  if (rename(temp_path_.c_str(), target_path_.c_str()) != 0) {
    Fail(DosErrorFromErrno(errno), "cannot create");
  }
  ReleaseUncommitted(temp_path_);
  uncommitted_ = false;
  temp_path_.clear();
  const int error = SyncDirectory(DirectoryOf(target_path_));
  if (error != 0) Fail(DosErrorFromErrno(error), "cannot write");
}

void DosFile::Close() {
  RequireOpen();
  if (uncommitted_) Commit();
  const int fd = fd_;
  Forget();
  // The descriptor is released whatever close says; only a lost write counts.
  if (close(fd) != 0 && errno != EINTR) Fail(DosErrorFromErrno(errno), "cannot close");
}

std::string ResolveDosName(std::string_view name) {
  std::string result;
  bool resolving = true;
  size_t position = 0;
  while (position < name.size()) {
    if (name[position] == '/') {
      result += '/';
      ++position;
      continue;
    }
    const size_t end = std::min(name.find('/', position), name.size());
    const std::string_view component = name.substr(position, end - position);
    position = end;
    if (resolving && component != "." && component != "..") {
      std::string spelled = SpellingOnDisk(result, component);
      if (!spelled.empty()) {
        result += spelled;
        continue;
      }
      resolving = false;  // nothing under a missing component to find
    }
    result += component;
  }
  return result;
}

bool SameExistingFile(std::string_view first, std::string_view second) {
  struct stat a, b;
  return stat(ResolveDosName(first).c_str(), &a) == 0 &&
         stat(ResolveDosName(second).c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// Errors with no DOS counterpart are reported as a hardware failure: the
// device did not do what was asked, for a reason DOS had no number for.
int DosErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskWrite;
    case EROFS:
      return kWriteProtected;
    default:
      return kHardwareFailure;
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
