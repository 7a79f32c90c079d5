// SIGINT, SIGTERM and SIGHUP in the middle of an editing run (headless; the
// terminal back-end's own restoring is tested with it): the run ends with
// run-time error 255, and the font file is exactly as the last save that
// finished left it, with no temporary file beside it. One break also ends a
// run whose line of output waits on a pipe that nobody reads.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/reliability/long_runs.h"
#include "tests/reliability/saved_states.h"
#include "tests/reliability/spawned_program.h"
#include "tests/support/font_fixtures.h"
#include "tests/support/program_run.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::Sandbox;
using testing_support::WriteFile;

// Enough saves that no run ends by itself before its signal comes: some
// twenty seconds of saving.
constexpr int kCycles = 20000;
// The states repeat after two inversions of each glyph of the row.
constexpr int kDistinctStates = 128;
constexpr auto kEndAfterSignal = std::chrono::seconds(20);
constexpr char kBreakLine[] = "Runtime error 255: break from the keyboard";
constexpr char kScriptUsedUp[] = "the key script is used up";

Launch EditingRun(const Sandbox& box, std::string keys) {
  Launch launch;
  launch.program = testing_support::TulkaPath();
  launch.args = {"FONT.FNT"};
  launch.keys = std::move(keys);
  launch.cwd = box.Dir();
  launch.state_dir = box.StateDir();
  return launch;
}

// How long the editor takes to start, make its entry save and end: the
// longest of a few runs without keys. Signals come within about twice that,
// so most find the program at work and some before it is ready.
std::chrono::microseconds StartUpTime(const Sandbox& box) {
  std::chrono::microseconds longest{0};
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    SpawnedProgram program(EditingRun(box, ""));
    program.Wait(kEndAfterSignal);
    longest = std::max(longest, std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now() - start));
  }
  return longest;
}

std::chrono::microseconds RandomDelay(std::mt19937& rng, std::chrono::microseconds low,
                                      std::chrono::microseconds high) {
  return std::chrono::microseconds(std::uniform_int_distribution<long>(low.count(), high.count())(rng));
}

class BreakSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(BreakSignalTest, LeavesTheFileAsLastSaved) {
  const int signal_number = GetParam();
  const std::string original = testing_support::FullFormFile(testing_support::PsfGlyphs("alt-antiq-8x16.psf"),
                                                             testing_support::CommentBytes({"signal test"}));
  Sandbox box;
  WriteFile(box.Path("FONT.FNT"), original);
  const std::chrono::microseconds start_up = StartUpTime(box);
  std::mt19937 rng(static_cast<unsigned>(signal_number));
  int broken = 0, before_handlers = 0, saves_seen = 0;
  for (int run = 0; run < Scaled(30); ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    WriteFile(box.Path("FONT.FNT"), original);
    const fs::path dump = box.Path(".dump");
    fs::remove_all(dump);
    fs::create_directories(dump);
    Launch launch = EditingRun(box, InvertAndSaveKeys(kCycles));
    launch.dump = dump;
    launch.output = box.Path(".out");
    SpawnedProgram program(launch);
    SleepFor(RandomDelay(rng, std::chrono::microseconds(0), 2 * start_up + std::chrono::milliseconds(20)));
    program.Signal(signal_number);
    const Ending ending = program.Wait(kEndAfterSignal);
    ASSERT_FALSE(ending.timed_out) << "still running after the signal";
    const std::string now = ReadFile(box.Path("FONT.FNT"));
    EXPECT_EQ(TemporaryFiles(box.Dir()), std::vector<std::string>{});
    if (ending.signal == signal_number) {
      // Only before the program has set up its handlers: nothing was written.
      EXPECT_TRUE(now == original);
      EXPECT_FALSE(fs::exists(dump / "tones.txt"));
      ++before_handlers;
      continue;
    }
    ASSERT_TRUE(ending.exited) << "ended by signal " << ending.signal;
    const std::string out = ReadFile(launch.output);
    EXPECT_EQ(ending.exit_code, 255) << out;
    // The break itself, not the end of the key script. The report is written
    // over the screen's row, so what follows it on that row is not looked at.
    EXPECT_NE(out.find(kBreakLine), std::string::npos) << out;
    EXPECT_EQ(out.find(kScriptUsedUp), std::string::npos) << out;
    const int written = SavesWritten(ReadFile(dump / "tones.txt"));
    ASSERT_LT(written, kCycles) << "the script ran to its end before the signal";
    EXPECT_TRUE(now == SavedState(original, written))
        << "the file is not the last save (" << written << " saves finished)";
    ++broken;
    saves_seen += written;
  }
  std::printf("%s: %d runs broken off after %d saves in all, %d ended before the handlers were there\n",
              strsignal(signal_number), broken, saves_seen, before_handlers);
  EXPECT_GT(broken, before_handlers);
}

INSTANTIATE_TEST_SUITE_P(Signals, BreakSignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return std::string(sigabbrev_np(param.param));
                         });

// A second break before the program has reached a point that looks for the
// first takes it down at once; the file is still whole and no temporary file
// stays.
TEST(SecondBreakTest, TakesTheProgramDownLeavingTheFileWhole) {
  const std::string original = testing_support::FullFormFile(testing_support::PsfGlyphs("alt-antiq-8x16.psf"),
                                                             testing_support::CommentBytes({"signal test"}));
  const std::vector<std::string> states = SavedStates(original, kDistinctStates);
  Sandbox box;
  WriteFile(box.Path("FONT.FNT"), original);
  const std::chrono::microseconds start_up = StartUpTime(box);
  std::mt19937 rng(11);
  for (int run = 0; run < Scaled(30); ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    WriteFile(box.Path("FONT.FNT"), original);
    SpawnedProgram program(EditingRun(box, InvertAndSaveKeys(kCycles)));
    SleepFor(RandomDelay(rng, start_up, 2 * start_up + std::chrono::milliseconds(20)));
    program.Signal(SIGTERM);
    program.Signal(SIGTERM);
    const Ending ending = program.Wait(kEndAfterSignal);
    ASSERT_FALSE(ending.timed_out);
    EXPECT_TRUE((ending.exited && ending.exit_code == 255) || ending.signal == SIGTERM)
        << "exit " << ending.exit_code << ", signal " << ending.signal;
    EXPECT_TRUE(StateIndex(states, ReadFile(box.Path("FONT.FNT"))).has_value());
    EXPECT_EQ(TemporaryFiles(box.Dir()), std::vector<std::string>{});
  }
}

// A pipe whose reader never reads, filled to the brim: the next write to it
// blocks.
class FullPipe {
 public:
  FullPipe() {
    if (pipe2(ends_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    // The write end goes to the program as its output; it blocks again there.
    fcntl(ends_[1], F_SETFD, 0);
    const int flags = fcntl(ends_[1], F_GETFL);
    fcntl(ends_[1], F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, '.');
    while (write(ends_[1], block.data(), block.size()) > 0) {
    }
    fcntl(ends_[1], F_SETFL, flags);
  }
  ~FullPipe() {
    close(ends_[0]);
    close(ends_[1]);
  }
  FullPipe(const FullPipe&) = delete;
  FullPipe& operator=(const FullPipe&) = delete;

  // The write end as a path the program opens as its output.
  std::filesystem::path WriteEnd() const {
    return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(ends_[1]);
  }

 private:
  int ends_[2] = {-1, -1};
};

// Whether the one child of this test waits on its standard output: inside a
// write to it, or a poll (the program's only poll in these runs is the one
// that waits for its output to take bytes).
bool ChildWaitingOnItsOutput() {
  const std::string self = std::to_string(getpid());
  std::ifstream children("/proc/" + self + "/task/" + self + "/children");
  std::string pid;
  children >> pid;
  std::ifstream syscall("/proc/" + pid + "/syscall");
  std::string number, fd;
  syscall >> number >> fd;
  return (number == std::to_string(SYS_write) && fd == "0x1") || number == std::to_string(SYS_ppoll) ||
         number == std::to_string(SYS_poll);
}

struct BlockedCase {
  const char* name;
  bool editor;  // tulka, else dornavex
  std::vector<std::string> args;
  int signal_number;
};

void PrintTo(const BlockedCase& c, std::ostream* out) { *out << c.name; }

class BlockedOutputTest : public ::testing::TestWithParam<BlockedCase> {};

// Line mode's first line blocks on a full pipe that nobody reads: one break
// ends the run at once, with run-time error 255 and the file untouched.
TEST_P(BlockedOutputTest, OneBreakEndsTheRun) {
  const BlockedCase& c = GetParam();
  const std::string original = testing_support::FullFormFile(
      testing_support::PsfGlyphs("alt-antiq-8x16.psf"), testing_support::CommentBytes({"blocked output"}));
  Sandbox box;
  WriteFile(box.Path("FONT.FNT"), original);
  const FullPipe output;
  Launch launch = EditingRun(box, "");
  if (!c.editor) launch.program = testing_support::DornavexPath();
  launch.args = c.args;
  launch.env = {{"TULKA_DISPLAY", "plain"}};
  launch.output = output.WriteEnd();
  SpawnedProgram program(launch);
  const auto deadline = std::chrono::steady_clock::now() + kEndAfterSignal;
  while (!ChildWaitingOnItsOutput() && std::chrono::steady_clock::now() < deadline)
    SleepFor(std::chrono::milliseconds(5));
  ASSERT_TRUE(ChildWaitingOnItsOutput()) << "the program never blocked on its output";
  SleepFor(std::chrono::milliseconds(50));
  program.Signal(c.signal_number);
  const Ending ending = program.Wait(std::chrono::seconds(5));
  ASSERT_FALSE(ending.timed_out) << "one break did not end the blocked run";
  EXPECT_TRUE(ending.exited) << "ended by signal " << ending.signal;
  EXPECT_EQ(ending.exit_code, 255);
  EXPECT_TRUE(ReadFile(box.Path("FONT.FNT")) == original);
  EXPECT_EQ(TemporaryFiles(box.Dir()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BlockedOutputTest,
    ::testing::Values(BlockedCase{"ConverterUsage", false, {}, SIGTERM},
                      BlockedCase{"ConverterConverting", false, {"FONT.FNT", "OUT.PSF"}, SIGTERM},
                      BlockedCase{"ConverterInterrupt", false, {"FONT.FNT", "OUT.PSF"}, SIGINT},
                      BlockedCase{"EditorBanner", true, {"FONT.FNT"}, SIGTERM},
                      BlockedCase{"EditorHangup", true, {"FONT.FNT"}, SIGHUP}),
    [](const ::testing::TestParamInfo<BlockedCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace reliability
