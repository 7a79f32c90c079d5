// The editor's reader of a font file: any bytes on disk either load or end
// the run with a run-time error, and what loads is what the file holds and
// comes back the same after the editor writes it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fontfile/font_file.h"
#include "fontfile/font_header.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace fontfile;

std::string input;
bool recognised = false;
FontImage font_image{};
CommentBlock comment{};

void ReadThenRewrite() {
  FontFile file;
  file.path = fuzzing::ScratchPath("FONT.FNT");
  font_image.fill(0);
  comment = CommentBlock{};
  recognised = ReadFontFile(file, font_image, comment);
  if (recognised) WriteFontFile(file, font_image, comment);
  CloseFontFile(file);
}

void CheckLoaded() {
  const int64_t length = static_cast<int64_t>(input.size());
  fuzzing::Require(length >= kShortFormBytes, "only a file of the short form or longer loads");
  FontFileHeader header{};
  std::memcpy(header.data(), input.data(), header.size());
  fuzzing::Require(IsFontFileHeader(header), "only a file with the header loads");
  fuzzing::Require(std::memcmp(font_image.data(), input.data() + kHeaderBytes, kDosFormBytes) == 0,
                   "the glyphs are the file's");
  for (const CommentLine& line : comment)
    fuzzing::Require(line.length <= kCommentWidth, "no comment line is longer than 70");
}

void CheckRewritten() {
  FontFile file;
  file.path = fuzzing::ScratchPath("FONT.FNT");
  FontImage again{};
  CommentBlock comment_again{};
  const std::string written = fuzzing::ReadWholeFile(file.path);
  fuzzing::Require(written.size() == kFullFormBytes, "the rewritten file is of the full form");
  fuzzing::Require(ReadFontFile(file, again, comment_again), "the rewritten file loads");
  CloseFontFile(file);
  fuzzing::Require(again == font_image, "the glyphs come back");
  fuzzing::Require(std::memcmp(&comment_again, &comment, sizeof comment) == 0, "the comment comes back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input.assign(reinterpret_cast<const char*>(data), size);
  fuzzing::WriteWholeFile(fuzzing::ScratchPath("FONT.FNT"), input);
  recognised = false;
  const int code = fuzzing::RunAsProgram({}, ReadThenRewrite);
  fuzzing::Require(code == 0 || code == 100, "a font file loads, is refused or is read past its end");
  if (code == 0 && recognised) {
    CheckLoaded();
    CheckRewritten();
  }
  if (!recognised) {
    fuzzing::Require(fuzzing::ReadWholeFile(fuzzing::ScratchPath("FONT.FNT")) == input,
                     "a file that does not load is left as it was");
  }
  return 0;
}
