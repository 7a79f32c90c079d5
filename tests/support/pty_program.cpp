#include "tests/support/pty_program.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testing_support {

namespace fs = std::filesystem;

Environment CleanEnvironment(const fs::path& state_dir) {
  Environment env;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view entry(*variable);
    if (entry.rfind("TULKA_", 0) == 0) env[std::string(entry.substr(0, entry.find('=')))] = "";
  }
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "TMUX", "STY", "COLORTERM", "DEBUG"}) env[name] = "";
  env["TULKA_STATE_DIR"] = state_dir.string();
  return env;
}

Environment TerminalEnvironment(const fs::path& state_dir, const Environment& changes) {
  Environment env = CleanEnvironment(state_dir);
  env["TULKA_DISPLAY"] = "terminal";
  env["TERM"] = "xterm-256color";
  env["LANG"] = "C.UTF-8";
  env["LC_ALL"] = "";
  env["LC_CTYPE"] = "";
  env["SSH_TTY"] = "/dev/pts/test";
  for (const auto& [name, value] : changes) env[name] = value;
  return env;
}

void ApplyEnvironment(const Environment& env) {
  for (const auto& [name, value] : env) {
    if (value.empty()) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
}

void ExecProgram(const std::vector<std::string>& command, const Environment& env, const fs::path& cwd) {
  ApplyEnvironment(env);
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
  std::vector<std::string> parts = command;
  std::vector<char*> argv;
  for (std::string& part : parts) argv.push_back(part.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

namespace {

winsize WindowSize(PtySize size) {
  return {static_cast<unsigned short>(size.rows), static_cast<unsigned short>(size.columns),
          static_cast<unsigned short>(size.columns * size.cell_width),
          static_cast<unsigned short>(size.rows * size.cell_height)};
}

}  // namespace

PtyProgram::PtyProgram(const std::vector<std::string>& command, const Environment& env, const fs::path& cwd,
                       PtySize size) {
  Start([&] { ExecProgram(command, env, cwd); }, size);
}

PtyProgram::PtyProgram(const std::function<void()>& child, PtySize size) { Start(child, size); }

void PtyProgram::Start(const std::function<void()>& child, PtySize size) {
  winsize window = WindowSize(size);
  pid_ = forkpty(&master_, nullptr, nullptr, &window);
  if (pid_ < 0) throw std::runtime_error("forkpty");
  if (pid_ == 0) {
    child();
    _exit(127);
  }
}

PtyProgram::~PtyProgram() {
  if (pid_ > 0) {  // not yet waited for; never kill(-1)
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

bool PtyProgram::Running() const {
  if (pid_ <= 0) return false;
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

void PtyProgram::Send(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

long PtyProgram::Read(char* buffer, size_t size, int milliseconds) const {
  pollfd in{master_, POLLIN, 0};
  if (poll(&in, 1, milliseconds) <= 0) return 0;
  const ssize_t n = read(master_, buffer, size);
  return n > 0 ? static_cast<long>(n) : -1;
}

void PtyProgram::Resize(PtySize size) const {
  const winsize window = WindowSize(size);
  ioctl(master_, TIOCSWINSZ, &window);
}

void PtyProgram::Signal(int signal_number) const {
  if (pid_ > 0) kill(pid_, signal_number);
}

int PtyProgram::Wait(int milliseconds) {
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended != pid_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return -1;
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
