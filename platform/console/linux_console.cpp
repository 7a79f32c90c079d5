#include "platform/console/linux_console.h"

#include <fcntl.h>
#include <sys/stat.h>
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

bool SameCharacterDevice(const struct stat& a, int fd) {
  struct stat b;
  return fstat(fd, &b) == 0 && S_ISCHR(b.st_mode) && b.st_rdev == a.st_rdev;
}

// The controlling terminal, where standard input and output are it too.
int OpenControllingTerminal() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat tty;
  if (fstat(fd, &tty) != 0 || !S_ISCHR(tty.st_mode) || !SameCharacterDevice(tty, STDIN_FILENO) ||
      !SameCharacterDevice(tty, STDOUT_FILENO)) {
    close(fd);
    return -1;
  }
  return fd;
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
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, kNotRestoredFromSignal.data(), kNotRestoredFromSignal.size());
  }
}

}  // namespace platform
