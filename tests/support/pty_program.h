#pragma once
// How the tests and benchmarks start a program: from one clean environment,
// and on a pseudo-terminal of a given size whose other side they read as a
// terminal would.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Variables to set in a started program; the value "" unsets one.
using Environment = std::map<std::string, std::string>;

// What every started program's environment is cleared of, whatever the
// test's own holds: every TULKA_ variable (a new one needs no edit here), the
// display servers, the multiplexers, the terminal's colour claim and the
// exit diagnostics. The state folder is the run's own.
Environment CleanEnvironment(const std::filesystem::path& state_dir);

// The clean environment of a program on a pseudo-terminal: the terminal
// back-end in an xterm in UTF-8, remote as over SSH (its bells are the
// terminal's), with the changes given.
Environment TerminalEnvironment(const std::filesystem::path& state_dir, const Environment& changes = {});

// Sets and unsets the variables in this process (a child before its exec).
void ApplyEnvironment(const Environment& env);

// Runs the command in place of this process (a child), in the folder (none:
// where it is) with the environment changed; ends with 126 where the folder
// cannot be entered, 127 where the command cannot be run.
[[noreturn]] void ExecProgram(const std::vector<std::string>& command, const Environment& env,
                              const std::filesystem::path& cwd);

struct PtySize {
  int columns = 80;
  int rows = 25;
  int cell_width = 0;  // pixels of a cell, 0 where the terminal does not say
  int cell_height = 0;
};

// A child process on a new pseudo-terminal. It runs the command, in the folder
// with the environment changed, or a function of the test's (which ends the
// child with _exit).
class PtyProgram {
 public:
  PtyProgram(const std::vector<std::string>& command, const Environment& env,
             const std::filesystem::path& cwd, PtySize size = {});
  PtyProgram(const std::function<void()>& child, PtySize size = {});
  // A program not yet waited for is killed.
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  pid_t pid() const { return pid_; }
  // Whether the program has not ended yet; it is not waited for, so Wait
  // still gives its status.
  bool Running() const;
  int master() const { return master_; }

  // Writes all the bytes, as typed into the terminal.
  void Send(std::string_view bytes) const;
  // Reads what the program wrote within the time: the bytes read, 0 when
  // nothing came, -1 once the terminal has no more writers.
  long Read(char* buffer, size_t size, int milliseconds) const;
  // The terminal's new size; the kernel sends SIGWINCH to the program.
  void Resize(PtySize size) const;
  void Signal(int signal_number) const;
  // Waits up to the time for the program to end: its exit status, or -1 when
  // a signal ended it or it had not ended (it is then killed).
  int Wait(int milliseconds);

 private:
  void Start(const std::function<void()>& child, PtySize size);

  pid_t pid_ = -1;
  int master_ = -1;
};

}  // namespace testing_support
