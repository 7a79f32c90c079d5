#pragma once
// The display's stage of the program's run (dos/program.h): before the
// program's main the adapter takes the installed font and the display starts;
// after its exit action the display ends and the font the run leaves
// installed is kept for the next run.

namespace platform {

// Adds the stage to the run; a second call adds nothing.
void AddDisplayStage();

}  // namespace platform
