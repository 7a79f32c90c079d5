#include "tests/support/program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/pty_program.h"

namespace testing_support {
namespace fs = std::filesystem;

fs::path BinaryDir() { return TULKA_BINARY_DIR; }
fs::path SourceDir() { return TULKA_SOURCE_DIR; }
fs::path TulkaPath() { return BinaryDir() / "tulka"; }
fs::path DornavexPath() { return BinaryDir() / "dornavex"; }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string RunResult::DumpFile(const std::string& name) const { return ReadFile(dump / name); }

std::string RunResult::ScreenRow(int row) const {
  std::istringstream lines(DumpFile("screen.txt"));
  std::string line;
  for (int i = 0; i <= row && std::getline(lines, line); ++i) {
  }
  return line;
}

int RunResult::Attribute(int column, int row) const {
  std::istringstream lines(DumpFile("attrs.txt"));
  std::string line;
  for (int i = 0; i < row && std::getline(lines, line); ++i) {
  }
  const size_t at = static_cast<size_t>(column - 1) * 3;
  if (line.size() < at + 2) return -1;
  return std::stoi(line.substr(at, 2), nullptr, 16);
}

Sandbox::Sandbox() {
  std::string pattern = (fs::temp_directory_path() / "tulka-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  fs::create_directories(StateDir());
}

Sandbox::~Sandbox() {
  std::error_code ignored;
  // Tests make read-only files and folders; give write access back first.
  for (auto it = fs::recursive_directory_iterator(dir_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(dir_, ignored);
}

void Sandbox::Write(const std::string& name, const std::string& bytes) const { WriteFile(Path(name), bytes); }

void Sandbox::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  Write(name, std::string(bytes.begin(), bytes.end()));
}

std::string Sandbox::Read(const std::string& name) const { return ReadFile(Path(name)); }

bool Sandbox::Exists(const std::string& name) const { return fs::exists(fs::symlink_status(Path(name))); }

namespace {

// Reads both pipes to their end while feeding standard input.
void Pump(int out_fd, int err_fd, int in_fd, const std::string& input, std::string& out, std::string& err) {
  size_t fed = 0;
  if (input.empty() && in_fd >= 0) {
    close(in_fd);
    in_fd = -1;
  }
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3];
    int count = 0;
    if (out_fd >= 0) fds[count++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[count++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[count++] = {in_fd, POLLOUT, 0};
    if (poll(fds, static_cast<nfds_t>(count), -1) < 0) continue;
    for (int i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in_fd) {
        const ssize_t n = write(in_fd, input.data() + fed, input.size() - fed);
        if (n > 0) fed += static_cast<size_t>(n);
        if (n <= 0 || fed == input.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      std::string& sink = fds[i].fd == out_fd ? out : err;
      if (n > 0) {
        sink.append(buffer, static_cast<size_t>(n));
      } else {
        int& fd = fds[i].fd == out_fd ? out_fd : err_fd;
        close(fd);
        fd = -1;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
}

}  // namespace

RunResult Sandbox::Run(const fs::path& program, RunOptions options, const RunUser& user) const {
  RunResult result;
  result.dump = dir_ / (".dump" + std::to_string(++runs_));
  fs::create_directories(result.dump);
  if (user.uid >= 0 && chown(result.dump.c_str(), user.uid, user.gid) != 0) throw std::runtime_error("chown");
  Environment env = CleanEnvironment(StateDir());
  env["TULKA_DISPLAY"] = options.display;
  env["TULKA_KEYS"] = options.keys;
  env["TULKA_DUMP"] = result.dump.string();
  for (const auto& [name, value] : options.env) env[name] = value;
  const fs::path cwd = options.cwd.empty() ? dir_ : options.cwd;

  int out_pipe[2], err_pipe[2], in_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0 || pipe(in_pipe) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    ApplyEnvironment(env);
    if (user.gid >= 0) {
      std::vector<gid_t> groups(user.groups.begin(), user.groups.end());
      if (setgroups(groups.size(), groups.data()) != 0 || setresgid(user.gid, user.gid, user.gid) != 0)
        _exit(125);
    }
    if (user.uid >= 0 && setresuid(user.uid, user.uid, user.uid) != 0) _exit(125);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    std::string program_name = program.string();
    argv.push_back(program_name.data());
    for (std::string& arg : options.args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(program_name.c_str(), argv.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  Pump(out_pipe[0], err_pipe[0], in_pipe[1], options.stdin_data, result.out, result.err);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace testing_support
