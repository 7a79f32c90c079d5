#include "tests/reliability/spawned_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "tests/support/pty_program.h"

extern char** environ;

namespace reliability {
namespace {

// The environment of the child: this process's, made clean as every started
// program's is, with the headless settings and the launch's own variables in
// place.
std::vector<std::string> ChildEnvironment(const Launch& launch) {
  std::map<std::string, std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const size_t equals = text.find('=');
    if (equals != std::string::npos) env[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : testing_support::CleanEnvironment(launch.state_dir)) env[name] = value;
  env["TULKA_DISPLAY"] = "headless";
  env["TULKA_KEYS"] = launch.keys;
  env["TULKA_DUMP"] = launch.dump.string();
  for (const auto& [name, value] : launch.env) env[name] = value;
  std::vector<std::string> words;
  for (const auto& [name, value] : env) {
    if (!value.empty()) words.push_back(name + "=" + value);
  }
  return words;
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

Ending EndingOf(int status) {
  Ending ending;
  if (WIFEXITED(status)) {
    ending.exited = true;
    ending.exit_code = WEXITSTATUS(status);
  }
  if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
  return ending;
}

}  // namespace

SpawnedProgram::SpawnedProgram(const Launch& launch) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> env_words = ChildEnvironment(launch);
  std::vector<std::string> arg_words = {launch.program.string()};
  arg_words.insert(arg_words.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> envp = Pointers(env_words);
  std::vector<char*> argv = Pointers(arg_words);
  const std::string output = launch.output.empty() ? "/dev/null" : launch.output.string();
  const std::string cwd = launch.cwd.string();
  const std::vector<int> closed = launch.closed;

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(126);
    if (in > 2) close(in);
    if (out > 2) close(out);
    for (const int fd : closed) close(fd);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
}

SpawnedProgram::~SpawnedProgram() {
  if (reaped_) return;
  kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

void SpawnedProgram::Signal(int signal_number) const {
  if (!reaped_) kill(pid_, signal_number);
}

Ending SpawnedProgram::Wait(std::chrono::milliseconds timeout) {
  if (reaped_) return ending_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (true) {
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      ending_ = EndingOf(status);
      ending_.timed_out = true;
      reaped_ = true;
      return ending_;
    }
    SleepFor(std::chrono::microseconds(200));
  }
  ending_ = EndingOf(status);
  reaped_ = true;
  return ending_;
}

void SleepFor(std::chrono::microseconds time) {
  timespec left{static_cast<time_t>(time.count() / 1000000),
                static_cast<long>(time.count() % 1000000) * 1000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace reliability
