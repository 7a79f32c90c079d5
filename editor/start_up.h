#pragma once
// The editor's start-up: the command line, the commands that end the run at
// once, the loading of the font file, and the hand-over to the screens.

namespace editor {

void StartUp();

}  // namespace editor
