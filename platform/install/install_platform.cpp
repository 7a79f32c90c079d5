#include "platform/install/install_platform.h"

#include "platform/console/linux_console.h"
#include "platform/display/display.h"
#include "platform/display/display_backend.h"
#include "platform/display/display_stage.h"
#include "platform/display/line_text.h"
#include "platform/terminal/display_terminal.h"
#include "platform/terminal/terminal_line_text.h"

namespace platform {

void InstallPlatform() {
  AddDisplayStage();
  InstallConsole(StartConsole, EndConsole);
  InstallTerminalBackend(MakeTerminalBackend);
  InstallLineText(MakeTerminalLineText);
}

}  // namespace platform
