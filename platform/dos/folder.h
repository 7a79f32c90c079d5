#pragma once
// What the file calls ask of a folder: whether it is one, whether this user
// may make and remove entries in it, and its flush.

#include <string>

namespace platform {

bool IsDirectory(const std::string& path);

// Whether this user may make and remove entries in the folder. A folder
// without its owner's write bit is read-only as the DOS attribute was, for
// root too.
bool FolderWritable(const std::string& folder);

// Whether nothing, not even a dangling link, has the name.
bool NameFree(const std::string& path);

// Flushes the folder that holds path, where it can be opened.
void SyncFolderOf(const std::string& path);

}  // namespace platform
