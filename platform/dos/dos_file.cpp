#include "platform/dos/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "platform/codepage/cp866.h"
#include "platform/dos/descriptor_io.h"
#include "platform/dos/private_file.h"
#include "platform/dos/program.h"
#include "platform/dos/state_folder.h"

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

void ReleaseUncommitted(const std::string& path) {
  for (UncommittedSlot& slot : uncommitted_files) {
    if (slot.used.load() && path == slot.path) slot.used.store(false);
  }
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
  const std::u32string wanted = FoldedName(component);
  std::string best;
  while (const dirent* entry = readdir(directory)) {
    const std::string_view entry_name = entry->d_name;
    if (FoldedName(entry_name) == wanted && (best.empty() || entry_name < best)) best = entry_name;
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

// Whether this user may make and remove entries in the folder. A folder
// without its owner's write bit is read-only as the DOS attribute was, for
// root too.
bool FolderWritable(const std::string& folder) {
  struct stat info;
  return stat(folder.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) != 0 &&
         faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// The mode a new file gets: the usual 0666 through the umask.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A new private file, registered as uncommitted while it is open. The
// descriptor, or -1 with errno set.
int CreateUncommitted(const std::string& path) {
  if (!RegisterUncommitted(path)) return -1;
  const int fd = CreatePrivateFile(path);
  if (fd >= 0) return fd;
  const int error = errno;
  ReleaseUncommitted(path);
  errno = error;
  return -1;
}

// A temporary file ".NAME.tulka-XXXXXXXX" in folder, registered as
// uncommitted. The descriptor, or -1 with errno set.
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

// The same beside target.
int CreateTemporary(const std::string& target, std::string& temp_path) {
  return CreateTemporaryIn(DirectoryOf(target), BaseNameOf(target), temp_path);
}

// The names of the files that keep a content aside: "NAME.saved",
// "NAME.saved.2" ... "NAME.saved.99".
constexpr int kSavedNames = 99;
std::string SavedName(const std::string& base, int number) {
  return base + ".saved" + (number > 1 ? "." + std::to_string(number) : "");
}

bool NameFree(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

// Where a file that keeps a content meant for target goes (the folder as a
// prefix of its name): beside target when its folder can be written, else
// the state folder where that can be used. False when the one asked for
// cannot take it.
bool KeptFolder(const std::string& target, bool in_state, std::string& folder) {
  if (!in_state) {
    if (!FolderWritable(DirectoryOf(target))) return false;
    folder = target.substr(0, target.size() - BaseNameOf(target).size());
    return true;
  }
  if (!PrepareStateDirectory().empty()) return false;
  folder = StateDirectory() + "/";
  return true;
}

// The first free name of "NAME.saved", "NAME.saved.2" ... "NAME.saved.99" in
// the folder, created and registered as uncommitted until flushed. The name
// is no hidden one and starts with the file's own, so a listing shows it
// next to the file. The descriptor, or -1 with errno set.
int CreateKeptFileIn(const std::string& folder, const std::string& base, std::string& kept_path) {
  for (int number = 1; number <= kSavedNames; ++number) {
    kept_path = folder + SavedName(base, number);
    const int fd = CreateUncommitted(kept_path);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The new file that keeps the content meant for target when target may not
// be replaced: beside it, else (or when none is free there) in the state
// folder. The descriptor, or -1 with errno set.
int CreateKeptFile(const std::string& target, std::string& kept_path) {
  int error = EACCES;
  for (const bool in_state : {false, true}) {
    std::string folder;
    if (!KeptFolder(target, in_state, folder)) continue;
    const int fd = CreateKeptFileIn(folder, BaseNameOf(target), kept_path);
    if (fd >= 0) return fd;
    error = errno;
  }
  errno = error;
  return -1;
}

// Flushes the folder that holds path, where it can be opened.
void SyncFolderOf(const std::string& path) {
  if (const int folder = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
    SyncFolder(folder);
    close(folder);
  }
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int64_t Nanoseconds(const timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The name of a safety copy starts with its file's name and inode (which a
// rewrite in place keeps): ".NAME.tulka-old-INODE-" beside the file,
// "NAME.tulka-old-INODE-" in the state folder, where files of one name from
// several folders meet.
std::string SafetyPrefix(const std::string& target, bool in_state, ino_t inode) {
  return (in_state ? "" : ".") + BaseNameOf(target) + ".tulka-old-" + std::to_string(inode) + "-";
}

// The folder a safety copy of target goes to: beside it when its folder is
// writable, else the state folder. False when neither can take it.
bool SafetyFolder(const std::string& target, std::string& folder, bool& in_state) {
  in_state = !FolderWritable(DirectoryOf(target));
  if (in_state && !PrepareStateDirectory().empty()) return false;
  folder = in_state ? StateDirectory() : DirectoryOf(target);
  return true;
}

// A safety copy that a save in place left behind: its path, or empty.
std::string LeftSafetyCopy(const std::string& target, ino_t inode) {
  for (const bool in_state : {false, true}) {
    const std::string folder = in_state ? StateDirectory() : DirectoryOf(target);
    if (folder.empty()) continue;
    const std::string prefix = SafetyPrefix(target, in_state, inode);
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) continue;
    std::string found;
    while (const dirent* entry = readdir(directory)) {
      if (std::string_view(entry->d_name).starts_with(prefix)) found = folder + "/" + entry->d_name;
    }
    closedir(directory);
    if (!found.empty()) return found;
  }
  return {};
}

std::string ReadWhole(int fd) {
  std::string bytes;
  char buffer[65536];
  if (lseek(fd, 0, SEEK_SET) < 0) return bytes;
  while (const size_t got = ReadUpTo(fd, buffer, sizeof buffer)) bytes.append(buffer, got);
  return bytes;
}

std::vector<std::string>& FileNotes() {
  static auto* notes = new std::vector<std::string>;
  return *notes;
}

// The safety copy of a file about to be rewritten in place, under a
// temporary name in its folder until it is complete (registered as
// uncommitted). The descriptor, or -1 with errno set.
int CreateSafetyCopy(const std::string& target, std::string& temp_path) {
  std::string folder;
  bool in_state = false;
  if (!SafetyFolder(target, folder, in_state)) {
    errno = EACCES;
    return -1;
  }
  return CreateTemporaryIn(folder, BaseNameOf(target), temp_path);
}

// The complete, flushed safety copy takes its own name, and its folder is
// flushed: from then on a leftover copy is always a whole one. 0 or errno.
int PlaceSafetyCopy(const std::string& target, ino_t inode, const std::string& temp_path,
                    std::string& copy_path) {
  std::string folder;
  bool in_state = false;
  if (!SafetyFolder(target, folder, in_state)) return EACCES;
  copy_path = RandomFileName(folder, SafetyPrefix(target, in_state, inode));
  if (rename(temp_path.c_str(), copy_path.c_str()) != 0) return errno;
  ReleaseUncommitted(temp_path);
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno == EACCES ? 0 : errno;
  const int error = SyncFolder(dir);
  close(dir);
  return error;
}

// Copies count bytes from the start of one descriptor to the start of another
// through write(), so that a full disk shows as it does for any write. 0 or
// errno.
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

void DosFile::Remember() {
  if (sharing_ != Sharing::kDenyOthers) return;
  struct stat info;
  if (fstat(fd_, &info) != 0) {
    seen_ = {};
    return;
  }
  seen_ = {true,
           path_,
           info.st_dev,
           info.st_ino,
           info.st_size,
           Nanoseconds(info.st_mtim),
           Nanoseconds(info.st_ctim)};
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
  struct stat info;
  // The change time too: a write can be given back its old modification time.
  const bool same = error == 0 && fstat(fd, &info) == 0 && seen_.valid && info.st_dev == seen_.device &&
                    info.st_ino == seen_.inode && info.st_size == seen_.size &&
                    Nanoseconds(info.st_mtim) == seen_.modified_ns &&
                    Nanoseconds(info.st_ctim) == seen_.changed_ns;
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
  struct stat info;
  int code = 0;
  if (fstat(fd, &info) != 0) {
    code = DosErrorFromErrno(errno);
  } else if (!S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode)) {
    code = kAccessDenied;
  } else if (access == Access::kReadWrite && IsReadOnlyFile(info)) {
    code = kAccessDenied;
  } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    code = DosErrorFromErrno(errno);
  }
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
int DosFile::WriteWhole(int fd, std::string_view bytes, bool flush) const {
  errno = 0;
  if (lseek(fd, 0, SEEK_SET) < 0 || !WriteAll(fd, bytes) ||
      ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || (flush && fsync(fd) != 0 && errno != EINVAL)) {
    return errno != 0 ? errno : EIO;
  }
  return 0;
}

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
  struct stat info;
  int code = 0;
  if (fstat(fd, &info) != 0) {
    code = DosErrorFromErrno(errno);
  } else if (!S_ISREG(info.st_mode) || IsReadOnlyFile(info)) {
    code = kAccessDenied;
  } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    code = DosErrorFromErrno(errno);
  }
  if (code != 0) {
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

// The temporary file gets its final mode once complete, is flushed, and is
// renamed over the old one. The folder is opened before the rename, so
// nothing can keep it from being flushed after it but the flush itself; a
// flush that fails then is not reported: the file is replaced and its own
// content is on the disk. A folder that may be written but not read cannot
// be opened to flush; the rename is all there is to do then.
void DosFile::CommitRename() {
  if (Buffered()) {
    const int error = WriteWhole(fd_, pending_, false);
    if (error != 0) SaveFailed(DosErrorFromErrno(error), "cannot write");
  }
  if (fchmod(fd_, final_mode_) != 0) SaveFailed(DosErrorFromErrno(errno), "cannot write");
  if (fsync(fd_) != 0 && errno != EINVAL) SaveFailed(DosErrorFromErrno(errno), "cannot write");
  const int folder = open(DirectoryOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 && errno != EACCES) SaveFailed(DosErrorFromErrno(errno), "cannot write");
  if (rename(temp_path_.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    if (folder >= 0) close(folder);
    SaveFailed(DosErrorFromErrno(error), "cannot create");
  }
  ReleaseUncommitted(temp_path_);
  temp_path_.clear();
  replace_ = Replace::kNone;
  if (folder >= 0) {
    SyncFolder(folder);
    close(folder);
  }
}

// Writes the pending content over the file's own and flushes it: 0, or the
// errno of what failed. On a failure the old content is put back from the
// safety copy.
int DosFile::WriteInPlace(int safety_fd, int64_t old_size) {
  const int error = WriteWhole(fd_, pending_, true);
  if (error == 0) return 0;
  if (old_size == 0 ||
      (CopyContent(safety_fd, fd_, old_size) == 0 && ftruncate(fd_, old_size) == 0 && fsync(fd_) == 0)) {
    return -error;  // restored: the copy is no longer needed
  }
  return error;
}

// A complete copy of the old content is made and flushed first, under its
// own name in a flushed folder only once whole, then the new content is
// written over the file; the copy goes once that is flushed. A kill in
// between leaves the copy beside the file (or in the state folder), and the
// next open of the file puts it back.
void DosFile::CommitInPlace() {
  struct stat info;
  if (fstat(fd_, &info) != 0) SaveFailed(DosErrorFromErrno(errno), "cannot write");
  std::string copy_path;
  int copy_fd = -1;
  if (info.st_size > 0) {
    std::string temp_path;
    copy_fd = CreateSafetyCopy(path_, temp_path);
    if (copy_fd < 0) SaveFailed(DosErrorFromErrno(errno), "cannot create a safety copy of");
    int error = CopyContent(fd_, copy_fd, info.st_size);
    if (error == 0 && fsync(copy_fd) != 0 && errno != EINVAL) error = errno;
    if (error == 0) error = PlaceSafetyCopy(path_, info.st_ino, temp_path, copy_path);
    if (error != 0) {
      close(copy_fd);
      unlink(copy_path.empty() ? temp_path.c_str() : copy_path.c_str());
      ReleaseUncommitted(temp_path);
      SaveFailed(DosErrorFromErrno(error), "cannot create a safety copy of");
    }
  }
  const int result = WriteInPlace(copy_fd, info.st_size);
  if (copy_fd >= 0) {
    close(copy_fd);
    if (result <= 0) unlink(copy_path.c_str());
  }
  if (result != 0) SaveFailed(DosErrorFromErrno(result < 0 ? -result : result), "cannot write");
  replace_ = Replace::kNone;
}

// The kept file is flushed, with its folder where that can be opened (its
// content is on the disk whatever the folder's flush says), and the run ends
// with access denied, naming where the content was kept and the file itself.
void DosFile::CommitAside() {
  if (fsync(fd_) != 0 && errno != EINVAL) Fail(DosErrorFromErrno(errno), "cannot write");
  SyncFolderOf(temp_path_);
  ReleaseUncommitted(temp_path_);
  const std::string what = std::string(conflict_) + ", kept as";
  const std::string names = temp_path_ + ": " + name_;
  close(fd_);
  Forget();
  RunError(kAccessDenied, what, names);
}

void DosFile::Commit() {
  RequireOpen();
  const bool buffered = Buffered();
  switch (replace_) {
    case Replace::kAside: CommitAside();
    case Replace::kRename: CommitRename(); break;
    case Replace::kInPlace: CommitInPlace(); break;
    case Replace::kNone:
      if (fsync(fd_) != 0 && errno != EINVAL) Fail(DosErrorFromErrno(errno), "cannot write");
      return;
  }
  // Later writes go to the file itself, from where the last one ended.
  if (buffered && lseek(fd_, static_cast<off_t>(pending_at_), SEEK_SET) < 0) {
    Fail(DosErrorFromErrno(errno), "cannot seek in");
  }
  pending_.clear();
  pending_at_ = 0;
  Remember();
  ReleaseHeld();
}

void DosFile::Close() {
  RequireOpen();
  if (replace_ != Replace::kNone) Commit();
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

std::string FreeCopyName(std::string_view name) {
  const std::string base = BaseNameOf(ResolveDosName(name));
  for (const bool in_state : {false, true}) {
    if (!in_state && !FolderWritable(".")) continue;
    if (in_state && !PrepareStateDirectory().empty()) break;
    const std::string folder = in_state ? StateDirectory() + "/" : std::string();
    if (NameFree(folder + base)) return folder + base;
    for (int number = 1; number <= kSavedNames; ++number) {
      if (NameFree(folder + SavedName(base, number))) return folder + SavedName(base, number);
    }
  }
  return {};
}

std::string KeepCopy(std::string_view name, std::string_view bytes) {
  const std::string target = ResolveDosName(name);
  for (const bool in_state : {false, true}) {
    std::string folder, kept_path;
    if (!KeptFolder(target, in_state, folder)) continue;
    const int fd = CreateKeptFileIn(folder, BaseNameOf(target), kept_path);
    if (fd < 0) continue;
    const bool kept = WriteAll(fd, bytes) && (fsync(fd) == 0 || errno == EINVAL);
    close(fd);
    if (kept) SyncFolderOf(kept_path);
    if (!kept) unlink(kept_path.c_str());
    ReleaseUncommitted(kept_path);
    if (kept) return kept_path;
  }
  return {};
}

std::vector<std::string> TakeFileNotes() { return std::exchange(FileNotes(), {}); }

bool SameExistingFile(std::string_view first, std::string_view second) {
  struct stat a, b;
  return stat(ResolveDosName(first).c_str(), &a) == 0 && stat(ResolveDosName(second).c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Errors with no DOS counterpart are reported as a hardware failure: the
// device did not do what was asked, for a reason DOS had no number for.
int DosErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY: return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskWrite;
    case EROFS: return kWriteProtected;
    default: return kHardwareFailure;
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
