#include "platform/console/linux_console.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <memory>

#include "platform/console/console_session.h"
#include "platform/dos/descriptor_io.h"
#include "platform/dos/program.h"
#include "platform/dos/signals.h"

namespace platform {
namespace {

std::unique_ptr<ConsoleDevice> device;
std::unique_ptr<ConsoleSession> session;
int console_fd = -1;
// What a signal handler may look at: set only while the console shows our font.
ConsoleSession* volatile showing = nullptr;

constexpr std::string_view kNotRestoredFromSignal = "The console's font could not be put back.\n";

// Standard input and output, where both are the run's controlling terminal
// (the kernel answers TIOCGSID only for that one): a descriptor of it.
int OpenControllingTerminal() {
  const pid_t session_id = getsid(0);
  if (session_id < 0 || tcgetsid(STDIN_FILENO) != session_id || tcgetsid(STDOUT_FILENO) != session_id)
    return -1;
  return fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
}

void Showing() {
  if (session && session->Showing() && showing == nullptr) {
    showing = session.get();
    // A run in line mode has no back-end that restores on a signal.
    SetEmergencyRestore(RestoreConsoleFromSignal);
  }
}

void OnFontChange() {
  if (!session) return;
  session->FontChanged(TheVga());
  Showing();
}

}  // namespace

void StartConsole() {
  if (session || GetEnvironment("TULKA_CONSOLE") == "off") return;
  console_fd = OpenControllingTerminal();
  if (console_fd < 0) return;
  device = MakeLinuxConsoleDevice(console_fd);
  session = std::make_unique<ConsoleSession>(*device, TheVga().font_generation);
  SetFontChangeHook(OnFontChange);
}

bool TakeConsole() {
  if (!session || !session->Take(TheVga())) return false;
  Showing();
  return true;
}

void SuspendConsole() {
  if (session) session->Suspend();
}

void ResumeConsole() {
  if (session) session->Resume(TheVga());
}

void ConsoleDefaultFontLoaded(const GlyphTable& glyphs) {
  if (session) session->DefaultFontLoaded(glyphs);
}

void EndConsole() {
  if (!session) return;
  SetFontChangeHook(nullptr);
  if (showing != nullptr) SetEmergencyRestore(nullptr);
  showing = nullptr;
  const std::string report = session->End(TheVga(), LastRunError().is_run_error);
  if (!report.empty()) WriteAll(STDERR_FILENO, report + "\n");
  session.reset();
  device.reset();
  close(console_fd);
  console_fd = -1;
}

void RestoreConsoleFromSignal() {
  ConsoleSession* s = showing;
  if (s == nullptr) return;
  showing = nullptr;
  if (s->RestoreFromSignal() != 0) {
    [[maybe_unused]] const ssize_t n =
        write(STDERR_FILENO, kNotRestoredFromSignal.data(), kNotRestoredFromSignal.size());
  }
}

}  // namespace platform
