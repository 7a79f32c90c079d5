// Line mode's lines: a message longer than the screen's 80 columns is one
// line when standard output is a pipe, so scripts can read it whole; on a
// terminal it breaks where the screen's row ends, as the screen shows it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/pty_program.h"

namespace platform {
namespace {

using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::Sandbox;

constexpr char kOpenFailure[] = "Runtime error 2: cannot open ";
constexpr size_t kColumns = 80;

// A path to a file that does not exist, in folders that do, long enough that
// the report is this many characters.
std::string PathForReportOf(const Sandbox& sandbox, size_t length) {
  std::string path(length - (sizeof kOpenFailure - 1), 'n');
  for (size_t slash = 100; slash < path.size(); slash += 100) path[slash] = '/';
  const size_t folder_end = path.rfind('/');
  if (folder_end != std::string::npos)
    std::filesystem::create_directories(sandbox.Path(path.substr(0, folder_end)));
  return path;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

class PipedReportTest : public ::testing::TestWithParam<size_t> {};

// The report of a failed open, as long as the case says, through a pipe: one
// line, and nothing after it, as for a short report.
TEST_P(PipedReportTest, IsOneLine) {
  Sandbox sandbox;
  const std::string name = PathForReportOf(sandbox, GetParam());
  RunOptions options;
  options.args = {name, "OUT.FNT"};
  const RunResult run = sandbox.Dornavex(options);
  EXPECT_EQ(run.exit_code, 2);
  const std::string report = kOpenFailure + name;
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"", "", report})) << run.out;
  // The screen itself still wraps the report at its edge.
  EXPECT_EQ(run.ScreenRow(2), (report + std::string(kColumns, ' ')).substr(0, kColumns));
}

INSTANTIATE_TEST_SUITE_P(Lengths, PipedReportTest, ::testing::Values(79, 80, 81, 159, 160, 161, 400),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                           return std::to_string(param.param) + "Characters";
                         });

// What a run on a terminal wrote there, with the pseudo-terminal's line ends.
// The terminal tells no size, as a serial line does not.
std::string TerminalOutput(const Sandbox& sandbox, const std::vector<std::string>& args) {
  testing_support::Environment env = testing_support::CleanEnvironment(sandbox.StateDir());
  env["TULKA_DISPLAY"] = "plain";
  env["TERM"] = "dumb";  // no colours to look past
  std::vector<std::string> command = {testing_support::DornavexPath().string()};
  command.insert(command.end(), args.begin(), args.end());
  testing_support::PtyProgram run(command, env, sandbox.Dir(), {.columns = 0, .rows = 0});
  std::string output;
  char chunk[4096];
  // To the end of the terminal: the program and its terminal are gone.
  for (long n; (n = run.Read(chunk, sizeof chunk, 60000)) > 0;) output.append(chunk, static_cast<size_t>(n));
  run.Wait(60000);
  return output;
}

TEST(TerminalReportTest, BreaksWhereTheRowEnds) {
  Sandbox sandbox;
  const std::string name = PathForReportOf(sandbox, 100);
  const std::string report = kOpenFailure + name;
  const std::string output = TerminalOutput(sandbox, {name, "OUT.FNT"});
  EXPECT_NE(output.find(report.substr(0, kColumns) + "\r\n" + report.substr(kColumns) + "\r\n"),
            std::string::npos)
      << output;
}

}  // namespace
}  // namespace platform
