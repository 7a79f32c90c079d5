#pragma once
// What kbd's setfont gives the kernel for a font file, read from the calls it
// makes under strace with no console there: the peer that says which font
// and Unicode map a console ends up with.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tests/support/program_run.h"

namespace testing_support {

// A program found on PATH or in the system's program folders.
std::optional<std::filesystem::path> FindProgram(const std::string& name);

// The KDFONTOP's size and glyph data (32 rows a glyph), and the PIO_UNIMAP's
// pairs of code point and font position.
struct KernelFont {
  int width = 0, height = 0, count = 0;
  std::string data;
  std::multimap<unsigned long, unsigned long> positions;  // code point -> font position
};

// setfont run in the sandbox on the font; a failure is added to the test.
KernelFont SetfontLoads(const Sandbox& box, const std::filesystem::path& setfont,
                        const std::filesystem::path& strace, const std::filesystem::path& font);

}  // namespace testing_support

// Skips the test, naming the package, where the program is not installed.
#define REQUIRE_PROGRAM(variable, name, package)                                          \
  const std::optional<std::filesystem::path> variable = testing_support::FindProgram(name); \
  if (!variable) GTEST_SKIP() << name << " is not installed (package " package ")"
