#pragma once
// Breaks and fatal signals. Ctrl+C, Ctrl+Break, SIGINT, SIGTERM and SIGHUP are
// a break from the keyboard: noted here, and turned into run-time error 255 at
// the next key read, delay or file call. A second break before that, SIGQUIT
// and every crash restore the terminal, discard unfinished files, and then take
// the signal's default action; so do the other signals that end a process by
// default (SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU) unless the
// run started with them ignored. SIGPIPE is ignored: a write to a closed pipe
// fails as a write and is reported as one.

#include <csignal>

namespace platform {

// Sets the action for a signal: the handler (or SIG_DFL, SIG_IGN) with these
// sa_flags and nothing else blocked while it runs. The action it replaces is
// stored in previous when that is given.
void SetSignalAction(int signal_number, void (*handler)(int), int flags,
                     struct sigaction* previous = nullptr);

void InstallBreakHandlers();
bool BreakPending();
// The signals that are a break: a wait that must end at a break blocks them
// across its check of BreakPending and lets them in only inside the wait.
sigset_t BreakSignals();
void ClearBreak();
// Notes a break that did not come as a signal (Ctrl+C read as a key).
void RaiseBreak();

// What a back-end must undo before the process dies of a signal. It runs in a
// signal handler: only async-signal-safe calls.
using EmergencyRestore = void (*)();
void SetEmergencyRestore(EmergencyRestore restore);

}  // namespace platform
