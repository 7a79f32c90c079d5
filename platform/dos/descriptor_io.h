#pragma once
// Whole reads and writes on POSIX descriptors, through interrupted and partial
// transfers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Writes all bytes; waits (up to a second at a time) on a descriptor that
// would block. False when the descriptor refuses them.
bool WriteAll(int fd, std::string_view bytes);

// How a write that gives way to a break ended.
enum class WriteEnd { kWritten, kBroken, kRefused };

// Writes all bytes unless a break comes first. A descriptor that takes no
// more (a pipe nobody reads, a terminal held with Ctrl+S) is waited on until
// it does or a break comes; the break is not lost in the moment before the
// wait begins. The bytes not written when a break comes are dropped.
WriteEnd WriteUnlessBreak(int fd, std::string_view bytes);

// Writes as much as the descriptor takes without waiting; the rest is
// dropped.
void WriteWithoutWaiting(int fd, std::string_view bytes);

// Reads until count bytes or the end; the number read.
size_t ReadUpTo(int fd, void* buffer, size_t count);

// The whole content of a file, read from its start; what was read up to a
// failure.
std::string ReadWhole(int fd);

// Writes bytes as the whole content of a file, flushed when asked. 0 or errno.
int WriteWhole(int fd, std::string_view bytes, bool flush);

// Copies count bytes from the start of one file to the start of another
// through write(), so that a full disk shows as it does for any write. 0 or
// errno.
int CopyContent(int from, int to, int64_t count);

}  // namespace platform
