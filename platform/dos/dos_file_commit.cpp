// How a file created anew replaces the old one at Commit: by a rename, by a
// rewrite in place behind a safety copy, or not at all (kept aside).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/dos/descriptor_io.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/folder.h"
#include "platform/dos/path_name.h"
#include "platform/dos/private_file.h"
#include "platform/dos/program.h"
#include "platform/dos/safety_copy.h"

namespace platform {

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

// Writes the pending content over the file's own and flushes it. On a
// failure the old content is put back from the safety copy.
DosFile::InPlaceWrite DosFile::WriteInPlace(int safety_fd, int64_t old_size) {
  const int error = WriteWhole(fd_, pending_, true);
  if (error == 0) return {};
  const bool restored = old_size == 0 || (CopyContent(safety_fd, fd_, old_size) == 0 &&
                                          ftruncate(fd_, old_size) == 0 && fsync(fd_) == 0);
  return {error, restored};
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
  const InPlaceWrite written = WriteInPlace(copy_fd, info.st_size);
  if (copy_fd >= 0) {
    close(copy_fd);
    // A copy whose content is no longer needed goes.
    if (written.error == 0 || written.restored) unlink(copy_path.c_str());
  }
  if (written.error != 0) SaveFailed(DosErrorFromErrno(written.error), "cannot write");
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
  RunError(dos_error::kAccessDenied, what, names);
}

void DosFile::Commit() {
  RequireOpen();
  if (replace_ == Replace::kAside) CommitAside();
  if (replace_ == Replace::kNone) {
    if (fsync(fd_) != 0 && errno != EINVAL) Fail(DosErrorFromErrno(errno), "cannot write");
    return;
  }
  const bool buffered = Buffered();
  if (replace_ == Replace::kRename) {
    CommitRename();
  } else {
    CommitInPlace();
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

}  // namespace platform
