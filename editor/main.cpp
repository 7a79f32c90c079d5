// tulka: the text-mode font editor.

#include <optional>

#include "adapter/mouse.h"
#include "adapter/text_console.h"
#include "editor/start_up.h"
#include "platform/display/display_backend.h"
#include "platform/dos/program.h"
#include "platform/install/install_platform.h"
#include "platform/window/display_window.h"
#include "platform/window/sdl_audio.h"
#include "toolkit/exit_diagnostics.h"

namespace {

void EditorMain() {
  adapter::ConsoleStart();
  toolkit::ToolkitStart();
  adapter::MouseReset();
  editor::StartUp();
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = platform::AnswerVersion(argc, argv, "tulka")) return *status;
  platform::InstallPlatform();
  platform::InstallWindowBackend(platform::MakeWindowBackend);
  platform::InstallSoundDevice(platform::InstallSdlSpeaker, platform::RemoveSdlSpeaker);
  return platform::RunProgram(argc, argv, EditorMain);
}
