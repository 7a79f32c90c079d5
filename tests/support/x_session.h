#pragma once
// Programs started for the tests in real terminals: processes of their own
// with their output in a log, and an X server of its own (Xvfb on a display
// it chose), so tests never collide.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

bool OnPath(const std::string& tool);

// Starts a process in a process group of its own with the environment
// changed ("" unsets); its standard output and error go to log, its input
// is /dev/null. keep_fd stays open in it.
pid_t StartProcess(const std::vector<std::string>& command, const std::map<std::string, std::string>& env,
                   const std::filesystem::path& cwd, const std::filesystem::path& log, int keep_fd = -1);
// Ends it and its group: SIGTERM, then SIGKILL after a second.
void StopProcess(pid_t pid);
// Waits up to the given time for it to end; false when it has not.
bool WaitForProcess(pid_t pid, int milliseconds);

// What a shell command writes on standard output.
std::string CommandOutput(const std::string& command);

class Xvfb {
 public:
  explicit Xvfb(const std::filesystem::path& log);
  ~Xvfb() { StopProcess(pid_); }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  // ":N", empty when the server did not start.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace testing_support
