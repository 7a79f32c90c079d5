#include "platform/dos/dos_name.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/codepage/cp866.h"

namespace platform {
namespace {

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

}  // namespace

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
  return stat(ResolveDosName(first).c_str(), &a) == 0 && stat(ResolveDosName(second).c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace platform
