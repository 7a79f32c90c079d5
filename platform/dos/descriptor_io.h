#pragma once
// Whole reads and writes on POSIX descriptors, through interrupted and partial
// transfers.

#include <cstddef>
#include <string_view>

namespace platform {

// Writes all bytes; waits (up to a second at a time) on a descriptor that
// would block. False when the descriptor refuses them.
bool WriteAll(int fd, std::string_view bytes);

// Reads until count bytes or the end; the number read.
size_t ReadUpTo(int fd, void* buffer, size_t count);

}  // namespace platform
