#pragma once
// A built program started in the background, headless, so that a test can
// signal or kill it at a moment of its choosing and then see how it ended.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace reliability {

struct Launch {
  std::filesystem::path program;
  std::vector<std::string> args;
  std::string keys;                        // TULKA_KEYS
  std::filesystem::path cwd;               // where it runs
  std::filesystem::path state_dir;         // TULKA_STATE_DIR
  std::filesystem::path dump;              // TULKA_DUMP; empty: no dump
  std::filesystem::path output;            // standard output and error; empty: /dev/null
  std::vector<int> closed;                 // of descriptors 0, 1 and 2, those it starts without
  std::map<std::string, std::string> env;  // more variables ("" unsets)
};

struct Ending {
  bool exited = false;  // by exit, with exit_code
  int exit_code = -1;
  int signal = 0;          // the signal that ended it
  bool timed_out = false;  // killed by Wait after its time ran out
};

class SpawnedProgram {
 public:
  explicit SpawnedProgram(const Launch& launch);
  // A program still running is killed and reaped.
  ~SpawnedProgram();
  SpawnedProgram(const SpawnedProgram&) = delete;
  SpawnedProgram& operator=(const SpawnedProgram&) = delete;

  void Signal(int signal_number) const;
  // Waits for the end; after timeout the program is killed and the ending
  // says so.
  Ending Wait(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  Ending ending_;
};

// Sleeps for the given time, to the microsecond.
void SleepFor(std::chrono::microseconds time);

}  // namespace reliability
