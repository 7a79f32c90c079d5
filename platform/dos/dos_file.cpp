#include "platform/dos/dos_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "platform/dos/descriptor_io.h"
#include "platform/dos/folder.h"
#include "platform/dos/path_name.h"
#include "platform/dos/program.h"
#include "platform/dos/safety_copy.h"

namespace platform {
namespace {

using namespace dos_error;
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

// Whether this user may make and remove entries in the folder. A folder

// The checks after an open: only a regular file (or, where devices_too, a
// character device) will do, and for writing one with its owner's write
// permission; the descriptor is made blocking again. 0, or the DOS error.
int CheckOpened(int fd, bool devices_too, bool for_writing) {
  struct stat info;
  if (fstat(fd, &info) != 0) return DosErrorFromErrno(errno);
  if (!S_ISREG(info.st_mode) && !(devices_too && S_ISCHR(info.st_mode))) return kAccessDenied;
  if (for_writing && IsReadOnlyFile(info)) return kAccessDenied;
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) return DosErrorFromErrno(errno);
  return 0;
}

// The mode a new file gets: the usual 0666 through the umask.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A temporary file beside target, registered as uncommitted.
int CreateTemporary(const std::string& target, std::string& temp_path) {
  return CreateTemporaryIn(DirectoryOf(target), BaseName(target), temp_path);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int64_t Nanoseconds(const timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

std::vector<std::string>& FileNotes() {
  static auto* notes = new std::vector<std::string>;
  return *notes;
}

// Every object that has opened or created a file, until it is destroyed:
// never destroyed itself, as global objects close at the process's end.
std::vector<DosFile*>& FilesInUse() {
  static auto* files = new std::vector<DosFile*>;
  return *files;
}

}  // namespace

DosFile::~DosFile() {
  Abandon();
  std::vector<DosFile*>& files = FilesInUse();
  files.erase(std::remove(files.begin(), files.end(), this), files.end());
}

void DosFile::Abandon() {
  ReleaseHeld();
  if (!IsOpen()) return;
  // Not closed by the program: ended by a run-time error, so a file created
  // anew is left as it was.
  if (replace_ == Replace::kRename || replace_ == Replace::kAside) {
    unlink(temp_path_.c_str());
    ReleaseUncommitted(temp_path_);
  }
  close(fd_);
  Forget();
}

void CloseFilesLeftOpen() {
  for (DosFile* file : FilesInUse()) file->Abandon();
}

void DosFile::Fail(int code, std::string_view what) const { RunError(code, what, name_); }

// A save of the editor's file that failed keeps its new content in a copy,
// which the run-time error line names as a save over a change on disk does.
void DosFile::SaveFailed(int code, std::string_view what) const {
  if (sharing_ == Sharing::kDenyOthers && !pending_.empty()) {
    const std::string kept = KeepCopy(path_, pending_);
    if (!kept.empty()) RunError(code, std::string(what) + ", kept as", kept + ": " + name_);
  }
  Fail(code, what);
}

// The writes wait in memory until Commit: those of a file rewritten in place,
// and those of the editor's file, so that a failed save still has them all.
bool DosFile::Buffered() const {
  return replace_ == Replace::kInPlace || (replace_ == Replace::kRename && sharing_ == Sharing::kDenyOthers);
}

void DosFile::ReleaseHeld() {
  if (held_fd_ >= 0) close(held_fd_);
  held_fd_ = -1;
}

// Whether fd is the file this object holds locked from its last open.
bool DosFile::HoldsSameFile(int fd) const {
  struct stat held, other;
  return held_fd_ >= 0 && fstat(held_fd_, &held) == 0 && fstat(fd, &other) == 0 && SameFile(held, other);
}

void DosFile::Forget() {
  fd_ = -1;
  path_.clear();
  temp_path_.clear();
  conflict_ = nullptr;
  pending_.clear();
  pending_at_ = 0;
  replace_ = Replace::kNone;
}

void DosFile::Begin(std::string_view name, bool keep_lock) {
  CheckBreak();
  if (IsOpen() && keep_lock) {
    if (replace_ != Replace::kNone) Commit();
    ReleaseHeld();
    held_fd_ = std::exchange(fd_, -1);
    Forget();
  }
  if (IsOpen()) Close();
  std::vector<DosFile*>& files = FilesInUse();
  if (std::find(files.begin(), files.end(), this) == files.end()) files.push_back(this);
  name_.assign(name);
  path_ = ResolveDosName(name);
  if (seen_.path != path_) seen_ = {};
}

void DosFile::RequireOpen() const {
  CheckBreak();
  if (!IsOpen()) Fail(kFileNotOpen, "file not open");
}

// This object's lock on the file: 0, or the errno of the refusal
// (EWOULDBLOCK: another holder has it).
int DosFile::Lock(int fd) const {
  return sharing_ != Sharing::kDenyOthers || flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

void DosFile::TakeLock(int fd, const char* what) {
  const int error = Lock(fd);
  if (error == 0) return;
  close(fd);
  if (fd == fd_) Forget();
  Fail(error == EWOULDBLOCK ? kAccessDenied : DosErrorFromErrno(error), what);
}

// The change time too: a write can be given back its old modification time.
DosFile::Seen DosFile::SeenOf(const std::string& path, int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return {};
  return {true,
          path,
          info.st_dev,
          info.st_ino,
          info.st_size,
          Nanoseconds(info.st_mtim),
          Nanoseconds(info.st_ctim)};
}

void DosFile::Remember() {
  if (sharing_ == Sharing::kDenyOthers) seen_ = SeenOf(path_, fd_);
}

// The editor's file is replaced only as this object last saw it: not while
// another editor holds it, and not after someone else changed it (or made
// it, when this object never saw it) or removed it. Why not, or nullptr
// when it may be replaced.
const char* DosFile::HeldOrChanged() {
  if (sharing_ != Sharing::kDenyOthers) return nullptr;
  const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT && seen_.valid) return "removed from disk since it was read";
    return nullptr;  // the create reports what stands in the way
  }
  // The file this object still holds is locked by it, by no other editor.
  const int error = HoldsSameFile(fd) ? 0 : Lock(fd);
  const bool same = error == 0 && seen_.valid && SeenOf(path_, fd) == seen_;
  close(fd);
  if (error == EWOULDBLOCK) return "is in use by another editor";
  if (error != 0) Fail(DosErrorFromErrno(error), "cannot create");
  return same ? nullptr : "changed on disk since it was read";
}

// The file is left as someone else has it; the writes go to a new file kept
// aside, and Commit ends the run. When no such file can be made, nothing is
// written and the run ends now.
void DosFile::KeepAside(const char* conflict) {
  std::string kept_path;
  const int fd = CreateKeptFile(path_, kept_path);
  if (fd < 0) Fail(kAccessDenied, std::string(conflict) + ", not saved:");
  fd_ = fd;
  temp_path_ = kept_path;
  conflict_ = conflict;
  replace_ = Replace::kAside;
}

int DosFile::OpenDescriptor(Access access, int& fd) {
  // O_NONBLOCK so that a FIFO cannot hold the open; it is refused below.
  const int flags = (access == Access::kRead ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  fd = open(path_.c_str(), flags);
  if (fd < 0) return OpenFailureCode(errno, path_);
  const int code = CheckOpened(fd, true, access == Access::kReadWrite);
  if (code != 0) {
    close(fd);
    fd = -1;
  }
  return code;
}

int DosFile::TryOpenExisting(std::string_view name, Access access) {
  Begin(name);
  int fd = -1;
  const int code = OpenDescriptor(access, fd);
  if (code != 0) return code;
  fd_ = fd;
  return 0;
}

// The lock is taken on the file that was opened; a save by another editor
// may have renamed a new file over the name meanwhile, and that one is the
// file to hold: it is opened again.
void DosFile::OpenExisting(std::string_view name, Access access) {
  constexpr int kAttempts = 10;
  for (int attempt = 1;; ++attempt) {
    const int code = TryOpenExisting(name, access);
    if (code != 0) Fail(code, "cannot open");
    TakeLock(fd_, "is in use by another editor, cannot open");
    if (sharing_ != Sharing::kDenyOthers || attempt == kAttempts || StillNamed()) break;
  }
  PutBackSafetyCopy();
  Remember();
}

bool DosFile::StillNamed() const {
  struct stat named, open_file;
  return stat(path_.c_str(), &named) == 0 && fstat(fd_, &open_file) == 0 && SameFile(named, open_file);
}

// A safety copy left by a save in place that did not finish holds the file's
// whole content from before it, and the file may hold the new content only in
// part: the copy is put back over the file (which keeps its inode) and goes,
// and a note says so. Nothing is done to a file open for reading only.
void DosFile::PutBackSafetyCopy() {
  struct stat info;
  if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || (fcntl(fd_, F_GETFL) & O_ACCMODE) != O_RDWR) return;
  const std::string copy_path = LeftSafetyCopy(path_, info.st_ino);
  if (copy_path.empty()) return;
  const int copy_fd = open(copy_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (copy_fd < 0) return;
  const std::string old = ReadWhole(copy_fd);
  close(copy_fd);
  if (ReadWhole(fd_) != old) {
    if (const int error = WriteWhole(fd_, old, true); error != 0) {
      Fail(DosErrorFromErrno(error), "cannot put back the safety copy of");
    }
    FileNotes().push_back(path_ + " was put back as it was before a save that did not finish.");
  }
  unlink(copy_path.c_str());
  SyncFolderOf(copy_path);
  if (lseek(fd_, 0, SEEK_SET) < 0) Fail(DosErrorFromErrno(errno), "cannot seek in");
}

// Writes bytes as the whole content of fd, flushed when asked. 0 or errno.

void DosFile::CreateAnew(std::string_view name) {
  Begin(name, sharing_ == Sharing::kDenyOthers);
  struct stat link_info;
  const bool exists = lstat(path_.c_str(), &link_info) == 0;
  if (!exists && errno != ENOENT) Fail(DosErrorFromErrno(errno), "cannot create");
  if (exists && S_ISCHR(link_info.st_mode)) {
    CreateOnDevice();
    return;
  }
  if (const char* conflict = HeldOrChanged()) {
    KeepAside(conflict);
    return;
  }
  if (!exists) {
    if (!IsDirectory(DirectoryOf(path_))) Fail(kPathNotFound, "cannot create");
    if (struct stat folder;
        stat(DirectoryOf(path_).c_str(), &folder) == 0 && (folder.st_mode & S_IWUSR) == 0) {
      Fail(kAccessDenied, "cannot create");
    }
    CreateForRename(false, 0, NewFileMode());
    return;
  }
  if (S_ISLNK(link_info.st_mode)) {
    CreateInPlace(true);
    return;
  }
  if (!S_ISREG(link_info.st_mode) || IsReadOnlyFile(link_info)) Fail(kAccessDenied, "cannot create");
  // Extended attributes (ACLs, labels) would not pass to a new file.
  const bool invisible = link_info.st_nlink == 1 && link_info.st_uid == geteuid() &&
                         FolderWritable(DirectoryOf(path_)) && llistxattr(path_.c_str(), nullptr, 0) <= 0;
  if (invisible && CreateForRename(true, link_info.st_gid, link_info.st_mode & 07777)) return;
  CreateInPlace(false);
}

// The temporary file for a replacement by rename. False (and no temporary
// file) when the old file's group cannot be given to it, or when the disk has
// no room for a new file and the editor's existing file is to be rewritten
// in place instead: a save that fails there still keeps its content.
bool DosFile::CreateForRename(bool exists, gid_t old_group, mode_t mode) {
  std::string temp_path;
  const int fd = CreateTemporary(path_, temp_path);
  if (fd < 0) {
    if (exists && sharing_ == Sharing::kDenyOthers && (errno == ENOSPC || errno == EDQUOT)) return false;
    Fail(DosErrorFromErrno(errno), "cannot create");
  }
  struct stat info;
  if (exists && (fstat(fd, &info) != 0 || (info.st_gid != old_group && fchown(fd, -1, old_group) != 0))) {
    close(fd);
    unlink(temp_path.c_str());
    ReleaseUncommitted(temp_path);
    return false;
  }
  fd_ = fd;
  temp_path_ = temp_path;
  final_mode_ = mode;
  replace_ = Replace::kRename;
  TakeLock(fd_, "cannot create");
  return true;
}

// The file itself, opened as the kernel follows links for this user; the new
// content waits in memory until Commit. A dangling link makes its target.
void DosFile::CreateInPlace(bool through_link) {
  const int flags = O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (through_link ? O_CREAT : 0);
  int fd = open(path_.c_str(), flags, 0666);
  if (fd < 0) Fail(OpenFailureCode(errno, path_), "cannot create");
  if (const int code = CheckOpened(fd, false, true); code != 0) {
    close(fd);
    Fail(code, "cannot create");
  }
  if (const int error = LockInPlace(fd); error != 0) {
    close(fd);
    if (error != EWOULDBLOCK) Fail(DosErrorFromErrno(error), "cannot create");
    KeepAside("is in use by another editor");
    return;
  }
  fd_ = fd;
  PutBackSafetyCopy();
  replace_ = Replace::kInPlace;
}

// The file to be rewritten in place, locked: the descriptor this object
// still holds it by where that is open for writing (its lock never lapses),
// else fd. 0, or the errno of the lock's refusal.
int DosFile::LockInPlace(int& fd) {
  if (HoldsSameFile(fd)) {
    if ((fcntl(held_fd_, F_GETFL) & O_ACCMODE) == O_RDWR) {
      close(fd);
      fd = std::exchange(held_fd_, -1);
      return 0;
    }
    ReleaseHeld();
  }
  return Lock(fd);
}

void DosFile::CreateOnDevice() {
  const int fd = open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) Fail(DosErrorFromErrno(errno), "cannot create");
  fd_ = fd;
}

void DosFile::Read(void* buffer, int64_t count) {
  RequireOpen();
  auto* bytes = static_cast<char*>(buffer);
  if (Buffered()) {
    const size_t available = pending_.size() - std::min(pending_at_, pending_.size());
    const size_t taken = std::min(available, static_cast<size_t>(count));
    std::memcpy(bytes, pending_.data() + pending_at_, taken);
    pending_at_ += taken;
    if (taken < static_cast<size_t>(count)) Fail(kReadPastEnd, "read past the end of");
    return;
  }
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
  if (Buffered()) {
    if (pending_.size() < pending_at_ + static_cast<size_t>(count)) pending_.resize(pending_at_ + count);
    std::memcpy(pending_.data() + pending_at_, bytes, static_cast<size_t>(count));
    pending_at_ += static_cast<size_t>(count);
    return;
  }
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
  if (Buffered()) {
    if (position < 0) Fail(DosErrorFromErrno(EINVAL), "cannot seek in");
    pending_at_ = static_cast<size_t>(position);
    return;
  }
  if (lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) {
    Fail(DosErrorFromErrno(errno), "cannot seek in");
  }
}

int64_t DosFile::Length() {
  RequireOpen();
  if (Buffered()) return static_cast<int64_t>(pending_.size());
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
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

void DosFile::Close() {
  RequireOpen();
  if (replace_ != Replace::kNone) Commit();
  const int fd = fd_;
  Forget();
  // The descriptor is released whatever close says; only a lost write counts.
  if (close(fd) != 0 && errno != EINTR) Fail(DosErrorFromErrno(errno), "cannot close");
}

std::vector<std::string> TakeFileNotes() { return std::exchange(FileNotes(), {}); }

}  // namespace platform
