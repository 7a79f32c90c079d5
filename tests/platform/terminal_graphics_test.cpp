// The terminal back-end's pixels: the sixel and kitty encoders read back by
// the decoders of tests/support, the frame planner against the renderer on
// terminals of several cell sizes, the probe's reading of the answers, and the
// editor itself on a pseudo-terminal that answers as a sixel or a kitty
// terminal, as tmux, or not at all.

#include "platform/terminal/terminal_graphics.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/display/renderer.h"
#include "platform/machine/vga.h"
#include "platform/terminal/graphics_probe.h"
#include "platform/terminal/graphics_screen.h"
#include "platform/terminal/kitty_graphics.h"
#include "platform/terminal/picture_region.h"
#include "platform/terminal/sixel_encoder.h"
#include "platform/terminal/terminal_output.h"
#include "tests/support/pixel_terminal.h"
#include "tests/support/program_run.h"
#include "tests/support/sixel_decoder.h"
#include "tests/support/vterm_emulator.h"

namespace platform {
namespace {

using testing_support::Crop;
using testing_support::PixelTerminal;
using testing_support::ThroughPercent;

// A font of every height and count the adapter takes.
struct FontCase {
  const char* name;
  int height;
  int count;
};

// A font of height lines made from the ROM font's rows, each glyph its own;
// the second 256 are the first inverted.
std::vector<uint8_t> MadeFont(const FontCase& font) {
  std::vector<uint8_t> glyphs;
  for (int code = 0; code < font.count; ++code) {
    const uint8_t* rom = RomFont().data() + (code % 256) * kGlyphHeight;
    for (int line = 0; line < font.height; ++line) {
      const uint8_t row = rom[line * kGlyphHeight / font.height];
      glyphs.push_back(static_cast<uint8_t>(code >= 256 ? ~row : row ^ (line >= kGlyphHeight ? 0x18 : 0)));
    }
  }
  return glyphs;
}

void LoadFont(Vga& vga, const FontCase& font) {
  const std::vector<uint8_t> glyphs = MadeFont(font);
  platform::StoreFont(vga, glyphs.data(), font.count, font.height);
}

void PrintTo(const FontCase& font, std::ostream* out) { *out << font.name; }

constexpr FontCase kNativeFont{"8x16", 16, 256};

// A screen with every character in many colours (in a font of 512 glyphs,
// every fifth cell from the second half), the cursor visible.
std::unique_ptr<Vga> BusyScreen(const FontCase& font = kNativeFont) {
  auto vga = std::make_unique<Vga>();
  LoadFont(*vga, font);
  for (size_t i = 0; i < vga->cells.size(); ++i) {
    vga->cells[i] = {static_cast<uint8_t>(i * 7), static_cast<uint8_t>((i / 3) % 0x80),
                     font.count > 256 && i % 5 == 0};
  }
  vga->cursor_start = 13;
  vga->cursor_end = 15;
  vga->cursor_column = 5;
  vga->cursor_row = 7;
  return vga;
}

std::vector<uint32_t> Rendered(const Vga& vga, bool phase_on = true) {
  std::vector<uint32_t> pixels(static_cast<size_t>(kFrameWidth) * static_cast<size_t>(FrameHeight(vga)));
  RenderScreen(vga, pixels.data(), phase_on, phase_on);
  return pixels;
}

std::vector<uint32_t> Scaled(const std::vector<uint32_t>& pixels, int width, int height, int scale) {
  std::vector<uint32_t> out;
  for (int y = 0; y < height * scale; ++y) {
    for (int x = 0; x < width * scale; ++x)
      out.push_back(pixels[static_cast<size_t>((y / scale) * width + x / scale)]);
  }
  return out;
}

// The first differing dot, for a readable failure.
std::string FirstDifference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int width) {
  if (got.size() != want.size())
    return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "at %zu,%zu: %08X, wanted %08X", i % static_cast<size_t>(width),
                    i / static_cast<size_t>(width), got[i], want[i]);
      return text;
    }
  }
  return "";
}

// ---------------------------------------------------------------------------
// The encoders, read back.

struct RegionCase {
  const char* name;
  PictureRegion region;
  int scale;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the bytes of the struct.
void PrintTo(const RegionCase& region, std::ostream* out) { *out << region.name; }

class EncoderRoundTripTest : public ::testing::TestWithParam<RegionCase> {};

TEST_P(EncoderRoundTripTest, SixelComesBackDotForDot) {
  const std::vector<uint32_t> frame = Rendered(*BusyScreen());
  const RegionCase& c = GetParam();
  const int width = c.region.width * c.scale;
  const int height = c.region.height * c.scale;
  const std::string sixel = EncodeSixel(frame.data(), kFrameWidth, c.region, c.scale);
  ASSERT_TRUE(sixel.starts_with("\x1bP") && sixel.ends_with("\x1b\\"));
  // A canvas one dot larger all round, in a colour no register has: the
  // image paints its region exactly, no more.
  const uint32_t outside = 0xFF123456u;
  std::vector<uint32_t> canvas(static_cast<size_t>((width + 2) * (height + 8)), outside);
  const testing_support::SixelResult result = testing_support::PaintSixel(
      std::string_view(sixel).substr(2, sixel.size() - 4), canvas, width + 2, height + 8, 1, 1);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.width, width);
  EXPECT_EQ(result.height, height);
  std::vector<uint32_t> want =
      Scaled(Crop(frame, kFrameWidth, c.region.x, c.region.y, c.region.width, c.region.height),
             c.region.width, c.region.height, c.scale);
  for (uint32_t& pixel : want) pixel = ThroughPercent(pixel);
  EXPECT_EQ(FirstDifference(testing_support::Crop(canvas, width + 2, 1, 1, width, height), want, width), "");
  for (int x = 0; x < width + 2; ++x) {
    ASSERT_EQ(canvas[static_cast<size_t>(x)], outside) << "above, at " << x;
    for (int y = height + 1; y < height + 8; ++y)
      ASSERT_EQ(canvas[static_cast<size_t>(y * (width + 2) + x)], outside) << "below";
  }
}

TEST_P(EncoderRoundTripTest, KittyPngComesBackDotForDot) {
  const std::vector<uint32_t> frame = Rendered(*BusyScreen());
  const RegionCase& c = GetParam();
  const testing_support::Picture picture =
      testing_support::ReadPngBytes(EncodePalettePng(frame.data(), kFrameWidth, c.region, c.scale));
  ASSERT_EQ(picture.width, c.region.width * c.scale);
  ASSERT_EQ(picture.height, c.region.height * c.scale);
  const std::vector<uint32_t> want =
      Scaled(Crop(frame, kFrameWidth, c.region.x, c.region.y, c.region.width, c.region.height),
             c.region.width, c.region.height, c.scale);
  EXPECT_EQ(FirstDifference(picture.pixels, want, picture.width), "");
}

INSTANTIATE_TEST_SUITE_P(Regions, EncoderRoundTripTest,
                         ::testing::Values(RegionCase{"Whole", {0, 0, kFrameWidth, kFrameHeight}, 1},
                                           RegionCase{"OneCell", {9 * 17, 16 * 3, 9, 16}, 1},
                                           RegionCase{"HeightNotOfSix", {5, 7, 100, 13}, 1},
                                           RegionCase{"OneRow", {0, 399, 720, 1}, 1},
                                           RegionCase{"OneColumnOddWidth", {719, 0, 1, 400}, 1},
                                           RegionCase{"ScaledTwice", {30, 40, 91, 33}, 2},
                                           RegionCase{"ScaledThrice", {0, 0, 9, 16}, 3}),
                         [](const ::testing::TestParamInfo<RegionCase>& region) {
                           return std::string(region.param.name);
                         });

TEST_P(EncoderRoundTripTest, SixelFromKeptBandsIsTheFreshEncoding) {
  const RegionCase& c = GetParam();
  std::vector<uint32_t> frame = Rendered(*BusyScreen());
  SixelImageCache cache;
  ASSERT_EQ(cache.Encode(frame.data(), kFrameWidth, c.region, c.scale),
            EncodeSixel(frame.data(), kFrameWidth, c.region, c.scale));
  // Rows changed and marked (the first, one in the middle, the last), then
  // one changed and not marked: the kept bands show the old dots.
  const int rows[] = {c.region.y, c.region.y + c.region.height / 2, c.region.y + c.region.height - 1};
  for (int row : rows) {
    std::fill_n(frame.begin() + static_cast<long>(row * kFrameWidth + c.region.x), c.region.width,
                VgaPaletteColour(14));
    cache.Changed(row, row);
    ASSERT_EQ(cache.Encode(frame.data(), kFrameWidth, c.region, c.scale),
              EncodeSixel(frame.data(), kFrameWidth, c.region, c.scale))
        << "row " << row;
  }
  const std::string kept = cache.Encode(frame.data(), kFrameWidth, c.region, c.scale);
  frame[static_cast<size_t>(rows[1] * kFrameWidth + c.region.x)] = VgaPaletteColour(4);
  EXPECT_EQ(cache.Encode(frame.data(), kFrameWidth, c.region, c.scale), kept);
  cache.Forget();
  EXPECT_EQ(cache.Encode(frame.data(), kFrameWidth, c.region, c.scale),
            EncodeSixel(frame.data(), kFrameWidth, c.region, c.scale));
}

TEST(KittyCommandTest, LongDataGoesInChunksAndEveryCommandAsksForNoAnswer) {
  const std::string png(10000, 'x');
  const std::string commands = KittyTransmit(png, 7, nullptr);
  size_t count = 0;
  // Each step skips the three bytes of the command's opening, so the search finds the next command
  // and not the same one again.
  for (size_t at = 0; (at = commands.find("\x1b_G", at)) != std::string::npos; at += 3) {
    ++count;
    const size_t end = commands.find("\x1b\\", at);
    const std::string_view body(commands.data() + at + 3, end - at - 3);
    // What follows the first semicolon is the payload, which the kitty protocol limits to 4096
    // bytes a chunk. 10000 bytes become 3334 groups of four characters, 13336 in all: three full
    // chunks and one of 1048. Here m=1 announces more chunks and m=0 marks the last.
    EXPECT_LE(body.size() - body.find(';') - 1, 4096u);
    if (count == 1) {
      EXPECT_TRUE(body.starts_with("a=t,f=100,q=2,i=7,m=1;")) << body.substr(0, 40);
    }
  }
  EXPECT_EQ(count, 4u);  // 13336 bytes of base64
  EXPECT_NE(commands.rfind("m=0;"), std::string::npos);
  // With q=2 the terminal reports neither success nor failure. A reply would arrive on the
  // program's input, in between the keys.
  for (const std::string& command : {KittyPlace(3, {}), KittyDeleteImage(3), KittyDeletePlacement(3, 4),
                                     KittyDeleteLayer(1), KittyDeleteAll()}) {
    EXPECT_NE(command.find("q=2"), std::string::npos) << command;
  }
}

// ---------------------------------------------------------------------------
// The planner: whatever changes, the terminal shows the renderer's picture.

struct Geometry {
  const char* name;
  GraphicsProtocol protocol;
  int columns;
  int rows;  // for the 400-line picture of 16-line cells
  CellPixels cell;
  int scale;  // what the picture is scaled by on that terminal
  SixelImages kept = SixelImages::kSixteen;
  SixelHoles holes = SixelHoles::kTransparent;
};

size_t KeptImages(SixelImages kept) { return kept == SixelImages::kEvery ? SIZE_MAX : 16; }

void PrintTo(const Geometry& geometry, std::ostream* out) { *out << geometry.name; }

// The terminal's rows for a picture of cells cell_height dots high: as many
// more as a taller picture needs.
int TerminalRows(const Geometry& geometry, int cell_height) {
  const int more = std::max(0, (kScreenRows * cell_height - kFrameHeight) * geometry.scale);
  return geometry.rows + (more + geometry.cell.height - 1) / geometry.cell.height;
}

int CellHeightOf(const FontCase& font) { return font.height == 8 ? 16 : font.height; }

using Planned = std::tuple<Geometry, FontCase>;

std::string PlannedName(const ::testing::TestParamInfo<Planned>& planned) {
  return std::string(std::get<0>(planned.param).name) + "_" + std::get<1>(planned.param).name;
}

class GraphicsScreenTest : public ::testing::TestWithParam<Planned> {
 protected:
  static const Geometry& geometry() { return std::get<0>(GetParam()); }
  static const FontCase& font() { return std::get<1>(GetParam()); }

  void Check(const Vga& vga, const std::string& step, bool phase_on = true) {
    const std::string bytes = screen_.Frame(vga, phase_on, phase_on);
    last_frame_ = bytes;
    terminal_.Feed(bytes);
    ASSERT_TRUE(terminal_.errors().empty()) << step << ": " << terminal_.errors().front();
    const int scale = screen_.scale();
    const int height = FrameHeight(vga);
    const std::vector<uint32_t> shown = testing_support::Crop(
        terminal_.Pixels(), terminal_.width(), screen_.origin_column() * geometry().cell.width,
        screen_.origin_row() * geometry().cell.height, kFrameWidth * scale, height * scale);
    std::vector<uint32_t> want = Scaled(Rendered(vga, phase_on), kFrameWidth, height, scale);
    if (geometry().protocol == GraphicsProtocol::kSixel) {
      for (uint32_t& pixel : want) pixel = ThroughPercent(pixel);
    }
    ASSERT_EQ(FirstDifference(shown, want, kFrameWidth * scale), "") << step;
    if (geometry().protocol == GraphicsProtocol::kSixel) {
      const std::vector<uint32_t> exposed = testing_support::Crop(
          terminal_.PixelsAfterExpose(), terminal_.width(), screen_.origin_column() * geometry().cell.width,
          screen_.origin_row() * geometry().cell.height, kFrameWidth * scale, height * scale);
      ASSERT_EQ(FirstDifference(exposed, want, kFrameWidth * scale), "") << step << ", after an expose";
    }
    // The back-end prepares after each frame it writes; every other frame
    // here, so that both ways to the whole picture are taken.
    if ((++frames_ % 2) == 0) screen_.Prepare();
  }

  // Room for the font's picture and the native one's.
  const int rows_ = TerminalRows(geometry(), std::max(CellHeightOf(font()), kGlyphHeight));
  GraphicsScreen screen_{geometry().protocol, geometry().kept, geometry().holes};
  PixelTerminal terminal_{geometry().columns,          rows_,
                          geometry().cell.width,       geometry().cell.height,
                          KeptImages(geometry().kept), geometry().holes == SixelHoles::kBackground};
  std::string last_frame_;
  int frames_ = 0;
};

TEST_P(GraphicsScreenTest, EveryFrameShowsTheRenderersPicture) {
  screen_.Resize(geometry().columns, rows_, geometry().cell);
  auto vga = BusyScreen(font());
  Check(*vga, "first frame");
  ASSERT_TRUE(screen_.Fits());
  EXPECT_EQ(screen_.scale(), geometry().scale);
  EXPECT_TRUE(screen_.Frame(*vga, true, true).empty()) << "nothing changed, nothing sent";
  const std::vector<std::pair<const char*, std::function<void(Vga&)>>> steps = {
      {"one cell", [](Vga& v) { v.At(10, 3).character ^= 0xFF; }},
      {"two cells far apart on a row",
       [](Vga& v) {
         v.At(0, 24).attribute = 0x4F;
         v.At(79, 24).attribute = 0x1E;
       }},
      {"the cursor moves",
       [](Vga& v) {
         v.cursor_column = 60;
         v.cursor_row = 20;
       }},
      {"a column of cells",
       [](Vga& v) {
         for (int row = 0; row < 25; ++row) v.At(40, row).character = 0xDB;
       }},
      {"a glyph of the font", [](Vga& v) { v.Glyph('A')[5] ^= 0x81; }},
      {"a cell to the other half", [](Vga& v) { v.At(20, 9).second_half = !v.At(20, 9).second_half; }},
      {"a glyph of the second half",
       [](Vga& v) {
         v.At(21, 9) = {'B', 0x1E, true};
         v.Glyph(256 + 'B')[0] ^= 0x7E;
       }},
      {"the cursor hides", [](Vga& v) { v.cursor_start = 0x20; }},
      {"everything",
       [](Vga& v) {
         for (Cell& cell : v.cells) cell = {'x', 0x1F};
       }},
      {"the last row",
       [](Vga& v) {
         v.At(79, 24) = {'y', 0x2E};
       }},
  };
  for (const auto& [name, change] : steps) {
    change(*vga);
    Check(*vga, name);
  }
  vga->At(5, 5).attribute = 0x9C;  // blinking, and the cursor again
  vga->At(70, 20).attribute = 0xCE;
  vga->cursor_start = 13;
  for (int phase = 0; phase < 4; ++phase) Check(*vga, "blink phase " + std::to_string(phase), phase % 2 == 1);
  // Many small changes one after another: xterm's image limit is kept.
  for (int i = 0; i < 40; ++i) {
    vga->At((i * 13) % 80, (i * 7) % 25).character = static_cast<uint8_t>(i);
    Check(*vga, "small change " + std::to_string(i));
  }
}

// A font load in the middle of a run: the picture takes the new height at
// once, whole, and after it sends only what changes again; then back. With
// the native font as the parameter, the font loaded is one of 14 lines.
TEST_P(GraphicsScreenTest, AFontOfAnotherHeightIsDrawnAtItsSize) {
  const FontCase loaded = font().height == kGlyphHeight ? FontCase{"8x14", 14, 256} : font();
  screen_.Resize(geometry().columns, rows_, geometry().cell);
  auto vga = BusyScreen();
  Check(*vga, "the native font");
  LoadFont(*vga, loaded);
  Check(*vga, "the font loaded");
  const size_t whole = last_frame_.size();
  vga->At(33, 12).character ^= 0x55;
  Check(*vga, "one cell in it");
  EXPECT_LT(last_frame_.size() * 4, whole) << "a cell, not the picture";
  EXPECT_TRUE(screen_.Frame(*vga, true, true).empty());
  LoadFont(*vga, kNativeFont);
  Check(*vga, "the native font again");
}

TEST_P(GraphicsScreenTest, ABlinkSendsOnlyTheBlinkingCells) {
  screen_.Resize(geometry().columns, rows_, geometry().cell);
  Vga vga;
  LoadFont(vga, font());
  for (Cell& cell : vga.cells) cell = {'.', 0x17};
  vga.At(3, 4) = {'B', 0x9E};
  vga.cursor_start = 0x20;
  screen_.Frame(vga, true, true);
  const std::string blink = screen_.Frame(vga, false, false);
  EXPECT_FALSE(blink.empty());
  EXPECT_LT(blink.size(), 600u * static_cast<size_t>(CellHeightOf(font())) / kGlyphHeight)
      << "one cell's worth";
  EXPECT_TRUE(screen_.Frame(vga, false, false).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, GraphicsScreenTest,
    ::testing::Combine(
        ::testing::Values(Geometry{"SixelCellsOfTheVga", GraphicsProtocol::kSixel, 80, 26, {9, 16}, 1},
                          Geometry{"SixelXtermFixedFont", GraphicsProtocol::kSixel, 130, 34, {6, 13}, 1},
                          Geometry{"SixelLargeCells", GraphicsProtocol::kSixel, 75, 23, {10, 20}, 1},
                          Geometry{"SixelEveryImageScaledTwice",
                                   GraphicsProtocol::kSixel,
                                   100,
                                   31,
                                   {16, 32},
                                   2,
                                   SixelImages::kEvery},
                          Geometry{"SixelEveryImageOddCellsTwice",
                                   GraphicsProtocol::kSixel,
                                   111,
                                   60,
                                   {13, 15},
                                   2,
                                   SixelImages::kEvery},
                          Geometry{"SixelMltermCellsOfTheVga",
                                   GraphicsProtocol::kSixel,
                                   80,
                                   26,
                                   {9, 16},
                                   1,
                                   SixelImages::kEvery,
                                   SixelHoles::kBackground},
                          Geometry{"SixelMltermOddCellsTwice",
                                   GraphicsProtocol::kSixel,
                                   111,
                                   60,
                                   {13, 15},
                                   2,
                                   SixelImages::kEvery,
                                   SixelHoles::kBackground},
                          Geometry{"KittyCellsOfTheVga", GraphicsProtocol::kKitty, 80, 25, {9, 16}, 1},
                          Geometry{"KittyOddCells", GraphicsProtocol::kKitty, 110, 30, {7, 15}, 1},
                          Geometry{"KittyScaledTwice", GraphicsProtocol::kKitty, 100, 30, {16, 32}, 2}),
        ::testing::Values(kNativeFont, FontCase{"8x8", 8, 256}, FontCase{"8x14x512", 14, 512},
                          FontCase{"8x32x512", 32, 512})),
    PlannedName);

TEST(GraphicsScreenFitTest, ThePictureNeedsItsCellsAndSixelARowBelow) {
  struct FitCase {
    GraphicsProtocol protocol;
    int columns;
    int rows;
    CellPixels cell;
    bool fits;
    int glyph_height = kGlyphHeight;
  };
  const std::vector<FitCase> cases = {
      {GraphicsProtocol::kSixel, 80, 25, {9, 16}, false},  // the last row would scroll
      {GraphicsProtocol::kSixel, 80, 26, {9, 16}, true},
      {GraphicsProtocol::kKitty, 80, 25, {9, 16}, true},
      {GraphicsProtocol::kKitty, 79, 25, {9, 16}, false},
      {GraphicsProtocol::kSixel, 120, 32, {6, 13}, true},
      {GraphicsProtocol::kSixel, 119, 32, {6, 13}, false},
      {GraphicsProtocol::kSixel, 120, 31, {6, 13}, false},
      {GraphicsProtocol::kKitty, 200, 60, {0, 0}, false},     // the cell size is not known
      {GraphicsProtocol::kSixel, 80, 23, {9, 16}, true, 14},  // 350 lines
      {GraphicsProtocol::kSixel, 80, 22, {9, 16}, false, 14},
      {GraphicsProtocol::kSixel, 80, 26, {9, 16}, true, 8},   // 8-line cells are doubled
      {GraphicsProtocol::kSixel, 80, 51, {9, 16}, true, 32},  // 800 lines
      {GraphicsProtocol::kSixel, 80, 50, {9, 16}, false, 32},
      {GraphicsProtocol::kKitty, 80, 50, {9, 16}, true, 32},
      {GraphicsProtocol::kKitty, 80, 49, {9, 16}, false, 32},
  };
  for (const FitCase& c : cases) {
    GraphicsScreen screen(c.protocol);
    screen.Resize(c.columns, c.rows, c.cell);
    Vga vga;
    vga.glyph_height = static_cast<uint8_t>(c.glyph_height);
    screen.Follow(vga);
    EXPECT_EQ(screen.Fits(), c.fits) << static_cast<int>(c.protocol) << " " << c.columns << "x" << c.rows
                                     << " for " << c.glyph_height << " lines";
  }
}

// ---------------------------------------------------------------------------
// Kitty's picture over the text: the text under it stays what a terminal
// drawn afresh would hold, while the picture moves the cursor to place its
// images between the text's frames.

// A cell's glyph and colours as the emulator holds them.
std::string CellText(const testing_support::Emulator& emulator, int column, int row) {
  const VTermScreenCell cell = emulator.At(column, row);
  std::string text;
  AppendUtf8(text, emulator.Glyph(column, row));
  for (const VTermColor& colour : {cell.fg, cell.bg}) {
    text += VTERM_COLOR_IS_INDEXED(&colour) ? " i" + std::to_string(colour.indexed.idx)
            : VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)
                ? std::string(" d")
                : " " + std::to_string(colour.rgb.red) + "," + std::to_string(colour.rgb.green) + "," +
                      std::to_string(colour.rgb.blue);
  }
  return text;
}

// libvterm shows the body of an application program command as text: the
// frame without kitty's commands, which a frame always holds whole.
std::string WithoutKittyCommands(std::string frame) {
  for (size_t at = 0; (at = frame.find("\x1b_G", at)) != std::string::npos;)
    frame.erase(at, frame.find("\x1b\\", at) + 2 - at);
  return frame;
}

TEST(KittyTextUnderneathTest, TheTextStaysTheScreensAfterEveryFrame) {
  const TerminalCapabilities capabilities = CapabilitiesFor("xterm-kitty", "truecolor");
  TerminalGraphics graphics(GraphicsChoice::kKitty);
  graphics.Answered();
  graphics.Resize(kScreenColumns, kScreenRows, kScreenColumns * kCellWidth, kScreenRows * kGlyphHeight);
  TerminalScreen screen(capabilities);
  screen.Resize(kScreenColumns, kScreenRows);
  testing_support::Emulator shown(kScreenColumns, kScreenRows);
  PixelTerminal pixels(kScreenColumns, kScreenRows, kCellWidth, kGlyphHeight);
  auto vga = BusyScreen();
  for (Cell& cell : vga->cells) cell.attribute &= 0x7F;
  // A glyph editor's steps: a dot set under the cursor (one cell), the
  // cursor a row down with the rows' markers changed (cells on five rows).
  const std::vector<std::pair<const char*, std::function<void(Vga&)>>> steps = {
      {"a dot", [](Vga& v) { v.At(v.cursor_column, v.cursor_row).character ^= 0x0F; }},
      {"a row down",
       [](Vga& v) {
         ++v.cursor_row;
         for (int row = 3; row < 8; ++row) v.At(60, row * 3).character ^= 0x21;
       }},
      {"a dot and a column right",
       [](Vga& v) {
         v.At(v.cursor_column, v.cursor_row).attribute ^= 0x70;
         ++v.cursor_column;
       }},
  };
  for (int round = 0; round < 3; ++round) {
    for (const auto& [name, change] : steps) {
      change(*vga);
      const std::string frame = graphics.Frame(*vga, screen);
      ASSERT_TRUE(graphics.DrawingPixels());
      shown.Feed(WithoutKittyCommands(frame));
      pixels.Feed(frame);
      ASSERT_TRUE(pixels.errors().empty()) << pixels.errors().front();
      TerminalScreen fresh(capabilities);
      fresh.Resize(kScreenColumns, kScreenRows);
      testing_support::Emulator want(kScreenColumns, kScreenRows);
      want.Feed(fresh.Frame(*vga));
      for (int row = 0; row < kScreenRows; ++row) {
        for (int column = 0; column < kScreenColumns; ++column) {
          ASSERT_EQ(CellText(shown, column, row), CellText(want, column, row))
              << name << " in round " << round << ": cell " << column << "," << row;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// What blinks, over ten seconds at the window's rates (the cursor changes
// every 8 frames of 70 Hz, blinking text every 16), on an editor's screen of
// many colours: the bytes a second, within what a terminal link can spare.

struct BlinkCase {
  const char* name;
  SixelImages kept;
  SixelHoles holes;
  bool blinking_text;
  size_t bytes_a_second;
  uint8_t cursor_cell_attribute = 0;  // 0: the busy screen's own
  // The terminal: xterm's fixed font puts the picture a row down.
  int columns = 80;
  int rows = 26;
  CellPixels cell{9, 16};
};

void PrintTo(const BlinkCase& blink, std::ostream* out) { *out << blink.name; }

class SixelBlinkTest : public ::testing::TestWithParam<BlinkCase> {};

TEST_P(SixelBlinkTest, TenSecondsOfBlinkingStayWithinTheBudget) {
  const BlinkCase& c = GetParam();
  GraphicsScreen screen(GraphicsProtocol::kSixel, c.kept, c.holes);
  PixelTerminal terminal(c.columns, c.rows, c.cell.width, c.cell.height, KeptImages(c.kept),
                         c.holes == SixelHoles::kBackground);
  screen.Resize(c.columns, c.rows, c.cell);
  const int x = screen.origin_column() * c.cell.width;
  const int y = screen.origin_row() * c.cell.height;
  auto vga = BusyScreen();
  for (Cell& cell : vga->cells) cell.attribute &= 0x7F;
  if (c.blinking_text) vga->At(30, 12).attribute = 0x9E;
  if (c.cursor_cell_attribute != 0)
    vga->At(vga->cursor_column, vga->cursor_row).attribute = c.cursor_cell_attribute;
  terminal.Feed(screen.Frame(*vga, true, true));
  constexpr int kChanges = 10 * 70 / 8;
  size_t bytes = 0;
  for (int change = 1; change <= kChanges; ++change) {
    const bool cursor_on = change % 2 == 0;
    const bool text_on = change % 4 < 2;
    const std::string frame = screen.Frame(*vga, text_on, cursor_on);
    bytes += frame.size();
    terminal.Feed(frame);
    if (change % 2 == 0) screen.Prepare();
    std::vector<uint32_t> want(static_cast<size_t>(kFrameWidth * kFrameHeight));
    RenderScreen(*vga, want.data(), text_on, cursor_on);
    for (uint32_t& pixel : want) pixel = ThroughPercent(pixel);
    ASSERT_EQ(FirstDifference(Crop(terminal.Pixels(), terminal.width(), x, y, kFrameWidth, kFrameHeight),
                              want, kFrameWidth),
              "")
        << "change " << change;
    if (c.kept == SixelImages::kSixteen) {
      ASSERT_EQ(FirstDifference(
                    Crop(terminal.PixelsAfterExpose(), terminal.width(), x, y, kFrameWidth, kFrameHeight),
                    want, kFrameWidth),
                "")
          << "change " << change << ", after an expose";
    }
  }
  EXPECT_LE(bytes / 10, c.bytes_a_second);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, SixelBlinkTest,
    ::testing::Values(
        BlinkCase{"MltermCursor", SixelImages::kEvery, SixelHoles::kBackground, false, 700},
        BlinkCase{"MltermCursorAndText", SixelImages::kEvery, SixelHoles::kBackground, true, 1000},
        BlinkCase{"MltermCursorOnWhiteOnBlue", SixelImages::kEvery, SixelHoles::kBackground, false, 512,
                  0x1F},
        BlinkCase{"MltermCursorOnBlackOnCyan", SixelImages::kEvery, SixelHoles::kBackground, false, 512,
                  0x30},
        BlinkCase{"EveryImageTransparentCursor", SixelImages::kEvery, SixelHoles::kTransparent, false, 700},
        BlinkCase{"EveryImageTransparentCursorAndText", SixelImages::kEvery, SixelHoles::kTransparent, true,
                  1000},
        BlinkCase{"XtermFixedFontCursor",
                  SixelImages::kSixteen,
                  SixelHoles::kTransparent,
                  false,
                  2048,
                  0,
                  130,
                  34,
                  {6, 13}}),
    [](const ::testing::TestParamInfo<BlinkCase>& blink) { return std::string(blink.param.name); });

// ---------------------------------------------------------------------------
// The probe.

TEST(GraphicsProbeTest, TheAnswersChooseTheProtocol) {
  struct AnswerCase {
    const char* name;
    GraphicsChoice choice;
    std::string answers;
    GraphicsProtocol protocol;
  };
  const std::vector<AnswerCase> cases = {
      {"xterm -ti vt340", GraphicsChoice::kAuto, "\x1b[?63;1;2;4;6;9;15;16;22;28c", GraphicsProtocol::kSixel},
      {"kitty", GraphicsChoice::kAuto, "\x1b_Gi=31;OK\x1b\\\x1b[6;16;9t\x1b[?62;c", GraphicsProtocol::kKitty},
      {"kitty's error", GraphicsChoice::kAuto, "\x1b_Gi=31;EINVAL:bad\x1b\\\x1b[?62;4c",
       GraphicsProtocol::kSixel},
      {"plain xterm", GraphicsChoice::kAuto, "\x1b[?64;1;2;6;9;15;18;21;22c", GraphicsProtocol::kNone},
      {"the class alone is not sixel", GraphicsChoice::kAuto, "\x1b[?4c", GraphicsProtocol::kNone},
      {"forced sixel", GraphicsChoice::kSixel, "\x1b[?1;2c", GraphicsProtocol::kSixel},
      {"forced kitty", GraphicsChoice::kKitty, "\x1b[?1;2c", GraphicsProtocol::kKitty},
      {"off", GraphicsChoice::kOff, "\x1b_Gi=31;OK\x1b\\\x1b[?62;4c", GraphicsProtocol::kNone},
  };
  for (const AnswerCase& c : cases) {
    GraphicsProbe probe(c.choice);
    std::string_view rest = c.answers;
    while (!rest.empty()) {
      bool waiting = false;
      const size_t taken = probe.Take(rest, waiting);
      if (taken == 0) break;  // the device attributes, for the key decoder
      rest.remove_prefix(taken);
    }
    if (c.choice != GraphicsChoice::kOff) {
      EXPECT_TRUE(rest.starts_with("\x1b[?")) << c.name;
    }
    EXPECT_EQ(probe.Protocol(), c.protocol) << c.name;
  }
}

// xterm keeps 16 sixel images; mlterm (by its type, it has no XTVERSION) and
// foot (by its name) keep every one.
TEST(GraphicsProbeTest, TheAnswersTellWhichTerminalsKeepEveryImage) {
  struct KeptCase {
    std::string answers;
    SixelImages kept;
    SixelHoles holes;
  };
  const std::vector<KeptCase> cases = {
      {"\x1bP>|XTerm(379)\x1b\\\x1b[>19;379;0c\x1b[?63;1;2;4;6;9;15;16;22;28c", SixelImages::kSixteen,
       SixelHoles::kTransparent},
      {"\x1b[>24;279;0c\x1b[?63;1;2;3;4;6;7;15;18;22;29c", SixelImages::kEvery, SixelHoles::kBackground},
      {"\x1bP>|foot(1.13.1)\x1b\\\x1b[>1;11301;0c\x1b[?62;4;22c", SixelImages::kEvery,
       SixelHoles::kTransparent},
      {"\x1b[?62;4c", SixelImages::kSixteen, SixelHoles::kTransparent},
  };
  for (const auto& [answers, kept, holes] : cases) {
    GraphicsProbe probe(GraphicsChoice::kAuto);
    std::string_view rest = answers;
    while (!rest.empty()) {
      bool waiting = false;
      size_t taken = probe.Take(rest, waiting);
      if (taken == 0) taken = rest.find('c') + 1;  // what the key decoder takes
      rest.remove_prefix(taken);
    }
    EXPECT_EQ(probe.Protocol(), GraphicsProtocol::kSixel) << answers.substr(1);
    EXPECT_EQ(probe.SixelImagesKept(), kept) << answers.substr(1);
    EXPECT_EQ(probe.SixelHolesShown(), holes) << answers.substr(1);
  }
}

TEST(GraphicsProbeTest, AnswersSplitAcrossReadsWaitAndKeysAreLeft) {
  GraphicsProbe probe(GraphicsChoice::kAuto);
  bool waiting = false;
  // An unfinished answer uses up nothing and sets waiting, so the caller must keep the bytes and
  // offer them again, with what came later, from the start.
  EXPECT_EQ(probe.Take("\x1b_Gi=31;O", waiting), 0u);
  EXPECT_TRUE(waiting);
  EXPECT_EQ(probe.Take("\x1b[6;2", waiting), 0u);
  EXPECT_TRUE(waiting);
  EXPECT_EQ(probe.Take("\x1b[6;20;10t", waiting), 10u);
  // The report names the height before the width: 6;20;10 is a cell 10 wide and 20 high.
  EXPECT_EQ(probe.ReportedCell().width, 10);
  EXPECT_EQ(probe.ReportedCell().height, 20);
  // Keys that begin like an answer must neither be used up nor set waiting, or they would be held
  // back from the key decoder. The message drops the first byte so that no escape is printed; for
  // the single letter this leaves an empty string.
  for (const std::string_view key : {"\x1b[A", "\x1b[1;5C", "a", "\x1b[5~", "\x1b_x"}) {
    EXPECT_EQ(probe.Take(key, waiting), 0u) << key.substr(1);
    EXPECT_FALSE(waiting);
  }
}

TEST(GraphicsProbeTest, MultiplexersAndOffAskNothing) {
  EXPECT_EQ(GraphicsChoiceFor("", "xterm-256color", false, false), GraphicsChoice::kAuto);
  EXPECT_EQ(GraphicsChoiceFor("sixel", "xterm", false, false), GraphicsChoice::kSixel);
  EXPECT_EQ(GraphicsChoiceFor("kitty", "xterm-kitty", false, false), GraphicsChoice::kKitty);
  EXPECT_EQ(GraphicsChoiceFor("sixel", "tmux-256color", false, false), GraphicsChoice::kOff);
  EXPECT_EQ(GraphicsChoiceFor("", "screen", false, false), GraphicsChoice::kOff);
  EXPECT_EQ(GraphicsChoiceFor("", "xterm", true, false), GraphicsChoice::kOff);
  EXPECT_EQ(GraphicsChoiceFor("", "xterm", false, true), GraphicsChoice::kOff);
  EXPECT_EQ(GraphicsChoiceFor("off", "xterm", false, false), GraphicsChoice::kOff);
  EXPECT_NE(GraphicsChoiceNote("sixel", "tmux-256color", true, false).find("tmux"), std::string::npos);
  EXPECT_NE(GraphicsChoiceNote("kitty", "screen", false, true).find("screen"), std::string::npos);
  EXPECT_EQ(GraphicsChoiceNote("", "tmux-256color", true, false), "");
  EXPECT_EQ(GraphicsChoiceNote("sixel", "xterm", false, false), "");
  EXPECT_TRUE(GraphicsProbe(GraphicsChoice::kOff).Query().empty());
  EXPECT_NE(GraphicsProbe(GraphicsChoice::kAuto).Query().find("a=q"), std::string::npos);
}

}  // namespace
}  // namespace platform
