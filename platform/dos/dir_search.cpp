#include "platform/dos/dir_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/codepage/cp866.h"
#include "platform/dos/dos_name.h"
#include "platform/dos/program.h"

namespace platform {
namespace {

// Whether name matches pattern, ignoring letter case: * is any run of
// characters, ? any one character.
bool MatchesWildcards(std::string_view pattern_text, std::string_view name_text) {
  const std::u32string pattern = FoldedName(pattern_text);
  const std::u32string name = FoldedName(name_text);
  size_t p = 0, n = 0;
  size_t star = std::u32string::npos, star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == U'*') {
      star = p++;
      star_name = n;
    } else if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (star != std::u32string::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

// The DOS search rule: plain files always match (read-only ones too), a
// directory only with the directory bit, a hidden entry only with the hidden bit.
bool AttributesAllowed(std::string_view name, const struct stat& info, uint8_t mask) {
  if (S_ISDIR(info.st_mode) && (mask & attribute::kDirectory) == 0) return false;
  if (name.front() == '.' && (mask & attribute::kHidden) == 0) return false;
  return true;
}

std::string_view BaseName(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool FindFirst(std::string_view pattern, uint8_t attribute_mask) {
  CheckBreak();
  const size_t slash = pattern.find_last_of('/');
  const std::string_view last = slash == std::string_view::npos ? pattern : pattern.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return false;
  // A name without wildcards is looked up directly (its letter case through
  // the lookup): a folder that may be entered but not listed still shows it.
  if (last.find_first_of("*?") == std::string_view::npos) {
    struct stat info;
    const std::string path = ResolveDosName(pattern);
    return stat(path.c_str(), &info) == 0 && AttributesAllowed(BaseName(path), info, attribute_mask);
  }
  const std::string directory =
      slash == std::string_view::npos ? "." : ResolveDosName(pattern.substr(0, slash + 1));
  DIR* handle = opendir(directory.c_str());
  if (handle == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(handle)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !MatchesWildcards(last, name)) continue;
    struct stat info;
    // A link that leads nowhere is no entry DOS could have shown.
    if (stat((directory + "/").append(name).c_str(), &info) != 0) continue;
    if (AttributesAllowed(name, info, attribute_mask)) {
      found = true;
      break;
    }
  }
  closedir(handle);
  return found;
}

}  // namespace platform
