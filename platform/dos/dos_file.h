#pragma once
// Files with DOS semantics over POSIX. Every call either succeeds or ends the
// program with the run-time error whose number DOS would have given (2 file
// not found, 3 path not found, 4 too many open files, 5 access denied, 100 a
// short read, 101 a short write or a full disk, 150 write-protected, 162
// hardware failure, the number for errors DOS had none for; 103 a call on a
// file that is not open). Names are DOS names on a case-sensitive file system:
// an existing file is found whatever the letter case of its name. A pending
// break from the keyboard becomes run-time error 255 at every call.
//
// A file "created anew" never loses its old content to a failed or
// interrupted write, and keeps what a user expects of it. Where replacing it
// by a rename is invisible (this user owns it, it has one link and is no
// symbolic link, no extended attributes, its folder is writable, its group
// can be kept) the new
// content goes to a temporary file readable by its owner only, flushed and
// renamed over the old one at Commit or Close. Otherwise (another owner, hard
// links, a link, a folder that cannot be written) the file is rewritten in
// place at Commit, behind a complete safety copy (beside it, else in the state
// folder) that is removed once the new content is flushed, and keeps its
// inode, owner, group, mode and links. Links are followed by the kernel, with
// its protections. A run-time error discards every uncommitted temporary file.
// A safety copy is made under a temporary name and renamed into place once it
// is complete and flushed, with its folder; one that a kill left behind is
// put back over its file at the next open or creation of that file, and a
// note says so (TakeFileNotes).

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The errors, the name lookup, the kept copies and the uncommitted files that
// the file calls are made of, which their callers use too.
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_name.h"
#include "platform/dos/kept_copy.h"
#include "platform/dos/uncommitted_files.h"

namespace platform {

struct DosDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class DosFile {
 public:
  enum class Access { kRead, kReadWrite };
  // kDenyOthers is the editor's hold on its file: an advisory lock that a
  // second such holder is refused by (access denied), and a check that the
  // file was not changed by anyone since this object last read or wrote it,
  // before it is replaced. A file created anew that is held or was changed
  // by someone else is left as it is: the writes go to a new file beside it
  // ("NAME.saved", "NAME.saved.2", ...; in the state folder when its own
  // folder cannot be written), and its Commit or Close flushes that file and
  // ends the run with access denied, saying where the content was kept.
  // The lock is held without a gap from the open through every save: the
  // old file stays held until the new one has replaced it. A save of such a
  // file that fails (a full disk, a failed flush or rename) keeps the new
  // content the same way in "NAME.saved" and ends the run with the failure's
  // error, naming the copy.
  enum class Sharing { kShared, kDenyOthers };

  DosFile() = default;
  explicit DosFile(Sharing sharing) : sharing_(sharing) {}
  // A file still open here was not closed by the program (a run-time error
  // ended it): it is closed, and a file created anew is not committed.
  ~DosFile();
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  // Opens an existing file for reading only, or for reading and writing (DOS
  // modes 0 and 2); an open file is closed first. Only regular files and
  // character devices open; for writing, a file without its owner's write
  // permission is read-only (access denied).
  void OpenExisting(std::string_view name, Access access = Access::kReadWrite);
  // The same, but a failure gives its DOS error number instead of ending the
  // run; 0 when the file is open.
  int TryOpenExisting(std::string_view name, Access access);
  // Creates the file anew, empty; an open file is closed first. A character
  // device is opened for writing as it is, with no temporary file.
  void CreateAnew(std::string_view name);
  // Reads exactly count bytes; fewer is run-time error 100.
  void Read(void* buffer, int64_t count);
  // Writes exactly count bytes; fewer is run-time error 101.
  void Write(const void* buffer, int64_t count);
  void Seek(int64_t position);
  int64_t Length();
  // The last-write date and time stamp, local time.
  DosDateTime DateTime();
  // Makes a file created anew replace the old one now, durably. The file
  // stays open, positioned where it was; later writes go to it directly. On
  // any other file it flushes the writes to the disk.
  void Commit();
  // Closes the file (committing a file created anew).
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  // The path the file was opened or created by, after the letter-case lookup.
  const std::string& Path() const { return path_; }

 private:
  // How a file created anew replaces the old one at Commit; kAside replaces
  // nothing, the content is kept in a new file and the run ends.
  enum class Replace { kNone, kRename, kInPlace, kAside };
  // What identifies the file's content as this object last saw it, and the
  // file's own name: it says nothing of any other file.
  struct Seen {
    bool valid = false;
    std::string path;
    uint64_t device = 0, inode = 0;
    int64_t size = 0, modified_ns = 0, changed_ns = 0;
    friend bool operator==(const Seen&, const Seen&) = default;
  };
  // The file open on fd as it is now, under path; not valid when it cannot
  // be read.
  static Seen SeenOf(const std::string& path, int fd);

  friend void CloseFilesLeftOpen();
  [[noreturn]] void Fail(int code, std::string_view what) const;
  [[noreturn]] void SaveFailed(int code, std::string_view what) const;
  bool Buffered() const;
  void ReleaseHeld();
  bool HoldsSameFile(int fd) const;
  void PutBackSafetyCopy();
  bool StillNamed() const;
  int LockInPlace(int& fd);
  void Forget();
  // Closes a file the program did not close, committing nothing.
  void Abandon();
  // Checks for a break, closes an open file (or, keep_lock, keeps it held in
  // held_fd_), looks the name up.
  void Begin(std::string_view name, bool keep_lock = false);
  void RequireOpen() const;
  int OpenDescriptor(Access access, int& fd);
  void CreateOnDevice();
  bool CreateForRename(bool exists, gid_t old_group, mode_t mode);
  void CreateInPlace(bool through_link);
  const char* HeldOrChanged();
  void KeepAside(const char* conflict);
  [[noreturn]] void CommitAside();
  int Lock(int fd) const;
  void TakeLock(int fd, const char* what);
  void Remember();
  void CommitRename();
  void CommitInPlace();
  // How a rewrite in place ended: written, or failed with errno error and
  // the old content put back from the safety copy (restored) or not.
  struct InPlaceWrite {
    int error = 0;
    bool restored = false;
  };
  InPlaceWrite WriteInPlace(int safety_fd, int64_t old_size);

  int fd_ = -1;
  Sharing sharing_ = Sharing::kShared;
  std::string name_;  // the name as the caller gave it, for error reports
  std::string path_;  // the file's own name
  Replace replace_ = Replace::kNone;
  std::string temp_path_;           // kRename: the temporary file until Commit; kAside: the new file
  const char* conflict_ = nullptr;  // kAside: why the file itself is not replaced
  mode_t final_mode_ = 0;           // kRename: the mode the new file gets
  int held_fd_ = -1;                // kDenyOthers: the old file, locked until the new one replaced it
  std::string pending_;             // kInPlace, and kRename of kDenyOthers: the new content until Commit
  size_t pending_at_ = 0;           // kInPlace: where the next write goes
  Seen seen_;                       // kDenyOthers: the file as last read or written
};

// The lines of what the opens and creations did unasked (a file put back
// from the safety copy of a save that did not finish), since the last call.
std::vector<std::string> TakeFileNotes();

// Closes every file a run ended by a run-time error left open, as the end of
// its process would: a file created anew is not committed, and its lock is
// released, so a later run in the same process starts with none of them.
void CloseFilesLeftOpen();

}  // namespace platform
