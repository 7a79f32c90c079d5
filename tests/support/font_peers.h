#pragma once
// The programs of the console world that judge a font file (kbd's setfont
// and psfxtable, gzip, pcf2bdf ...): finding them, running them in a
// sandbox, and what setfont would give the kernel for a font.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace testing_support {

// The program of that name on PATH or in the system's program folders.
std::optional<std::filesystem::path> FindProgram(const std::string& name);

// Runs a program in the sandbox with HOME there.
RunResult RunTool(const Sandbox& box, const std::filesystem::path& program, std::vector<std::string> args);

// What setfont gives the kernel for a font: the KDFONTOP's size and glyph
// data (32 bytes a glyph), and the PIO_UNIMAP's pairs of code point and font
// position.
struct KernelFont {
  int width = 0, height = 0, count = 0;
  std::string data;
  std::multimap<unsigned long, unsigned long> positions;  // code point -> font position
};

// setfont loads the font into a console that is not there: strace makes every
// ioctl succeed (and answers the console test with a keyboard of type
// KB_101), and shows what setfont would have given the kernel.
KernelFont SetfontLoads(const Sandbox& box, const std::filesystem::path& setfont,
                        const std::filesystem::path& strace, const std::filesystem::path& font);

}  // namespace testing_support

// Skips the test, naming the package, where a program is not installed.
#define REQUIRE_PROGRAM(variable, name, package)                                            \
  const std::optional<std::filesystem::path> variable = testing_support::FindProgram(name); \
  if (!variable) GTEST_SKIP() << name << " is not installed (package " package ")"
