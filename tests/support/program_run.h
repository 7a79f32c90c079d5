#pragma once
// Runs the built programs as a user would, in the headless back-end by
// default, and gives back what they wrote, their exit status and the dump.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

std::filesystem::path BinaryDir();
std::filesystem::path SourceDir();
std::filesystem::path TulkaPath();
std::filesystem::path DornavexPath();

struct RunResult {
  int exit_code = -1;          // the process's exit status, or -1 when killed
  int signal = 0;              // the signal that ended it
  std::string out;             // standard output
  std::string err;             // standard error
  std::filesystem::path dump;  // TULKA_DUMP of the run

  std::string DumpFile(const std::string& name) const;
  // Line i (0-based) of screen.txt.
  std::string ScreenRow(int row) const;
  // The attribute of a cell, 1-based column and row, from attrs.txt.
  int Attribute(int column, int row) const;
};

struct RunOptions {
  std::vector<std::string> args;
  std::string keys;                        // TULKA_KEYS
  std::map<std::string, std::string> env;  // more variables (value "" unsets)
  std::filesystem::path cwd;               // default: the sandbox
  std::string stdin_data;
  std::string display = "headless";  // TULKA_DISPLAY
};

// Another user to run a program as (the test must run as root); uid -1 is
// the test's own.
struct RunUser {
  int uid = -1;
  int gid = -1;
  std::vector<unsigned> groups;
};

// A scratch folder per test with its own state folder for the installed font.
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }
  std::filesystem::path Path(const std::string& name) const { return dir_ / name; }
  std::filesystem::path StateDir() const { return dir_ / ".state"; }

  void Write(const std::string& name, const std::string& bytes) const;
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

  RunResult Run(const std::filesystem::path& program, RunOptions options, const RunUser& user = {}) const;
  RunResult Tulka(RunOptions options) const { return Run(TulkaPath(), std::move(options)); }
  RunResult Dornavex(RunOptions options) const { return Run(DornavexPath(), std::move(options)); }

 private:
  std::filesystem::path dir_;
  mutable int runs_ = 0;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace testing_support
