#include "platform/dos/state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/dos/descriptor_io.h"
#include "platform/dos/private_file.h"
#include "platform/dos/state_folder.h"

namespace platform {
namespace {

std::string Failure(const char* what, const std::string& path, int error) {
  return std::string(what) + " " + path + " (" + std::strerror(error) + ")";
}

}  // namespace

std::string StateFilePath(std::string_view name) {
  const std::string folder = StateDirectory();
  return folder.empty() ? "" : folder + "/" + std::string(name);
}

std::optional<std::string> ReadStateFile(const std::string& path, size_t limit) {
  if (path.empty()) return std::nullopt;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat info;
  std::string bytes(limit + 1, '\0');
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  const size_t got = regular ? ReadUpTo(fd, bytes.data(), bytes.size()) : 0;
  close(fd);
  if (!regular || got > limit) return std::nullopt;
  bytes.resize(got);
  return bytes;
}

std::string WriteStateFile(const std::string& path, std::string_view bytes) {
  if (std::string problem = PrepareStateDirectory(); !problem.empty()) return problem;
  const std::string base = std::filesystem::path(path).filename().string();
  const std::string temp = RandomFileName(StateDirectory(), "." + base + ".");
  const int fd = CreatePrivateFile(temp);
  if (fd < 0) return Failure("cannot create", temp, errno);
  const bool complete = WriteAll(fd, bytes) && fsync(fd) == 0;
  const int error = errno;
  close(fd);
  if (complete && rename(temp.c_str(), path.c_str()) == 0) return "";
  const int rename_error = complete ? errno : error;
  unlink(temp.c_str());
  return Failure("cannot write", path, rename_error);
}

std::string RemoveStateFile(const std::string& path) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return Failure("cannot remove", path, errno);
  return "";
}

}  // namespace platform
