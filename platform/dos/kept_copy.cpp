#include "platform/dos/kept_copy.h"

#include <unistd.h>

#include <cerrno>

#include "platform/dos/descriptor_io.h"
#include "platform/dos/dos_name.h"
#include "platform/dos/folder.h"
#include "platform/dos/path_name.h"
#include "platform/dos/state_folder.h"
#include "platform/dos/uncommitted_files.h"

namespace platform {
namespace {

constexpr int kSavedNames = 99;
std::string SavedName(const std::string& base, int number) {
  return base + ".saved" + (number > 1 ? "." + std::to_string(number) : "");
}

// Where a file that keeps a content meant for target goes (the folder as a
// prefix of its name): beside target when its folder can be written, else
// the state folder where that can be used. False when the one asked for
// cannot take it.
bool KeptFolder(const std::string& target, bool in_state, std::string& folder) {
  if (!in_state) {
    if (!FolderWritable(DirectoryOf(target))) return false;
    folder = target.substr(0, target.size() - BaseName(target).size());
    return true;
  }
  if (!PrepareStateDirectory().empty()) return false;
  folder = StateDirectory() + "/";
  return true;
}

// The first free name of the saved names in the folder, created and
// registered as uncommitted until flushed. The name is no hidden one and
// starts with the file's own, so a listing shows it next to the file. The
// descriptor, or -1 with errno set.
int CreateKeptFileIn(const std::string& folder, const std::string& base, std::string& kept_path) {
  for (int number = 1; number <= kSavedNames; ++number) {
    kept_path = folder + SavedName(base, number);
    const int fd = CreateUncommitted(kept_path);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

int CreateKeptFile(const std::string& target, std::string& kept_path) {
  int error = EACCES;
  for (const bool in_state : {false, true}) {
    std::string folder;
    if (!KeptFolder(target, in_state, folder)) continue;
    const int fd = CreateKeptFileIn(folder, BaseName(target), kept_path);
    if (fd >= 0) return fd;
    error = errno;
  }
  errno = error;
  return -1;
}

std::string FreeCopyName(std::string_view name) {
  const std::string base = BaseName(ResolveDosName(name));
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
    const int fd = CreateKeptFileIn(folder, BaseName(target), kept_path);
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

}  // namespace platform
