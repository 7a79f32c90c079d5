// The join's readers: two files of any bytes. The first two bytes of the
// input give the length of the 128-glyph file, the rest is the 256-glyph
// file. The join either makes the full file whole or leaves both as they were.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fontfile/font_header.h"
#include "fontfile/font_types.h"
#include "fontfile/join.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace fontfile;

std::string half_path, full_path;

void Join() { JoinFontFiles(half_path, full_path); }

bool HasHeader(const std::string& bytes) {
  if (bytes.size() < kHeaderBytes) return false;
  FontFileHeader header{};
  std::memcpy(header.data(), bytes.data(), header.size());
  return IsFontFileHeader(header);
}

bool JoinTakes(const std::string& bytes) {
  const auto length = static_cast<int64_t>(bytes.size());
  return HasHeader(bytes) && (length == kOldFormBytes || length == kShortFormBytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t split = std::min<size_t>((size_t{data[0]} << 8 | data[1]), size - 2);
  const std::string half(reinterpret_cast<const char*>(data) + 2, split);
  const std::string full(reinterpret_cast<const char*>(data) + 2 + split, size - 2 - split);
  half_path = fuzzing::ScratchPath("HALF.FNT");
  full_path = fuzzing::ScratchPath("FULL.FNT");
  fuzzing::WriteWholeFile(half_path, half);
  fuzzing::WriteWholeFile(full_path, full);

  const int code = fuzzing::RunAsProgram({}, Join);
  const std::string half_after = fuzzing::ReadWholeFile(half_path);
  const std::string full_after = fuzzing::ReadWholeFile(full_path);
  fuzzing::Require(half_after == half, "the 128-glyph file is never changed");
  // The 256-glyph file is looked at first; a file shorter than a header is
  // read past its end, any other that the join does not take is refused.
  for (const std::string* file : {&full, &half}) {
    if (JoinTakes(*file)) continue;
    fuzzing::Require(code == (file->size() < kHeaderBytes ? 100 : 2),
                     "a file the join does not take is refused");
    fuzzing::Require(full_after == full, "a refused join changes nothing");
    return 0;
  }
  // Each accepted length holds the 2048 glyph bytes that its side reads.
  fuzzing::Require(code == 0, "two files the join takes are joined");
  fuzzing::Require(full_after.size() == static_cast<size_t>(kShortFormBytes), "the joined file is whole");
  fuzzing::Require(HasHeader(full_after), "the joined file carries the header");
  fuzzing::Require(full_after.compare(kHeaderBytes, kHalfFontBytes, full, kHeaderBytes, kHalfFontBytes) == 0,
                   "the lower half is the 256-glyph file's");
  fuzzing::Require(full_after.compare(kHeaderBytes + kHalfFontBytes, kHalfFontBytes, half, kHeaderBytes,
                                      kHalfFontBytes) == 0,
                   "the upper half is the 128-glyph file's lower half");
  return 0;
}
