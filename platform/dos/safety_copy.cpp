#include "platform/dos/safety_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/dos/folder.h"
#include "platform/dos/path_name.h"
#include "platform/dos/private_file.h"
#include "platform/dos/state_folder.h"
#include "platform/dos/uncommitted_files.h"

namespace platform {
namespace {

// ".NAME.tulka-old-INODE-" beside the file, "NAME.tulka-old-INODE-" in the
// state folder, where files of one name from several folders meet.
std::string SafetyPrefix(const std::string& target, bool in_state, ino_t inode) {
  return (in_state ? "" : ".") + BaseName(target) + ".tulka-old-" + std::to_string(inode) + "-";
}

// The folder a safety copy of target goes to: beside it when its folder is
// writable, else the state folder. False when neither can take it.
bool SafetyFolder(const std::string& target, std::string& folder, bool& in_state) {
  in_state = !FolderWritable(DirectoryOf(target));
  if (in_state && !PrepareStateDirectory().empty()) return false;
  folder = in_state ? StateDirectory() : DirectoryOf(target);
  return true;
}

}  // namespace

int CreateSafetyCopy(const std::string& target, std::string& temp_path) {
  std::string folder;
  bool in_state = false;
  if (!SafetyFolder(target, folder, in_state)) {
    errno = EACCES;
    return -1;
  }
  return CreateTemporaryIn(folder, BaseName(target), temp_path);
}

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

}  // namespace platform
