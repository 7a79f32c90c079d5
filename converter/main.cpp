// dornavex: converts a font file between the editor's native format and the
// bare 4096-byte DOS format.

#include <optional>

#include "adapter/text_console.h"
#include "converter/font_converter.h"
#include "platform/dos/program.h"
#include "platform/install/install_platform.h"
#include "toolkit/exit_diagnostics.h"

namespace {

void ConverterMain() {
  adapter::ConsoleStart();
  toolkit::ToolkitStart();
  converter::ConvertFontFile();
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = platform::AnswerVersion(argc, argv, "dornavex")) return *status;
  platform::InstallPlatform();
  return platform::RunProgram(argc, argv, ConverterMain);
}
