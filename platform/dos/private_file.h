#pragma once
// New files that only their owner can read, under names nobody can guess: the
// temporary file of a replacement, the safety copy of a file rewritten in
// place, the temporary of the state file.

#include <string>

namespace platform {

// folder + "/" + prefix + random letters, the prefix shortened so that the
// name fits one directory entry.
std::string RandomFileName(const std::string& folder, const std::string& prefix);

// Creates the file, which must not exist yet (a link in its place counts as
// existing), readable and writable by its owner only from the start. The
// descriptor, or -1 with errno set.
int CreatePrivateFile(const std::string& path);

// 0, or errno of a folder's flush; file systems that cannot flush a folder
// (EINVAL) count as flushed.
int SyncFolder(int folder_fd);

}  // namespace platform
