#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dos/program.h"
#include "platform/install/install_platform.h"

namespace fuzzing {
namespace {

namespace fs = std::filesystem;

// A memory file system where there is one: the programs flush every file they
// create, which costs nothing there.
std::string MakeScratchDir() {
  const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "tulka-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  return pattern;
}

void RemoveScratchDir() {
  std::error_code ignored;
  fs::remove_all(ScratchDir(), ignored);
}

// The machine every target runs on: headless, no keys, no dump, the installed
// font kept in the scratch folder, and what the programs print thrown away.
struct Machine {
  Machine() {
    setenv("TULKA_DISPLAY", "headless", 1);
    setenv("TULKA_KEYS", "", 1);
    unsetenv("TULKA_DUMP");
    unsetenv("DEBUG");
    const std::string state = ScratchPath("state");
    fs::create_directories(state);
    setenv("TULKA_STATE_DIR", state.c_str(), 1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      close(null);
    }
    std::atexit(RemoveScratchDir);
  }
};

constexpr int kKeptSignals[] = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,  SIGABRT, SIGQUIT,
                                SIGINT,  SIGTERM, SIGHUP, SIGPIPE, SIGALRM};
constexpr size_t kKeptCount = sizeof kKeptSignals / sizeof kKeptSignals[0];
struct sigaction kept_actions[kKeptCount];
void (*program_main)() = nullptr;

void SaveSignalActions() {
  for (size_t i = 0; i < kKeptCount; ++i) sigaction(kKeptSignals[i], nullptr, &kept_actions[i]);
}

void RestoreSignalActions() {
  for (size_t i = 0; i < kKeptCount; ++i) sigaction(kKeptSignals[i], &kept_actions[i], nullptr);
}

// The program frame has just installed its break and crash handlers.
void MainWithFuzzerSignals() {
  RestoreSignalActions();
  program_main();
}

}  // namespace

const std::string& ScratchDir() {
  static const std::string dir = MakeScratchDir();
  return dir;
}

std::string ScratchPath(const std::string& name) { return ScratchDir() + "/" + name; }

void WriteWholeFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  Require(out.good(), "scratch file written");
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  WriteWholeFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool FileExists(const std::string& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

int RunAsProgram(const std::vector<std::string>& parameters, void (*main)()) {
  static const Machine machine;
  std::vector<std::string> words = {"fuzz"};
  words.insert(words.end(), parameters.begin(), parameters.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  SaveSignalActions();
  program_main = main;
  platform::InstallPlatform();
  const int code = platform::RunProgram(static_cast<int>(words.size()), argv.data(), MainWithFuzzerSignals);
  RestoreSignalActions();
  return code;
}

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz finding: %s\n", what);
  std::abort();
}

}  // namespace fuzzing
