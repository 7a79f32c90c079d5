#include "tests/support/pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "platform/dos/program.h"
#include "platform/install/install_platform.h"

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

// The number of the system call the process is blocked in, -1 when running.
long BlockedIn(pid_t pid) {
  std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  return call >> number ? number : -1;
}

// Runs the program in the forked process: the test's own function, or the
// command.
[[noreturn]] void RunLaunched(const Launch& launch) {
  if (launch.main != nullptr) {
    char name[] = "probe";
    char* argv[] = {name, nullptr};
    platform::InstallPlatform();
    _exit(platform::RunProgram(1, argv, launch.main));
  }
  std::vector<std::string> command = launch.command;
  std::vector<char*> argv;
  for (std::string& part : command) argv.push_back(part.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// The job-control parent, the session leader on the pseudo-terminal: starts
// the program in its own foreground process group, waits for its end, takes
// the terminal back and reports on the report pipe.
[[noreturn]] void LeadSession(const Launch& launch, const Environment& env, int report) {
  std::signal(SIGTTOU, SIG_IGN);
  termios before{};
  tcgetattr(STDIN_FILENO, &before);
  before.c_cc[VERASE] = launch.erase;
  tcsetattr(STDIN_FILENO, TCSANOW, &before);
  int go[2];
  if (pipe(go) != 0) _exit(120);
  const pid_t program = fork();
  if (program == 0) {
    close(report);
    close(go[1]);
    setpgid(0, 0);
    char ready;
    while (read(go[0], &ready, 1) < 0 && errno == EINTR) {
    }
    close(go[0]);
    std::signal(SIGTTOU, SIG_DFL);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    ApplyEnvironment(env);
    if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) _exit(126);
    RunLaunched(launch);
  }
  setpgid(program, program);
  tcsetpgrp(STDIN_FILENO, program);
  close(go[0]);
  close(go[1]);
  char line[64];
  int length = std::snprintf(line, sizeof line, "pid %d\n", static_cast<int>(program));
  if (write(report, line, static_cast<size_t>(length)) != length) _exit(121);
  int status = 0;
  while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
  }
  tcsetpgrp(STDIN_FILENO, getpgrp());
  termios after{};
  tcgetattr(STDIN_FILENO, &after);
  const bool restored = before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
                        before.c_cflag == after.c_cflag && before.c_lflag == after.c_lflag &&
                        std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) == 0;
  fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
  int left = 0;
  char chunk[256];
  for (ssize_t n; (n = read(STDIN_FILENO, chunk, sizeof chunk)) > 0;) left += static_cast<int>(n);
  length = std::snprintf(line, sizeof line, "end %d %d %d %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                         WIFSIGNALED(status) ? WTERMSIG(status) : 0, restored ? 1 : 0, left);
  if (write(report, line, static_cast<size_t>(length)) != length) _exit(122);
  _exit(0);
}

}  // namespace

PtyRun::PtyRun(const Launch& launch)
    : emulator_(launch.columns, launch.rows,
                [this](const char* bytes, size_t length) {
                  Send({bytes, length});
                }),
      kitty_(launch.kitty),
      screen_type_(launch.screen) {
  int report[2];
  if (pipe(report) != 0) throw std::runtime_error("pipe");
  const Environment env = TerminalEnvironment(sandbox_.StateDir(), launch.env);
  pty_ = std::make_unique<PtyProgram>(
      [&] {
        close(report[0]);
        LeadSession(launch, env, report[1]);
      },
      PtySize{.columns = launch.columns, .rows = launch.rows});
  close(report[1]);
  report_ = report[0];
  std::string first;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kPatienceMilliseconds);
  while (Clock::now() < deadline && !ReportLine(first, 100)) {
  }
  program_ = std::atoi(first.c_str() + 4);
}

PtyRun::~PtyRun() {
  if (!finished_ && program_ > 0) kill(program_, SIGKILL);
  pty_.reset();  // the leader, killed unless it has been waited for
  close(report_);
}

bool PtyRun::ProgramGone() const { return kill(program_, 0) != 0; }

bool PtyRun::ProgramStopped() const {
  std::ifstream stat("/proc/" + std::to_string(program_) + "/stat");
  std::string fields;
  std::getline(stat, fields);
  const size_t name_end = fields.rfind(')');
  return name_end != std::string::npos && name_end + 2 < fields.size() && fields[name_end + 2] == 'T';
}

bool PtyRun::ProgramBlockedInWrite() const { return BlockedIn(program_) == SYS_write; }

bool PtyRun::ProgramWaitingForInput() const { return BlockedIn(program_) == SYS_ppoll; }

bool PtyRun::SignalPending(int signal_number) const {
  std::ifstream status("/proc/" + std::to_string(program_) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    if ((mask >> (signal_number - 1) & 1) != 0) return true;
  }
  return false;
}

void PtyRun::Signal(int signal_number) const {
  if (program_ > 0) kill(program_, signal_number);
}

void PtyRun::Resize(int columns, int rows) {
  emulator_.Resize(columns, rows);
  pty_->Resize({.columns = columns, .rows = rows});
}

termios PtyRun::Modes() const {
  termios modes{};
  tcgetattr(pty_->master(), &modes);
  return modes;
}

bool PtyRun::WaitFor(const std::function<bool()>& condition, int milliseconds, size_t most) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    if (!Pump(20, most)) return condition();
  }
  return true;
}

bool PtyRun::WaitUnread(const std::function<bool()>& condition) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kPatienceMilliseconds);
  while (!condition() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return condition();
}

bool PtyRun::WaitUntilIdle() {
  return WaitFor([&] {
    pollfd in{pty_->master(), POLLIN, 0};
    return ProgramWaitingForInput() && poll(&in, 1, 0) == 0;
  });
}

size_t PtyRun::BytesWithin(int milliseconds) {
  const size_t before = output_.size();
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < deadline) Pump(10);
  return output_.size() - before;
}

Ending PtyRun::Finish() {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kPatienceMilliseconds);
  std::string last;
  bool reported = false;
  bool open = true;
  while (Clock::now() < deadline && (open || !reported)) {
    reported = reported || ReportLine(last, open ? 0 : 100);
    open = open && Pump(20);
  }
  Ending ending;
  int restored = 0;
  std::sscanf(last.c_str(), "end %d %d %d %d", &ending.exit_code, &ending.signal, &restored,
              &ending.input_left);
  ending.modes_restored = restored != 0;
  pty_->Wait(kPatienceMilliseconds);
  finished_ = true;
  return ending;
}

bool PtyRun::Pump(int milliseconds, size_t most) {
  char chunk[8192];
  const long n = pty_->Read(chunk, std::min(most, sizeof chunk), milliseconds);
  if (n < 0) return false;
  if (n == 0) return true;
  const std::string_view bytes(chunk, static_cast<size_t>(n));
  // A kitty-like terminal answers the query of its keyboard flags before
  // the device attributes, which the emulator answers itself.
  if (kitty_ && bytes.find("\x1b[?u") != std::string_view::npos) Send("\x1b[?0u");
  if (screen_type_ && bytes.find("\x1b[>c") != std::string_view::npos) Send("\x1b[>83;40900;0c");
  output_.append(bytes);
  emulator_.Feed(chunk, static_cast<size_t>(n));
  return true;
}

bool PtyRun::ReportLine(std::string& line, int milliseconds) const {
  for (pollfd in{report_, POLLIN, 0}; poll(&in, 1, milliseconds) > 0; milliseconds = 0) {
    char c;
    if (read(report_, &c, 1) != 1 || c == '\n') return true;
    line += c;
  }
  return false;
}

}  // namespace testing_support
