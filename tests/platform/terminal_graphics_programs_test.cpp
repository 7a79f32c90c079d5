// The editor on a pseudo-terminal whose other side answers as a terminal with
// sixel or kitty graphics (or as tmux, or not at all) and reads the pictures
// back: after every key of a session the picture equals the headless run's
// screen.png of the same keys; the text drawing stays where there are no
// graphics or the terminal is too small for the picture; every end takes the
// pictures away.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/renderer.h"
#include "platform/terminal/graphics_screen.h"
#include "tests/support/pixel_terminal.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_program.h"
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
  testing_support::Environment env = {};  // changes to the terminal environment
};

class GraphicsRun {
 public:
  GraphicsRun(const Terminal& terminal, const testing_support::Sandbox& sandbox)
      : terminal_(terminal),
        pixels_(terminal.columns, terminal.rows, terminal.cell.width, terminal.cell.height),
        program_({testing_support::TulkaPath().string(), "NEW.FNT"},
                 testing_support::TerminalEnvironment(sandbox.StateDir(), terminal.env), sandbox.Dir(),
                 Size(terminal.columns, terminal.rows)) {}

  void Send(std::string_view bytes) { program_.Send(bytes); }

  void Resize(int columns, int rows) { program_.Resize(Size(columns, rows)); }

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

  void Signal(int signal_number) { program_.Signal(signal_number); }

  // Reads to the end of the program; one that has not ended by then is
  // killed (-1).
  int Finish() {
    WaitFor([] { return false; }, 3000);
    // The terminal closes a moment before the process has ended.
    return program_.Wait(10000);
  }

 private:
  // False once the program has closed the terminal.
  bool Pump(int milliseconds) {
    char chunk[65536];
    const long n = program_.Read(chunk, sizeof chunk, milliseconds);
    if (n == 0) return true;
    if (n < 0) return false;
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

  testing_support::PtySize Size(int columns, int rows) const {
    return {.columns = columns,
            .rows = rows,
            .cell_width = terminal_.cell.width,
            .cell_height = terminal_.cell.height};
  }

  Terminal terminal_;
  PixelTerminal pixels_;
  std::string output_;
  size_t answered_ = 0;
  bool answering_ = true;
  int unanswered_ = 0;
  testing_support::PtyProgram program_;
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
  // The headless pictures come first: a run on the terminal left unread
  // meanwhile would leave its questions unanswered past the program's wait.
  std::vector<std::string> scripts = {""};
  for (const SessionKey& key : keys) scripts.push_back(scripts.back() + key.script);
  std::vector<std::vector<uint32_t>> wants;
  for (const std::string& script : scripts) wants.push_back(HeadlessPicture(script));
  const testing_support::Sandbox sandbox;
  GraphicsRun run(GetParam(), sandbox);
  ASSERT_TRUE(run.WaitFor([&] { return Difference(run.Picture(), wants[0], sixel).empty(); }))
      << "first frame " << Difference(run.Picture(), wants[0], sixel) << " " << run.output().size()
      << " bytes";
  EXPECT_TRUE(run.pixels().errors().empty()) << run.pixels().errors().front();
  for (size_t i = 0; i < keys.size(); ++i) {
    run.Send(keys[i].bytes);
    EXPECT_TRUE(run.WaitFor([&] { return Difference(run.Picture(), wants[i + 1], sixel).empty(); }))
        << "after " << scripts[i + 1] << ": " << Difference(run.Picture(), wants[i + 1], sixel);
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
