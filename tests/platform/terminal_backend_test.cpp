// The terminal back-end as a user meets it: programs run on a pseudo-terminal
// whose other side is a real terminal emulator (libvterm), which answers the
// program's queries as a terminal would. The program runs in a process group
// of its own under a small job-control parent, as under a shell, which
// reports how it ended, whether the terminal's modes came back and whether
// input was left behind for the shell.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "adapter/cursor_colours.h"
#include "adapter/text_console.h"
#include "platform/codepage/cp866.h"
#include "platform/display/display.h"
#include "platform/dos/program.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/vga.h"
#include "platform/terminal/ansi_colours.h"
#include "tests/support/program_run.h"
#include "tests/support/vterm_emulator.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long a wait for what must come goes on before the test gives up.
constexpr int kPatienceMilliseconds = 30000;

// ---------------------------------------------------------------------------
// The probe: a small program that draws through the console and answers keys.

constexpr int kTableRow = 2;  // rows 2-5 (0-based): all 256 codes, 64 a row
constexpr int kTableColumn = 8;
constexpr uint8_t kTableAttribute = 0x1E;

void ShowLine(int row, const std::string& text) {
  adapter::GoToXY(1, row + 1);
  adapter::WriteText(text);
  for (int column = static_cast<int>(text.size()); column < 40; ++column) adapter::WriteChar(' ');
}

void ProbeMain() {
  adapter::ConsoleStart();
  adapter::TextMode3();
  adapter::TextColor(15);
  adapter::TextBackground(1);
  adapter::ClrScr();
  adapter::HideCursor();
  adapter::WriteText("Probe ready");
  // Every code as a cell, the controls included, straight into video memory.
  for (int code = 0; code < 256; ++code) {
    TheVga().At(kTableColumn + code % 64, kTableRow + code / 64) = {static_cast<uint8_t>(code),
                                                                    kTableAttribute};
  }
  int keys = 0;
  std::string previous;
  while (true) {
    PresentScreen();
    const KeyPress key = ReadKeyboard();
    char text[40];
    std::snprintf(text, sizeof text, "key %d: %02X %02X", ++keys, key.ascii, key.scan);
    ShowLine(7, previous);
    ShowLine(8, text);
    previous = text;
    switch (key.ascii) {
      case 'q': return;
      case 'e': RunError(201, "the probe's own error");
      case 'o':
        adapter::SetCursorShape(1, 7);
        adapter::GoToXY(5, 12);
        break;
      case 'u':
        adapter::SetCursorShape(7, 8);
        adapter::GoToXY(6, 12);
        break;
      case 'g': adapter::WriteChar(7); break;
      case 'w': {
        // Stops reading for a while, then ends: what is typed meanwhile
        // stays unread in the terminal.
        ShowLine(9, "waiting");
        PresentScreen();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return;
      }
      case 'b': {
        ShowLine(9, "busy");
        PresentScreen();
        volatile bool forever = true;
        while (forever) {
        }
        return;
      }
      case 's': std::raise(SIGSEGV); return;
      case 'f':
        // Draws without end: a terminal that stops reading blocks the writes.
        for (uint8_t frame = 0;; ++frame) {
          for (int row = 0; row < kScreenRows; ++row) {
            for (int column = 0; column < kScreenColumns; ++column) {
              TheVga().At(column, row) = {static_cast<uint8_t>(frame + column),
                                          static_cast<uint8_t>(frame + row)};
            }
          }
          PresentScreen();
          Delay(1);
        }
      default: break;
    }
  }
}

// ---------------------------------------------------------------------------
// The terminal emulator on the pseudo-terminal's other side.

using testing_support::Emulator;

// ---------------------------------------------------------------------------
// A run on a pseudo-terminal.

struct Launch {
  ProgramMain main = nullptr;        // the probe, run in the forked process
  std::vector<std::string> command;  // or a program file and its parameters
  fs::path cwd;
  std::map<std::string, std::string> env;  // more variables ("" unsets)
  int columns = 80;
  int rows = 25;
  bool kitty = false;   // answer the keyboard protocol query as kitty does
  bool screen = false;  // answer the secondary device attributes as GNU screen does
  cc_t erase = 0x7F;    // the terminal's erase character
};

struct Ending {
  int exit_code = -1;
  int signal = 0;
  bool modes_restored = false;
  int input_left = -1;  // bytes the shell would find waiting
};

// The job-control parent, the session leader on the pseudo-terminal: starts
// the program in its own foreground process group, waits for its end, takes
// the terminal back and reports on the report pipe.
[[noreturn]] void LeadSession(const Launch& launch, const fs::path& state_dir, int report) {
  std::signal(SIGTTOU, SIG_IGN);
  termios before{};
  tcgetattr(STDIN_FILENO, &before);
  before.c_cc[VERASE] = launch.erase;
  tcsetattr(STDIN_FILENO, TCSANOW, &before);
  int go[2];
  if (pipe(go) != 0) _exit(120);
  const pid_t program = fork();
  if (program == 0) {
    close(report);
    close(go[1]);
    setpgid(0, 0);
    char ready;
    while (read(go[0], &ready, 1) < 0 && errno == EINTR) {
    }
    close(go[0]);
    std::signal(SIGTTOU, SIG_DFL);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    std::map<std::string, std::string> env = {{"TULKA_DISPLAY", "terminal"},
                                              {"TERM", "xterm-256color"},
                                              {"TULKA_STATE_DIR", state_dir.string()},
                                              {"TULKA_KEYS", ""},
                                              {"TULKA_DUMP", ""},
                                              {"COLORTERM", ""},
                                              {"DISPLAY", ""},
                                              {"WAYLAND_DISPLAY", ""},
                                              {"SSH_TTY", "/dev/pts/test"},
                                              {"DEBUG", ""},
                                              {"LANG", "C.UTF-8"},
                                              {"LC_ALL", ""},
                                              {"LC_CTYPE", ""},
                                              {"STY", ""}};
    for (const auto& [name, value] : launch.env) env[name] = value;
    for (const auto& [name, value] : env) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) _exit(126);
    if (launch.main != nullptr) {
      char name[] = "probe";
      char* argv[] = {name, nullptr};
      _exit(RunProgram(1, argv, launch.main));
    }
    std::vector<std::string> command = launch.command;
    std::vector<char*> argv;
    for (std::string& part : command) argv.push_back(part.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  setpgid(program, program);
  tcsetpgrp(STDIN_FILENO, program);
  close(go[0]);
  close(go[1]);
  char line[64];
  int length = std::snprintf(line, sizeof line, "pid %d\n", static_cast<int>(program));
  if (write(report, line, static_cast<size_t>(length)) != length) _exit(121);
  int status = 0;
  while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
  }
  tcsetpgrp(STDIN_FILENO, getpgrp());
  termios after{};
  tcgetattr(STDIN_FILENO, &after);
  const bool restored = before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
                        before.c_cflag == after.c_cflag && before.c_lflag == after.c_lflag &&
                        std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) == 0;
  fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
  int left = 0;
  char chunk[256];
  for (ssize_t n; (n = read(STDIN_FILENO, chunk, sizeof chunk)) > 0;) left += static_cast<int>(n);
  length = std::snprintf(line, sizeof line, "end %d %d %d %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                         WIFSIGNALED(status) ? WTERMSIG(status) : 0, restored ? 1 : 0, left);
  if (write(report, line, static_cast<size_t>(length)) != length) _exit(122);
  _exit(0);
}

class PtyRun {
 public:
  explicit PtyRun(const Launch& launch)
      : emulator_(launch.columns, launch.rows,
                  [this](const char* bytes, size_t length) {
                    Send({bytes, length});
                  }),
        kitty_(launch.kitty),
        screen_type_(launch.screen) {
    int report[2];
    if (pipe(report) != 0) throw std::runtime_error("pipe");
    winsize size{static_cast<unsigned short>(launch.rows), static_cast<unsigned short>(launch.columns), 0, 0};
    leader_ = forkpty(&master_, nullptr, nullptr, &size);
    if (leader_ < 0) throw std::runtime_error("forkpty");
    if (leader_ == 0) {
      close(report[0]);
      LeadSession(launch, sandbox_.StateDir(), report[1]);
    }
    close(report[1]);
    report_ = report[0];
    const std::string first = ReadReport();
    program_ = std::atoi(first.c_str() + 4);
  }

  ~PtyRun() {
    if (!finished_) {
      kill(program_, SIGKILL);
      kill(leader_, SIGKILL);
      waitpid(leader_, nullptr, 0);
    }
    close(master_);
    close(report_);
  }
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  const Emulator& screen() const { return emulator_; }
  Emulator& terminal() { return emulator_; }
  // Whether the program has ended (its leader has reaped it).
  bool ProgramGone() const { return kill(program_, 0) != 0; }
  // Whether the program is stopped by a signal, as a shell's wait reports it:
  // only then does a shell send SIGCONT.
  bool ProgramStopped() const {
    std::ifstream stat("/proc/" + std::to_string(program_) + "/stat");
    std::string fields;
    std::getline(stat, fields);
    const size_t name_end = fields.rfind(')');
    return name_end != std::string::npos && name_end + 2 < fields.size() && fields[name_end + 2] == 'T';
  }
  const std::string& output() const { return output_; }
  const testing_support::Sandbox& sandbox() const { return sandbox_; }

  void Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(master_, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }

  void Signal(int signal_number) { kill(program_, signal_number); }

  // Whether a signal sent to the program waits to be delivered: a second one
  // sent meanwhile would merge with it.
  bool SignalPending(int signal_number) const {
    std::ifstream status("/proc/" + std::to_string(program_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0) continue;
      const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      if ((mask >> (signal_number - 1) & 1) != 0) return true;
    }
    return false;
  }

  void Resize(int columns, int rows) {
    const winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    emulator_.Resize(columns, rows);
    ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH to the program
  }

  // The pseudo-terminal's modes as the program left them just now.
  termios Modes() const {
    termios modes{};
    tcgetattr(master_, &modes);
    return modes;
  }

  // Reads what the program writes until the condition holds, at most the
  // given number of bytes at a time. The bound only keeps a run that never
  // gets there from holding the test: it outlasts a loaded machine of two cores.
  bool WaitFor(const std::function<bool()>& condition, int milliseconds = kPatienceMilliseconds,
               size_t most = 8192) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
      if (Clock::now() >= deadline) return false;
      if (!Pump(20, most)) return condition();
    }
    return true;
  }

  // Waits, reading nothing, until the condition holds.
  static bool WaitUnread(const std::function<bool()>& condition) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kPatienceMilliseconds);
    while (!condition() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
  }

  // Whether the program is blocked in a write: its terminal has stopped
  // reading.
  bool ProgramBlockedInWrite() const {
    std::ifstream call("/proc/" + std::to_string(program_) + "/syscall");
    long number = -1;
    return static_cast<bool>(call >> number) && number == SYS_write;
  }

  // Whether the program waits for input (or a signal) in its poll.
  bool ProgramWaitingForInput() const {
    std::ifstream call("/proc/" + std::to_string(program_) + "/syscall");
    long number = -1;
    return static_cast<bool>(call >> number) && number == SYS_ppoll;
  }

  // Reads until the program waits for input with all it wrote read: a frame
  // larger than one read may still be coming when the screen looks whole.
  bool WaitUntilIdle() {
    return WaitFor([&] {
      pollfd in{master_, POLLIN, 0};
      return ProgramWaitingForInput() && poll(&in, 1, 0) == 0;
    });
  }

  // Output stays quiet for the given time (nothing is sent while waiting).
  size_t BytesWithin(int milliseconds) {
    const size_t before = output_.size();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < deadline) Pump(10);
    return output_.size() - before;
  }

  // Reads what the program writes to the end of the terminal, which comes
  // when the leader, having reported the program's end, exits: a program that
  // ends writes the rows it leaves, and may block until they are read.
  Ending Finish() {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kPatienceMilliseconds);
    std::string last;
    bool reported = false;
    bool open = true;
    while (Clock::now() < deadline && (open || !reported)) {
      reported = reported || ReportLine(last, open ? 0 : 100);
      open = open && Pump(20);
    }
    Ending ending;
    int restored = 0;
    std::sscanf(last.c_str(), "end %d %d %d %d", &ending.exit_code, &ending.signal, &restored,
                &ending.input_left);
    ending.modes_restored = restored != 0;
    waitpid(leader_, nullptr, 0);
    finished_ = true;
    return ending;
  }

 private:
  // False once the pseudo-terminal has no more writers.
  bool Pump(int milliseconds, size_t most = 8192) {
    pollfd in{master_, POLLIN, 0};
    if (poll(&in, 1, milliseconds) <= 0) return true;
    char chunk[8192];
    const ssize_t n = read(master_, chunk, std::min(most, sizeof chunk));
    if (n <= 0) return false;
    const std::string_view bytes(chunk, static_cast<size_t>(n));
    // A kitty-like terminal answers the query of its keyboard flags before
    // the device attributes, which the emulator answers itself.
    if (kitty_ && bytes.find("\x1b[?u") != std::string_view::npos) Send("\x1b[?0u");
    if (screen_type_ && bytes.find("\x1b[>c") != std::string_view::npos) Send("\x1b[>83;40900;0c");
    output_.append(bytes);
    emulator_.Feed(chunk, static_cast<size_t>(n));
    return true;
  }

  // Adds to line what the leader's report has within the time; true once the
  // line is whole (or the report pipe has closed).
  bool ReportLine(std::string& line, int milliseconds) {
    for (pollfd in{report_, POLLIN, 0}; poll(&in, 1, milliseconds) > 0; milliseconds = 0) {
      char c;
      if (read(report_, &c, 1) != 1 || c == '\n') return true;
      line += c;
    }
    return false;
  }

  std::string ReadReport() {
    std::string line;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kPatienceMilliseconds);
    while (Clock::now() < deadline && !ReportLine(line, 100)) {
    }
    return line;
  }

  testing_support::Sandbox sandbox_;
  Emulator emulator_;
  std::string output_;  // everything the program wrote
  bool kitty_;
  bool screen_type_;
  int master_ = -1;
  int report_ = -1;
  pid_t leader_ = -1;
  pid_t program_ = -1;
  bool finished_ = false;
};

Launch Probe() {
  Launch launch;
  launch.main = ProbeMain;
  return launch;
}

bool ProbeReady(const Emulator& screen, int column = 0, int row = 0) {
  return screen.Text(column, row, 11) == "Probe ready";
}

std::string KeyLine(int count, uint8_t ascii, uint8_t scan) {
  char text[40];
  std::snprintf(text, sizeof text, "key %d: %02X %02X", count, ascii, scan);
  return text;
}

void ExpectTerminalGivenBack(PtyRun& run, const Ending& ending) {
  EXPECT_TRUE(ending.modes_restored);
  EXPECT_EQ(ending.input_left, 0);
  EXPECT_FALSE(run.screen().alternate_screen);
  EXPECT_TRUE(run.screen().cursor_visible);
  EXPECT_TRUE(run.screen().PenIsDefault());
  EXPECT_EQ(run.terminal().KeyOutput(VTERM_KEY_UP), "\x1b[A") << "the cursor keys are back in normal mode";
}

// ---------------------------------------------------------------------------

TEST(TerminalBackendTest, ShowsTheScreenInItsColoursAndGlyphs) {
  PtyRun run(Probe());
  ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()) && run.screen().alternate_screen; }));
  // The first frame is larger than the terminal's buffer and arrives in
  // pieces: the answer to a key comes after all of it.
  run.Send("x");
  ASSERT_TRUE(run.WaitFor([&] { return run.screen().RowHas(8, KeyLine(1, 'x', 0)); }));
  const VTermScreenCell banner = run.screen().At(0, 0);
  ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&banner.fg) && VTERM_COLOR_IS_INDEXED(&banner.bg));
  EXPECT_EQ(banner.fg.indexed.idx, 15);  // bright white
  EXPECT_EQ(banner.bg.indexed.idx, 4);   // ANSI blue is VGA 1
  for (int code = 0; code < 256; ++code) {
    const int column = kTableColumn + code % 64;
    const int row = kTableRow + code / 64;
    EXPECT_EQ(run.screen().Glyph(column, row), Cp866ToUnicode(static_cast<uint8_t>(code))) << "code " << code;
    EXPECT_EQ(run.screen().At(column, row).fg.indexed.idx, 11) << "code " << code;  // yellow
  }
  // No cell reached the terminal as a control: nothing rang, no title, the
  // cursor where the probe hid it, the rest of the screen intact.
  EXPECT_EQ(run.screen().bells, 0);
  EXPECT_FALSE(run.screen().title_set);
  EXPECT_FALSE(run.screen().cursor_visible);
  EXPECT_EQ(run.screen().Text(0, 24, 80), std::string(80, ' '));
  ASSERT_TRUE(run.WaitUntilIdle());
  EXPECT_EQ(run.BytesWithin(300), 0u) << "a waiting program sends nothing";
  run.Send("q");
  const Ending ending = run.Finish();
  EXPECT_EQ(ending.exit_code, 0);
  ExpectTerminalGivenBack(run, ending);
  // The rows the run left are lines in the normal screen.
  EXPECT_TRUE(ProbeReady(run.screen()));
}

struct KeyThroughTerminal {
  std::string bytes;
  uint8_t ascii;
  uint8_t scan;
};

TEST(TerminalBackendTest, KeysArriveAsDosKeys) {
  const std::vector<KeyThroughTerminal> keys = {
      {"\x1b[A", 0, key::kUp},
      {"\x1bOP", 0, key::kF1},
      {"\x1b[6~", 0, key::kPgDn},
      {"\x7f", 8, 0x0E},
      {"\x08", 127, 0x0E},
      {"\r", 13, 0x1C},
      {"\t", 9, 0x0F},
      {"\x1b"
       "8",
       0, key::kAlt8},
      {"ж", 0xA6, 0},
      {"\x1bOu", '5', 0},
      {"\x1b[1;5B", 0, key::kDown},
      {"\x1b", 27, 0x01},
  };
  PtyRun run(Probe());
  ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); }));
  int count = 0;
  for (const KeyThroughTerminal& key : keys) {
    run.Send(key.bytes);
    const std::string expected = KeyLine(++count, key.ascii, key.scan);
    EXPECT_TRUE(run.WaitFor([&] { return run.screen().RowHas(8, expected); }))
        << "sent " << testing::PrintToString(key.bytes) << ", screen shows " << run.screen().Text(0, 8, 40);
  }
  run.Send("q");
  EXPECT_EQ(run.Finish().exit_code, 0);
}

TEST(TerminalBackendTest, TheCursorTakesItsShape) {
  PtyRun run(Probe());
  ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); }));
  run.Send("o");
  ASSERT_TRUE(run.WaitFor([&] { return run.screen().cursor_visible; }));
  EXPECT_EQ(run.screen().cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK);
  EXPECT_EQ(run.screen().Cursor().col, 4);
  EXPECT_EQ(run.screen().Cursor().row, 11);
  run.Send("u");
  EXPECT_TRUE(run.WaitFor([&] { return run.screen().cursor_shape == VTERM_PROP_CURSORSHAPE_UNDERLINE; }));
  EXPECT_EQ(run.screen().Cursor().col, 5);
  run.Send("q");
  ExpectTerminalGivenBack(run, run.Finish());
}

TEST(TerminalBackendTest, TheBellRingsInTheTerminal) {
  PtyRun run(Probe());
  ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); }));
  run.Send("g");
  EXPECT_TRUE(run.WaitFor([&] { return run.screen().bells == 1; }));
  run.Send("q");
  run.Finish();
}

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

// A terminal that stops reading (held with Ctrl+S, hung) blocks the program
// in a write, where it cannot look at a break: one SIGTERM ends the run as a
// break, and the terminal is still given back.
TEST(TerminalBackendTest, ASigtermWhileAWriteBlocksEndsTheRunAtOnce) {
  PtyRun run(Probe());
  ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); }));
  run.Send("f");
  ASSERT_TRUE(PtyRun::WaitUnread([&] { return run.ProgramBlockedInWrite(); }))
      << "nothing read: the writes fill the terminal";
  run.Signal(SIGTERM);
  // A run the signal did not free stays blocked for good: the wait's bound
  // only has to outlast a loaded machine.
  const bool gone = PtyRun::WaitUnread([&] { return run.ProgramGone(); });
  EXPECT_TRUE(gone) << "one SIGTERM ends a run blocked in a write";
  if (!gone) run.Signal(SIGKILL);
  const Ending ending = run.Finish();
  EXPECT_EQ(ending.exit_code, 255);
  ExpectTerminalGivenBack(run, ending);
}

// Whether the bytes end inside a UTF-8 character.
bool EndsInsideACharacter(const std::string& bytes) {
  for (size_t back = 1; back <= 4 && back <= bytes.size(); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;
    const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return back < length;
  }
  return false;
}

// The frame a break cut short is dropped wherever the terminal had read to,
// also inside a character: what the run writes after it still shows as
// written, with no stray glyph of the cut character.
TEST(TerminalBackendTest, AFrameCutInsideACharacterLeavesNoTraceInTheRowsLeft) {
  PtyRun run(Probe());
  ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); }));
  const size_t before = run.output().size();
  run.Send("f");
  ASSERT_TRUE(run.WaitFor(
      [&] { return run.output().size() > before + 1000 && EndsInsideACharacter(run.output()); }, 5000, 1));
  ASSERT_TRUE(PtyRun::WaitUnread([&] { return run.ProgramBlockedInWrite(); }));
  run.Signal(SIGTERM);
  // Nothing more is read until the run has dropped the frame and given the
  // modes back: the terminal has the cut character as it was read.
  ASSERT_TRUE(PtyRun::WaitUnread([&] { return (run.Modes().c_lflag & ICANON) != 0; }));
  const Ending ending = run.Finish();
  EXPECT_EQ(ending.exit_code, 255);
  ExpectTerminalGivenBack(run, ending);
  // The rows left are the last frame the run drew: cells of the probe's
  // drawing, no replacement glyph among them.
  for (int row = 0; row < kScreenRows; ++row) {
    EXPECT_EQ(run.screen().Text(0, row, 80).find("\xEF\xBF\xBD"), std::string::npos)
        << "row " << row << ": " << run.screen().Text(0, row, 80);
  }
}

// Esc and then a key, at typing gaps below and above the Esc timeout: the
// Esc is never lost, whether the two arrive in one read or two.
TEST(TerminalBackendTest, EscThenAKeyIsEscAndTheKeyAtAnyGap) {
  const std::vector<KeyThroughTerminal> keys = {
      {"\r", 13, 0x1C},          {"*", '*', 0},     {"x", 'x', 0},
      {"\x1b[B", 0, key::kDown}, {"\x7f", 8, 0x0E}, {"ж", 0xA6, 0},
  };
  PtyRun run(Probe());
  ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); }));
  int count = 0;
  for (int gap : {0, 10, 150, 300}) {
    for (const KeyThroughTerminal& key : keys) {
      if (gap == 0) {
        run.Send("\x1b" + key.bytes);
      } else {
        run.Send("\x1b");
        std::this_thread::sleep_for(std::chrono::milliseconds(gap));
        run.Send(key.bytes);
      }
      count += 2;
      const std::string esc = KeyLine(count - 1, 27, 0x01);
      const std::string expected = KeyLine(count, key.ascii, key.scan);
      EXPECT_TRUE(run.WaitFor([&] {
        return run.screen().RowHas(8, expected) && run.screen().RowHas(7, esc);
      })) << "gap "
          << gap << " ms, sent " << testing::PrintToString(key.bytes) << ", screen shows "
          << run.screen().Text(0, 7, 40) << " / " << run.screen().Text(0, 8, 40);
      if (!run.screen().RowHas(8, expected)) return;
    }
  }
  run.Send(
      "\x1b"
      "8");
  EXPECT_TRUE(run.WaitFor([&] { return run.screen().RowHas(8, KeyLine(count + 1, 0, key::kAlt8)); }))
      << "ESC 8 is Alt+8";
  run.Send("q");
  EXPECT_EQ(run.Finish().exit_code, 0);
}

// Which of DEL and ^H Backspace sends is the terminal's setting (its erase
// character); the other is Ctrl+Backspace.
TEST(TerminalBackendTest, TheTerminalsEraseCharacterIsBackspace) {
  for (const cc_t erase : {cc_t{0x7F}, cc_t{0x08}}) {
    Launch launch = Probe();
    launch.erase = erase;
    PtyRun run(launch);
    ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); }));
    run.Send(std::string(1, static_cast<char>(erase)));
    EXPECT_TRUE(run.WaitFor([&] { return run.screen().RowHas(8, KeyLine(1, 8, 0x0E)); }))
        << "erase " << int{erase};
    run.Send(erase == 0x7F ? "\x08" : "\x7f");
    EXPECT_TRUE(run.WaitFor([&] { return run.screen().RowHas(8, KeyLine(2, 127, 0x0E)); }))
        << "erase " << int{erase};
    run.Send("q");
    ExpectTerminalGivenBack(run, run.Finish());
  }
}

// Inside GNU screen a COLORTERM of the outer terminal is not trusted: screen
// is known by its session variable or by its answer to the device query.
TEST(TerminalBackendTest, InsideGnuScreenColoursAreTheSixteen) {
  struct Case {
    const char* name;
    std::string sty;
    bool answers_as_screen;
    bool indexed;
  };
  for (const Case& c :
       {Case{"a terminal of 24-bit colour", "", false, false}, Case{"STY set", "77.pts-1.host", false, true},
        Case{"screen's answer", "", true, true}}) {
    Launch launch = Probe();
    launch.env = {{"COLORTERM", "truecolor"}, {"STY", c.sty}};
    launch.screen = c.answers_as_screen;
    PtyRun run(launch);
    ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); })) << c.name;
    run.Send("x");  // the run has read the answers when it takes a key
    ASSERT_TRUE(run.WaitFor([&] { return run.screen().RowHas(8, KeyLine(1, 'x', 0)); })) << c.name;
    const VTermScreenCell banner = run.screen().At(0, 0);
    EXPECT_EQ(VTERM_COLOR_IS_INDEXED(&banner.fg) && VTERM_COLOR_IS_INDEXED(&banner.bg), c.indexed) << c.name;
    EXPECT_EQ(VTERM_COLOR_IS_RGB(&banner.fg), !c.indexed) << c.name;
    run.Send("q");
    run.Finish();
  }
}

// A terminal in another character set gets its own bytes, and its typed
// letters are read in it: KOI8-R (named by a locale this machine need not
// have), and ASCII in the C locale.
TEST(TerminalBackendTest, TheScreenAndTheKeysFollowTheLocalesCharacterSet) {
  struct Case {
    const char* lang;
    std::string table_row;  // codes 128-191, row 4 of the probe's table, as sent
    std::string typed;
    uint8_t key;
  };
  const std::string koi8_upper =
      "\xe1\xe2\xf7\xe7\xe4\xe5\xf6\xfa\xe9\xea\xeb\xec\xed\xee\xef\xf0"
      "\xf2\xf3\xf4\xf5\xe6\xe8\xe3\xfe\xfb\xfd\xff\xf9\xf8\xfc\xe0\xf1";
  for (const Case& c : {Case{"ru_RU.KOI8-R", koi8_upper, "\xd6", 0xA6},
                        Case{"C", "ABVGDEZZIJKLMNOPRSTUFHCCSS'Y'EUA", "", 0}}) {
    Launch launch = Probe();
    launch.env = {{"LANG", c.lang}};
    PtyRun run(launch);
    ASSERT_TRUE(run.WaitFor([&] { return run.output().find("Probe ready") != std::string::npos; })) << c.lang;
    run.BytesWithin(200);
    EXPECT_NE(run.output().find(c.table_row), std::string::npos) << c.lang << ": the Cyrillic capitals";
    if (std::string(c.lang) == "C") {
      EXPECT_TRUE(std::none_of(run.output().begin(), run.output().end(), [](char b) {
        return (b & 0x80) != 0;
      })) << "nothing but ASCII";
    }
    if (!c.typed.empty()) {
      run.Send(c.typed);
      EXPECT_TRUE(run.WaitFor([&] { return run.output().find(KeyLine(1, c.key, 0)) != std::string::npos; }))
          << c.lang;
    }
    run.Send("q");
    EXPECT_EQ(run.Finish().exit_code, 0);
  }
}

TEST(TerminalBackendTest, InputLeftUnreadAtTheEndDoesNotReachTheShell) {
  PtyRun run(Probe());
  ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); }));
  run.Send("w");
  ASSERT_TRUE(run.WaitFor([&] { return run.screen().RowHas(9, "waiting"); }));
  run.Send("ls -l\r");
  const Ending ending = run.Finish();
  EXPECT_EQ(ending.exit_code, 0);
  EXPECT_EQ(ending.input_left, 0);
}

TEST(TerminalBackendTest, ASmallTerminalGetsAMessageUntilItGrows) {
  PtyRun run(Probe());
  ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); }));
  run.Resize(70, 20);
  ASSERT_TRUE(run.WaitFor([&] {
    for (int row = 0; row < 20; ++row) {
      if (run.screen().RowHas(row, "80 x 25", 70)) return true;
    }
    return false;
  }));
  run.Send("x");  // not taken while the screen cannot be seen
  run.BytesWithin(300);
  run.Resize(100, 30);
  ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen(), 10, 2); }))
      << "centred in the larger terminal";
  EXPECT_EQ(run.screen().Glyph(10 + kTableColumn + 1, 2 + kTableRow), Cp866ToUnicode(1));
  run.Send("\x1b[B");
  EXPECT_TRUE(run.WaitFor([&] { return run.screen().RowHas(2 + 8, KeyLine(1, 0, key::kDown)); }));
  run.Send("q");
  EXPECT_EQ(run.Finish().exit_code, 0);
}

// Ctrl+Z, as in any program under a shell with job control, and SIGTSTP
// from outside both suspend the run.
TEST(TerminalBackendTest, SuspendGivesTheTerminalBackAndResumeRedraws) {
  for (const bool by_key : {false, true}) {
    PtyRun run(Probe());
    ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); }));
    if (by_key) {
      run.Send("\x1a");
    } else {
      run.Signal(SIGTSTP);
    }
    // The screen is given back first, then the modes.
    ASSERT_TRUE(run.WaitFor([&] {
      return !run.screen().alternate_screen && (run.Modes().c_lflag & ICANON) != 0;
    })) << (by_key ? "Ctrl+Z" : "SIGTSTP")
        << ": the shell gets its screen and line editing back";
    EXPECT_TRUE(run.screen().cursor_visible);
    ASSERT_TRUE(run.WaitFor([&] { return run.ProgramStopped(); }))
        << "the run stops after giving the terminal back";
    run.Signal(SIGCONT);
    ASSERT_TRUE(run.WaitFor([&] { return run.screen().alternate_screen && ProbeReady(run.screen()); }));
    EXPECT_TRUE(run.WaitFor([&] { return (run.Modes().c_lflag & ICANON) == 0; }));
    run.Send("\x1b[A");
    EXPECT_TRUE(run.WaitFor([&] { return run.screen().RowHas(8, KeyLine(1, 0, key::kUp)); }));
    run.Send("q");
    ExpectTerminalGivenBack(run, run.Finish());
  }
}

TEST(TerminalBackendTest, KittysKeyboardProtocolIsUsedWhereTheTerminalAnswers) {
  Launch launch = Probe();
  launch.kitty = true;
  PtyRun run(launch);
  ASSERT_TRUE(run.WaitFor([&] { return run.output().find("\x1b[>5u") != std::string::npos; }));
  run.Send("\x1b[27u");
  EXPECT_TRUE(run.WaitFor([&] { return run.screen().RowHas(8, KeyLine(1, 27, 0x01)); }));
  run.Send("\x1b[99;5u");  // Ctrl+C
  const Ending ending = run.Finish();
  EXPECT_EQ(ending.exit_code, 255);
  EXPECT_NE(run.output().find("\x1b[<u"), std::string::npos) << "the protocol is popped at the end";
  ExpectTerminalGivenBack(run, ending);
}

TEST(TerminalBackendTest, WithoutTheProtocolNothingIsPushed) {
  PtyRun run(Probe());
  ASSERT_TRUE(run.WaitFor([&] { return ProbeReady(run.screen()); }));
  run.Send("q");
  run.Finish();
  EXPECT_EQ(run.output().find("\x1b[>5u"), std::string::npos);
  EXPECT_EQ(run.output().find("\x1b[<u"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The built programs.

// Whether the emulator's cell shows the attribute's colours: light grey on
// black as the terminal's default pair, else the ANSI colours of VGA's.
bool ShowsAttribute(const VTermScreenCell& cell, uint8_t attribute) {
  const int fore = attribute & 0x0F;
  const int back = (attribute >> 4) & 0x07;
  if ((cell.attrs.blink != 0) != ((attribute & 0x80) != 0)) return false;
  if (fore == 7 && back == 0)
    return VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
  return VTERM_COLOR_IS_INDEXED(&cell.fg) && VTERM_COLOR_IS_INDEXED(&cell.bg) &&
         cell.fg.indexed.idx == (fore >= 8 ? 8 : 0) + AnsiColourOf(fore) &&
         cell.bg.indexed.idx == AnsiColourOf(back);
}

// The screen a headless run of the same program left, from its dump.
struct DumpedScreen {
  std::vector<std::u32string> rows;
  std::vector<std::vector<uint8_t>> attributes;
  int cursor_row = -1;
};

DumpedScreen ReadDump(const testing_support::RunResult& result) {
  DumpedScreen dump;
  std::istringstream screen(result.DumpFile("screen.txt"));
  for (std::string line; std::getline(screen, line);) {
    std::u32string row;
    for (std::string_view rest = line; !rest.empty();) {
      const Utf8Step step = DecodeUtf8(rest);
      if (step.bytes <= 0) break;
      row += step.code_point;
      rest.remove_prefix(static_cast<size_t>(step.bytes));
    }
    dump.rows.push_back(row);
  }
  std::istringstream attributes(result.DumpFile("attrs.txt"));
  for (std::string line; std::getline(attributes, line);) {
    std::istringstream hex(line);
    std::vector<uint8_t> row;
    for (unsigned value; hex >> std::hex >> value;) row.push_back(static_cast<uint8_t>(value));
    dump.attributes.push_back(row);
  }
  std::istringstream cursor(result.DumpFile("cursor.txt"));
  std::string visibility;
  int start = 0, end = 0, column = 0;
  cursor >> visibility >> start >> end >> column >> dump.cursor_row;
  --dump.cursor_row;
  return dump;
}

// The terminal shows what the headless run's screen holds, cell for cell.
// The headless run ended with the report of the break from its used-up key
// script: written from its row down to the cursor, it may have scrolled the
// screen up by a few rows. Those rows are left out, the scroll is found by
// lining the texts up, and rows the caller names (a time of day) are skipped.
class DumpComparison {
 public:
  DumpComparison(const Emulator& screen, const DumpedScreen& dump, const std::vector<int>& skip_rows)
      : screen_(screen), dump_(dump), skip_rows_(skip_rows) {}

  // Whether the terminal shows the dump now: a frame the terminal has only
  // in part does not.
  bool Shows() const {
    const int scrolled = Scroll();
    if (scrolled < 0) return false;
    for (int row = 0; row < ReportRow(); ++row) {
      if (Skipped(row + scrolled)) continue;
      if (dump_.rows[static_cast<size_t>(row)].size() != static_cast<size_t>(kScreenColumns)) return false;
      for (int column = 0; column < kScreenColumns; ++column) {
        if (!CellMatches(column, row, scrolled)) return false;
      }
    }
    return true;
  }

  // The same, each difference reported.
  void Expect() const {
    ASSERT_EQ(dump_.rows.size(), static_cast<size_t>(kScreenRows));
    ASSERT_EQ(dump_.attributes.size(), static_cast<size_t>(kScreenRows));
    ASSERT_LT(ReportRow(), kScreenRows) << "the break's report is on the screen";
    const int scrolled = Scroll();
    ASSERT_GE(scrolled, 0) << "no scroll of the headless screen lines up with the terminal";
    for (int row = 0; row < ReportRow(); ++row) {
      if (Skipped(row + scrolled)) continue;
      ASSERT_EQ(dump_.rows[static_cast<size_t>(row)].size(), static_cast<size_t>(kScreenColumns))
          << "row " << row;
      for (int column = 0; column < kScreenColumns; ++column) {
        const auto at = static_cast<size_t>(column);
        EXPECT_EQ(screen_.Glyph(column, row + scrolled), dump_.rows[static_cast<size_t>(row)][at])
            << "column " << column << ", row " << row + scrolled;
        EXPECT_TRUE(ShowsAttribute(screen_.At(column, row + scrolled),
                                   dump_.attributes[static_cast<size_t>(row)][at]))
            << "column " << column << ", row " << row + scrolled;
      }
    }
  }

 private:
  int ReportRow() const {
    int row = 0;
    while (row < static_cast<int>(dump_.rows.size()) &&
           dump_.rows[static_cast<size_t>(row)].find(U"Runtime error") == std::u32string::npos) {
      ++row;
    }
    return row;
  }

  bool Skipped(int terminal_row) const {
    return std::find(skip_rows_.begin(), skip_rows_.end(), terminal_row) != skip_rows_.end();
  }

  bool TextMatches(int row, int scrolled) const {
    const std::u32string& glyphs = dump_.rows[static_cast<size_t>(row)];
    for (int column = 0; column < kScreenColumns && column < static_cast<int>(glyphs.size()); ++column) {
      if (screen_.Glyph(column, row + scrolled) != glyphs[static_cast<size_t>(column)]) return false;
    }
    return true;
  }

  bool CellMatches(int column, int row, int scrolled) const {
    const auto at = static_cast<size_t>(column);
    return screen_.Glyph(column, row + scrolled) == dump_.rows[static_cast<size_t>(row)][at] &&
           ShowsAttribute(screen_.At(column, row + scrolled), dump_.attributes[static_cast<size_t>(row)][at]);
  }

  // The scroll (0 to 3 rows) by which the texts above the report line up, or -1.
  int Scroll() const {
    if (dump_.rows.size() != static_cast<size_t>(kScreenRows) ||
        dump_.attributes.size() != static_cast<size_t>(kScreenRows) || ReportRow() >= kScreenRows) {
      return -1;
    }
    for (int scrolled = 0; scrolled <= 3; ++scrolled) {
      bool all = true;
      for (int row = 0; row < ReportRow() && all; ++row)
        all = Skipped(row + scrolled) || TextMatches(row, scrolled);
      if (all) return scrolled;
    }
    return -1;
  }

  const Emulator& screen_;
  const DumpedScreen& dump_;
  const std::vector<int>& skip_rows_;
};

int Bells(const testing_support::RunResult& result) {
  std::istringstream tones(result.DumpFile("tones.txt"));
  int bells = 0;
  for (std::string line; std::getline(tones, line);) bells += line == "BELL" ? 1 : 0;
  return bells;
}

Launch Tulka(const testing_support::Sandbox& sandbox, std::vector<std::string> parameters) {
  Launch launch;
  launch.command = {testing_support::TulkaPath().string()};
  launch.command.insert(launch.command.end(), parameters.begin(), parameters.end());
  launch.cwd = sandbox.Dir();
  return launch;
}

TEST(TerminalProgramsTest, TheEditorsFirstScreenIsTheHeadlessOne) {
  const testing_support::Sandbox headless;
  const DumpedScreen expected =
      ReadDump(headless.Tulka({.args = {"NEW.FNT"}, .keys = "", .env = {}, .cwd = {}, .stdin_data = {}}));
  const testing_support::Sandbox folder;
  PtyRun run(Tulka(folder, {"NEW.FNT"}));
  const std::vector<int> skipped = {15};  // row 16 holds the time of the entry save
  const DumpComparison comparison(run.screen(), expected, skipped);
  // The frame is larger than the terminal's buffer: it is there when all of it is.
  EXPECT_TRUE(run.WaitFor([&] { return comparison.Shows(); })) << run.output();
  ASSERT_TRUE(run.WaitUntilIdle());
  EXPECT_EQ(run.BytesWithin(200), 0u);
  comparison.Expect();
  EXPECT_EQ(run.screen().bells, 1) << "the table's code 7 rings once";
  EXPECT_FALSE(run.screen().cursor_visible);
  run.Send("\x03");
  const Ending ending = run.Finish();
  EXPECT_EQ(ending.exit_code, 255);
  ExpectTerminalGivenBack(run, ending);
}

// A comment is shown through the console: ESC and the other codes are
// glyphs, only 7, 8, 10 and 13 act as the console's controls. Whatever the
// comment holds, the terminal's state does not change.
TEST(TerminalProgramsTest, ACommentFullOfEscapeSequencesChangesNothingInTheTerminal) {
  std::string font = testing_support::ReadFile(testing_support::SourceDir() / "data" / "tulka.dat");
  ASSERT_EQ(font.size(), 4854u);
  const std::vector<std::string> lines = {
      "\x1b]0;owned\x07\x1b[2J\x1b[?1049l\x1b[?25h",  // title, clear, leave the screen, cursor
      "\x1b[31mred\x1b[0m \x1b"
      "c \x1b[6n \x1b[?1000h \x1bP+q\x1b\\",  // colour, reset, report, mouse, DCS
      std::string("\x9b"
                  "2J \x9d"
                  "0;x\x9c \x1b(0qqq\x1b(B \x0e\x0f \x7f",
                  24),
      std::string("\x01\x02\x03\x04\x05\x06\x09\x0b\x0c\x0e\x1a\x1b\x1c\x1f\x00\xff", 16),
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t at = 4854 - 710 + i * 71;
    font[at] = static_cast<char>(lines[i].size());
    font.replace(at + 1, lines[i].size(), lines[i]);
  }
  const testing_support::Sandbox headless;
  headless.Write("C.FNT", font);
  const testing_support::RunResult result = headless.Tulka(
      {.args = {"C.FNT", "/S", "/N"}, .keys = "<Esc>", .env = {}, .cwd = {}, .stdin_data = {}});
  const DumpedScreen expected = ReadDump(result);

  const testing_support::Sandbox folder;
  folder.Write("C.FNT", font);
  PtyRun run(Tulka(folder, {"C.FNT", "/S", "/N"}));
  ASSERT_TRUE(run.WaitFor([&] { return run.screen().RowHas(24, "Choose symbol"); }));
  run.Send("\x1b");
  ASSERT_TRUE(run.WaitFor([&] { return run.screen().RowHas(16, "update the font file"); })) << run.output();
  const std::vector<int> skipped;
  const DumpComparison comparison(run.screen(), expected, skipped);
  EXPECT_TRUE(run.WaitFor([&] { return comparison.Shows(); })) << "the rest of the frame";
  ASSERT_TRUE(run.WaitUntilIdle());
  EXPECT_EQ(run.BytesWithin(200), 0u);
  comparison.Expect();
  EXPECT_TRUE(run.screen().alternate_screen);
  EXPECT_FALSE(run.screen().title_set);
  EXPECT_EQ(run.screen().bells, Bells(result)) << "only the console's own bells ring";
  run.Send("\x1b");  // the file is not updated
  const Ending ending = run.Finish();
  EXPECT_EQ(ending.exit_code, 0);
  ExpectTerminalGivenBack(run, ending);
  EXPECT_TRUE(run.screen().RowHas(1, "Thank You for using")) << "the farewell stays in the scrollback";
}

TEST(TerminalProgramsTest, LineModeOnATerminalWritesColouredLinesAndTheDefaultColoursAfter) {
  Launch launch;
  launch.command = {testing_support::DornavexPath().string()};
  PtyRun run(launch);
  const Ending ending = run.Finish();
  EXPECT_EQ(ending.exit_code, 0);
  EXPECT_TRUE(ending.modes_restored);
  EXPECT_FALSE(run.screen().alternate_screen);
  EXPECT_EQ(run.output().find("\x1b[?1049h"), std::string::npos) << "line mode never takes the screen";
  bool found = false;
  for (int row = 0; row < 25; ++row) found = found || run.screen().RowHas(row, "First and second parameters");
  EXPECT_TRUE(found) << run.output();
  EXPECT_TRUE(run.screen().PenIsDefault());
}

// TERM=dumb (an editor's shell buffer): one line says how to see the screen,
// and the run goes on as the plain back-end, its keys from the terminal's
// lines.
TEST(TerminalProgramsTest, ADumbTerminalIsToldHowToSeeTheScreen) {
  const testing_support::Sandbox folder;
  Launch launch = Tulka(folder, {"NEW.FNT", "/S", "/N"});
  launch.env = {{"TERM", "dumb"}, {"TULKA_DISPLAY", ""}};
  PtyRun run(launch);
  ASSERT_TRUE(run.WaitFor([&] { return run.output().find("TERM is dumb") != std::string::npos; }))
      << run.output();
  EXPECT_NE(run.output().find("TULKA_DISPLAY=window"), std::string::npos);
  EXPECT_EQ(run.output().find("\x1b["), std::string::npos) << "no sequences for a dumb terminal";
  run.Send("\x1b\x1b\n");  // leave the table, do not update the file
  const Ending ending = run.Finish();
  EXPECT_EQ(ending.exit_code, 0) << run.output();
  EXPECT_TRUE(ending.modes_restored);
}

// A standard input set not to block, with nothing in it yet, is waited on.
TEST(TerminalProgramsTest, ANonBlockingEmptyStandardInputIsWaitedOn) {
  const testing_support::Sandbox folder;
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(keys[0], STDIN_FILENO);
    close(keys[0]);
    close(keys[1]);
    fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    if (chdir(folder.Dir().c_str()) != 0) _exit(126);
    setenv("TULKA_DISPLAY", "plain", 1);
    setenv("TULKA_STATE_DIR", folder.StateDir().c_str(), 1);
    const std::string tulka = testing_support::TulkaPath().string();
    execl(tulka.c_str(), tulka.c_str(), "NEW.FNT", "/S", "/N", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(keys[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(write(keys[1], "\x1b\x1b", 2), 2);
  close(keys[1]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the keys that came later were read";
}

}  // namespace
}  // namespace platform
