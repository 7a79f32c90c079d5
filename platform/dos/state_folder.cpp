#include "platform/dos/state_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

std::string AbsoluteSetting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? value : "";
}

// Each missing part of the path made with mode 0700; 0 or errno of the last.
int MakeFolders(const std::string& path) {
  int error = 0;
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    error = mkdir(part.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
    if (slash == std::string::npos) break;
  }
  return error;
}

}  // namespace

std::string StateDirectory() {
  if (const char* dir = std::getenv("TULKA_STATE_DIR"); dir != nullptr && *dir != '\0') return dir;
  if (const std::string state = AbsoluteSetting("XDG_STATE_HOME"); !state.empty()) return state + "/tulka";
  if (const std::string home = AbsoluteSetting("HOME"); !home.empty()) return home + "/.local/state/tulka";
  return "";
}

std::string PrepareStateDirectory() {
  const std::string folder = StateDirectory();
  if (folder.empty()) return "neither HOME nor XDG_STATE_HOME is set: no state folder";
  const int error = MakeFolders(folder);
  struct stat info;
  if (lstat(folder.c_str(), &info) != 0) {
    return "cannot make the state folder (" + std::string(std::strerror(error != 0 ? error : errno)) + ")";
  }
  if (!S_ISDIR(info.st_mode)) return "the state folder is not a folder";
  if (info.st_uid != geteuid()) return "the state folder belongs to another user";
  return "";
}

}  // namespace platform
