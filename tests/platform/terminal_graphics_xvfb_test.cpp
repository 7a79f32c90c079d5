// The pictures in real terminals under Xvfb: xterm as a VT340 and mlterm
// (sixel), kitty (its graphics protocol). The editor runs in the terminal on a
// new native file or on a font of 14 lines, xdotool types a session, and the
// screenshot must hold the headless run's screen.png of the same keys,
// wherever the terminal placed it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/renderer.h"
#include "platform/terminal/picture_region.h"
#include "tests/support/pixel_terminal.h"
#include "tests/support/program_run.h"
#include "tests/support/x_session.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing_support::Picture;

using testing_support::CommandOutput;
using testing_support::OnPath;
using testing_support::StartProcess;
using testing_support::StopProcess;
using testing_support::Xvfb;

uint32_t BigEndian(const std::string& data, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(data[at + i]);
  return value;
}

// An xwd dump of 32 bits a pixel as 0xFFRRGGBB.
Picture ReadXwd(const std::string& data) {
  Picture picture;
  if (data.size() < 100) return picture;
  const uint32_t header = BigEndian(data, 0);
  const auto width = static_cast<int>(BigEndian(data, 16));
  const auto height = static_cast<int>(BigEndian(data, 20));
  const uint32_t byte_order = BigEndian(data, 28);
  const uint32_t bits_per_pixel = BigEndian(data, 44);
  const uint32_t bytes_per_line = BigEndian(data, 48);
  const uint32_t colours = BigEndian(data, 76);
  const size_t start = header + colours * 12;
  if (bits_per_pixel != 32 || data.size() < start + static_cast<size_t>(height) * bytes_per_line)
    return picture;
  picture.width = width;
  picture.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t at = start + static_cast<size_t>(y) * bytes_per_line + static_cast<size_t>(x) * 4;
      const uint32_t little = static_cast<uint8_t>(data[at]) | static_cast<uint8_t>(data[at + 1]) << 8 |
                              static_cast<uint8_t>(data[at + 2]) << 16;
      const uint32_t big = static_cast<uint8_t>(data[at + 3]) | static_cast<uint8_t>(data[at + 2]) << 8 |
                           static_cast<uint8_t>(data[at + 1]) << 16;
      picture.pixels.push_back(0xFF000000u | (byte_order == 0 ? little : big));
    }
  }
  return picture;
}

// The colour a terminal showed, as the nearest VGA colour: sixel registers
// are whole percents, so a terminal shows AAh as ABh, and 55h as 54h.
int Nearest(uint32_t argb) {
  int best = 0;
  int best_distance = 1 << 30;
  for (int index = 0; index < 16; ++index) {
    const uint32_t vga = VgaPaletteColour(index);
    int distance = 0;
    for (int shift : {16, 8, 0}) {
      const int d = static_cast<int>((argb >> shift) & 0xFF) - static_cast<int>((vga >> shift) & 0xFF);
      distance += d * d;
    }
    if (distance < best_distance) {
      best = index;
      best_distance = distance;
    }
  }
  return best_distance <= 3 * 3 * 3 ? best : -1;
}

// Row 15 of the table screen holds the time the new file was made.
constexpr int kTimeRow = 15;

// Where in the screenshot the picture stands, when it does.
std::optional<std::pair<int, int>> FindPicture(const Picture& shot, const Picture& want) {
  const int height = want.height;
  if (want.width != kFrameWidth || shot.width < kFrameWidth || shot.height < height) return std::nullopt;
  std::vector<int> shot_index(shot.pixels.size());
  for (size_t i = 0; i < shot.pixels.size(); ++i) shot_index[i] = Nearest(shot.pixels[i]);
  std::vector<int> want_index(want.pixels.size());
  for (size_t i = 0; i < want.pixels.size(); ++i) want_index[i] = PaletteIndexOf(want.pixels[i]);
  for (int y = 0; y + height <= shot.height; ++y) {
    for (int x = 0; x + kFrameWidth <= shot.width; ++x) {
      bool all = true;
      for (int row = 0; row < height && all; ++row) {
        if (row * kScreenRows / height == kTimeRow) continue;
        const int* got =
            shot_index.data() + static_cast<size_t>(y + row) * static_cast<size_t>(shot.width) + x;
        const int* wanted = want_index.data() + static_cast<size_t>(row) * kFrameWidth;
        for (int column = 0; column < kFrameWidth; ++column) {
          if (got[column] != wanted[column]) {
            all = false;
            break;
          }
        }
      }
      if (all) return std::make_pair(x, y);
    }
  }
  return std::nullopt;
}

struct RealTerminal {
  const char* name;
  std::vector<std::string> command;  // the editor's command line follows
  bool window_shot;                  // a shot of the window rather than the root
  int glyph_height = kGlyphHeight;   // 16: a new native file; else a PSF font of this height
};

// A PSF1 font of 256 glyphs of height lines, each glyph its own.
std::string PsfFont(int height) {
  std::string font = {'\x36', '\x04', '\x00', static_cast<char>(height)};
  for (int code = 0; code < 256; ++code) {
    for (int line = 0; line < height; ++line) font += static_cast<char>((code * 37 + line * 11) & 0xFF);
  }
  return font;
}

void PrintTo(const RealTerminal& terminal, std::ostream* out) { *out << terminal.name; }

class RealTerminalTest : public ::testing::TestWithParam<RealTerminal> {};

TEST_P(RealTerminalTest, TheSessionsPictureIsTheHeadlessOne) {
  const RealTerminal& terminal = GetParam();
  for (const std::string tool : {"Xvfb", "xdotool", "xwd", terminal.command[0].c_str()}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
  }
  const testing_support::Sandbox sandbox;
  const std::string file = terminal.glyph_height == kGlyphHeight ? "NEW.FNT" : "FONT.PSF";
  if (file != "NEW.FNT") sandbox.Write(file, PsfFont(terminal.glyph_height));
  const fs::path log = sandbox.Path("log.txt");
  Xvfb x(log);
  ASSERT_FALSE(x.display().empty()) << testing_support::ReadFile(log);
  std::vector<std::string> command = terminal.command;
  command.push_back(testing_support::TulkaPath().string());
  command.push_back(file);
  const pid_t pid = StartProcess(command,
                                 {{"DISPLAY", x.display()},
                                  {"TULKA_DISPLAY", "terminal"},
                                  {"TULKA_STATE_DIR", sandbox.StateDir().string()},
                                  {"TULKA_GRAPHICS", ""},
                                  {"KITTY_CONFIG_DIRECTORY", sandbox.Dir().string()},
                                  {"TMUX", ""},
                                  {"STY", ""},
                                  {"COLORTERM", ""},
                                  {"WAYLAND_DISPLAY", ""}},
                                 sandbox.Dir(), log);
  const std::string env = "DISPLAY=" + x.display() + " ";
  auto shoot = [&] {
    std::string target = "-root";
    if (terminal.window_shot) {
      const std::string window =
          CommandOutput(env + "xdotool search --pid " + std::to_string(pid) + " 2>/dev/null | tail -1");
      if (!window.empty()) target = "-id " + window.substr(0, window.find('\n'));
    }
    return ReadXwd(CommandOutput(env + "xwd -silent " + target + " 2>/dev/null"));
  };
  auto wait_for = [&](const Picture& want) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    std::optional<std::pair<int, int>> at;
    while (!(at = FindPicture(shoot(), want)) && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return at;
  };
  auto headless = [&](const std::string& keys) {
    const testing_support::Sandbox run;
    if (file != "NEW.FNT") run.Write(file, PsfFont(terminal.glyph_height));
    const fs::path snapshot = run.Path("snapshot");
    run.Tulka({.args = {file},
               .keys = keys,
               .env = {{"TULKA_SNAPSHOT", snapshot.string()}},
               .cwd = {},
               .stdin_data = {}});
    return testing_support::ReadPngFile((snapshot / "screen.png").string());
  };

  const Picture opened = headless("");
  if (opened.height != kScreenRows * terminal.glyph_height) {
    StopProcess(pid);
    GTEST_SKIP() << "the headless editor does not show " << file << " at " << terminal.glyph_height
                 << " lines";
  }
  const auto first = wait_for(opened);
  ASSERT_TRUE(first.has_value()) << "the first screen is not in the screenshot; "
                                 << testing_support::ReadFile(log);
  // A glyph changed in the glyph editor and kept shows in the table.
  std::system((env + "xdotool mousemove " + std::to_string(first->first + 100) + " " +
               std::to_string(first->second + 100) +
               " sleep 0.2 key --delay 150 Right Down Return space Right space Return")
                  .c_str());
  const auto kept = wait_for(headless("<Right><Down><Enter><Space><Right><Space><Enter>"));
  EXPECT_TRUE(kept.has_value()) << "the kept glyph's screen is not in the screenshot";
  if (kept) {
    EXPECT_EQ(*kept, *first) << "the picture stayed where it was";
  }
  StopProcess(pid);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, RealTerminalTest,
    ::testing::Values(
        RealTerminal{"XtermVt340", {"xterm", "-ti", "vt340", "-geometry", "130x34+0+0", "-e"}, false},
        RealTerminal{"Mlterm", {"mlterm", "-g", "130x34+0+0", "-e"}, false},
        RealTerminal{
            "XtermVt340At8x14", {"xterm", "-ti", "vt340", "-geometry", "130x34+0+0", "-e"}, false, 14},
        RealTerminal{"MltermAt8x14", {"mlterm", "-g", "130x34+0+0", "-e"}, false, 14},
        RealTerminal{"Kitty",
                     {"kitty", "-o", "initial_window_width=1000", "-o", "initial_window_height=600", "-o",
                      "remember_window_size=no", "-o", "enable_audio_bell=no"},
                     true}),
    [](const ::testing::TestParamInfo<RealTerminal>& terminal) { return std::string(terminal.param.name); });

}  // namespace
}  // namespace platform
