#pragma once
// The program's frame as the DOS run-time gave it: command-line parameters,
// the running program's path, the environment, one exit action, and the two
// ways to end early, an explicit exit code and a run-time error. Both end the
// program through one non-local exit to RunProgram, which runs the exit action
// exactly once and returns the exit code's low eight bits.

#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/short_string.h"

namespace platform {

// The program's own main: it returns for a normal end (exit code 0).
using ProgramMain = void (*)();
using ExitAction = void (*)();

// Runs main inside the frame and gives the process exit status. Memory that
// runs out (std::bad_alloc out of main) is run-time error 203, heap overflow.
int RunProgram(int argc, char** argv, ProgramMain main);

// A first argument of exactly `--version`, as GNU programs take it: writes
// one line, the program's name and the version it was built as, to standard
// output, and gives the exit status (0; 1 when the line could not be
// written). Any other command line (a file named `--version` given as
// `./--version` among them) gives nothing and writes nothing.
std::optional<int> AnswerVersion(int argc, char** argv, const char* program_name);

// Installs the one exit action; a later call replaces nothing: there is one.
void SetExitAction(ExitAction action);

// What a subsystem above dos/ does around the program's main: a stage starts
// before main and ends after the exit action, also after a run-time error.
// Stages start in the order they were added and end in reverse. The program
// adds its stages before RunProgram; adding a stage it already has (the same
// two functions) changes nothing, so a harness may add them before each run.
using StageAction = void (*)();
void AddProgramStage(StageAction start, StageAction end);

// The non-local exit that Halt and RunError make. Only RunProgram catches it
// (and tests that call code which ends the program).
struct ProgramEnd {
  int code;
};

// Ends the program with the exit code. Never returns.
[[noreturn]] void Halt(int code);

// Ends the program with a run-time error: the code becomes the exit code, and
// what failed and on which file are kept for the report.
[[noreturn]] void RunError(int code, std::string_view what, std::string_view file = {});

// The exit code of the ending program (valid inside the exit action).
int ExitCode();

// What a run-time error reported; is_run_error is false for an explicit exit.
struct RunErrorReport {
  bool is_run_error = false;
  std::string what;
  std::string file;
};
const RunErrorReport& LastRunError();

// Command-line parameters after the program's name, numbered from 1.
int ParamCount();
// Parameter i in code page 866 (typed UTF-8 converted), as the program sees text.
String ParamStr(int index);
// Parameter i as typed, the bytes a file name is opened by.
std::string ParamPath(int index);
// The full path of the running program file.
std::string ProgramPath();

// An environment variable's value; empty when unset.
std::string GetEnvironment(const char* name);

// A break from the keyboard (Ctrl+C, Ctrl+Break, SIGINT, SIGTERM, SIGHUP) waits
// here until the program next reaches a point where DOS would look for it: a
// key read, a delay or a file call. There it becomes run-time error 255.
void CheckBreak();

}  // namespace platform
