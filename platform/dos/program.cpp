#include "platform/dos/program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/codepage/cp866.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/signals.h"

namespace platform {
namespace {

int argument_count = 0;
char** arguments = nullptr;
ExitAction exit_action = nullptr;
int exit_code = 0;
RunErrorReport last_run_error;

struct ProgramStage {
  StageAction start;
  StageAction end;
};
std::vector<ProgramStage> stages;

// A descriptor 0, 1 or 2 that the program was started without would be taken
// by the first file it opens, and what it writes to the screen would go into
// that file: each missing one is opened on /dev/null first.
void OpenStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDWR);
  }
}

// Runs the exit action once. An end inside it (a run-time error while the
// report is being written) cannot start it again.
void RunExitAction() {
  ExitAction action = exit_action;
  exit_action = nullptr;
  if (action == nullptr) return;
  try {
    action();
  } catch (const ProgramEnd&) {
  } catch (const std::bad_alloc&) {
    // The report is cut short; the exit code stands.
  }
}

// Keeps what a run-time error reported and its exit code.
void NoteRunError(int code, std::string_view what, std::string_view file) {
  last_run_error.is_run_error = true;
  last_run_error.what.assign(what);
  last_run_error.file.assign(file);
  exit_code = code;
}

void StartStages() {
  for (const ProgramStage& stage : stages) stage.start();
}

void EndStages() {
  for (auto stage = stages.rbegin(); stage != stages.rend(); ++stage) stage->end();
}

}  // namespace

std::optional<int> AnswerVersion(int argc, char** argv, const char* program_name) {
  if (argc < 2 || std::string_view(argv[1]) != "--version") return std::nullopt;
  const bool written = std::printf("%s %s\n", program_name, TULKA_VERSION) > 0;
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}

int RunProgram(int argc, char** argv, ProgramMain main) {
  OpenStandardStreams();
  argument_count = argc;
  arguments = argv;
  exit_code = 0;
  last_run_error = {};
  InstallBreakHandlers();
  StartStages();
  try {
    main();
  } catch (const ProgramEnd& end) {
    exit_code = end.code;
  } catch (const std::bad_alloc&) {
    // Memory ran out: DOS's heap overflow, a run-time error like any other,
    // so the files not yet committed are dropped and the old ones kept.
    // Unwinding has given back what the failed work held, enough for the
    // report.
    NoteRunError(dos_error::kHeapOverflow, "heap overflow", {});
  }
  if (last_run_error.is_run_error) {
    DiscardUncommittedFiles();
    CloseFilesLeftOpen();
  }
  RunExitAction();
  EndStages();
  return exit_code & 0xFF;
}

void SetExitAction(ExitAction action) { exit_action = action; }

void AddProgramStage(StageAction start, StageAction end) {
  for (const ProgramStage& stage : stages) {
    if (stage.start == start && stage.end == end) return;
  }
  stages.push_back({start, end});
}

void Halt(int code) {
  last_run_error = {};
  throw ProgramEnd{code};
}

void RunError(int code, std::string_view what, std::string_view file) {
  NoteRunError(code, what, file);
  throw ProgramEnd{code};
}

int ExitCode() { return exit_code; }

const RunErrorReport& LastRunError() { return last_run_error; }

int ParamCount() { return argument_count > 1 ? argument_count - 1 : 0; }

String ParamStr(int index) {
  if (index < 0 || index > ParamCount()) return {};
  return String(Utf8ToCp866(arguments[index]));
}

std::string ParamPath(int index) {
  if (index < 0 || index > ParamCount()) return {};
  return arguments[index];
}

std::string ProgramPath() {
  char buffer[4096];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length > 0) return std::string(buffer, static_cast<size_t>(length));
  return argument_count > 0 ? arguments[0] : "";
}

std::string GetEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

void CheckBreak() {
  if (BreakPending()) {
    ClearBreak();
    RunError(dos_error::kBreak, "break from the keyboard");
  }
}

}  // namespace platform
