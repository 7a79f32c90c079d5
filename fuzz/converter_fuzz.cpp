// The converter's input: a file of any bytes, converted over an existing
// output. The output is then the whole converted font, or, when the run ends
// with a run-time error or refuses the input, the old output as it was. An
// input of another format (a PSF, BDF, PNG or gzip signature) is converted or
// refused; every other one goes the native or the DOS way.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "adapter/text_console.h"
#include "converter/font_converter.h"
#include "fontfile/font_formats.h"
#include "fontfile/font_header.h"
#include "fontfile/font_types.h"
#include "fuzz/fuzz_support.h"
#include "toolkit/exit_diagnostics.h"

namespace {

using namespace fontfile;

const std::string kOldOutput = "the output as it was before the run";

void Convert() {
  adapter::ConsoleStart();
  toolkit::ToolkitStart();
  converter::ConvertFontFile();
}

// Recognised by its first bytes as a format of the world outside DOS.
bool IsOtherFormat(const std::string& bytes) {
  if (bytes.size() < kHeaderBytes) return false;
  FontFileHeader header{};
  std::memcpy(header.data(), bytes.data(), header.size());
  const fontfile::Format format = fontfile::InputFormat(header);
  return format != fontfile::Format::kNative && format != fontfile::Format::kDos;
}

bool HasHeader(const std::string& bytes) {
  if (bytes.size() < kHeaderBytes) return false;
  FontFileHeader header{};
  std::memcpy(header.data(), bytes.data(), header.size());
  return IsFontFileHeader(header);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string from = fuzzing::ScratchPath("font.in");
  const std::string to = fuzzing::ScratchPath("font.out");
  fuzzing::WriteWholeFile(from, input);
  fuzzing::WriteWholeFile(to, kOldOutput);

  const int code = fuzzing::RunAsProgram({from, to}, Convert);
  const std::string output = fuzzing::ReadWholeFile(to);
  fuzzing::Require(fuzzing::ReadWholeFile(from) == input, "the input is never changed");
  if (IsOtherFormat(input)) {
    fuzzing::Require(code == 0 || code == 1, "another format converts or is refused");
    fuzzing::Require(code == 0 || output == kOldOutput, "a refused input leaves the old output");
    fuzzing::Require(code != 0 || output.size() >= kHeaderBytes + kDosFormBytes, "a converted font is whole");
    return 0;
  }
  const bool to_dos = HasHeader(input);
  const size_t needed = to_dos ? kHeaderBytes + kDosFormBytes : kDosFormBytes;
  if (size < needed) {
    fuzzing::Require(code == 100, "an input too short is read past its end");
    fuzzing::Require(output == kOldOutput, "a failed conversion leaves the old output");
    return 0;
  }
  fuzzing::Require(code == 0, "an input long enough converts");
  if (to_dos) {
    fuzzing::Require(output == input.substr(kHeaderBytes, kDosFormBytes), "the DOS font is the glyphs");
  } else {
    fuzzing::Require(output.size() == static_cast<size_t>(kHeaderBytes + kDosFormBytes) && HasHeader(output),
                     "the native file is header and glyphs");
    fuzzing::Require(output.compare(kHeaderBytes, kDosFormBytes, input, 0, kDosFormBytes) == 0,
                     "the native file holds the input's first 4096 bytes");
  }
  return 0;
}
