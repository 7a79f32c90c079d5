// The stages of the program's run: what higher rooms add to RunProgram
// around the program's main. Each case runs in a child process, as the
// stages a process adds stay for every later run of it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/dos/dos_error.h"
#include "platform/dos/program.h"

namespace platform {
namespace {

void Say(const char* what) {
  std::fputs(what, stderr);
  std::fputs(" ", stderr);
}

void StartFirst() { Say("start-first"); }
void EndFirst() { Say("end-first"); }
void StartSecond() { Say("start-second"); }
void EndSecond() { Say("end-second"); }
void ExitAction() { Say("exit-action"); }

void MainThatReturns() { Say("main"); }
void MainThatHalts() {
  Say("main");
  Halt(3);
}
void MainWithRunError() {
  Say("main");
  RunError(dos_error::kBreak, "break from the keyboard");
}

struct StageCase {
  const char* name;
  ProgramMain main;
  int exit_code;
};

class ProgramStageTest : public ::testing::TestWithParam<StageCase> {};

// Runs the program with two stages, the first added twice, and ends the
// child with the run's exit status.
[[noreturn]] void RunWithStages(ProgramMain main) {
  AddProgramStage(StartFirst, EndFirst);
  AddProgramStage(StartSecond, EndSecond);
  AddProgramStage(StartFirst, EndFirst);
  SetExitAction(ExitAction);
  char name[] = "stages";
  char* argv[] = {name, nullptr};
  const int code = RunProgram(1, argv, main);
  std::fflush(stderr);
  _exit(code);
}

TEST_P(ProgramStageTest, StagesStartInOrderOnceAndEndInReverseAfterTheExitAction) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunWithStages(GetParam().main), ::testing::ExitedWithCode(GetParam().exit_code),
              "^start-first start-second main exit-action end-second end-first $");
}

INSTANTIATE_TEST_SUITE_P(Ends, ProgramStageTest,
                         ::testing::Values(StageCase{"Return", MainThatReturns, 0},
                                           StageCase{"Halt", MainThatHalts, 3},
                                           StageCase{"RunError", MainWithRunError, dos_error::kBreak}),
                         [](const ::testing::TestParamInfo<StageCase>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
}  // namespace platform
