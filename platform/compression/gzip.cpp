#include "platform/compression/gzip.h"

#define ZLIB_CONST
#include <zlib.h>

#include <array>
#include <limits>

namespace platform {
namespace {

constexpr std::string_view kGzipMagic = "\x1F\x8B";
// Window bits 15; plus 16, a gzip wrapper only.
constexpr int kZlibWindowBits = 15;
constexpr int kGzipWindowBits = 15 + 16;
// zlib's default memory level; gzip -9 takes the same.
constexpr int kMemoryLevel = 8;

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

GunzipResult Inflate(std::string_view bytes, int window_bits, size_t limit, std::string& out) {
  out.clear();
  z_stream stream{};
  if (inflateInit2(&stream, window_bits) != Z_OK) return GunzipResult::kBroken;
  stream.next_in = reinterpret_cast<const Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  const GunzipResult result = InflateAll(stream, limit, out);
  inflateEnd(&stream);
  if (result != GunzipResult::kDone) out.clear();
  return result;
}

}  // namespace

bool IsGzip(std::string_view bytes) { return bytes.starts_with(kGzipMagic); }

GunzipResult Gunzip(std::string_view bytes, size_t limit, std::string& out) {
  return Inflate(bytes, kGzipWindowBits, limit, out);
}

GunzipResult InflateZlib(std::string_view bytes, size_t limit, std::string& out) {
  return Inflate(bytes, kZlibWindowBits, limit, out);
}

std::string Gzip(std::string_view bytes) {
  if (bytes.size() > std::numeric_limits<uInt>::max()) return {};
  z_stream stream{};
  // With no header of its own given, zlib writes gzip's plainest: no name,
  // time stamp 0, the flag of the best compression, Unix as the system.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    return {};
  }
  // deflateBound leaves room for all of it, so one call with Z_FINISH ends
  // the stream.
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<const Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return status == Z_STREAM_END ? out : std::string();
}

}  // namespace platform
