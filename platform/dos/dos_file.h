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
// A file "created anew" is written to a temporary file beside it and renamed
// over the old one only when it is complete (Commit, or Close), so a failed or
// interrupted write never destroys the file that was there. A run-time error
// discards every uncommitted temporary file. The replacement keeps the old
// file's permissions, and a symbolic link stays a link to the new file.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct DosDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class DosFile {
 public:
  DosFile() = default;
  // A file still open here was not closed by the program (a run-time error
  // ended it): it is closed, and a file created anew is not committed.
  ~DosFile();
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  // Opens an existing file for reading and writing (DOS mode 2); an open file
  // is closed first. Only regular files and character devices open; a file
  // without its owner's write permission is read-only (access denied).
  void OpenExisting(std::string_view name);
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
  [[noreturn]] void Fail(int code, const char* what) const;
  void Forget();
  // Checks for a break, closes an open file, looks the name up.
  void Begin(std::string_view name);
  void RequireOpen() const;
  void CreateOnDevice(const std::string& device);

  int fd_ = -1;
  std::string name_;         // the name as the caller gave it, for error reports
  std::string path_;         // the file's own name
  std::string target_path_;  // what a file created anew replaces (links followed)
  std::string temp_path_;    // while a file created anew is not yet committed
  bool uncommitted_ = false;
};

// The name with each component that exists, whatever its letter case, spelled
// as on disk (as typed when it exists so, else the first match in sorted
// order); from the first missing component on, the name as typed. So an
// existing file is found, and a new one is created as typed.
std::string ResolveDosName(std::string_view name);

// True when both names lead to the same existing file (links, letter case and
// other paths included).
bool SameExistingFile(std::string_view first, std::string_view second);

// The DOS error number for an errno value.
int DosErrorFromErrno(int error);

// Removes every temporary file of a file created anew that was not committed.
void DiscardUncommittedFiles();

}  // namespace platform
