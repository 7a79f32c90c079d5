#pragma once
// DOS names on a case-sensitive file system: an existing file is found
// whatever the letter case of its name.

#include <string>
#include <string_view>

namespace platform {

// The name with each component that exists, whatever its letter case, spelled
// as on disk (as typed when it exists so, else the first match in sorted
// order); from the first missing component on, the name as typed. So an
// existing file is found, and a new one is created as typed.
std::string ResolveDosName(std::string_view name);

// True when both names lead to the same existing file (links, letter case and
// other paths included).
bool SameExistingFile(std::string_view first, std::string_view second);

}  // namespace platform
