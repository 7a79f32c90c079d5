#pragma once
// The temporary files of files created anew and not yet committed (and the
// copies still being written), which a run-time error or a fatal signal
// removes. The table is fixed and read by a signal handler.

#include <string>

namespace platform {

// A new private file, registered as uncommitted while it is open. The
// descriptor, or -1 with errno set.
int CreateUncommitted(const std::string& path);

// A temporary file ".BASE.tulka-XXXXXXXX" in folder, registered as
// uncommitted; temp_path gets its name. The descriptor, or -1 with errno set.
int CreateTemporaryIn(const std::string& folder, const std::string& base, std::string& temp_path);

// The file at path is committed (or removed): it leaves the table.
void ReleaseUncommitted(const std::string& path);

// Removes every temporary file of a file created anew that was not committed.
// Safe in a signal handler.
void DiscardUncommittedFiles();

}  // namespace platform
