#include "tests/support/font_peers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>

namespace testing_support {
namespace {

namespace fs = std::filesystem;

unsigned long Number(const std::string& text) { return std::stoul(text, nullptr, 0); }

}  // namespace

std::optional<fs::path> FindProgram(const std::string& name) {
  std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/sbin:/usr/bin:/bin";
  std::istringstream dirs(path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path candidate = fs::path(dir) / name;
    if (!dir.empty() && fs::exists(candidate)) return candidate;
  }
  return std::nullopt;
}

RunResult RunTool(const Sandbox& box, const fs::path& program, std::vector<std::string> args) {
  testing_support::RunOptions options;
  options.args = std::move(args);
  options.env["HOME"] = box.Dir().string();
  return box.Run(program, std::move(options));
}

KernelFont SetfontLoads(const Sandbox& box, const fs::path& setfont, const fs::path& strace,
                        const fs::path& font) {
  const RunResult run = RunTool(
      box, strace,
      {"-qq", "-o", "trace.txt", "-e", "trace=ioctl", "-e", "inject=ioctl:retval=0:poke_exit=@arg3=02", "-v",
       "-xx", "-s", "2000000", setfont.string(), "-C", "/dev/null", font.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::string trace = box.Read("trace.txt");
  KernelFont loaded;
  // std::regex recurses on long matches: the long arguments are cut out by hand.
  const std::string font_op = "KDFONTOP, {op=KD_FONT_OP_SET, flags=0, ";
  const size_t op_at = trace.find(font_op);
  if (op_at == std::string::npos) {
    ADD_FAILURE() << trace.substr(0, 2000);
    return loaded;
  }
  const std::string head = trace.substr(op_at, 200);
  std::smatch size;
  if (std::regex_search(head, size, std::regex(R"(width=(\d+), height=(\d+), charcount=(\d+), data=")"))) {
    loaded.width = std::stoi(size[1]);
    loaded.height = std::stoi(size[2]);
    loaded.count = std::stoi(size[3]);
  }
  const size_t data_start = trace.find("data=\"", op_at) + 6;
  const std::string escaped = trace.substr(data_start, trace.find('"', data_start) - data_start);
  for (size_t i = 0; i + 4 <= escaped.size(); i += 4) {
    loaded.data += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
  }
  const size_t map_at = trace.find("PIO_UNIMAP, {entry_ct=");
  if (map_at == std::string::npos) return loaded;
  const std::string entries = trace.substr(map_at, trace.find(']', map_at) - map_at);
  const std::regex entry(R"(\{unicode=(0x[0-9a-f]+|\d+), fontpos=(0x[0-9a-f]+|\d+)\})");
  for (auto it = std::sregex_iterator(entries.begin(), entries.end(), entry); it != std::sregex_iterator();
       ++it) {
    loaded.positions.emplace(Number((*it)[1].str()), Number((*it)[2].str()));
  }
  return loaded;
}

}  // namespace testing_support
