#pragma once
// Copies that keep a content meant for a file that may not be replaced, or
// whose save failed: "NAME.saved", "NAME.saved.2" ... "NAME.saved.99" beside
// the file, else in the state folder.

#include <string>
#include <string_view>

namespace platform {

// The new file that keeps the content meant for target: beside it, else (or
// when none is free there) in the state folder; registered as uncommitted
// until flushed. kept_path gets its name. The descriptor, or -1 with errno
// set.
int CreateKeptFile(const std::string& target, std::string& kept_path);

// The name of a copy of the file that this user can make: its base name in
// the current folder where nothing there has that name, else the first free
// "NAME.saved", "NAME.saved.2" ... "NAME.saved.99" there; the same in the
// state folder when the current folder cannot be written. Empty when there
// is none.
std::string FreeCopyName(std::string_view name);

// Keeps bytes in a new file, readable by this user only and flushed: the
// first free "NAME.saved", "NAME.saved.2" ... "NAME.saved.99" beside the file
// named, else (its folder cannot be written, or the copy fails there) in the
// state folder. The copy's path, or empty when none could be made.
std::string KeepCopy(std::string_view name, std::string_view bytes);

}  // namespace platform
