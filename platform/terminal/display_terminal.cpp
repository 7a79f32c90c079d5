// The terminal back-end: raw mode and the alternate screen of the terminal on
// standard input and output while the run owns the screen, the adapter drawn
// there cell by cell (platform/terminal_output.h), keys decoded from what the
// terminal sends (platform/terminal_keys.h). The terminal is given back on
// every end: End for a normal end and a run-time error, a prebuilt restore for
// the signals that kill the process, and for a suspension until it resumes.
// Ctrl+Z (the terminal's suspend character) suspends the run as it suspends
// any program in a shell with job control; without job control it is the
// DOS character 26.
//
// Waiting is blocking: ppoll on standard input with the watched signals
// unblocked only inside it, so a signal cannot slip in between the check of
// its flag and the wait. Nothing is written while the run waits for a key.
// While the terminal is smaller than the screen it shows a message, and the
// keys typed then are dropped (Ctrl+C still ends the run).

#include "platform/terminal/display_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/console/linux_console.h"
#include "platform/dos/descriptor_io.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/program.h"
#include "platform/dos/signals.h"
#include "platform/dos/sleep.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/speaker.h"
#include "platform/terminal/terminal_graphics.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_settings.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// How long after an ESC byte with nothing following it counts as the Esc key.
constexpr int kEscTimeoutMilliseconds = 40;
// How long the end of a run waits for the answer to the start's query, so
// that it does not land in the shell.
constexpr int kReplyWaitMilliseconds = 200;
// While pixels are drawn, a frame that follows a key asks the device
// attributes again, at most this often, and a terminal that has not answered
// in the time after gets text: it is not there any more, or not the same.
// Only frames of keys ask, so an idle screen writes nothing for it.
constexpr int kCheckIntervalMilliseconds = 1000;
constexpr int kCheckTimeoutMilliseconds = 2000;

volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t suspend_requested = 0;
volatile std::sig_atomic_t continued = 0;

void OnResize(int) { resized = 1; }
void OnSuspend(int) { suspend_requested = 1; }
void OnContinue(int) { continued = 1; }

// What a dying process writes to give the terminal back, prepared beforehand:
// the handler may only write, set the terminal's modes and flush its input.
struct EmergencyRestoreData {
  termios saved{};
  char plain[96] = {};
  size_t plain_length = 0;
  char with_protocol[96] = {};
  size_t with_protocol_length = 0;
};
EmergencyRestoreData emergency;
volatile std::sig_atomic_t emergency_protocol = 0;

void CopyInto(char (&buffer)[96], size_t& length, const std::string& bytes) {
  length = std::min(bytes.size(), sizeof buffer);
  std::memcpy(buffer, bytes.data(), length);
}

// The frame still waiting in the terminal's queue is dropped, so the restore
// has room even where the terminal stopped reading, and it is written without
// blocking: a dying run never hangs on its terminal.
void RestoreTerminalFromSignal() {
  tcflush(STDOUT_FILENO, TCOFLUSH);
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  if (flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
  if (emergency_protocol != 0) {
    [[maybe_unused]] const ssize_t n =
        write(STDOUT_FILENO, emergency.with_protocol, emergency.with_protocol_length);
  } else {
    [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, emergency.plain, emergency.plain_length);
  }
  if (flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, flags);
  tcsetattr(STDIN_FILENO, TCSANOW, &emergency.saved);
  tcflush(STDIN_FILENO, TCIFLUSH);
  RestoreConsoleFromSignal();
}

// Ends what a dropped frame may have cut in the middle, before anything else
// is written, so the terminal takes the next bytes as they are. In UTF-8 a
// no-break space ends a cut character (a replacement glyph and a blank, on
// the screen about to be left; a character beyond ASCII, as a terminal may
// keep a cut character pending over ASCII) or goes into a cut escape
// sequence or control string, which CAN then aborts.
std::string EndOfCutFrame(const TerminalCharset& charset) {
  return charset.IsUtf8() ? "\xC2\xA0\x18" : "\x18";
}

termios RawModeOf(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON | PARMRK);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  // ISIG off: Ctrl+C, Ctrl+\ and Ctrl+Z arrive as keys.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// A terminal that stops reading (held with Ctrl+S, hung) blocks the write, and
// a run blocked there cannot look at a break: so a break ends the write (the
// signal interrupts it), the rest is dropped and the run ends at its next
// check. With the terminal gone nothing more can be shown, and there is no
// one to tell. False when the bytes were not all written.
bool WriteUnlessBreak(std::string_view bytes) {
  while (!bytes.empty() && !BreakPending()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      poll(&out, 1, 100);
    } else if (n < 0 && errno != EINTR) {
      return true;
    }
  }
  return bytes.empty();
}

// The keys as this terminal is set up: its erase character, and its suspend
// character where the run can be suspended: SIGTSTP not ignored, and the run
// in a job of its own, as a shell with job control starts it (in the process
// group of the session's leader a stop signal would be discarded).
KeyConventions ConventionsOf(const termios& saved, const TerminalCharset& charset) {
  KeyConventions conventions;
  conventions.erase = saved.c_cc[VERASE] == 8 ? 8 : 0x7F;
  struct sigaction tstp;
  sigaction(SIGTSTP, nullptr, &tstp);
  const bool job_control = tstp.sa_handler != SIG_IGN && getpgrp() != getsid(0);
  const cc_t suspend = saved.c_cc[VSUSP];
  if (job_control && suspend != _POSIX_VDISABLE && suspend < 0x20) conventions.suspend = suspend;
  conventions.charset = &charset;
  return conventions;
}

bool WatchedSignalPending() {
  return resized != 0 || suspend_requested != 0 || continued != 0 || BreakPending();
}

enum class Wakeup { kInput, kTimeout, kSignal };

// Waits for input, a signal or the timeout (negative: none).
Wakeup WaitForInput(int timeout_milliseconds) {
  sigset_t watched;
  sigset_t previous;
  sigemptyset(&watched);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT}) sigaddset(&watched, s);
  sigprocmask(SIG_BLOCK, &watched, &previous);
  if (WatchedSignalPending()) {
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return Wakeup::kSignal;
  }
  pollfd in{STDIN_FILENO, POLLIN, 0};
  const timespec timeout = MillisecondsToTimespec(timeout_milliseconds);
  const int ready = ppoll(&in, 1, timeout_milliseconds < 0 ? nullptr : &timeout, &previous);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (ready < 0) return Wakeup::kSignal;
  return ready == 0 ? Wakeup::kTimeout : Wakeup::kInput;
}

int MillisecondsUntil(Clock::time_point when) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
  return static_cast<int>(std::max<decltype(left)>(0, left));
}

// The bell of character 7 is the terminal's own, so it sounds where the user
// sits, over SSH too; it goes out with the next frame. A terminal has no tone
// generator, and a sound device of the machine the program runs on may be
// another machine's, so tones stay silent (their delays keep their time).
class TerminalBell final : public AudioOutput {
 public:
  void Tone(int) override {}
  void Off() override {}
  void Beep() override { ++pending; }
  int pending = 0;  // bells rung since the last frame
};

// On a Linux console that shows the adapter's font, each cell is written as
// its font position, which needs no Unicode map.
TerminalCapabilities OnConsole(TerminalCapabilities capabilities) {
  capabilities.direct_to_font = TakeConsole();
  return capabilities;
}

class TerminalBackend final : public DisplayBackend {
 public:
  TerminalBackend(const termios& saved, const TerminalSettings& settings);

  void Begin(const Vga& vga) override;
  void Present(const Vga& vga) override;
  void WaitForKeys(const Vga& vga) override;
  void Delay(const Vga& vga, int milliseconds) override;
  void End(const Vga&) override;

 private:
  void InstallHandlers();
  // Other reads and writes go on after these signals; ppoll still wakes.
  static void Install(int signal_number, void (*handler)(int), struct sigaction* old);
  void RestoreHandlers();
  void ReadSize();
  // Acts on the signals that came since the last look: a suspension, a
  // resumption, a resize. The next frame then draws what is needed.
  void HandleSignals();
  const TerminalCapabilities& Capabilities() const { return screen_.Capabilities(); }
  // A frame a break cut short leaves the terminal unknown: drawn anew should
  // the run go on.
  void Write(std::string_view bytes);
  // Gives the terminal back and stops as SIGTSTP would have stopped the run.
  void Suspend();
  // Takes the terminal again after a stop: raw mode, the alternate screen,
  // the keyboard protocol, and everything drawn anew.
  void Resume();
  void Draw(const Vga& vga);
  // The device attributes asked again after a key, when due (see
  // kCheckIntervalMilliseconds); empty when not.
  std::string CheckStillAnswering();
  // A check unanswered in time: text. The answer, should it come later,
  // brings the pixels back as the start's late answer does.
  void NoticeSilence();
  // A wait's timeout shortened to the next blink of a picture, or to the
  // end of a check's time.
  int WithBlink(const Vga& vga, int timeout_milliseconds) const;
  void PrepareEmergencyRestore();
  // Reads what standard input has. The end of the terminal is a break from
  // the keyboard, as the end of standard input is in the plain back-end.
  void ReadInput();
  Clock::time_point EscDeadline() const;
  // Turns the input read so far into keys, and acts on the terminal's
  // answers; true when a key went into the keyboard buffer or Ctrl+C raised
  // a break. Without a screen (the run is ending) keys are dropped.
  bool Decode(bool timed_out, const Vga* vga);
  bool Decode(bool timed_out, const Vga& vga) { return Decode(timed_out, &vga); }
  // GNU screen answered, under another terminal's COLORTERM.
  void LeaveTrueColour();
  void EnableKeyboardProtocol();
  // Reads and decodes, for a short while, until the device attributes have
  // answered.
  void AwaitReply(const Vga& vga);
  // Reads, for a short while, until the answer to the query has come.
  void DrainReply();

  const TerminalSettings settings_;
  const termios saved_;
  const termios raw_ = RawModeOf(saved_);
  const TerminalCharset charset_;
  const KeyConventions conventions_;
  TerminalScreen screen_;
  TerminalGraphics graphics_;
  TerminalBell bell_;
  std::string input_;  // bytes read and not yet decoded
  Clock::time_point last_input_{};
  bool frame_cut_ = false;        // a break cut a write short
  bool awaiting_reply_ = false;   // the device attributes have not answered yet
  bool checking_ = false;         // and were asked by CheckStillAnswering
  bool key_since_check_ = false;  // a key came since the last check
  Clock::time_point last_check_{};
  bool started_ = false;            // Begin has waited for the answers
  bool keyboard_protocol_ = false;  // the terminal has kitty's keyboard protocol
  bool protocol_pushed_ = false;    // and it is on
  struct sigaction old_winch_ {};
  struct sigaction old_cont_ {};
  struct sigaction old_tstp_ {};
};

TerminalBackend::TerminalBackend(const termios& saved, const TerminalSettings& settings)
    : settings_(settings),
      saved_(saved),
      charset_(TerminalCharset::ForLocale(settings.locale)),
      conventions_(ConventionsOf(saved, charset_)),
      screen_(OnConsole(CapabilitiesFor(settings.term, settings.colorterm, settings.sty)), charset_),
      graphics_(GraphicsChoiceFor(settings.graphics, settings.term, settings.in_tmux, settings.InScreen())) {}

void TerminalBackend::Begin(const Vga& vga) {
  emergency.saved = saved_;
  PrepareEmergencyRestore();
  emergency_protocol = 0;
  SetEmergencyRestore(RestoreTerminalFromSignal);
  InstallHandlers();
  tcsetattr(STDIN_FILENO, TCSANOW, &raw_);
  Write(EnterSequence(Capabilities()) + graphics_.Ask() + std::string(kTerminalQueries));
  awaiting_reply_ = true;
  ReadSize();
  // The first frame waits a moment for the answer, to be drawn as pixels.
  if (graphics_.Asking()) AwaitReply(vga);
  if (awaiting_reply_) {
    graphics_.Unanswered();
    PrepareEmergencyRestore();
  }
  started_ = true;
  SetAudioOutput(&bell_);
  StartSoundDevice(&bell_);
}

void TerminalBackend::Present(const Vga& vga) {
  HandleSignals();
  Draw(vga);
}

void TerminalBackend::WaitForKeys(const Vga& vga) {
  Present(vga);
  while (!Decode(false, vga) && !BreakPending()) {
    switch (WaitForInput(WithBlink(vga, input_.empty() ? -1 : MillisecondsUntil(EscDeadline())))) {
      case Wakeup::kSignal: Present(vga); break;
      case Wakeup::kTimeout:
        if (!input_.empty() && Clock::now() >= EscDeadline() && Decode(true, vga)) return;
        Present(vga);  // a blink
        break;
      case Wakeup::kInput: ReadInput(); break;
    }
  }
}

void TerminalBackend::Delay(const Vga& vga, int milliseconds) {
  Present(vga);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (!BreakPending() && Clock::now() < deadline) {
    const int left = MillisecondsUntil(deadline);
    switch (WaitForInput(
        WithBlink(vga, input_.empty() ? left : std::min(left, MillisecondsUntil(EscDeadline()))))) {
      case Wakeup::kSignal: Present(vga); break;
      case Wakeup::kTimeout:
        if (!input_.empty() && Clock::now() >= EscDeadline()) Decode(true, vga);
        Present(vga);  // a blink
        break;
      case Wakeup::kInput:
        ReadInput();
        Decode(false, vga);
        break;
    }
  }
}

void TerminalBackend::End(const Vga&) {
  StopSoundDevice();
  SetAudioOutput(nullptr);
  if (awaiting_reply_) DrainReply();
  // What is still queued of a frame a break cut short is dropped, so that
  // the terminal's modes come back even where it stopped reading.
  if (frame_cut_) tcflush(STDOUT_FILENO, TCOFLUSH);
  platform::WriteAll(STDOUT_FILENO, (frame_cut_ ? EndOfCutFrame(charset_) : "") + graphics_.Remove() +
                                        LeaveSequence(Capabilities(), protocol_pushed_));
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  // Said once the screen is the shell's again, where it stays to be read.
  platform::WriteAll(STDERR_FILENO, GraphicsChoiceNote(settings_.graphics, settings_.term, settings_.in_tmux,
                                                       settings_.InScreen()));
  // What the terminal or the user sent that the run did not read stays out
  // of the shell.
  tcflush(STDIN_FILENO, TCIFLUSH);
  SetEmergencyRestore(nullptr);
  RestoreHandlers();
}

void TerminalBackend::InstallHandlers() {
  Install(SIGWINCH, OnResize, &old_winch_);
  Install(SIGCONT, OnContinue, &old_cont_);
  // A run started with suspension ignored (no job control) keeps it so.
  sigaction(SIGTSTP, nullptr, &old_tstp_);
  if (old_tstp_.sa_handler != SIG_IGN) Install(SIGTSTP, OnSuspend, &old_tstp_);
  resized = 0;
  suspend_requested = 0;
  continued = 0;
}

void TerminalBackend::Install(int signal_number, void (*handler)(int), struct sigaction* old) {
  SetSignalAction(signal_number, handler, SA_RESTART, old);
}

void TerminalBackend::RestoreHandlers() {
  sigaction(SIGWINCH, &old_winch_, nullptr);
  sigaction(SIGCONT, &old_cont_, nullptr);
  sigaction(SIGTSTP, &old_tstp_, nullptr);
}

void TerminalBackend::ReadSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    screen_.Resize(size.ws_col, size.ws_row);
    graphics_.Resize(size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel);
  } else {
    screen_.Resize(kScreenColumns, kScreenRows);
    graphics_.Resize(kScreenColumns, kScreenRows, 0, 0);
  }
}

void TerminalBackend::HandleSignals() {
  if (suspend_requested != 0) {
    suspend_requested = 0;
    Suspend();
  }
  if (continued != 0) {
    continued = 0;
    Resume();
  }
  if (resized != 0) {
    resized = 0;
    ReadSize();
  }
}

void TerminalBackend::Write(std::string_view bytes) {
  if (WriteUnlessBreak(bytes)) return;
  frame_cut_ = true;
  screen_.Invalidate();
}

void TerminalBackend::Suspend() {
  Write(graphics_.Remove() + LeaveSequence(Capabilities(), protocol_pushed_));
  protocol_pushed_ = false;
  emergency_protocol = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  SuspendConsole();
  struct sigaction ours;
  SetSignalAction(SIGTSTP, SIG_DFL, 0, &ours);
  raise(SIGTSTP);  // stops here; a group without job control is not stopped
  sigaction(SIGTSTP, &ours, nullptr);
  continued = 1;
}

void TerminalBackend::Resume() {
  ResumeConsole();
  tcsetattr(STDIN_FILENO, TCSANOW, &raw_);
  std::string out = EnterSequence(Capabilities());
  if (keyboard_protocol_ && !protocol_pushed_) {
    out += kKeyboardProtocolPush;
    protocol_pushed_ = true;
    emergency_protocol = 1;
  }
  // The terminal may have changed meanwhile: text until it answers again.
  out += graphics_.Ask();
  out += kTerminalQueries;
  awaiting_reply_ = true;
  checking_ = false;
  Write(out);
  screen_.Invalidate();
  graphics_.Invalidate();
  ReadSize();
}

void TerminalBackend::Draw(const Vga& vga) {
  std::string out;
  out.append(static_cast<size_t>(bell_.pending), '\a');
  bell_.pending = 0;
  NoticeSilence();
  out += graphics_.Frame(vga, screen_);
  if (out.empty()) return;
  out += CheckStillAnswering();
  Write(out);
  graphics_.Prepare();  // after the write, so that the key's bytes wait for none of it
}

std::string TerminalBackend::CheckStillAnswering() {
  const Clock::time_point now = Clock::now();
  const bool due = key_since_check_ && !awaiting_reply_ && graphics_.DrawingPixels() &&
                   graphics_.ByAnswer() &&
                   now >= last_check_ + std::chrono::milliseconds(kCheckIntervalMilliseconds);
  if (!due) return {};
  key_since_check_ = false;
  awaiting_reply_ = true;
  checking_ = true;
  last_check_ = now;
  return "\x1b[c";
}

void TerminalBackend::NoticeSilence() {
  if (!checking_ || Clock::now() < last_check_ + std::chrono::milliseconds(kCheckTimeoutMilliseconds)) return;
  checking_ = false;
  graphics_.Unanswered();
  PrepareEmergencyRestore();
}

int TerminalBackend::WithBlink(const Vga& vga, int timeout_milliseconds) const {
  int wake = graphics_.MillisecondsToNextBlink(vga);
  if (checking_) {
    const int check = MillisecondsUntil(last_check_ + std::chrono::milliseconds(kCheckTimeoutMilliseconds));
    wake = wake < 0 ? check : std::min(wake, check);
  }
  if (wake < 0) return timeout_milliseconds;
  return timeout_milliseconds < 0 ? wake : std::min(timeout_milliseconds, wake);
}

void TerminalBackend::PrepareEmergencyRestore() {
  // The dying run drops its queued frame wherever the terminal had read to.
  const std::string remove = EndOfCutFrame(charset_) + graphics_.RemoveSequence();
  CopyInto(emergency.plain, emergency.plain_length, remove + LeaveSequence(Capabilities(), false));
  CopyInto(emergency.with_protocol, emergency.with_protocol_length,
           remove + LeaveSequence(Capabilities(), true));
}

void TerminalBackend::ReadInput() {
  char chunk[4096];
  const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
  if (n > 0) {
    input_.append(chunk, static_cast<size_t>(n));
    last_input_ = Clock::now();
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  RunError(dos_error::kBreak, "break from the keyboard: the terminal closed");
}

Clock::time_point TerminalBackend::EscDeadline() const {
  return last_input_ + std::chrono::milliseconds(kEscTimeoutMilliseconds);
}

bool TerminalBackend::Decode(bool timed_out, const Vga* vga) {
  bool delivered = false;
  while (!input_.empty()) {
    bool waiting = false;
    if (const size_t taken = graphics_.Take(input_, waiting); taken > 0) {
      input_.erase(0, taken);
      continue;
    }
    if (waiting && !timed_out) break;
    const TerminalDecodeStep step = DecodeTerminalInput(input_, timed_out, conventions_);
    if (step.consumed == 0) break;
    input_.erase(0, step.consumed);
    const TerminalInput& input = step.input;
    switch (input.kind) {
      case TerminalInputKind::kKey:
        if (vga != nullptr && (screen_.Fits() || graphics_.DrawingPixels())) {
          PushKey(input.key);
          delivered = true;
          key_since_check_ = true;
        }
        break;
      case TerminalInputKind::kBreak:
        if (vga == nullptr) break;
        RaiseBreak();
        return true;
      case TerminalInputKind::kSuspend:
        if (vga == nullptr) break;
        Suspend();
        Present(*vga);
        break;
      case TerminalInputKind::kKeyboardFlags:
        if (vga != nullptr) EnableKeyboardProtocol();
        break;
      case TerminalInputKind::kTerminalType:
        if (input.parameter == kScreenTerminalType) LeaveTrueColour();
        break;
      case TerminalInputKind::kDeviceAttributes:
        awaiting_reply_ = false;
        if (checking_) {  // still there
          checking_ = false;
          break;
        }
        graphics_.Answered();
        PrepareEmergencyRestore();
        // As pixels now, where the answer says so; the start draws its
        // first frame after the answer anyway.
        if (vga != nullptr && started_) Draw(*vga);
        break;
      case TerminalInputKind::kNothing: break;
    }
  }
  return delivered;
}

void TerminalBackend::LeaveTrueColour() {
  if (!Capabilities().true_colour) return;
  TerminalCapabilities capabilities = Capabilities();
  capabilities.true_colour = false;
  screen_.SetCapabilities(capabilities);
}

void TerminalBackend::EnableKeyboardProtocol() {
  if (keyboard_protocol_) return;
  keyboard_protocol_ = true;
  protocol_pushed_ = true;
  emergency_protocol = 1;
  Write(kKeyboardProtocolPush);
}

void TerminalBackend::AwaitReply(const Vga& vga) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kReplyWaitMilliseconds);
  while (awaiting_reply_ && !BreakPending() && Clock::now() < deadline) {
    if (WaitForInput(MillisecondsUntil(deadline)) != Wakeup::kInput) return;
    ReadInput();
    Decode(false, vga);
  }
}

void TerminalBackend::DrainReply() {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kReplyWaitMilliseconds);
  while (awaiting_reply_ && Clock::now() < deadline) {
    const Wakeup wakeup = WaitForInput(MillisecondsUntil(deadline));
    if (wakeup != Wakeup::kInput) return;
    char chunk[512];
    const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) return;
    input_.append(chunk, static_cast<size_t>(n));
    Decode(false, nullptr);
  }
}

}  // namespace

std::unique_ptr<DisplayBackend> MakeTerminalBackend() {
  const TerminalSettings settings = ReadTerminalSettings();
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) || settings.term == "dumb") return nullptr;
  termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return nullptr;
  return std::make_unique<TerminalBackend>(saved, settings);
}

}  // namespace platform
