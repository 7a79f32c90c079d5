#pragma once
// Small files of the state folder, read and written whole: the font left
// installed in the emulated adapter, the glyph clipboard. A reader never sees
// half of one (a new one is written aside and renamed over the old), nobody
// can plant one (the temporary is private, under a random name), and a link,
// a FIFO or a device in a file's place is not read.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The file of that name in the state folder; empty when there is no folder.
std::string StateFilePath(std::string_view name);
// Its bytes, when it is a regular file of at most limit bytes.
std::optional<std::string> ReadStateFile(const std::string& path, size_t limit);
// Empty when written (the folder made where it is missing), else a line that
// says why not.
std::string WriteStateFile(const std::string& path, std::string_view bytes);
// Empty when removed or not there, else a line that says why not.
std::string RemoveStateFile(const std::string& path);

}  // namespace platform
