#pragma once
// The report that every end of either program passes through.

namespace toolkit {

// While true, the report writes no text, only its colours and line ends.
extern bool QuietExit;

// The one exit action; installed by ToolkitStart.
void ExitDiagnostics();

// The toolkit's start-up: the settings at their start values, the report not
// quiet, and ExitDiagnostics installed as the exit action.
void ToolkitStart();

}  // namespace toolkit
