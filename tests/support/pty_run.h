#pragma once
// A run on a pseudo-terminal whose other side is a real terminal emulator
// (libvterm), which answers the program's queries as a terminal would. The
// program runs in a process group of its own under a small job-control
// parent, as under a shell, which reports how it ended, whether the
// terminal's modes came back and whether input was left behind for the shell.

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/program.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_program.h"
#include "tests/support/vterm_emulator.h"

namespace testing_support {

// How long a wait for what must come goes on before the test gives up: it
// outlasts a loaded machine of two cores, and costs nothing where the thing
// comes.
constexpr int kPatienceMilliseconds = 30000;

struct Launch {
  platform::ProgramMain main = nullptr;  // a test's program, run in the forked process
  std::vector<std::string> command;      // or a program file and its parameters
  std::filesystem::path cwd;
  Environment env;  // changes to the terminal environment
  int columns = 80;
  int rows = 25;
  bool kitty = false;   // answer the keyboard protocol query as kitty does
  bool screen = false;  // answer the secondary device attributes as GNU screen does
  cc_t erase = 0x7F;    // the terminal's erase character
};

struct Ending {
  int exit_code = -1;
  int signal = 0;
  bool modes_restored = false;
  int input_left = -1;  // bytes the shell would find waiting
};

class PtyRun {
 public:
  explicit PtyRun(const Launch& launch);
  ~PtyRun();
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  const Emulator& screen() const { return emulator_; }
  Emulator& terminal() { return emulator_; }
  const std::string& output() const { return output_; }  // everything the program wrote
  const Sandbox& sandbox() const { return sandbox_; }

  // Whether the program has ended (its leader has reaped it).
  bool ProgramGone() const;
  // Whether the program is stopped by a signal, as a shell's wait reports it:
  // only then does a shell send SIGCONT.
  bool ProgramStopped() const;
  // Whether the program is blocked in a write: its terminal has stopped reading.
  bool ProgramBlockedInWrite() const;
  // Whether the program waits for input (or a signal) in its poll.
  bool ProgramWaitingForInput() const;
  // Whether a signal sent to the program waits to be delivered: a second one
  // sent meanwhile would merge with it.
  bool SignalPending(int signal_number) const;

  void Send(std::string_view bytes) { pty_->Send(bytes); }
  void Signal(int signal_number) const;
  void Resize(int columns, int rows);
  // The pseudo-terminal's modes as the program left them just now.
  termios Modes() const;

  // Reads what the program writes until the condition holds, at most the
  // given number of bytes at a time. The bound only keeps a run that never
  // gets there from holding the test.
  bool WaitFor(const std::function<bool()>& condition, int milliseconds = kPatienceMilliseconds,
               size_t most = 8192);
  // Waits, reading nothing, until the condition holds.
  static bool WaitUnread(const std::function<bool()>& condition);
  // Reads until the program waits for input with all it wrote read: a frame
  // larger than one read may still be coming when the screen looks whole.
  bool WaitUntilIdle();
  // The bytes the program writes in the given time (nothing is sent meanwhile).
  size_t BytesWithin(int milliseconds);
  // Reads what the program writes to the end of the terminal, which comes
  // when the leader, having reported the program's end, exits: a program that
  // ends writes the rows it leaves, and may block until they are read.
  Ending Finish();

 private:
  // False once the pseudo-terminal has no more writers.
  bool Pump(int milliseconds, size_t most = 8192);
  // Adds to line what the leader's report has within the time; true once the
  // line is whole (or the report pipe has closed).
  bool ReportLine(std::string& line, int milliseconds) const;

  Sandbox sandbox_;
  Emulator emulator_;
  std::string output_;
  bool kitty_;
  bool screen_type_;
  int report_ = -1;
  std::unique_ptr<PtyProgram> pty_;  // the leader
  pid_t program_ = -1;
  bool finished_ = false;
};

}  // namespace testing_support
