#pragma once
// gzip files, as Debian ships its console fonts (.psf.gz), read through zlib.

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

}  // namespace platform
