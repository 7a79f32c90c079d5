#pragma once
// Deflate through zlib: gzip files, as Debian ships its console fonts
// (.psf.gz) and as the converter writes them, and the zlib data of PNG's
// compressed chunks.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

bool IsGzip(std::string_view bytes);

enum class GunzipResult { kDone, kBroken, kTooLarge };

// Inflates a whole gzip file (every member of it) into out. kBroken when the
// bytes are not a complete, intact gzip file; kTooLarge as soon as it would
// inflate to more than limit bytes.
GunzipResult Gunzip(std::string_view bytes, size_t limit, std::string& out);

// The same for zlib data (RFC 1950).
GunzipResult InflateZlib(std::string_view bytes, size_t limit, std::string& out);

// The bytes as a gzip file of one member, as `gzip -9n` makes one: deflated
// at the best compression, no file name, no time stamp. Empty when zlib
// fails (no memory, or more than 4 GB of bytes).
std::string Gzip(std::string_view bytes);

}  // namespace platform
