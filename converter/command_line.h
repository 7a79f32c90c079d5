#pragma once
// The converter's command line: the input and output names, the first two
// words that are not options, and the options "--codepage NAME" and
// "--height N" (also written "--codepage=NAME", "--height=N") wherever they
// stand. Every other word is ignored, as the two-name form always did.

#include <optional>
#include <string>

#include "platform/codepage/code_page.h"

namespace converter {

struct CommandLine {
  std::string from;  // empty when not given
  std::string to;
  std::optional<std::string> codepage;     // as typed
  std::optional<platform::CodePage> page;  // the code page it names
  std::optional<int> height;
  // The line that says why an option's value does not work; empty when all do.
  std::string refusal;
};

CommandLine ReadCommandLine();

// The lines of the options that the help shows after the usage.
void ShowOptions();

}  // namespace converter
