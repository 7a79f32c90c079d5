// The default font loader: the file beside the program holds any bytes. It is
// loaded and installed, refused with the message, or read past its end.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "adapter/text_console.h"
#include "fontfile/default_font.h"
#include "fontfile/font_header.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos/program.h"
#include "platform/machine/vga.h"

namespace {

using namespace fontfile;

// The loader reads the file beside the program: a link there leads to the
// scratch file that each input is written to.
const std::string& DefaultFontScratch() {
  static const std::string scratch = [] {
    const std::string path = fuzzing::ScratchPath("default.dat");
    fuzzing::WriteWholeFile(path, "");
    const std::string beside = DefaultFontFileName(platform::ProgramPath());
    unlink(beside.c_str());
    fuzzing::Require(symlink(path.c_str(), beside.c_str()) == 0, "link beside the fuzz program made");
    static const std::string removed_at_exit = beside;
    std::atexit([] { unlink(removed_at_exit.c_str()); });
    return path;
  }();
  return scratch;
}

void Load() {
  adapter::ConsoleStart();
  LoadDefaultFont();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzzing::WriteWholeFile(DefaultFontScratch(), bytes);
  DefaultFontImage.fill(0);
  const int code = fuzzing::RunAsProgram({}, Load);

  FontFileHeader header{};
  const bool has_header =
      size >= header.size() && (std::memcpy(header.data(), data, header.size()), IsFontFileHeader(header));
  if (size < static_cast<size_t>(kHeaderBytes) ||
      (has_header && size < static_cast<size_t>(kHeaderBytes + kDosFormBytes))) {
    fuzzing::Require(code == 100, "a default font file too short is read past its end");
    return 0;
  }
  fuzzing::Require(code == 0, "a default font file long enough loads or is refused");
  if (has_header) {
    fuzzing::Require(std::memcmp(DefaultFontImage.data(), data + kHeaderBytes, kDosFormBytes) == 0,
                     "the default font is the file's glyphs");
    fuzzing::Require(platform::HoldsFont(platform::TheVga(), DefaultFontImage),
                     "the default font is installed");
  }
  return 0;
}
