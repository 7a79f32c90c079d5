// Random keys through the whole editor, headless: many runs, each from its
// own seed, each a script of a few thousand keys drawn to fit the screen that
// reads them. No run may crash, hang or end otherwise than its script says,
// and after every run the font file is a whole native file.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/reliability/long_runs.h"
#include "tests/reliability/saved_states.h"
#include "tests/reliability/soak_keys.h"
#include "tests/reliability/spawned_program.h"
#include "tests/support/program_run.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::Sandbox;

constexpr auto kRunTimeLimit = std::chrono::seconds(60);
// The end of the key script is a break from the keyboard. The report is
// written in whatever window the screen had confined output to (the sample
// text box wraps it), so only its start is looked for.
constexpr char kScriptUsedUp[] = "Runtime error 255";
constexpr char kFarewell[] = "Thank You for using Quorvantel Software's software !";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

uint32_t FirstSeed() {
  const char* value = std::getenv("TULKA_SOAK_SEED");
  return value != nullptr ? static_cast<uint32_t>(std::strtoul(value, nullptr, 10)) : 1;
}

TEST(KeySoakTest, RandomKeysNeverCrashHangOrSpoilTheFont) {
  const int wanted_keys = Scaled(100000);
  const uint32_t first_seed = FirstSeed();
  Sandbox box;
  const fs::path font = box.Path("FONT.FNT");
  long long read_keys = 0;
  int runs = 0, dialogues = 0;
  std::array<long long, kScreenCount> entered{};
  for (uint32_t seed = first_seed; read_keys < wanted_keys; ++seed, ++runs) {
    const SoakRun run = MakeSoakRun(seed, 1000, 4000);
    SCOPED_TRACE("seed " + std::to_string(seed) + " (TULKA_SOAK_SEED=" + std::to_string(seed) +
                 " repeats it)");
    if (run.fresh_file) fs::remove(font);
    Launch launch;
    launch.program = testing_support::TulkaPath();
    launch.args = run.args;
    launch.keys = run.script;
    launch.cwd = box.Dir();
    launch.state_dir = box.StateDir();
    launch.output = box.Path(".out");
    SpawnedProgram program(launch);
    const Ending ending = program.Wait(kRunTimeLimit);
    const std::string out = ReadFile(launch.output);

    ASSERT_FALSE(ending.timed_out) << "hung; script in " << box.Path(".script");
    ASSERT_TRUE(ending.exited) << "ended by signal " << ending.signal << "\n" << out;
    if (run.answers_dialogue) {
      const bool farewell = ending.exit_code == 0 && Contains(out, kFarewell);
      const bool used_up = ending.exit_code == 255 && Contains(out, kScriptUsedUp);
      EXPECT_TRUE(farewell || used_up) << "exit " << ending.exit_code << "\n" << out;
      ++dialogues;
    } else {
      // Every key of the body is read, and none of them leaves the table.
      EXPECT_EQ(ending.exit_code, 255) << out;
      EXPECT_TRUE(Contains(out, kScriptUsedUp)) << out;
    }
    const std::string bytes = ReadFile(font);
    EXPECT_TRUE(IsWholeNativeFile(bytes)) << "font file of " << bytes.size() << " bytes";
    EXPECT_EQ(TemporaryFiles(box.Dir()), std::vector<std::string>{});
    if (HasFailure()) {
      testing_support::WriteFile(box.Path(".script"), run.script);
      FAIL() << "stopped at the first failing run";
    }
    read_keys += run.read_keys;
    for (size_t i = 0; i < kScreenCount; ++i) entered[i] += run.entered[i];
  }
  // The draw reaches every screen; a soak that never left the table would
  // prove little.
  for (size_t i = 1; i < kScreenCount; ++i) EXPECT_GT(entered[i], 0) << "screen " << i << " never entered";
  std::printf(
      "key soak: %d runs from seed %u, %lld keys read, %d closing dialogues; entered: glyph editor %lld, "
      "sample text %lld, information box %lld\n",
      runs, first_seed, read_keys, dialogues, entered[1], entered[2], entered[3]);
  RecordProperty("runs", runs);
  RecordProperty("keys", static_cast<int>(read_keys));
}

}  // namespace
}  // namespace reliability
