#pragma once
// The two parts of a path: the folder that holds it and its last component.

#include <string>
#include <string_view>

namespace platform {

// What follows the last slash; the whole path when it has none.
std::string BaseName(std::string_view path);

// What precedes the last slash: "." when there is none, "/" for a name in
// the root folder.
std::string DirectoryOf(std::string_view path);

}  // namespace platform
