// The editor on a pseudo-terminal whose other side answers as a terminal with
// sixel or kitty graphics (or as tmux, or not at all) and reads the pictures
// back: after every key of a session the picture equals the headless run's
// screen.png of the same keys; the text drawing stays where there are no
// graphics or the terminal is too small for the picture; every end takes the
// pictures away.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/renderer.h"
#include "platform/terminal/graphics_screen.h"
#include "tests/support/pixel_terminal.h"
#include "tests/support/program_run.h"
#include "tests/support/sixel_decoder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing_support::PixelTerminal;
using testing_support::ThroughPercent;

// How the terminal on the other side answers the start's questions.
struct Terminal {
  const char* name;
  std::string device_attributes = {};  // empty: no answer at all
  bool kitty_graphics = false;
  int columns = 82;
  int rows = 27;
  CellPixels cell{9, 16};
  std::map<std::string, std::string> env = {};
};

class GraphicsRun {
 public:
  GraphicsRun(const Terminal& terminal, const testing_support::Sandbox& sandbox)
      : terminal_(terminal),
        pixels_(terminal.columns, terminal.rows, terminal.cell.width, terminal.cell.height) {
    winsize size{static_cast<unsigned short>(terminal.rows), static_cast<unsigned short>(terminal.columns),
                 static_cast<unsigned short>(terminal.columns * terminal.cell.width),
                 static_cast<unsigned short>(terminal.rows * terminal.cell.height)};
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty");
    if (pid_ == 0) {
      if (chdir(sandbox.Dir().c_str()) != 0) _exit(126);
      std::map<std::string, std::string> env = {{"TULKA_DISPLAY", "terminal"},
                                                {"TERM", "xterm-256color"},
                                                {"TULKA_STATE_DIR", sandbox.StateDir().string()},
                                                {"TULKA_KEYS", ""},
                                                {"TULKA_DUMP", ""},
                                                {"COLORTERM", ""},
                                                {"DISPLAY", ""},
                                                {"WAYLAND_DISPLAY", ""},
                                                {"TMUX", ""},
                                                {"STY", ""},
                                                {"TULKA_GRAPHICS", ""},
                                                {"SSH_TTY", "/dev/pts/test"}};
      for (const auto& [name, value] : terminal.env) env[name] = value;
      for (const auto& [name, value] : env) {
        if (value.empty()) {
          unsetenv(name.c_str());
        } else {
          setenv(name.c_str(), value.c_str(), 1);
        }
      }
      const std::string program = testing_support::TulkaPath().string();
      execl(program.c_str(), "tulka", "NEW.FNT", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~GraphicsRun() {
    if (pid_ > 0) {  // not yet reaped; never kill(-1)
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }
  GraphicsRun(const GraphicsRun&) = delete;
  GraphicsRun& operator=(const GraphicsRun&) = delete;

  void Send(std::string_view bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      ADD_FAILURE() << "write";
  }

  void Resize(int columns, int rows) {
    const winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns),
                       static_cast<unsigned short>(columns * terminal_.cell.width),
                       static_cast<unsigned short>(rows * terminal_.cell.height)};
    ioctl(master_, TIOCSWINSZ, &size);
  }

  // Generous limits: they cost time only when the test fails, and a loaded
  // machine (the whole suite in parallel) can be slow to draw.
  bool WaitFor(const std::function<bool()>& condition, int milliseconds = 10000) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
      if (Clock::now() >= deadline || !Pump(20)) return condition();
    }
    return true;
  }

  // The 720 x 400 picture where the program places it on this terminal.
  std::vector<uint32_t> Picture() const {
    GraphicsScreen layout(terminal_.kitty_graphics ? GraphicsProtocol::kKitty : GraphicsProtocol::kSixel);
    layout.Resize(terminal_.columns, terminal_.rows, terminal_.cell);
    return testing_support::Crop(pixels_.Pixels(), pixels_.width(),
                                 layout.origin_column() * terminal_.cell.width,
                                 layout.origin_row() * terminal_.cell.height, kFrameWidth, kFrameHeight);
  }

  const std::string& output() const { return output_; }
  const PixelTerminal& pixels() const { return pixels_; }
  // From now on the device attributes are asked for (counted) and not
  // answered, as by a terminal that went away; AnswerLate answers once.
  void StopAnswering() { answering_ = false; }
  int unanswered() const { return unanswered_; }
  void AnswerLate() { Send(terminal_.device_attributes); }

  void Signal(int signal_number) { kill(pid_, signal_number); }

  // Reads to the end of the program; one that has not ended by then is
  // killed (-1).
  int Finish() {
    WaitFor([] { return false; }, 3000);
    int status = 0;
    // The terminal closes a moment before the process has ended.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    pid_t ended = 0;
    while ((ended = waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended != pid_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      status = -1;
    }
    pid_ = -1;
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  // False once the program has closed the terminal.
  bool Pump(int milliseconds) {
    pollfd in{master_, POLLIN, 0};
    if (poll(&in, 1, milliseconds) <= 0) return true;
    char chunk[65536];
    const ssize_t n = read(master_, chunk, sizeof chunk);
    if (n <= 0) return false;
    const size_t from = output_.size() > 8 ? output_.size() - 8 : 0;
    output_.append(chunk, static_cast<size_t>(n));
    pixels_.Feed({chunk, static_cast<size_t>(n)});
    Answer(from);
    return true;
  }

  // Answers the questions in what came since from, in their order.
  void Answer(size_t from) {
    while (true) {
      const size_t kitty = output_.find("a=q,", std::max(from, answered_));
      const size_t attributes = output_.find("\x1b[c", std::max(from, answered_));
      if (kitty == std::string::npos && attributes == std::string::npos) return;
      if (kitty < attributes) {
        if (terminal_.kitty_graphics) Send("\x1b_Gi=31;OK\x1b\\");
        answered_ = kitty + 4;
      } else {
        if (answering_) {
          Send(terminal_.device_attributes);
        } else {
          ++unanswered_;
        }
        answered_ = attributes + 3;
      }
    }
  }

  Terminal terminal_;
  PixelTerminal pixels_;
  std::string output_;
  size_t answered_ = 0;
  bool answering_ = true;
  int unanswered_ = 0;
  int master_ = -1;
  pid_t pid_ = -1;
};

const Terminal kSixelTerminal{.name = "Sixel", .device_attributes = "\x1b[?63;1;2;4;6;22c"};
const Terminal kKittyTerminal{
    .name = "Kitty", .device_attributes = "\x1b[?62;22c", .kitty_graphics = true, .columns = 80, .rows = 25};

// The picture a headless run of the same keys shows when they are used up.
std::vector<uint32_t> HeadlessPicture(const std::string& keys) {
  const testing_support::Sandbox sandbox;
  const fs::path snapshot = sandbox.Path("snapshot");
  sandbox.Tulka({.args = {"NEW.FNT"},
                 .keys = keys,
                 .env = {{"TULKA_SNAPSHOT", snapshot.string()}},
                 .cwd = {},
                 .stdin_data = {}});
  return testing_support::ReadPngFile((snapshot / "screen.png").string()).pixels;
}

// Row 15 of the table screen holds the time the new file was made.
constexpr int kTimeRow = 15;

// Where the pictures differ outside the time row; empty when they do not.
std::string Difference(const std::vector<uint32_t>& shown, std::vector<uint32_t> want, bool through_percent) {
  if (want.size() != shown.size()) return "no picture";
  for (size_t i = 0; i < want.size(); ++i) {
    const size_t y = i / kFrameWidth;
    if (y / kGlyphHeight == kTimeRow) continue;
    const uint32_t wanted = through_percent ? ThroughPercent(want[i]) : want[i];
    if (shown[i] != wanted) return "at " + std::to_string(i % kFrameWidth) + "," + std::to_string(y);
  }
  return "";
}

struct SessionKey {
  const char* script;  // as the headless key script writes it
  const char* bytes;   // as the terminal sends it
};

class GraphicsSessionTest : public ::testing::TestWithParam<Terminal> {};

TEST_P(GraphicsSessionTest, AfterEveryKeyThePictureIsTheHeadlessOne) {
  const std::vector<SessionKey> keys = {
      {"<Right>", "\x1b[C"}, {"<Down>", "\x1b[B"},  {"<Enter>", "\r"},
      {"<Space>", " "},      {"<Right>", "\x1b[C"}, {"<Space>", " "},
      {"<Enter>", "\r"},     {"<Tab>", "\t"},       {"<Left>", "\x1b[D"},
  };
  const bool sixel = !GetParam().kitty_graphics;
  const testing_support::Sandbox sandbox;
  GraphicsRun run(GetParam(), sandbox);
  std::string script;
  std::vector<uint32_t> want = HeadlessPicture("");
  ASSERT_TRUE(run.WaitFor([&] { return Difference(run.Picture(), want, sixel).empty(); }))
      << "first frame " << Difference(run.Picture(), want, sixel) << " " << run.output().size() << " bytes";
  EXPECT_TRUE(run.pixels().errors().empty()) << run.pixels().errors().front();
  for (const SessionKey& key : keys) {
    script += key.script;
    want = HeadlessPicture(script);
    run.Send(key.bytes);
    EXPECT_TRUE(run.WaitFor([&] { return Difference(run.Picture(), want, sixel).empty(); }))
        << "after " << script << ": " << Difference(run.Picture(), want, sixel);
  }
  EXPECT_TRUE(run.pixels().errors().empty()) << run.pixels().errors().front();
  run.Send("\x03");
  EXPECT_EQ(run.Finish(), 255);
  const std::string& out = run.output();
  const size_t leave = out.rfind("\x1b[?1049l");
  ASSERT_NE(leave, std::string::npos);
  const size_t removed = out.rfind(sixel ? "\x1b[2J" : "\x1b_Ga=d,q=2,d=A\x1b\\", leave);
  EXPECT_NE(removed, std::string::npos) << "the pictures go before the screen is given back";
  EXPECT_EQ(out.find("\x1bP", removed), std::string::npos);
  EXPECT_EQ(out.find("a=T", removed), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Terminals, GraphicsSessionTest,
                         ::testing::Values(kSixelTerminal, kKittyTerminal,
                                           // Fewer cells than the text needs, but the picture fits.
                                           Terminal{.name = "SixelLargeCells",
                                                    .device_attributes = "\x1b[?62;4c",
                                                    .columns = 70,
                                                    .rows = 20,
                                                    .cell = {12, 24}},
                                           Terminal{.name = "KittyOtherCells",
                                                    .device_attributes = "\x1b[?62c",
                                                    .kitty_graphics = true,
                                                    .columns = 100,
                                                    .rows = 30,
                                                    .cell = {8, 17}}),
                         [](const ::testing::TestParamInfo<Terminal>& terminal) {
                           return std::string(terminal.param.name);
                         });

// How a run ends: every end takes the pictures away before it gives the
// terminal back, also a dying process's prebuilt restore.
struct EndCase {
  const char* name;
  std::function<void(GraphicsRun&)> end;
};

void PrintTo(const EndCase& end_case, std::ostream* out) { *out << end_case.name; }

class GraphicsEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(GraphicsEndTest, ThePicturesGoFirst) {
  for (const Terminal& terminal : {kSixelTerminal, kKittyTerminal}) {
    const testing_support::Sandbox sandbox;
    GraphicsRun run(terminal, sandbox);
    ASSERT_TRUE(run.WaitFor(
        [&] { return run.output().find(terminal.kitty_graphics ? "a=T" : "\x1bP") != std::string::npos; }));
    run.WaitFor([] { return false; }, 200);
    GetParam().end(run);
    run.Finish();
    const std::string& out = run.output();
    const size_t leave = out.rfind("\x1b[?1049l");
    ASSERT_NE(leave, std::string::npos) << terminal.name << ": the screen is given back";
    const size_t removed = out.rfind(terminal.kitty_graphics ? "\x1b_Ga=d,q=2,d=A\x1b\\" : "\x1b[2J", leave);
    ASSERT_NE(removed, std::string::npos) << terminal.name;
    EXPECT_EQ(out.find("\x1bP", removed), std::string::npos) << terminal.name;
    EXPECT_EQ(out.find("a=T", removed), std::string::npos) << terminal.name;
    EXPECT_EQ(out.find("a=p", removed), std::string::npos) << terminal.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, GraphicsEndTest,
                         ::testing::Values(EndCase{"CtrlC", [](GraphicsRun& run) { run.Send("\x03"); }},
                                           EndCase{"Sigterm", [](GraphicsRun& run) { run.Signal(SIGTERM); }},
                                           EndCase{"Sighup", [](GraphicsRun& run) { run.Signal(SIGHUP); }},
                                           EndCase{"Sigquit", [](GraphicsRun& run) { run.Signal(SIGQUIT); }},
                                           EndCase{"Crash", [](GraphicsRun& run) { run.Signal(SIGSEGV); }}),
                         [](const ::testing::TestParamInfo<EndCase>& end_case) {
                           return std::string(end_case.param.name);
                         });

TEST(GraphicsProgramTest, ASuspensionTakesThePicturesAwayAndTheResumptionAsksAgain) {
  const testing_support::Sandbox sandbox;
  GraphicsRun run(kSixelTerminal, sandbox);
  ASSERT_TRUE(run.WaitFor([&] { return run.pixels().sixel_images() > 0; }));
  const size_t before = run.output().size();
  run.Signal(SIGTSTP);
  ASSERT_TRUE(run.WaitFor([&] { return run.output().find("\x1b[?1049l", before) != std::string::npos; }));
  EXPECT_LT(run.output().find("\x1b[2J", before), run.output().find("\x1b[?1049l", before));
  const int images = run.pixels().sixel_images();
  run.Signal(SIGCONT);
  EXPECT_TRUE(run.WaitFor([&] { return run.pixels().sixel_images() > images; }));
  EXPECT_NE(run.output().find("\x1b[c", before), std::string::npos) << "asked again";
}

TEST(GraphicsProgramTest, AVisibleCursorBlinksInItsCellOnly) {
  const testing_support::Sandbox sandbox;
  GraphicsRun run(kSixelTerminal, sandbox);
  ASSERT_TRUE(run.WaitFor([&] { return run.pixels().sixel_images() > 0; }));
  run.Send("\t");  // the sample text is typed anew, with the cursor showing
  run.WaitFor([] { return false; }, 500);
  const size_t before = run.output().size();
  const int images = run.pixels().sixel_images();
  const Clock::time_point start = Clock::now();
  // Six blinks waited for, not counted in a fixed time that a loaded
  // machine can fill with fewer.
  constexpr int kBlinks = 6;
  ASSERT_TRUE(run.WaitFor([&] { return run.pixels().sixel_images() >= images + kBlinks; }))
      << "the cursor turns on or off every 114 ms";
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(400)) << "six blinks span five periods of 114 ms at the least";
  EXPECT_LT((run.output().size() - before) / kBlinks, 400u) << "one cell a blink";
}

TEST(GraphicsProgramTest, ATerminalThatStopsAnsweringGetsTextAndAnAnswerBringsThePixelsBack) {
  const testing_support::Sandbox sandbox;
  GraphicsRun run(kSixelTerminal, sandbox);
  ASSERT_TRUE(run.WaitFor([&] { return run.pixels().sixel_images() > 0; }));
  // A key while the terminal answers asks again (once a second at most), and
  // the pixels stay.
  size_t before = run.output().size();
  run.Send("\x1b[C");
  ASSERT_TRUE(run.WaitFor([&] { return run.output().find("\x1b[c", before) != std::string::npos; }));
  run.WaitFor([] { return false; }, 2500);
  EXPECT_EQ(run.output().find("Choose symbol", before), std::string::npos) << "no text while it answers";
  // Idle: no question, nothing at all.
  before = run.output().size();
  run.WaitFor([] { return false; }, 1200);
  EXPECT_EQ(run.output().size(), before) << "idle writes nothing";
  run.StopAnswering();
  run.Send("\x1b[D");
  ASSERT_TRUE(run.WaitFor([&] { return run.unanswered() > 0; }));
  ASSERT_TRUE(run.WaitFor([&] { return run.output().find("Choose symbol", before) != std::string::npos; }))
      << "text drawing once the question has gone unanswered";
  EXPECT_NE(run.output().find("\x1b[2J", before), std::string::npos) << "the picture is taken away";
  const int images = run.pixels().sixel_images();
  run.AnswerLate();
  EXPECT_TRUE(run.WaitFor([&] { return run.pixels().sixel_images() > images; })) << "pixels again";
}

TEST(GraphicsProgramTest, ANamedProtocolNeedsNoAnswer) {
  Terminal silent = kSixelTerminal;
  silent.device_attributes = "";
  silent.env = {{"TULKA_GRAPHICS", "sixel"}};
  const testing_support::Sandbox sandbox;
  GraphicsRun run(silent, sandbox);
  EXPECT_TRUE(run.WaitFor([&] { return run.pixels().sixel_images() > 0; }));
}

TEST(GraphicsProgramTest, ATerminalTooSmallForThePictureGetsTextUntilItGrows) {
  const testing_support::Sandbox sandbox;
  GraphicsRun run(kSixelTerminal, sandbox);
  ASSERT_TRUE(run.WaitFor([&] { return run.pixels().sixel_images() > 0; }));
  const size_t before = run.output().size();
  // 80 x 25 cells of 9 x 16: a sixel picture there would scroll the screen.
  run.Resize(80, 25);
  ASSERT_TRUE(run.WaitFor([&] { return run.output().find("Choose symbol", before) != std::string::npos; }))
      << "text drawing again";
  const int images = run.pixels().sixel_images();
  run.Resize(82, 27);
  EXPECT_TRUE(run.WaitFor([&] { return run.pixels().sixel_images() > images; })) << "and pixels once it fits";
}

struct TextCase {
  const char* name;
  Terminal terminal;
};

class GraphicsTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(GraphicsTextTest, TheScreenStaysText) {
  const testing_support::Sandbox sandbox;
  GraphicsRun run(GetParam().terminal, sandbox);
  ASSERT_TRUE(run.WaitFor([&] { return run.output().find("Choose symbol") != std::string::npos; }))
      << run.output();
  run.Send("\x1b[C");
  run.WaitFor([] { return false; }, 300);
  run.Send("\x03");
  run.Finish();
  EXPECT_EQ(run.output().find("\x1bP"), std::string::npos) << "no sixel";
  EXPECT_EQ(run.output().find("a=T"), std::string::npos) << "no kitty image";
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, GraphicsTextTest,
    ::testing::Values(
        TextCase{"NoGraphics", {.name = "xterm", .device_attributes = "\x1b[?64;1;2;6;9;15;18;21;22c"}},
        TextCase{"NoAnswer", {.name = "silent", .device_attributes = ""}},
        TextCase{"InsideTmux",
                 {.name = "tmux",
                  .device_attributes = "\x1b[?62;4c",
                  .kitty_graphics = true,
                  .env = {{"TMUX", "/tmp/tmux-0/default,1,0"}}}},
        TextCase{"InsideScreen",
                 {.name = "screen",
                  .device_attributes = "\x1b[?62;4c",
                  .kitty_graphics = true,
                  .env = {{"TERM", "screen-256color"}}}},
        TextCase{"Off",
                 {.name = "off",
                  .device_attributes = "\x1b[?62;4c",
                  .kitty_graphics = true,
                  .env = {{"TULKA_GRAPHICS", "off"}}}},
        TextCase{"NoCellSize", {.name = "no pixels", .device_attributes = "\x1b[?62;4c", .cell = {0, 0}}}),
    [](const ::testing::TestParamInfo<TextCase>& text) { return std::string(text.param.name); });

}  // namespace
}  // namespace platform
