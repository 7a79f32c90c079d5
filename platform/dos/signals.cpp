#include "platform/dos/signals.h"

#include <csignal>
#include <cstring>

#include "platform/dos/uncommitted_files.h"

namespace platform {
namespace {

constexpr int kBreakSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t break_pending = 0;
EmergencyRestore emergency_restore = nullptr;

[[noreturn]] void DieOf(int signal_number) {
  if (emergency_restore != nullptr) emergency_restore();
  DiscardUncommittedFiles();
  std::signal(signal_number, SIG_DFL);
  // The signal is blocked while its own handler runs; let the raise through.
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal_number);
  sigprocmask(SIG_UNBLOCK, &own, nullptr);
  std::raise(signal_number);
  _Exit(128 + signal_number);
}

void OnBreakSignal(int signal_number) {
  // The program reaches a key read, delay or file call within moments; one that
  // does not answer a second break is taken down.
  if (break_pending != 0) DieOf(signal_number);
  break_pending = 1;
}

void OnFatalSignal(int signal_number) { DieOf(signal_number); }

// No SA_RESTART: a blocked read returns to look at the break.
void Install(int signal_number, void (*handler)(int)) { SetSignalAction(signal_number, handler, 0); }

}  // namespace

void SetSignalAction(int signal_number, void (*handler)(int), int flags, struct sigaction* previous) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal_number, &action, previous);
}

void InstallBreakHandlers() {
  break_pending = 0;
  for (int s : kBreakSignals) Install(s, OnBreakSignal);
  for (int s : {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) Install(s, OnFatalSignal);
  // The other signals whose default is to end the process, where they still
  // have that default: a run started with one ignored keeps it ignored, and a
  // process that hosts the program's code with its own handler (a fuzzer's or
  // a profiler's timer) keeps that handler.
  for (int s : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU}) {
    struct sigaction old;
    if (sigaction(s, nullptr, &old) == 0 && (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_DFL) {
      Install(s, OnFatalSignal);
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  // A file grown past the size limit is a failed write (EFBIG, a full disk to
  // the program), not a death that leaves its temporary file behind.
  std::signal(SIGXFSZ, SIG_IGN);
}

bool BreakPending() { return break_pending != 0; }

sigset_t BreakSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kBreakSignals) sigaddset(&set, s);
  return set;
}

void ClearBreak() { break_pending = 0; }

void RaiseBreak() { break_pending = 1; }

void SetEmergencyRestore(EmergencyRestore restore) { emergency_restore = restore; }

}  // namespace platform
