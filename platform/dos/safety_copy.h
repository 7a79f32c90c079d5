#pragma once
// The safety copy of a file rewritten in place: the file's whole old content,
// made under a temporary name and renamed into place once complete and
// flushed. Its name starts with its file's name and inode (which a rewrite in
// place keeps), so a copy that a kill left behind is found at the next open.

#include <sys/types.h>

#include <string>

namespace platform {

// A new safety copy for target under a temporary name, beside it when its
// folder is writable, else in the state folder (registered as uncommitted).
// The descriptor, or -1 with errno set.
int CreateSafetyCopy(const std::string& target, std::string& temp_path);

// The complete, flushed copy takes its own name, and its folder is flushed:
// from then on a leftover copy is always a whole one. 0 or errno.
int PlaceSafetyCopy(const std::string& target, ino_t inode, const std::string& temp_path,
                    std::string& copy_path);

// A safety copy that a save in place of target left behind: its path, or
// empty.
std::string LeftSafetyCopy(const std::string& target, ino_t inode);

}  // namespace platform
