#pragma once
// What the converter's tests share: a font to convert, the usage lines, the
// success line, and a run of the built dornavex in a sandbox.

#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace testing_support {

// A font in which no two neighbouring glyphs are alike and no byte stands
// where its offset would.
std::string PatternFont();

// The usage lines the converter writes when a name is missing.
extern const std::string kConverterUsage;

// What a conversion that succeeds writes after its direction line: the
// success line and the empty line that ends the run.
extern const std::string kConverterDone;

RunResult Convert(const Sandbox& box, std::vector<std::string> args, std::string display = "headless");

}  // namespace testing_support
