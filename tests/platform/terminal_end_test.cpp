// Every way a run on a terminal ends (its own end, a run-time error, Ctrl+C,
// the signals, a crash, a second break while busy) gives the terminal back
// as the shell had it, with the exit status or signal the end calls for.

#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <ostream>
#include <string>

#include "tests/support/pty_run.h"
#include "tests/support/terminal_probe.h"

namespace platform {
namespace {

using testing_support::Ending;
using testing_support::ExpectTerminalGivenBack;
using testing_support::Probe;
using testing_support::ProbeReady;
using testing_support::PtyRun;

// How a run ends, and what it must end with.
struct EndCase {
  const char* name;
  std::function<void(PtyRun&)> end;
  int exit_code;
  int signal;
  bool rows_left;  // the normal end and run-time errors write the rows left
};

void PrintTo(const EndCase& end_case, std::ostream* out) { *out << end_case.name; }

class TerminalEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(TerminalEndTest, TheTerminalIsGivenBack) {
  PtyRun run(Probe());
  ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); }));
  GetParam().end(run);
  const Ending ending = run.Finish();
  EXPECT_EQ(ending.exit_code, GetParam().exit_code);
  EXPECT_EQ(ending.signal, GetParam().signal);
  ExpectTerminalGivenBack(run, ending);
  EXPECT_EQ(ProbeReady(run.screen()), GetParam().rows_left);
}

void SendKey(PtyRun& run, const char* bytes) { run.Send(bytes); }
void WaitThenSignal(PtyRun& run, int signal_number) {
  run.WaitFor([&] { return run.screen().RowHas(9, "busy"); });
  run.Signal(signal_number);
  // The second comes once the first has reached the handler, which notes the break.
  PtyRun::WaitUnread([&] { return !run.SignalPending(signal_number); });
  run.Signal(signal_number);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, TerminalEndTest,
    ::testing::Values(EndCase{"Normal", [](PtyRun& run) { SendKey(run, "q"); }, 0, 0, true},
                      EndCase{"RunTimeError", [](PtyRun& run) { SendKey(run, "e"); }, 201, 0, true},
                      EndCase{"CtrlC", [](PtyRun& run) { SendKey(run, "\x03"); }, 255, 0, true},
                      EndCase{"Sigint", [](PtyRun& run) { run.Signal(SIGINT); }, 255, 0, true},
                      EndCase{"Sigterm", [](PtyRun& run) { run.Signal(SIGTERM); }, 255, 0, true},
                      EndCase{"Sighup", [](PtyRun& run) { run.Signal(SIGHUP); }, 255, 0, true},
                      EndCase{"Sigquit", [](PtyRun& run) { run.Signal(SIGQUIT); }, -1, SIGQUIT, false},
                      EndCase{"Sigusr1", [](PtyRun& run) { run.Signal(SIGUSR1); }, -1, SIGUSR1, false},
                      EndCase{"Sigusr2", [](PtyRun& run) { run.Signal(SIGUSR2); }, -1, SIGUSR2, false},
                      EndCase{"Sigalrm", [](PtyRun& run) { run.Signal(SIGALRM); }, -1, SIGALRM, false},
                      EndCase{"Sigvtalrm", [](PtyRun& run) { run.Signal(SIGVTALRM); }, -1, SIGVTALRM, false},
                      EndCase{"Sigprof", [](PtyRun& run) { run.Signal(SIGPROF); }, -1, SIGPROF, false},
                      EndCase{"Sigxcpu", [](PtyRun& run) { run.Signal(SIGXCPU); }, -1, SIGXCPU, false},
                      EndCase{"SigpipeIsIgnored",
                              [](PtyRun& run) {
                                run.Signal(SIGPIPE);
                                SendKey(run, "q");
                              },
                              0, 0, true},
                      EndCase{"Crash", [](PtyRun& run) { SendKey(run, "s"); }, -1, SIGSEGV, false},
                      EndCase{"SecondBreakWhileBusy",
                              [](PtyRun& run) {
                                SendKey(run, "b");
                                WaitThenSignal(run, SIGINT);
                              },
                              -1, SIGINT, false}),
    [](const ::testing::TestParamInfo<EndCase>& end_case) { return std::string(end_case.param.name); });

}  // namespace
}  // namespace platform
