#include "platform/compression/gzip.h"

#define ZLIB_CONST
#include <zlib.h>

#include <array>

namespace platform {
namespace {

constexpr std::string_view kGzipMagic = "\x1F\x8B";
// Window bits 15, plus 16: a gzip wrapper only.
constexpr int kGzipWindowBits = 15 + 16;

// Inflates members one after the other until the input is used up.
GunzipResult InflateAll(z_stream& stream, size_t limit, std::string& out) {
  std::array<unsigned char, 16384> chunk{};
  for (;;) {
    stream.next_out = chunk.data();
    stream.avail_out = static_cast<uInt>(chunk.size());
    const int status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) return GunzipResult::kBroken;
    const size_t produced = chunk.size() - stream.avail_out;
    if (out.size() + produced > limit) return GunzipResult::kTooLarge;
    out.append(reinterpret_cast<const char*>(chunk.data()), produced);
    if (status == Z_STREAM_END) {
      if (stream.avail_in == 0) return GunzipResult::kDone;
      if (inflateReset(&stream) != Z_OK) return GunzipResult::kBroken;
    } else if (produced == 0 && stream.avail_in == 0) {
      return GunzipResult::kBroken;  // the input ends inside a member
    }
  }
}

}  // namespace

bool IsGzip(std::string_view bytes) { return bytes.starts_with(kGzipMagic); }

GunzipResult Gunzip(std::string_view bytes, size_t limit, std::string& out) {
  out.clear();
  z_stream stream{};
  if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) return GunzipResult::kBroken;
  stream.next_in = reinterpret_cast<const Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  const GunzipResult result = InflateAll(stream, limit, out);
  inflateEnd(&stream);
  if (result != GunzipResult::kDone) out.clear();
  return result;
}

}  // namespace platform
