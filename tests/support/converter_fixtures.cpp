#include "tests/support/converter_fixtures.h"

namespace testing_support {

std::string PatternFont() {
  std::string font(4096, '\0');
  for (size_t i = 0; i < font.size(); ++i) font[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  return font;
}

const std::string kConverterUsage =
    "\n"
    "First and second parameters must be specified.\n"
    "Example: DORNAVEX.EXE File1 File2\n"
    "First file - From which to convert.\n"
    "Second file - To which to convert.\n"
    "\n";

const std::string kConverterDone = "The type of the font changed successfully! \n\n";

RunResult Convert(const Sandbox& box, std::vector<std::string> args, std::string display) {
  RunOptions options;
  options.args = std::move(args);
  options.display = std::move(display);
  return box.Dornavex(std::move(options));
}

}  // namespace testing_support
