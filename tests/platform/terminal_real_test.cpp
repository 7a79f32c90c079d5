// The terminal back-end in the terminals people use: tmux and GNU screen as
// multiplexers (keys through tmux send-keys and screen -X stuff), xterm,
// urxvt, st, kitty and mlterm under Xvfb (keys through xdotool). Each types
// keys into a small echo program and checks the DOS keys it read, with Esc
// and the next key at gaps around the Esc timeout; and each types a whole
// editing session into the editor, which must save the very file a headless
// run of the same keys saves. A terminal that is not installed is skipped
// with a line saying so.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage/cp866.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_program.h"
#include "tests/support/x_session.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing_support::CommandOutput;
using testing_support::OnPath;

// ---------------------------------------------------------------------------
// Keys, named as the headless key script names them.

// A key script cut into its keys: <Name> or one UTF-8 character.
std::vector<std::string> KeysOf(const std::string& script) {
  std::vector<std::string> keys;
  for (size_t at = 0; at < script.size();) {
    size_t length = 1;
    if (script[at] == '<') {
      length = script.find('>', at) - at + 1;
    } else {
      const Utf8Step step = DecodeUtf8(std::string_view(script).substr(at));
      length = static_cast<size_t>(std::max(step.bytes, 1));
    }
    keys.push_back(script.substr(at, length));
    at += length;
  }
  return keys;
}

struct KeyNames {
  const char* key;
  const char* tmux;   // send-keys
  const char* bytes;  // what screen's stuff types
  const char* x;      // xdotool key
};

// Ctrl+Backspace is ^H, which every terminal sends for Ctrl+H too.
constexpr KeyNames kKeyNames[] = {
    {"<Up>", "Up", "\x1b[A", "Up"},
    {"<Down>", "Down", "\x1b[B", "Down"},
    {"<Right>", "Right", "\x1b[C", "Right"},
    {"<Left>", "Left", "\x1b[D", "Left"},
    {"<Enter>", "Enter", "\r", "Return"},
    {"<Esc>", "Escape", "\x1b", "Escape"},
    {"<Tab>", "Tab", "\t", "Tab"},
    {"<Space>", "Space", " ", "space"},
    {"<Ins>", "IC", "\x1b[2~", "Insert"},
    {"<Del>", "DC", "\x1b[3~", "Delete"},
    {"<F2>", "F2", "\x1bOQ", "F2"},
    {"<Backspace>", "BSpace", "\x7f", "BackSpace"},
    {"<CtrlBackspace>", "C-h", "\x08", "ctrl+BackSpace"},
    {"<Alt8>", "M-8",
     "\x1b"
     "8",
     "alt+8"},
};

const KeyNames* NamesOf(const std::string& key) {
  for (const KeyNames& names : kKeyNames) {
    if (key == names.key) return &names;
  }
  return nullptr;  // a character
}

// ---------------------------------------------------------------------------
// The terminals.

void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// How long an X server, a terminal and the program in it may take to start
// when the whole suite shares two cores; only a start that never comes waits
// it out.
constexpr int kStartMilliseconds = 60000;

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A terminal with a shell command running in it, typed into.
class Terminal {
 public:
  virtual ~Terminal() = default;
  // Why this terminal cannot run here, empty when it can.
  virtual std::string Missing() const = 0;
  virtual bool Start(const std::string& command) = 0;
  // Types the keys, gap milliseconds apart; with gap 0 all at once.
  void Type(const std::vector<std::string>& keys, int gap) {
    if (gap == 0 && TypesTogether()) {
      TypeTogether(keys);
      return;
    }
    for (const std::string& key : keys) {
      TypeTogether({key});
      Pause(gap);
    }
  }

 protected:
  virtual void TypeTogether(const std::vector<std::string>& keys) = 0;
  // Whether TypeTogether sends its keys in one go.
  virtual bool TypesTogether() const { return true; }
};

class TmuxTerminal final : public Terminal {
 public:
  explicit TmuxTerminal(const testing_support::Sandbox& sandbox) : socket_(sandbox.Path("tmux.socket")) {
    sandbox.Write("tmux.conf", "set -g status off\n");
    config_ = sandbox.Path("tmux.conf");
  }
  ~TmuxTerminal() override { std::system((Tmux() + " kill-server 2>/dev/null").c_str()); }
  std::string Missing() const override { return OnPath("tmux") ? "" : "tmux is not installed"; }
  bool Start(const std::string& command) override {
    return std::system((Tmux() + " -f " + Quoted(config_) + " new-session -d -x 80 -y 25 " + Quoted(command))
                           .c_str()) == 0;
  }
  // The pane's modes: alternate screen, cursor keys, keypad, cursor shown.
  std::string Modes() const {
    return CommandOutput(
        Tmux() + " display-message -p '#{alternate_on} #{keypad_cursor_flag} #{keypad_flag} #{cursor_flag}'");
  }

 private:
  void TypeTogether(const std::vector<std::string>& keys) override {
    std::string command = Tmux() + " send-keys";
    for (const std::string& key : keys) {
      const KeyNames* names = NamesOf(key);
      command += " " + Quoted(names != nullptr ? names->tmux : key);
    }
    std::system(command.c_str());
  }
  std::string Tmux() const { return "tmux -S " + Quoted(socket_); }

  fs::path socket_;
  fs::path config_;
};

// GNU screen, attached to a pseudo-terminal of 80 x 25 whose output is read
// and dropped.
class ScreenTerminal final : public Terminal {
 public:
  explicit ScreenTerminal(const testing_support::Sandbox& sandbox)
      : folder_(sandbox.Path("screens")), name_("tulka" + std::to_string(getpid())) {
    fs::create_directory(folder_);
    chmod(folder_.c_str(), 0700);
  }
  ~ScreenTerminal() override {
    if (screen_ != nullptr) {  // screen and the session it leads
      kill(-screen_->pid(), SIGTERM);
      screen_->Wait(1000);
    }
    reading_ = false;
    if (reader_.joinable()) reader_.join();
  }
  std::string Missing() const override { return OnPath("screen") ? "" : "GNU screen is not installed"; }
  bool Start(const std::string& command) override {
    screen_ = std::make_unique<testing_support::PtyProgram>(
        std::vector<std::string>{"screen", "-U", "-c", "/dev/null", "-S", name_, "sh", "-c", command},
        testing_support::Environment{{"SCREENDIR", folder_.string()},
                                     {"SYSSCREENRC", "/dev/null"},
                                     {"TERM", "xterm-256color"},
                                     {"STY", ""}},
        fs::path{});
    reader_ = std::thread([this] {
      char chunk[4096];
      while (reading_ && screen_->Read(chunk, sizeof chunk, 50) >= 0) {
      }
    });
    return true;
  }

 private:
  void TypeTogether(const std::vector<std::string>& keys) override {
    std::string bytes;
    for (const std::string& key : keys) {
      const KeyNames* names = NamesOf(key);
      bytes += names != nullptr ? names->bytes : key;
    }
    std::system(
        ("SCREENDIR=" + Quoted(folder_) + " screen -S " + name_ + " -X stuff " + Quoted(bytes)).c_str());
  }

  fs::path folder_;
  std::string name_;
  std::unique_ptr<testing_support::PtyProgram> screen_;
  std::atomic<bool> reading_{true};
  std::thread reader_;
};

// A terminal emulator in a window of its own X server.
struct XTerminalKind {
  const char* name;
  std::vector<std::string> command;  // the shell command follows
  const char* ctrl_backspace;        // the xdotool key for Ctrl+Backspace
};

class XTerminal final : public Terminal {
 public:
  XTerminal(const testing_support::Sandbox& sandbox, const XTerminalKind& kind)
      : sandbox_(sandbox), kind_(kind), log_(sandbox.Path("x.log")) {}
  ~XTerminal() override { testing_support::StopProcess(pid_); }
  std::string Missing() const override {
    for (const std::string tool : {"Xvfb", "xdotool", "setxkbmap", kind_.command[0].c_str()}) {
      if (!OnPath(tool)) return tool + " is not installed (scripts/setup installs what runs headless)";
    }
    return "";
  }
  bool Start(const std::string& command) override {
    x_ = std::make_unique<testing_support::Xvfb>(log_);
    if (x_->display().empty()) return false;
    // A Russian group beside the US one, loaded before the terminal starts,
    // as a person's keyboard has it: xdotool types a Cyrillic letter by its
    // key with the group switched, the way a layout switcher does.
    if (std::system(("setxkbmap -display " + x_->display() + " -layout us,ru 2>>" + Quoted(log_)).c_str()) !=
        0) {
      return false;
    }
    std::vector<std::string> line = kind_.command;
    line.insert(line.end(), {"sh", "-c", command});
    pid_ = testing_support::StartProcess(line,
                                         {{"DISPLAY", x_->display()},
                                          {"KITTY_CONFIG_DIRECTORY", sandbox_.Dir().string()},
                                          {"LANG", "C.UTF-8"},
                                          {"LC_ALL", ""},
                                          {"WAYLAND_DISPLAY", ""}},
                                         sandbox_.Dir(), log_);
    return pid_ > 0;
  }
  // The keyboard goes where the pointer is: no window manager gives focus.
  void Focus() { Xdotool("mousemove 200 150"); }
  std::string Log() const { return testing_support::ReadFile(log_); }

 private:
  // One key a call: xdotool types each as soon as the last is done.
  void TypeTogether(const std::vector<std::string>& keys) override {
    for (const std::string& key : keys) {
      const KeyNames* names = NamesOf(key);
      if (names != nullptr) {
        Xdotool(std::string("key --delay 0 ") + (key == "<CtrlBackspace>" ? kind_.ctrl_backspace : names->x));
      } else {
        Xdotool("type --delay 0 " + Quoted(key));
      }
    }
  }
  bool TypesTogether() const override { return false; }

  void Xdotool(const std::string& arguments) {
    std::system(("DISPLAY=" + x_->display() + " xdotool " + arguments + " 2>/dev/null").c_str());
  }

  const testing_support::Sandbox& sandbox_;
  XTerminalKind kind_;
  fs::path log_;
  std::unique_ptr<testing_support::Xvfb> x_;
  pid_t pid_ = -1;
};

const std::vector<XTerminalKind>& XTerminalKinds() {
  static const std::vector<XTerminalKind> kinds = {
      {"xterm", {"xterm", "-u8", "-geometry", "90x30", "-e"}, "ctrl+BackSpace"},
      {"urxvt", {"urxvt", "-geometry", "90x30", "-e"}, "ctrl+BackSpace"},
      {"st", {"st", "-g", "90x30", "-e"}, "ctrl+BackSpace"},
      {"kitty",
       {"kitty", "-o", "initial_window_width=90c", "-o", "initial_window_height=30c", "-o",
        "remember_window_size=no"},
       "ctrl+BackSpace"},
      // mlterm sends DEL for Ctrl+Backspace as for Backspace; Ctrl+H is ^H.
      {"mlterm", {"mlterm", "-g", "90x30", "-e"}, "ctrl+h"},
  };
  return kinds;
}

std::unique_ptr<Terminal> MakeTerminal(const std::string& name, const testing_support::Sandbox& sandbox) {
  if (name == "tmux") return std::make_unique<TmuxTerminal>(sandbox);
  if (name == "screen") return std::make_unique<ScreenTerminal>(sandbox);
  for (const XTerminalKind& kind : XTerminalKinds()) {
    if (name == kind.name) return std::make_unique<XTerminal>(sandbox, kind);
  }
  return nullptr;
}

// The command a terminal runs: the program in the sandbox with the terminal
// back-end, its exit status written beside it.
std::string ProgramSetting(const testing_support::Sandbox& sandbox) {
  return "cd " + Quoted(sandbox.Dir()) + " && unset DISPLAY WAYLAND_DISPLAY COLORTERM TMUX STY; " +
         "export TULKA_DISPLAY=terminal LANG=C.UTF-8 TULKA_STATE_DIR=" + Quoted(sandbox.StateDir()) + "; ";
}

std::string ProgramCommand(const testing_support::Sandbox& sandbox, const std::vector<std::string>& line) {
  std::string command = ProgramSetting(sandbox);
  for (const std::string& part : line) command += Quoted(part) + " ";
  return command + "; echo $? > " + Quoted(sandbox.Path("exit.txt"));
}

bool WaitForFile(const fs::path& path, const std::string& text, int milliseconds) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < deadline) {
    if (fs::exists(path) && testing_support::ReadFile(path).find(text) != std::string::npos) return true;
    Pause(50);
  }
  return false;
}

struct RealCase {
  std::string terminal;
  int gap;  // milliseconds between keys
};

void PrintTo(const RealCase& c, std::ostream* out) {
  *out << c.terminal << ", " << c.gap << " ms between keys";
}

std::string CaseName(const ::testing::TestParamInfo<RealCase>& info) {
  return info.param.terminal + "_gap" + std::to_string(info.param.gap);
}

std::vector<RealCase> Cases(const std::vector<int>& gaps) {
  std::vector<RealCase> cases;
  for (const char* terminal : {"tmux", "screen", "xterm", "urxvt", "st", "kitty", "mlterm"}) {
    for (int gap : gaps) cases.push_back({terminal, gap});
  }
  return cases;
}

// Starts the terminal with the command; skips the test where it cannot run.
#define START_OR_SKIP(terminal, command)                                     \
  do {                                                                       \
    if (!(terminal)) GTEST_SKIP() << "no such terminal";                     \
    const std::string missing = (terminal)->Missing();                       \
    if (!missing.empty()) GTEST_SKIP() << missing;                           \
    ASSERT_TRUE((terminal)->Start(command)) << "the terminal did not start"; \
  } while (false)

// ---------------------------------------------------------------------------

class RealTerminalKeysTest : public ::testing::TestWithParam<RealCase> {};

// Each key as the DOS key it must be; Esc before keys that have no Alt
// meaning, at every gap: below the Esc timeout the two arrive together.
TEST_P(RealTerminalKeysTest, EveryKeyIsItsDosKey) {
  struct Expected {
    std::string key;
    const char* dos;
  };
  const std::vector<Expected> table = {
      {"<Esc>", "1B 01"},       {"<Enter>", "0D 1C"},     {"<Esc>", "1B 01"},
      {"*", "2A 00"},           {"<Esc>", "1B 01"},       {"x", "78 00"},
      {"<Esc>", "1B 01"},       {"<Down>", "00 50"},      {"<Esc>", "1B 01"},
      {"<Backspace>", "08 0E"}, {"<Esc>", "1B 01"},       {"ж", "A6 00"},
      {"<Ins>", "00 52"},       {"<Del>", "00 53"},       {"<CtrlBackspace>", "7F 0E"},
      {"<Alt8>", "00 7F"},      {"<Backspace>", "08 0E"}, {"<F2>", "00 3C"},
      {"<Up>", "00 48"},        {"q", "71 00"},
  };
  const testing_support::Sandbox sandbox;
  std::unique_ptr<Terminal> terminal = MakeTerminal(GetParam().terminal, sandbox);
  const fs::path echo = sandbox.Path("keys.txt");
  START_OR_SKIP(
      terminal,
      ProgramCommand(sandbox, {(testing_support::TulkaPath().parent_path() / "terminal_key_echo").string(),
                               echo.string()}));
  ASSERT_TRUE(WaitForFile(echo, "ready", kStartMilliseconds)) << "the echo program did not start";
  if (auto* x = dynamic_cast<XTerminal*>(terminal.get())) x->Focus();
  Pause(300);  // the terminal's answers to the start's queries are in
  std::vector<std::string> keys;
  std::string expected = "ready\n";
  for (const Expected& row : table) {
    keys.push_back(row.key);
    expected += std::string(row.dos) + "\n";
  }
  terminal->Type(keys, GetParam().gap);
  // The program has ended when its shell has written its exit code; an X
  // terminal may take a while longer to close on a loaded machine.
  EXPECT_TRUE(WaitForFile(sandbox.Path("exit.txt"), "\n", 30000)) << "q did not end the echo program";
  EXPECT_EQ(testing_support::ReadFile(echo), expected)
      << GetParam().terminal << ", gap " << GetParam().gap << " ms";
}

INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminalKeysTest, ::testing::ValuesIn(Cases({0, 10, 150, 300})),
                         CaseName);

// Some seventy keys: table moves, glyph editing, colour digits, the sample
// text, saves, the information box by both its keys, the closing questions
// and a comment with Cyrillic in it.
constexpr const char* kSession =
    "<Right><Right><Down><Enter><Space><Right><Space><Down><Tab><Enter>8862<Tab>Abc<Enter><Enter>"
    "<Down><Down><Right><Enter><Ins><Enter>*<F2><CtrlBackspace><Space><Alt8><Esc>"
    "<Left><Up><Enter><Del><Up><Space><Enter><Esc><Enter><Enter>"
    "Тест шрифта ok<Enter>Ёж 123<Esc><Enter>";

class RealTerminalSessionTest : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealTerminalSessionTest, SavesTheFileTheHeadlessRunSaves) {
  const testing_support::Sandbox sandbox;
  std::unique_ptr<Terminal> terminal = MakeTerminal(GetParam().terminal, sandbox);
  const testing_support::Sandbox headless;
  headless.Tulka({.args = {"NEW.FNT"}, .keys = kSession, .env = {}, .cwd = {}, .stdin_data = {}});
  const std::string expected = headless.Read("NEW.FNT");
  ASSERT_EQ(expected.size(), 4854u);
  // The comment carries the Cyrillic typed, so a terminal that lost it differs.
  ASSERT_NE(expected.find(Utf8ToCp866("Тест шрифта ok")), std::string::npos);

  START_OR_SKIP(terminal, ProgramCommand(sandbox, {testing_support::TulkaPath().string(), "NEW.FNT"}));
  // The editor makes the new file as it opens.
  ASSERT_TRUE(WaitForFile(sandbox.Path("NEW.FNT"), "", kStartMilliseconds)) << "the editor did not start";
  if (auto* x = dynamic_cast<XTerminal*>(terminal.get())) x->Focus();
  Pause(500);
  terminal->Type(KeysOf(kSession), GetParam().gap);
  EXPECT_TRUE(WaitForFile(sandbox.Path("exit.txt"), "\n", 30000)) << "the session did not end the editor";
  EXPECT_EQ(testing_support::ReadFile(sandbox.Path("exit.txt")), "0\n");
  EXPECT_TRUE(sandbox.Read("NEW.FNT") == expected) << "the saved file differs from the headless run's";
}

INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminalSessionTest, ::testing::ValuesIn(Cases({10, 300})), CaseName);

// ---------------------------------------------------------------------------
// Signals from outside, one editor after another in one terminal.

struct EndingSignal {
  int number;
  int status;  // what the shell reports for the editor: 128 + the signal, or 255 for a break
};

// Those that end a process by default end the editor with the signal;
// SIGTERM and SIGHUP are a break. (SIGXFSZ is ignored: a write past the size
// limit is an error the editor reports.)
constexpr EndingSignal kEndingSignals[] = {
    {SIGUSR1, 128 + SIGUSR1}, {SIGUSR2, 128 + SIGUSR2},
    {SIGALRM, 128 + SIGALRM}, {SIGVTALRM, 128 + SIGVTALRM},
    {SIGPROF, 128 + SIGPROF}, {SIGXCPU, 128 + SIGXCPU},
    {SIGTERM, 255},           {SIGHUP, 255},
};

// What each terminal answers of terminal_modes' questions with the terminal
// given back (a mode reset, the cursor shown, the cursor's colour): urxvt and
// mlterm tell no cursor colour, st no modes, kitty no keypad mode; tmux tells
// the colour only once a program set it (its pane's modes are read from tmux
// itself), GNU screen nothing but the device attributes.
struct ModeAnswers {
  const char* terminal;
  std::vector<std::string> answers;
};

const std::vector<std::string>& AnswersOf(const std::string& terminal) {
  static const std::string kModes[] = {"[?1049;2$y", "[?1;2$y", "[?66;2$y", "[?25;1$y"};
  static const std::vector<ModeAnswers> table = {
      {"tmux", {}},
      {"screen", {}},
      {"xterm", {kModes[0], kModes[1], kModes[2], kModes[3], "]12;rgb:"}},
      {"urxvt", {kModes[0], kModes[1], kModes[2], kModes[3]}},
      {"st", {"]12;rgb:"}},
      {"kitty", {kModes[0], kModes[1], kModes[3], "]12;rgb:"}},
      {"mlterm", {kModes[0], kModes[1], kModes[2], kModes[3]}},
  };
  for (const ModeAnswers& row : table) {
    if (terminal == row.terminal) return row.answers;
  }
  static const std::vector<std::string> none;
  return none;
}

// The editor has the terminal: its terminal is raw and it waits in ppoll,
// which the terminal back-end reaches only after it has written its start
// (the alternate screen, keypad-transmit, the cursor's colour).
bool EditorHoldsTheTerminal(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::error_code error;
  if (fs::read_symlink(proc + "/exe", error) != testing_support::TulkaPath()) return false;
  if (testing_support::ReadFile(proc + "/wchan").find("poll") == std::string::npos) return false;
  const int tty = open((proc + "/fd/0").c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (tty < 0) return false;
  termios modes{};
  const bool raw = tcgetattr(tty, &modes) == 0 && (modes.c_lflag & ICANON) == 0;
  close(tty);
  return raw;
}

class RealTerminalSignalTest : public ::testing::TestWithParam<std::string> {};

// For each signal the shell in the terminal notes its line settings (stty -g)
// and the terminal's answers to terminal_modes, runs the editor, which the
// test signals once it holds the terminal, and notes them again: they must
// be what they were before any editor ran.
TEST_P(RealTerminalSignalTest, EverySignalGivesTheTerminalBack) {
  const testing_support::Sandbox sandbox;
  std::unique_ptr<Terminal> terminal = MakeTerminal(GetParam(), sandbox);
  const std::string modes = (testing_support::TulkaPath().parent_path() / "terminal_modes").string();
  const int rounds = static_cast<int>(std::size(kEndingSignals));
  std::string script =
      ProgramSetting(sandbox) + "stty -g > stty.0; " + Quoted(modes) + " 2> modes.0; i=1; " +
      "while [ $i -le " + std::to_string(rounds) + " ]; do " + "while [ ! -e go.$i ]; do sleep 0.05; done; " +
      "sh -c 'echo $$ > pid.'$i'; exec \"$0\" \"$@\"' " + Quoted(testing_support::TulkaPath()) +
      " NEW.FNT; echo $? > status.$i; stty -g > stty.$i; " + Quoted(modes) + " 2> modes.$i; " +
      "i=$((i + 1)); done; exec sleep 60";  // the terminal stays for the last look
  sandbox.Write("signals.sh", script + "\n");
  START_OR_SKIP(terminal, "sh " + Quoted(sandbox.Path("signals.sh")));
  ASSERT_TRUE(WaitForFile(sandbox.Path("modes.0"), "\n", kStartMilliseconds))
      << "the shell in the terminal did not start";
  const std::string stty = testing_support::ReadFile(sandbox.Path("stty.0"));
  const std::string answers = testing_support::ReadFile(sandbox.Path("modes.0"));
  for (const std::string& answer : AnswersOf(GetParam())) {
    EXPECT_NE(answers.find(answer), std::string::npos)
        << GetParam() << " answered " << answers << " before any editor ran";
  }
  auto* tmux = dynamic_cast<TmuxTerminal*>(terminal.get());
  if (tmux != nullptr) {
    ASSERT_EQ(tmux->Modes(), "0 0 0 1\n");
  }
  for (int round = 1; round <= rounds; ++round) {
    const EndingSignal& ending = kEndingSignals[round - 1];
    const std::string name = std::string(sigabbrev_np(ending.number));
    const std::string n = std::to_string(round);
    sandbox.Write("go." + n, "");
    ASSERT_TRUE(WaitForFile(sandbox.Path("pid." + n), "\n", kStartMilliseconds))
        << "the editor did not start";
    const pid_t pid = std::stoi(testing_support::ReadFile(sandbox.Path("pid." + n)));
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    // Seen once is enough: the editor leaves its wait for a moment whenever
    // the terminal answers a query.
    bool held = false;
    while (!(held = EditorHoldsTheTerminal(pid)) && Clock::now() < deadline) Pause(20);
    ASSERT_TRUE(held) << "the editor did not take the terminal";
    Pause(300);  // the terminal's answers to the start's queries are in
    // Tab asks for the colours, with the cursor shown in its cell's colour.
    if (auto* x = dynamic_cast<XTerminal*>(terminal.get())) x->Focus();
    terminal->Type({"<Tab>"}, 0);
    if (tmux != nullptr) {
      const Clock::time_point shown = Clock::now() + std::chrono::seconds(10);
      while (tmux->Modes() != "1 1 1 1\n" && Clock::now() < shown) Pause(20);
      EXPECT_EQ(tmux->Modes(), "1 1 1 1\n") << "the editor's own modes before SIG" << name;
    } else {
      Pause(300);
    }
    kill(pid, ending.number);
    ASSERT_TRUE(WaitForFile(sandbox.Path("modes." + n), "\n", 20000))
        << "SIG" << name << " did not end the editor";
    EXPECT_EQ(testing_support::ReadFile(sandbox.Path("status." + n)), std::to_string(ending.status) + "\n")
        << "SIG" << name;
    EXPECT_EQ(testing_support::ReadFile(sandbox.Path("stty." + n)), stty)
        << "the line settings after SIG" << name;
    EXPECT_EQ(testing_support::ReadFile(sandbox.Path("modes." + n)), answers)
        << "the terminal's modes after SIG" << name;
    if (tmux != nullptr) {
      EXPECT_EQ(tmux->Modes(), "0 0 0 1\n") << "the pane's modes after SIG" << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminalSignalTest,
                         ::testing::Values("tmux", "screen", "xterm", "urxvt", "st", "kitty", "mlterm"),
                         [](const ::testing::TestParamInfo<std::string>& named) { return named.param; });

}  // namespace
}  // namespace platform
