#include "platform/display/display_stage.h"

#include <unistd.h>

#include <string>

#include "platform/codepage/cp866.h"
#include "platform/display/display.h"
#include "platform/dos/descriptor_io.h"
#include "platform/dos/path_name.h"
#include "platform/dos/program.h"
#include "platform/machine/installed_font.h"

namespace platform {
namespace {

void StartRunDisplay() {
  LoadInstalledFont();
  StartDisplay();
}

// The font left installed is kept for the next run; when it cannot be, one
// line says why, and the run still ends with its own exit code.
void KeepInstalledFont() {
  const std::string problem = SaveInstalledFont();
  if (problem.empty()) return;
  WriteAll(
      STDERR_FILENO,
      ShowableUtf8(BaseName(ProgramPath()) + ": the font left installed is not kept: " + problem) + "\n");
}

void EndRunDisplay() {
  EndDisplay();
  KeepInstalledFont();
}

}  // namespace

void AddDisplayStage() { AddProgramStage(StartRunDisplay, EndRunDisplay); }

}  // namespace platform
