#include "tests/support/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/support/pty_program.h"

namespace testing_support {

namespace fs = std::filesystem;

bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " > /dev/null 2>&1").c_str()) == 0;
}

pid_t StartProcess(const std::vector<std::string>& command, const std::map<std::string, std::string>& env,
                   const fs::path& cwd, const fs::path& log, int keep_fd) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setpgid(0, 0);
  ApplyEnvironment(env);
  if (chdir(cwd.c_str()) != 0) _exit(126);
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  const int null = open("/dev/null", O_RDONLY);
  dup2(null, 0);
  dup2(out, 1);
  dup2(out, 2);
  for (int fd = 3; fd < 256; ++fd) {
    if (fd != keep_fd) close(fd);
  }
  std::vector<char*> argv;
  std::vector<std::string> parts = command;
  for (std::string& part : parts) argv.push_back(part.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

bool WaitForProcess(pid_t pid, int milliseconds) {
  for (int waited = 0; waited < milliseconds; waited += 20) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return waitpid(pid, nullptr, WNOHANG) == pid;
}

void StopProcess(pid_t pid) {
  if (pid <= 0) return;  // never the whole process table
  kill(-pid, SIGTERM);
  kill(pid, SIGTERM);
  if (WaitForProcess(pid, 1000)) return;
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char chunk[4096];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  pclose(pipe);
  return out;
}

Xvfb::Xvfb(const fs::path& log) {
  int fds[2];
  if (pipe(fds) != 0) return;
  // -noreset: without it the server starts afresh whenever its last client
  // leaves, and a keyboard map loaded before the terminal starts is lost.
  // -ardelay: a key repeats once held 660 ms, and on a loaded machine
  // xdotool's release of a typed key can come that late; a minute it is.
  pid_ = StartProcess({"Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset", "-ardelay", "60000",
                       "-screen", "0", "1400x1000x24", "-nolisten", "tcp"},
                      {}, "/", log, fds[1]);
  close(fds[1]);
  std::string number;
  pollfd in{fds[0], POLLIN, 0};
  char c;
  // A bound for a server that never starts, not for a slow one.
  while (poll(&in, 1, 60000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

}  // namespace testing_support
