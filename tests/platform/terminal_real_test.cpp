// The terminal back-end in the terminals people use: tmux and GNU screen as
// multiplexers (keys through tmux send-keys and screen -X stuff), xterm,
// urxvt, st, kitty and mlterm under Xvfb (keys through xdotool). Each types
// keys into a small echo program and checks the DOS keys it read, with Esc
// and the next key at gaps around the Esc timeout; and each types a whole
// editing session into the editor, which must save the very file a headless
// run of the same keys saves. A terminal that is not installed is skipped
// with a line saying so.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
  const char* tmux;    // send-keys
  const char* bytes;   // what screen's stuff types
  const char* x;       // xdotool key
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
    {"<Alt8>", "M-8", "\x1b" "8", "alt+8"},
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
    return std::system((Tmux() + " -f " + Quoted(config_) + " new-session -d -x 80 -y 25 " + Quoted(command)).c_str()) == 0;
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
    if (pid_ > 0) testing_support::StopProcess(pid_);
    reading_ = false;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
  }
  std::string Missing() const override { return OnPath("screen") ? "" : "GNU screen is not installed"; }
  bool Start(const std::string& command) override {
    winsize size{25, 80, 0, 0};
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      setenv("SCREENDIR", folder_.c_str(), 1);
      setenv("SYSSCREENRC", "/dev/null", 1);
      setenv("TERM", "xterm-256color", 1);
      unsetenv("STY");
      execlp("screen", "screen", "-U", "-c", "/dev/null", "-S", name_.c_str(), "sh", "-c", command.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    reader_ = std::thread([this] {
      char chunk[4096];
      while (reading_) {
        pollfd in{master_, POLLIN, 0};
        if (poll(&in, 1, 50) > 0 && read(master_, chunk, sizeof chunk) <= 0) return;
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
    std::system(("SCREENDIR=" + Quoted(folder_) + " screen -S " + name_ + " -X stuff " + Quoted(bytes)).c_str());
  }

  fs::path folder_;
  std::string name_;
  pid_t pid_ = -1;
  int master_ = -1;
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
    if (std::system(("setxkbmap -display " + x_->display() + " -layout us,ru 2>>" + Quoted(log_)).c_str()) != 0) {
      return false;
    }
    std::vector<std::string> line = kind_.command;
    line.insert(line.end(), {"sh", "-c", command});
    pid_ = testing_support::StartProcess(line,
                                         {{"DISPLAY", x_->display()}, {"KITTY_CONFIG_DIRECTORY", sandbox_.Dir().string()},
                                          {"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"WAYLAND_DISPLAY", ""}},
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
      {"kitty", {"kitty", "-o", "initial_window_width=90c", "-o", "initial_window_height=30c", "-o",
                 "remember_window_size=no"}, "ctrl+BackSpace"},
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
std::string ProgramCommand(const testing_support::Sandbox& sandbox, const std::vector<std::string>& line) {
  std::string command = "cd " + Quoted(sandbox.Dir()) + " && unset DISPLAY WAYLAND_DISPLAY COLORTERM TMUX STY; " +
                        "TULKA_DISPLAY=terminal LANG=C.UTF-8 TULKA_STATE_DIR=" + Quoted(sandbox.StateDir()) + " ";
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

void PrintTo(const RealCase& c, std::ostream* out) { *out << c.terminal << ", " << c.gap << " ms between keys"; }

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
#define START_OR_SKIP(terminal, command)                                              \
  do {                                                                                \
    if (!(terminal)) GTEST_SKIP() << "no such terminal";                              \
    const std::string missing = (terminal)->Missing();                                \
    if (!missing.empty()) GTEST_SKIP() << missing;                                    \
    ASSERT_TRUE((terminal)->Start(command)) << "the terminal did not start";          \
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
      {"<Esc>", "1B 01"}, {"<Enter>", "0D 1C"}, {"<Esc>", "1B 01"}, {"*", "2A 00"},       {"<Esc>", "1B 01"},
      {"x", "78 00"},     {"<Esc>", "1B 01"},   {"<Down>", "00 50"}, {"<Esc>", "1B 01"},   {"<Backspace>", "08 0E"},
      {"<Esc>", "1B 01"}, {"ж", "A6 00"},       {"<Ins>", "00 52"},  {"<Del>", "00 53"},   {"<CtrlBackspace>", "7F 0E"},
      {"<Alt8>", "00 7F"}, {"<Backspace>", "08 0E"}, {"<F2>", "00 3C"}, {"<Up>", "00 48"}, {"q", "71 00"},
  };
  const testing_support::Sandbox sandbox;
  std::unique_ptr<Terminal> terminal = MakeTerminal(GetParam().terminal, sandbox);
  const fs::path echo = sandbox.Path("keys.txt");
  START_OR_SKIP(terminal, ProgramCommand(sandbox, {(testing_support::TulkaPath().parent_path() / "terminal_key_echo").string(),
                                                   echo.string()}));
  ASSERT_TRUE(WaitForFile(echo, "ready", 20000)) << "the echo program did not start";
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
  EXPECT_EQ(testing_support::ReadFile(echo), expected) << GetParam().terminal << ", gap " << GetParam().gap << " ms";
}

INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminalKeysTest, ::testing::ValuesIn(Cases({0, 10, 150, 300})), CaseName);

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
  ASSERT_TRUE(WaitForFile(sandbox.Path("NEW.FNT"), "", 20000)) << "the editor did not start";
  if (auto* x = dynamic_cast<XTerminal*>(terminal.get())) x->Focus();
  Pause(500);
  terminal->Type(KeysOf(kSession), GetParam().gap);
  EXPECT_TRUE(WaitForFile(sandbox.Path("exit.txt"), "\n", 30000)) << "the session did not end the editor";
  EXPECT_EQ(testing_support::ReadFile(sandbox.Path("exit.txt")), "0\n");
  EXPECT_TRUE(sandbox.Read("NEW.FNT") == expected) << "the saved file differs from the headless run's";
}

INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminalSessionTest, ::testing::ValuesIn(Cases({10, 300})), CaseName);

}  // namespace
}  // namespace platform
