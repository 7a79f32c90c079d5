// The window back-end under SDL's offscreen video driver, read back pixel by
// pixel from its renderer or its surface (both ways of drawing): what the
// window shows against what the renderer draws for the same adapter. And the
// runs where no window can be seen, or SDL is missing.

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "fontfile/font_file.h"
#include "platform/display/display.h"
#include "platform/display/display_backend.h"
#include "platform/display/renderer.h"
#include "platform/dos/signals.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/vga.h"
#include "platform/window/display_window.h"
#include "screens/character_table.h"
#include "screens/editor_state.h"
#include "screens/sample_text.h"
#include "tests/support/machine.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_program.h"
#include "tests/support/vterm_emulator.h"
#include "tests/support/x_session.h"

namespace platform {
namespace {

// The standard VGA palette, written out here rather than taken from the renderer.
constexpr uint32_t kVgaColours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                      0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                      0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr int kMargin = 8;
constexpr int kBaseWidth = kFrameWidth + 2 * kMargin;  // 736

// A window of scale 1 for the adapter's picture: 416 high for 16-line cells.
int BaseHeight(const Vga& vga) { return FrameHeight(vga) + 2 * kMargin; }

// The window, as its renderer holds it, in 0xRRGGBB.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// The back-end's one window. SDL numbers windows from 1 each time its video starts.
SDL_Window* TheWindow() {
  for (Uint32 id = 1; id < 64; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
  }
  return nullptr;
}

Picture ReadWindow() {
  Picture picture;
  SDL_Window* window = TheWindow();
  if (window == nullptr) {
    ADD_FAILURE() << "no window";
    return picture;
  }
  const int pitch_of = static_cast<int>(sizeof(uint32_t));
  if (SDL_Renderer* renderer = SDL_GetRenderer(window)) {
    SDL_GetRendererOutputSize(renderer, &picture.width, &picture.height);
    picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, picture.pixels.data(),
                         picture.width * pitch_of);
  } else {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    picture.width = surface->w;
    picture.height = surface->h;
    picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                      SDL_PIXELFORMAT_ARGB8888, picture.pixels.data(), picture.width * pitch_of);
  }
  for (uint32_t& pixel : picture.pixels) pixel &= 0xFFFFFF;
  return picture;
}

// The renderer's picture of an adapter, in 0xRRGGBB, and its height.
struct Rendered {
  std::unique_ptr<Frame> frame = std::make_unique<Frame>();
  int height = 0;
  uint32_t At(int x, int y) const {
    return (*frame)[static_cast<size_t>(y) * kFrameWidth + static_cast<size_t>(x)];
  }
};

Rendered Render(const Vga& vga, bool text_on, bool cursor_on) {
  Rendered picture;
  RenderScreen(vga, picture.frame->data(), text_on, cursor_on);
  for (uint32_t& pixel : *picture.frame) pixel &= 0xFFFFFF;
  picture.height = FrameHeight(vga);
  return picture;
}
Rendered Render(const Vga& vga, bool blink_on) { return Render(vga, blink_on, blink_on); }

// Where a picture of this height lies: the largest whole-number scale that
// fits, centred.
struct Placement {
  int scale, left, top;
};
Placement PlacementIn(const Picture& window, int frame_height) {
  const int scale = std::min(window.width / kFrameWidth, window.height / frame_height);
  return {scale, (window.width - kFrameWidth * scale) / 2, (window.height - frame_height * scale) / 2};
}

// "" when every pixel of the window is the picture's, scaled into place, or
// the border colour around it; otherwise the first pixel that is not.
std::string Difference(const Picture& window, const Rendered& picture, int border) {
  const Placement at = PlacementIn(window, picture.height);
  if (at.scale < 1) return "window smaller than the picture";
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < window.width; ++x) {
      const int fx = x - at.left, fy = y - at.top;
      const bool inside = fx >= 0 && fy >= 0 && fx < kFrameWidth * at.scale && fy < picture.height * at.scale;
      const uint32_t expected = inside ? picture.At(fx / at.scale, fy / at.scale) : kVgaColours[border];
      if (window.At(x, y) != expected) {
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " of " +
               std::to_string(window.width) + "x" + std::to_string(window.height) + " is " +
               std::to_string(window.At(x, y)) + ", not " + std::to_string(expected);
      }
    }
  }
  return "";
}

// The window's dot of a cell of the adapter at scale 1 in its margin; line
// counts the picture's lines of the cell.
uint32_t WindowDot(const Picture& window, const Vga& vga, int column, int row, int dot, int line) {
  return window.At(kMargin + column * kCellWidth + dot, kMargin + row * CellHeight(vga) + line);
}

// A font of this height and count made from the built-in one: its 16 lines
// squeezed or stretched to the height, glyphs 256 on the first 256 inverted,
// so each glyph of the second half differs from its first-half twin.
void StoreTestFont(Vga& vga, int height, int count) {
  std::vector<uint8_t> glyphs(static_cast<size_t>(count * height));
  for (int glyph = 0; glyph < count; ++glyph) {
    for (int line = 0; line < height; ++line) {
      const uint8_t bits = RomFont()[static_cast<size_t>((glyph % kGlyphCount) * 16 + line * 16 / height)];
      glyphs[static_cast<size_t>(glyph * height + line)] =
          glyph >= kGlyphCount ? static_cast<uint8_t>(~bits) : bits;
    }
  }
  StoreFont(vga, glyphs.data(), count, height);
  ++vga.font_generation;  // what a load into the character generator does
}

void UseOffscreenSdl() {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // Straight into the window's surface, with no OpenGL underneath: a software
  // OpenGL driver would cost time and leave leaks behind when SDL unloads it.
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // tones go nowhere
}

// The two ways the back-end draws: into the window's surface (where no GPU
// draws, as here), or through SDL's renderer when SDL_RENDER_DRIVER names
// one (its software renderer here: exact pixels, readable after the frame).
enum class Path { kSurface, kRenderer };

void UsePath(Path path) {
  if (path == Path::kRenderer) {
    setenv("SDL_RENDER_DRIVER", "software", 1);
  } else {
    unsetenv("SDL_RENDER_DRIVER");
  }
}

std::string PathName(const ::testing::TestParamInfo<Path>& info) {
  return info.param == Path::kSurface ? "Surface" : "Renderer";
}

SDL_Event KeyDown(SDL_Scancode code, Uint16 modifiers = KMOD_NONE) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.scancode = code;
  event.key.keysym.mod = modifiers;
  return event;
}

void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

// A back-end of its own on an adapter of the test's own, drawing one way.
class WindowFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseOffscreenSdl(); }

  explicit WindowFixture(Path path, int glyph_height = 16) : path_(path) {
    UsePath(path);
    unsetenv("TULKA_ASPECT");
    StoreTestFont(vga_, glyph_height, kGlyphCount);
    vga_.cursor_start = 0x20;  // no cursor unless a test shows one
    for (size_t i = 0; i < vga_.cells.size(); ++i) {
      vga_.cells[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>((i * 7 + i / 80) & 0x7F)};
    }
    ClearKeyboard();
    ClearBreak();
  }

  ~WindowFixture() override {
    if (backend_) backend_->End(vga_);
    ClearKeyboard();
    ClearBreak();
  }

  void Open() {
    backend_ = MakeWindowBackend();
    ASSERT_NE(backend_, nullptr) << SDL_GetError();
    backend_->Begin(vga_);
    ASSERT_EQ(SDL_GetRenderer(TheWindow()) != nullptr, path_ == Path::kRenderer) << "drawn the other way";
  }

  void Resize(int width, int height) {
    SDL_SetWindowSize(TheWindow(), width, height);
    backend_->Delay(vga_, 5);  // the back-end sees the change and draws again
  }

  // The next key as the program reads it: waiting when the buffer is empty.
  KeyPress NextKey() {
    if (!KeyWaiting()) backend_->WaitForKeys(vga_);
    return KeyWaiting() ? ReadKeyboard() : KeyPress{0xFF, 0xFF};
  }

  void SetGlyph(uint8_t character, uint8_t bits) {
    for (int line = 0; line < vga_.glyph_height; ++line) {
      vga_.Glyph(character)[line] = bits;
    }
    ++vga_.font_generation;
  }

  Path path_;
  Vga vga_;
  std::unique_ptr<DisplayBackend> backend_;
};

class WindowBackendTest : public WindowFixture, public ::testing::WithParamInterface<Path> {
 protected:
  WindowBackendTest() : WindowFixture(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(Paths, WindowBackendTest, ::testing::Values(Path::kSurface, Path::kRenderer),
                         PathName);

// The pictures of fonts of every height: 16 lines (400), 8 lines shown
// twice (400), 14 (350) and 32 (800).
class WindowPictureTest : public WindowFixture, public ::testing::WithParamInterface<std::tuple<Path, int>> {
 protected:
  WindowPictureTest() : WindowFixture(std::get<0>(GetParam()), std::get<1>(GetParam())) {}
};

INSTANTIATE_TEST_SUITE_P(Heights, WindowPictureTest,
                         ::testing::Combine(::testing::Values(Path::kSurface, Path::kRenderer),
                                            ::testing::Values(16, 8, 14, 32)),
                         [](const ::testing::TestParamInfo<std::tuple<Path, int>>& run) {
                           return (std::get<0>(run.param) == Path::kSurface ? "Surface" : "Renderer") +
                                  std::to_string(std::get<1>(run.param)) + "Lines";
                         });

TEST_P(WindowPictureTest, ShowsTheRenderersPictureInAMarginOfTheBorderColour) {
  vga_.border = 5;
  Open();
  const Picture window = ReadWindow();
  EXPECT_EQ(window.width, kBaseWidth);
  EXPECT_EQ(window.height, BaseHeight(vga_));
  EXPECT_EQ(Difference(window, Render(vga_, true), 5), "");
}

TEST_P(WindowBackendTest, CellsHaveNineDotsTheNinthJoiningLineGraphicsOnly) {
  SetGlyph(0xC4, 0x81);  // a line graphic: its eighth dot goes on into the ninth
  SetGlyph(0x41, 0x81);
  vga_.At(0, 0) = {0xC4, 0x1E};
  vga_.At(1, 0) = {0x41, 0x1E};
  Open();
  const Picture window = ReadWindow();
  const uint32_t yellow = kVgaColours[14], blue = kVgaColours[1];
  for (int dot = 0; dot < kCellWidth; ++dot) {
    SCOPED_TRACE(dot);
    const bool lit = dot == 0 || dot == 7;
    EXPECT_EQ(WindowDot(window, vga_, 0, 0, dot, 4), lit || dot == 8 ? yellow : blue);
    EXPECT_EQ(WindowDot(window, vga_, 1, 0, dot, 4), lit ? yellow : blue);
  }
}

TEST_P(WindowBackendTest, ShowsTheSixteenColoursOnTheEightBackgrounds) {
  SetGlyph(0x08, 0xF0);  // left half text colour, right half background
  for (int colour = 0; colour < 16; ++colour) {
    vga_.At(colour, 3) = {0x08, static_cast<uint8_t>(colour | ((colour & 7) ^ 7) << 4)};
  }
  Open();
  const Picture window = ReadWindow();
  for (int colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE(colour);
    EXPECT_EQ(WindowDot(window, vga_, colour, 3, 1, 8), kVgaColours[colour]);
    EXPECT_EQ(WindowDot(window, vga_, colour, 3, 6, 8), kVgaColours[(colour & 7) ^ 7]);
  }
}

struct Size {
  int glyph_height;
  int width, height;
  int scale, left, top;
};

class WindowScaleTest : public WindowFixture, public ::testing::WithParamInterface<std::tuple<Path, Size>> {
 protected:
  WindowScaleTest() : WindowFixture(std::get<0>(GetParam()), std::get<1>(GetParam()).glyph_height) {}
};

TEST_P(WindowScaleTest, PictureTakesTheLargestWholeScaleCentred) {
  const Size size = std::get<1>(GetParam());
  vga_.border = 2;
  Open();
  Resize(size.width, size.height);
  const Picture window = ReadWindow();
  ASSERT_EQ(window.width, size.width);
  ASSERT_EQ(window.height, size.height);
  const Placement at = PlacementIn(window, FrameHeight(vga_));
  EXPECT_EQ(at.scale, size.scale);
  EXPECT_EQ(at.left, size.left);
  EXPECT_EQ(at.top, size.top);
  EXPECT_EQ(Difference(window, Render(vga_, true), 2), "");
  // A change after the resize lands where the new scale puts it.
  vga_.At(79, 24) = {'#', 0x4E};
  backend_->Present(vga_);
  EXPECT_EQ(Difference(ReadWindow(), Render(vga_, true), 2), "");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WindowScaleTest,
    ::testing::Combine(::testing::Values(Path::kSurface, Path::kRenderer),
                       ::testing::Values(Size{16, 736, 416, 1, 8, 8}, Size{16, 1472, 832, 2, 16, 16},
                                         Size{16, 1000, 600, 1, 140, 100}, Size{16, 1600, 900, 2, 80, 50},
                                         Size{16, 3000, 900, 2, 780, 50}, Size{16, 2300, 1300, 3, 70, 50},
                                         Size{16, 1440, 900, 2, 0, 50}, Size{8, 1600, 900, 2, 80, 50},
                                         Size{14, 1000, 600, 1, 140, 125}, Size{14, 2300, 1300, 3, 70, 125},
                                         Size{32, 736, 816, 1, 8, 8}, Size{32, 1600, 900, 1, 440, 50},
                                         Size{32, 1600, 1700, 2, 80, 50})));

TEST_P(WindowPictureTest, TheWindowCannotBeMadeSmallerThanOneScaleOfThePicture) {
  Open();
  int width = 0, height = 0;
  SDL_GetWindowMinimumSize(TheWindow(), &width, &height);
  EXPECT_EQ(width, kBaseWidth);
  EXPECT_EQ(height, BaseHeight(vga_));
}

// A 4:3 monitor shows 350, 400 and 800 lines on the same glass.
TEST_P(WindowPictureTest, FourThreeAspectStretchesThePictureToAFourThreeShape) {
  setenv("TULKA_ASPECT", "4:3", 1);
  // Blank cells on backgrounds 1 to 7, in a black border.
  for (size_t i = 0; i < vga_.cells.size(); ++i)
    vga_.cells[i] = {' ', static_cast<uint8_t>((i % 7 + 1) << 4)};
  Open();
  const Picture window = ReadWindow();
  constexpr int kHeight = 540;  // 720 x 3 / 4
  ASSERT_EQ(window.width, kBaseWidth);
  ASSERT_EQ(window.height, kHeight + 2 * kMargin);
  const int cell_height = CellHeight(vga_);
  for (int column = 0; column < kScreenColumns; ++column) {
    for (int row = 0; row < kScreenRows; ++row) {
      const int x = kMargin + column * kCellWidth + kCellWidth / 2;
      const int y = kMargin + (row * cell_height + cell_height / 2) * kHeight / FrameHeight(vga_);
      ASSERT_EQ(window.At(x, y), kVgaColours[vga_.At(column, row).attribute >> 4]) << column << "," << row;
    }
  }
  const uint32_t black = kVgaColours[0];
  EXPECT_EQ(window.At(kMargin - 1, kMargin + kHeight / 2), black);
  EXPECT_EQ(window.At(kMargin + kFrameWidth, kMargin + kHeight / 2), black);
  EXPECT_EQ(window.At(kMargin + kFrameWidth / 2, kMargin - 1), black);
  EXPECT_EQ(window.At(kMargin + kFrameWidth / 2, kMargin + kHeight), black);
  EXPECT_NE(window.At(kMargin + kFrameWidth / 2, kMargin + kHeight - 1), black);
}

TEST_P(WindowPictureTest, ChangedGlyphShowsInEveryCellOnTheNextFrame) {
  vga_.cells.fill({'A', 0x07});
  Open();
  const Picture before = ReadWindow();
  for (int line = 0; line < vga_.glyph_height; ++line) vga_.Glyph('A')[line] ^= 0xFF;
  ++vga_.font_generation;  // what a load into the character generator does
  backend_->Present(vga_);
  const Picture after = ReadWindow();
  EXPECT_EQ(Difference(after, Render(vga_, true), 0), "");
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      ASSERT_NE(WindowDot(before, vga_, column, row, 0, 0), WindowDot(after, vga_, column, row, 0, 0))
          << column << "," << row;
    }
  }
}

TEST_P(WindowPictureTest, EachChangeShowsOnTheNextFrameAndLeavesNoTrace) {
  vga_.cursor_start = 0;
  vga_.cursor_end = static_cast<uint8_t>(vga_.glyph_height - 1);
  vga_.cursor_column = 3;
  vga_.cursor_row = 2;
  vga_.At(3, 2) = {' ', 0x1F};  // the cursor takes the text colour
  vga_.At(3, 20) = {' ', 0x1E};
  Open();
  const auto step = [this](const char* what) {
    backend_->Present(vga_);
    const Picture window = ReadWindow();
    const bool shown = Difference(window, Render(vga_, true), vga_.border).empty() ||
                       Difference(window, Render(vga_, false), vga_.border).empty();
    EXPECT_TRUE(shown) << what;
  };
  vga_.cursor_row = 20;
  step("cursor moved down");
  vga_.At(79, 24) = {'Z', 0x4F};
  vga_.At(0, 0) = {'Y', 0x2E};
  step("cells in the first and last rows");
  vga_.cursor_start = static_cast<uint8_t>(vga_.glyph_height - 2);
  vga_.cursor_end = 31;
  step("cursor reaching past the cell's lines");
  vga_.border = 9;
  step("border");
  vga_.cursor_start = 0x20;
  step("cursor hidden");
}

// Loads of fonts of other heights during a run: each picture is shown whole,
// in a window at least one scale of it; a window the user made larger keeps
// its size.
TEST_P(WindowBackendTest, AFontOfAnotherHeightShowsWholeAtOnce) {
  vga_.border = 3;
  Open();
  for (const int height : {32, 14, 8, 16, 32}) {
    SCOPED_TRACE(height);
    StoreTestFont(vga_, height, kGlyphCount);
    backend_->Present(vga_);
    const Picture window = ReadWindow();
    EXPECT_GE(window.height, BaseHeight(vga_));
    EXPECT_EQ(Difference(window, Render(vga_, true), 3), "");
    int width = 0, minimum = 0;
    SDL_GetWindowMinimumSize(TheWindow(), &width, &minimum);
    EXPECT_EQ(minimum, BaseHeight(vga_));
  }
  Resize(1600, 1700);
  StoreTestFont(vga_, 14, kGlyphCount);
  backend_->Present(vga_);
  const Picture window = ReadWindow();
  EXPECT_EQ(window.width, 1600);
  EXPECT_EQ(window.height, 1700);
  EXPECT_EQ(PlacementIn(window, FrameHeight(vga_)).scale, 2);
  EXPECT_EQ(Difference(window, Render(vga_, true), 3), "");
}

// A 512-glyph font: cells of the second half show glyphs 256 on, and a cell
// that changes only its half, or a second-half glyph that a load changes,
// shows on the next frame.
TEST_P(WindowBackendTest, SecondHalfCellsShowTheGlyphsFrom256On) {
  StoreTestFont(vga_, 16, kMaxGlyphCount);
  for (size_t i = 0; i < vga_.cells.size(); ++i) vga_.cells[i].second_half = i % 3 == 0;
  vga_.At(0, 0) = {'A', 0x1E, true};
  Open();
  EXPECT_EQ(Difference(ReadWindow(), Render(vga_, true), 0), "");
  const auto cell_pixels = [this](const Picture& window, int column, int row) {
    std::vector<uint32_t> pixels;
    for (int line = 0; line < CellHeight(vga_); ++line)
      for (int dot = 0; dot < kCellWidth; ++dot)
        pixels.push_back(WindowDot(window, vga_, column, row, dot, line));
    return pixels;
  };
  const Picture before = ReadWindow();
  vga_.At(5, 5).second_half = !vga_.At(5, 5).second_half;
  backend_->Present(vga_);
  const Picture after = ReadWindow();
  EXPECT_EQ(Difference(after, Render(vga_, true), 0), "");
  EXPECT_NE(cell_pixels(before, 5, 5), cell_pixels(after, 5, 5)) << "the other half's glyph";
  vga_.Glyph(vga_.At(0, 0).Code())[3] ^= 0xFF;
  ++vga_.font_generation;
  backend_->Present(vga_);
  const Picture loaded = ReadWindow();
  EXPECT_EQ(Difference(loaded, Render(vga_, true), 0), "");
  EXPECT_NE(cell_pixels(after, 0, 0), cell_pixels(loaded, 0, 0));
}

// A VGA turns its cursor on or off every 8 frames of 70 Hz (114 ms) and
// blinking text every 16 (229 ms).
TEST_P(WindowBackendTest, CursorBlinksEveryEightFramesAndTextEverySixteen) {
  vga_.At(10, 5) = {'X', 0x8F};
  vga_.cursor_start = 13;
  vga_.cursor_end = 14;
  vga_.cursor_column = 20;
  vga_.cursor_row = 5;
  Open();
  std::vector<Rendered> phases;  // text on and off, each with the cursor on and off
  for (const bool text_on : {true, false}) {
    for (const bool cursor_on : {true, false}) phases.push_back(Render(vga_, text_on, cursor_on));
  }
  // Looked at every 15 ms for 1.2 s: the text changes about five times, the
  // cursor about ten (fewer if the test is held up).
  int text_changes = 0, cursor_changes = 0;
  int was = 0;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1200)) {
    const Picture window = ReadWindow();
    int is = 0;
    while (is < 4 && !Difference(window, phases[static_cast<size_t>(is)], 0).empty()) ++is;
    ASSERT_LT(is, 4) << "none of the four phases";
    text_changes += (is / 2) != (was / 2) ? 1 : 0;
    cursor_changes += (is % 2) != (was % 2) ? 1 : 0;
    was = is;
    backend_->Delay(vga_, 15);
  }
  EXPECT_GE(text_changes, 3);
  EXPECT_LE(text_changes, 6);
  EXPECT_GE(cursor_changes, 7);
  EXPECT_LE(cursor_changes, 11);
}

TEST_P(WindowBackendTest, KeyEventsReachTheKeyboardBuffer) {
  Open();
  Push(KeyDown(SDL_SCANCODE_UP));
  Push(KeyDown(SDL_SCANCODE_F));
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::string("ф").copy(text.text.text, sizeof text.text.text - 1);
  Push(text);
  Push(KeyDown(SDL_SCANCODE_BACKSPACE, KMOD_LCTRL));
  EXPECT_EQ(NextKey(), Extended(72));
  EXPECT_EQ(NextKey(), (KeyPress{0xE4, 0x21}));
  EXPECT_EQ(NextKey(), (KeyPress{127, 0x0E}));
  EXPECT_FALSE(KeyWaiting());
}

TEST_P(WindowBackendTest, ClosingTheWindowIsABreakFromTheKeyboard) {
  Open();
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = SDL_GetWindowID(TheWindow());
  Push(close);
  backend_->WaitForKeys(vga_);
  EXPECT_TRUE(BreakPending());
  EXPECT_FALSE(KeyWaiting());
}

TEST_P(WindowBackendTest, CtrlCIsABreakFromTheKeyboardAfterTheKeysTypedBeforeIt) {
  Open();
  Push(KeyDown(SDL_SCANCODE_DOWN));
  Push(KeyDown(SDL_SCANCODE_C, KMOD_LCTRL));
  EXPECT_EQ(NextKey(), Extended(80));
  EXPECT_FALSE(BreakPending());
  backend_->WaitForKeys(vga_);
  EXPECT_TRUE(BreakPending());
  EXPECT_FALSE(KeyWaiting());
}

TEST_P(WindowBackendTest, AltEnterTogglesFullScreenAndGivesNoKey) {
  Open();
  const auto full = [] { return (SDL_GetWindowFlags(TheWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; };
  ASSERT_FALSE(full());
  Push(KeyDown(SDL_SCANCODE_RETURN, KMOD_LALT));
  backend_->Delay(vga_, 5);
  EXPECT_TRUE(full());
  Push(KeyDown(SDL_SCANCODE_RETURN, KMOD_RALT));
  backend_->Delay(vga_, 5);
  EXPECT_FALSE(full());
  EXPECT_FALSE(KeyWaiting());
}

TEST_P(WindowBackendTest, DelayWaitsRealTimeAndKeepsTheKeysTyped) {
  Open();
  Push(KeyDown(SDL_SCANCODE_ESCAPE));
  const auto start = std::chrono::steady_clock::now();
  backend_->Delay(vga_, 120);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(120));
  EXPECT_LT(waited, std::chrono::milliseconds(600));
  EXPECT_EQ(NextKey(), (KeyPress{27, 0x01}));
}

// The editor's character table screen run in this process with the window as
// its display, on a new file in a scratch folder; each run ends with Ctrl+C
// after the keys, so the window still shows the screen as it waited for the
// break's key, and the adapter holds that screen too.
class WindowEditorTest : public ::testing::TestWithParam<Path> {
 protected:
  static void SetUpTestSuite() { UseOffscreenSdl(); }

  void SetUp() override {
    UsePath(GetParam());
    unsetenv("TULKA_ASPECT");
    InstallWindowBackend(MakeWindowBackend);  // as the editor's main does
    screens::FontImage = fontfile::FontOfImage(RomFont());
    screens::CommentBlock = {};
    screens::FontFile.name.Assign("W.FNT");
    screens::FontFile.path = box_.Path("w.fnt").string();
  }

  void TearDown() override {
    InstallWindowBackend(nullptr);
    fontfile::CloseFontFile(screens::FontFile);
  }

  // The exit code of the run; the window's picture and the adapter are kept.
  int Run(const std::vector<SDL_Event>& keys) {
    testing_support::FreshMachine();
    setenv("TULKA_DISPLAY", "window", 1);
    StartDisplay();
    RequireFullScreen();
    for (const SDL_Event& key : keys) Push(key);
    Push(KeyDown(SDL_SCANCODE_C, KMOD_LCTRL));
    screens::SetSampleTextDefaults();
    screens::PrepareCharacterTableScreen();
    const int code = testing_support::ExitCodeOf([] { screens::CharacterTableScreen(); });
    window_ = ReadWindow();
    vga_ = TheVga();
    EndDisplayQuietly();
    return code;
  }

  // The window back-end writes the rows left on the screen to standard output
  // at its end, as a run does; the test's log does not need them.
  static void EndDisplayQuietly() {
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    EndDisplay();
    dup2(saved, STDOUT_FILENO);
    close(null);
    close(saved);
  }

  // Whether the window shows the adapter's screen in one of the two blink phases.
  bool ShowsTheAdapter() const {
    return Difference(window_, Render(vga_, true), vga_.border).empty() ||
           Difference(window_, Render(vga_, false), vga_.border).empty();
  }

  testing_support::Sandbox box_;
  Picture window_;
  Vga vga_;
};

constexpr int kBreak = 255;

INSTANTIATE_TEST_SUITE_P(Paths, WindowEditorTest, ::testing::Values(Path::kSurface, Path::kRenderer),
                         PathName);

TEST_P(WindowEditorTest, FirstScreenHasThePixelsTheRendererGives) {
  ASSERT_EQ(Run({}), kBreak);
  EXPECT_TRUE(ShowsTheAdapter());
  EXPECT_NE(window_.At(window_.width / 2, window_.height / 2), window_.At(0, 0)) << "an empty picture";
}

TEST_P(WindowEditorTest, GlyphKeptInTheGlyphEditorChangesEveryCellShowingIt) {
  ASSERT_EQ(Run({}), kBreak);
  const Picture first = window_;
  const Vga first_vga = vga_;
  // Enter opens the selected glyph, Tab inverts it, Enter keeps it.
  ASSERT_EQ(Run({KeyDown(SDL_SCANCODE_RETURN), KeyDown(SDL_SCANCODE_TAB), KeyDown(SDL_SCANCODE_RETURN)}),
            kBreak);
  EXPECT_TRUE(ShowsTheAdapter());
  const int kept = screens::CurrentGlyph;
  int cells = 0;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const Cell cell = vga_.At(column, row);
      const bool cursor_here = vga_.CursorVisible() && column == vga_.cursor_column && row == vga_.cursor_row;
      if (cell.Code() != kept || !(first_vga.At(column, row) == cell) || cursor_here) continue;
      ++cells;
      bool changed = false;
      for (int line = 0; line < CellHeight(vga_) && !changed; ++line)
        for (int dot = 0; dot < kCellWidth && !changed; ++dot)
          changed = WindowDot(first, vga_, column, row, dot, line) !=
                    WindowDot(window_, vga_, column, row, dot, line);
      EXPECT_TRUE(changed) << "cell " << column << "," << row;
    }
  }
  EXPECT_GE(cells, 2) << "glyph " << int{kept} << " shows in the table and beside the view";
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// A folder whose libSDL2-2.0.so.0 is no library: with it first on
// LD_LIBRARY_PATH, loading SDL fails as on a machine without SDL (and a
// program that linked SDL would not start at all).
class NoSdlFolder {
 public:
  NoSdlFolder() : path_(sandbox_.Path("no-sdl")) {
    std::filesystem::create_directory(path_);
    testing_support::WriteFile(path_ / "libSDL2-2.0.so.0", "");
  }
  std::string Path() const { return path_.string(); }

 private:
  testing_support::Sandbox sandbox_;
  std::filesystem::path path_;
};

struct NoWindowCase {
  const char* name;
  const char* display;                     // TULKA_DISPLAY
  std::map<std::string, std::string> env;  // "" unsets; "NO_SDL" stands for the folder above
  int exit_code;
  const char* says;  // on standard error, "" for nothing
};

class NoWindowTest : public ::testing::TestWithParam<NoWindowCase> {};

// No run waits on a window no one can see: asked for by name, a window that
// cannot be seen ends the run at once with a line; under auto the run goes
// on without one (plain here, whose keys run out at once: a break).
TEST_P(NoWindowTest, EndsAtOnceOrGoesOnWithoutAWindow) {
  const NoSdlFolder no_sdl;
  std::map<std::string, std::string> env = {{"SDL_VIDEODRIVER", ""}, {"SDL_RENDER_DRIVER", ""}};
  for (const auto& [name, value] : GetParam().env) env[name] = value == "NO_SDL" ? no_sdl.Path() : value;
  // SDL's video start leaves libdbus's connection behind (SDL 2 shuts D-Bus
  // down only when asked, a hint this SDL lacks), which the leak checker of a
  // sanitized build reports at the end: runs that start SDL's video do
  // without it.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  if (sanitizer != nullptr && env.count("LD_LIBRARY_PATH") == 0) {
    env["ASAN_OPTIONS"] = std::string(sanitizer) + ":detect_leaks=0";
  }
  const testing_support::Sandbox sandbox;
  const auto result = sandbox.Tulka({.args = {"NEW.FNT"},
                                     .keys = "",
                                     .env = env,
                                     .cwd = {},
                                     .stdin_data = {},
                                     .display = GetParam().display});
  EXPECT_EQ(result.exit_code, GetParam().exit_code) << result.err;
  if (*GetParam().says != '\0') {
    EXPECT_NE(result.err.find(GetParam().says), std::string::npos) << result.err;
  } else {
    EXPECT_EQ(result.err.find("window"), std::string::npos) << result.err;
  }
}

const std::map<std::string, std::string> kNoDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
// An X display number no server has: SDL finds no display there.
const std::map<std::string, std::string> kStaleDisplay = {{"DISPLAY", ":59999"}, {"WAYLAND_DISPLAY", ""}};
const std::map<std::string, std::string> kNoSdl = {{"DISPLAY", ":59999"}, {"LD_LIBRARY_PATH", "NO_SDL"}};

INSTANTIATE_TEST_SUITE_P(
    Runs, NoWindowTest,
    ::testing::Values(NoWindowCase{"NoDisplay", "window", kNoDisplay, 1,
                                   "TULKA_DISPLAY=window: cannot open a window (SDL found no display"},
                      NoWindowCase{"StaleDisplay", "window", kStaleDisplay, 1,
                                   "TULKA_DISPLAY=window: cannot open a window"},
                      NoWindowCase{"StaleDisplayUnderAuto", "auto", kStaleDisplay, 255, ""},
                      NoWindowCase{"NoSdl", "window", kNoSdl, 1,
                                   "TULKA_DISPLAY=window: cannot open a window (SDL is not there"},
                      NoWindowCase{"NoSdlUnderAuto", "auto", kNoSdl, 255, ""}),
    [](const ::testing::TestParamInfo<NoWindowCase>& run) { return std::string(run.param.name); });

// Xlib ends the process when its display server goes away; the run must then
// end, not wait forever on the lost connection as it closes the window.
TEST(DisplayServerTest, ARunWhoseDisplayServerGoesAwayEnds) {
  if (!testing_support::OnPath("Xvfb")) GTEST_SKIP() << "no Xvfb";
  const testing_support::Sandbox sandbox;
  auto server = std::make_unique<testing_support::Xvfb>(sandbox.Path("xvfb.log"));
  ASSERT_FALSE(server->display().empty());
  const std::map<std::string, std::string> env = {{"DISPLAY", server->display()},
                                                  {"WAYLAND_DISPLAY", ""},
                                                  {"SDL_VIDEODRIVER", ""},
                                                  {"TULKA_DISPLAY", "window"},
                                                  {"TULKA_STATE_DIR", sandbox.StateDir().string()},
                                                  {"ASAN_OPTIONS", "detect_leaks=0"}};
  const pid_t tulka = testing_support::StartProcess({testing_support::TulkaPath().string(), "NEW.FNT"}, env,
                                                    sandbox.Dir(), sandbox.Path("tulka.log"));
  // The window is up and waiting for a key once the file is created.
  for (int waited = 0; waited < 600 && !std::filesystem::exists(sandbox.Path("NEW.FNT")); ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  server.reset();
  const bool ended = testing_support::WaitForProcess(tulka, 30000);
  if (!ended) testing_support::StopProcess(tulka);
  EXPECT_TRUE(ended) << "the run goes on without its display server";
}

TEST(NoSdlTest, TheProgramDoesNotLinkSdl) {
  const NoSdlFolder no_sdl;
  const testing_support::Sandbox sandbox;
  const auto result = sandbox.Tulka({.args = {"/?"},
                                     .keys = "",
                                     .env = {{"LD_LIBRARY_PATH", no_sdl.Path()}},
                                     .cwd = {},
                                     .stdin_data = {},
                                     .display = "auto"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("Usage"), std::string::npos) << result.out;
}

// The editor in a pseudo-terminal that a terminal emulator reads, where SDL
// cannot load: it shows the table, rings the bell of code 7 in the terminal
// (the sound's fallback), and ends at Ctrl+C. The exit status, -1 when it
// did not end.
struct TerminalRun {
  bool showed_table = false;
  int bells = 0;
  int exit_code = -1;
};

TerminalRun RunInTerminalWithoutSdl(const testing_support::Sandbox& sandbox, const std::string& no_sdl) {
  // On the machine itself, not over SSH.
  testing_support::PtyProgram program(
      {testing_support::TulkaPath().string(), "NEW.FNT"},
      testing_support::TerminalEnvironment(sandbox.StateDir(), {{"LD_LIBRARY_PATH", no_sdl},
                                                                {"HOME", sandbox.Dir().string()},
                                                                {"PATH", "/usr/bin:/bin"},
                                                                {"SSH_TTY", ""},
                                                                {"SSH_CONNECTION", ""}}),
      sandbox.Dir());
  TerminalRun run;
  testing_support::Emulator screen(80, 25, [&](const char* bytes, size_t length) {
    program.Send({bytes, length});
  });
  // The bound only keeps a program that never ends from holding the test: it
  // outlasts a start on a loaded machine of two cores.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool sent = false;
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    char chunk[8192];
    const long n = program.Read(chunk, sizeof chunk, 50);
    ended = n < 0;  // the terminal's other side is closed: the program is ending
    if (n > 0) screen.Feed(chunk, static_cast<size_t>(n));
    if (!sent && screen.RowHas(24, "Choose symbol")) {
      run.showed_table = true;
      program.Send("\x03");
      sent = true;
    }
  }
  // Everything the run wrote has been read: a bell that came with a later
  // piece of the screen than its last row is counted too.
  run.bells = screen.bells;
  // The terminal closes as the program's files are closed, a moment before
  // its exit status is there to be taken: waited for, not looked at once.
  run.exit_code = program.Wait(ended ? 60000 : 0);
  return run;
}

TEST(NoSdlTest, TheEditorWorksInATerminalWithoutSdl) {
  const NoSdlFolder no_sdl;
  const testing_support::Sandbox sandbox;
  const TerminalRun run = RunInTerminalWithoutSdl(sandbox, no_sdl.Path());
  EXPECT_TRUE(run.showed_table);
  EXPECT_EQ(run.bells, 1) << "the table's code 7 rings in the terminal";
  EXPECT_EQ(run.exit_code, 255);
}

}  // namespace
}  // namespace platform
