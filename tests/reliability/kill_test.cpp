// SIGKILL at random moments while the programs rewrite a font file: the file
// is always the old one or a new one whole, never a part of either. A killed
// process cannot tidy up, so a hidden temporary file of the unfinished write
// may stay beside it; that file is counted and removed between the runs. A
// file rewritten in place (it has a second link) may be caught half written,
// but then the safety copy beside it is a whole save.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fontfile/font_types.h"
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

constexpr auto kRunTimeLimit = std::chrono::seconds(30);

struct KillFigures {
  int runs = 0;
  int killed = 0;       // ended by the SIGKILL, not before it
  int temporaries = 0;  // kills that left the temporary file of a write
  int changed = 0;      // runs after which the file was a new one
  int torn = 0;         // in place: a half-written file beside its whole safety copy
};

void Report(const char* what, const KillFigures& figures) {
  std::printf(
      "%s: %d runs, %d killed, %d left a temporary file, %d left a new file, %d half written with "
      "its safety copy\n",
      what, figures.runs, figures.killed, figures.temporaries, figures.changed, figures.torn);
}

class KillTest : public ::testing::Test {
 protected:
  Launch LaunchOf(const fs::path& program, std::vector<std::string> args, std::string keys = "") const {
    Launch launch;
    launch.program = program;
    launch.args = std::move(args);
    launch.keys = std::move(keys);
    launch.cwd = box_.Dir();
    launch.state_dir = box_.StateDir();
    return launch;
  }

  // Starts the program, kills it after a random delay up to limit, and gives
  // the ending.
  Ending KillAtRandom(const Launch& launch, std::chrono::microseconds limit) {
    SpawnedProgram program(launch);
    SleepFor(std::chrono::microseconds(std::uniform_int_distribution<long>(0, limit.count())(rng_)));
    program.Signal(SIGKILL);
    return program.Wait(kRunTimeLimit);
  }

  // Removes what killed writes left and counts it.
  void CountTemporaries(KillFigures& figures) const {
    const std::vector<std::string> left = TemporaryFiles(box_.Dir());
    if (!left.empty()) ++figures.temporaries;
    for (const std::string& name : left) fs::remove(box_.Path(name));
  }

  // What a killed save left is readable by its owner only, but for a
  // temporary file that was complete and had taken the mode of the file it
  // was about to replace.
  void ExpectPrivateTemporaries(const std::vector<std::string>& states) const {
    for (const std::string& name : TemporaryFiles(box_.Dir())) {
      const fs::perms shared =
          fs::status(box_.Path(name)).permissions() & (fs::perms::group_all | fs::perms::others_all);
      if (shared != fs::perms::none) {
        EXPECT_TRUE(StateIndex(states, ReadFile(box_.Path(name)))) << name;
      }
    }
  }

  // A whole save among the safety copies that killed in-place writes left.
  bool SafetyCopyIsASave(const std::vector<std::string>& states) const {
    for (const std::string& name : TemporaryFiles(box_.Dir())) {
      if (name.find(".tulka-old-") != std::string::npos && StateIndex(states, ReadFile(box_.Path(name)))) {
        return true;
      }
    }
    return false;
  }

  // How long a run lasts when nothing kills it, the longest of a few.
  std::chrono::microseconds Duration(const Launch& launch, const std::function<void()>& reset) const {
    std::chrono::microseconds longest{0};
    for (int i = 0; i < 5; ++i) {
      reset();
      const auto start = std::chrono::steady_clock::now();
      SpawnedProgram program(launch);
      program.Wait(kRunTimeLimit);
      longest = std::max(longest, std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::steady_clock::now() - start));
    }
    return longest;
  }

  Sandbox box_;
  std::mt19937 rng_{7};
};

// Many saves, each of a changed glyph: a kill lands before the first save,
// inside a save or between two, and the file is always one of the saves.
// Each kill comes at a random moment of the time an unkilled run takes (some
// 80 ms on a disk, 20 ms on a memory file system, more when sanitized). With
// a second link to the file every save rewrites it in place.
class KillEditorTest : public KillTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KillEditorTest, EditorSavesAreWholeOrNotThere) {
  const bool in_place = GetParam();
  constexpr int kCycles = 64;
  const std::string original = testing_support::FullFormFile(testing_support::PsfGlyphs("alt-antiq-8x16.psf"),
                                                             testing_support::CommentBytes({"kill test"}));
  const std::vector<std::string> states = SavedStates(original, kCycles);
  const Launch launch = LaunchOf(testing_support::TulkaPath(), {"FONT.FNT"}, InvertAndSaveKeys(kCycles));
  const auto reset = [&] {
    fs::remove(box_.Path("LINK.FNT"));
    WriteFile(box_.Path("FONT.FNT"), original);
    if (in_place) fs::create_hard_link(box_.Path("FONT.FNT"), box_.Path("LINK.FNT"));
  };
  const std::chrono::microseconds duration = Duration(launch, reset);
  ASSERT_TRUE(ReadFile(box_.Path("FONT.FNT")) == states.back()) << "an unkilled run makes every save";
  KillFigures figures;
  for (int run = 0; run < Scaled(300); ++run) {
    reset();
    const Ending ending = KillAtRandom(launch, duration);
    ASSERT_FALSE(ending.timed_out);
    const std::string now = ReadFile(box_.Path("FONT.FNT"));
    const std::optional<size_t> state = StateIndex(states, now);
    if (in_place) {
      ASSERT_TRUE(fs::equivalent(box_.Path("FONT.FNT"), box_.Path("LINK.FNT"))) << "run " << run;
      if (!state.has_value()) {
        ASSERT_TRUE(SafetyCopyIsASave(states))
            << "run " << run << ": a half-written font file without a whole safety copy";
        ++figures.torn;
      }
    } else {
      ASSERT_TRUE(state.has_value()) << "run " << run << ": a font file of " << now.size()
                                     << " bytes that no save wrote";
    }
    ++figures.runs;
    if (ending.signal == SIGKILL) ++figures.killed;
    if (state.value_or(1) > 0) ++figures.changed;
    ExpectPrivateTemporaries(states);
    CountTemporaries(figures);
  }
  Report(in_place ? "editor, in place" : "editor", figures);
  // Kills that all came before the first save, or after the last, would show
  // nothing.
  EXPECT_GT(figures.changed, 0);
  EXPECT_GT(figures.killed, 0);
}

INSTANTIATE_TEST_SUITE_P(Saves, KillEditorTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "InPlace" : "ByRename";
                         });

TEST_F(KillTest, JoinLeavesTheOldFileOrTheJoinedOne) {
  const std::string full_glyphs = testing_support::PsfGlyphs("alt-antiq-8x16.psf");
  const std::string half_glyphs = testing_support::PsfGlyphs("Cyr_a8x16.psf");
  const std::string old_full = testing_support::ShortFormFile(full_glyphs);
  const std::string half = testing_support::ShortFormFile(half_glyphs).substr(0, fontfile::kOldFormBytes);
  const std::string joined = testing_support::ShortFormFile(full_glyphs.substr(0, fontfile::kHalfFontBytes) +
                                                            half_glyphs.substr(0, fontfile::kHalfFontBytes));
  WriteFile(box_.Path("HALF.FNT"), half);
  const Launch launch = LaunchOf(testing_support::TulkaPath(), {"/Join", "HALF.FNT", "FULL.FNT"});
  const auto reset = [&] { WriteFile(box_.Path("FULL.FNT"), old_full); };
  const std::chrono::microseconds duration = Duration(launch, reset);
  ASSERT_TRUE(ReadFile(box_.Path("FULL.FNT")) == joined) << "an unkilled join joins";
  KillFigures figures;
  for (int run = 0; run < Scaled(300); ++run) {
    reset();
    const Ending ending = KillAtRandom(launch, duration);
    ASSERT_FALSE(ending.timed_out);
    const std::string now = ReadFile(box_.Path("FULL.FNT"));
    ASSERT_TRUE(now == old_full || now == joined)
        << "run " << run << ": a file of " << now.size() << " bytes";
    ASSERT_TRUE(ReadFile(box_.Path("HALF.FNT")) == half);
    ++figures.runs;
    if (ending.signal == SIGKILL) ++figures.killed;
    if (now == joined) ++figures.changed;
    CountTemporaries(figures);
  }
  Report("join", figures);
  EXPECT_GT(figures.killed, 0);
}

// Both directions, each over an output that already holds another font.
TEST_F(KillTest, ConverterLeavesTheOldOutputOrTheWholeNewOne) {
  const std::string glyphs = testing_support::PsfGlyphs("alt-antiq-8x16.psf");
  const std::string other = testing_support::PsfGlyphs("Cyr_a8x16.psf");
  struct Direction {
    const char* what;
    std::string input, old_output, new_output;
  };
  const Direction directions[] = {
      {"to native", glyphs, testing_support::ShortFormFile(other), testing_support::ShortFormFile(glyphs)},
      {"to DOS", testing_support::ShortFormFile(glyphs), other, glyphs},
  };
  for (const Direction& direction : directions) {
    SCOPED_TRACE(direction.what);
    WriteFile(box_.Path("font.in"), direction.input);
    const Launch launch = LaunchOf(testing_support::DornavexPath(), {"font.in", "font.out"});
    const auto reset = [&] { WriteFile(box_.Path("font.out"), direction.old_output); };
    const std::chrono::microseconds duration = Duration(launch, reset);
    ASSERT_TRUE(ReadFile(box_.Path("font.out")) == direction.new_output) << "an unkilled run converts";
    KillFigures figures;
    for (int run = 0; run < Scaled(150); ++run) {
      reset();
      const Ending ending = KillAtRandom(launch, duration);
      ASSERT_FALSE(ending.timed_out);
      const std::string now = ReadFile(box_.Path("font.out"));
      ASSERT_TRUE(now == direction.old_output || now == direction.new_output)
          << "run " << run << ": an output of " << now.size() << " bytes";
      ASSERT_TRUE(ReadFile(box_.Path("font.in")) == direction.input);
      ++figures.runs;
      if (ending.signal == SIGKILL) ++figures.killed;
      if (now == direction.new_output) ++figures.changed;
      CountTemporaries(figures);
    }
    Report(direction.what, figures);
    EXPECT_GT(figures.killed, 0);
  }
}

// The names of the safety copies left beside the file.
std::vector<std::string> SafetyCopies(const fs::path& folder) {
  std::vector<std::string> copies;
  for (const std::string& name : TemporaryFiles(folder)) {
    if (name.find(".tulka-old-") != std::string::npos) copies.push_back(name);
  }
  return copies;
}

// A kill between the write in place and the truncation (strace kills the
// converter at its ftruncate) leaves the new bytes followed by the old tail,
// and the whole old file in the safety copy beside it. The next open of the
// file by the editor, or the converter's next creation of it, puts the copy
// back first; the editor says so after its run.
TEST(KillInPlaceTest, ALeftoverSafetyCopyIsPutBackAtTheNextOpen) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const std::string glyphs = testing_support::PsfGlyphs("alt-antiq-8x16.psf");
  const std::string old_file = testing_support::FullFormFile(testing_support::PsfGlyphs("Cyr_a8x16.psf"),
                                                             testing_support::CommentBytes({"old"}));
  const std::string converted = testing_support::ShortFormFile(glyphs);
  for (const bool editor_next : {true, false}) {
    SCOPED_TRACE(editor_next ? "the editor opens it next" : "the converter creates it next");
    Sandbox box;
    box.Write("b.dos", glyphs);
    box.Write("t.fnt", old_file);
    fs::create_hard_link(box.Path("t.fnt"), box.Path("link.fnt"));
    testing_support::RunOptions killed;
    killed.args = {"-f",
                   "-o",
                   "/dev/null",
                   "-e",
                   "trace=ftruncate",
                   "-e",
                   "inject=ftruncate:signal=SIGKILL",
                   testing_support::DornavexPath().string(),
                   "b.dos",
                   "t.fnt"};
    // A sanitized program runs without the leak checker, which does not work
    // under ptrace.
    const char* asan = std::getenv("ASAN_OPTIONS");
    killed.env = {{"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0"}};
    box.Run("/usr/bin/strace", killed);
    const std::string torn = box.Read("t.fnt");
    ASSERT_EQ(torn.size(), old_file.size());
    ASSERT_TRUE(torn.substr(0, converted.size()) == converted) << "the kill came after the write";
    ASSERT_EQ(SafetyCopies(box.Dir()).size(), 1u);

    testing_support::RunOptions next;
    next.args = editor_next ? std::vector<std::string>{"t.fnt", "/S", "/N"}
                            : std::vector<std::string>{"b.dos", "t.fnt"};
    next.keys = "<Esc><Esc>";
    const testing_support::RunResult run = editor_next ? box.Tulka(next) : box.Dornavex(next);
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_TRUE(box.Read("t.fnt") == (editor_next ? old_file : converted));
    EXPECT_NE(run.out.find("t.fnt was put back as it was before a save that did not finish.\n"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(fs::equivalent(box.Path("t.fnt"), box.Path("link.fnt")));
    EXPECT_EQ(SafetyCopies(box.Dir()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace reliability
