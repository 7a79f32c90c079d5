#pragma once
// A terminal that shows images, for tests: it reads the bytes a program writes
// and keeps the pixels of the sixel images and kitty graphics placed over its
// cells. Of the rest it follows only what moves images or clears them: the
// absolute cursor position (CSI row ; column H) and erasing the display
// (CSI 2 J), whether the sixel images share their colour registers (CSI ?
// 1070 l, as xterm; mlterm always does), and the text background (SGR 48;2)
// where it takes mlterm's terms; text is not drawn. Everywhere else it is
// black. It keeps 16 sixel images (or as many as it is told: mlterm and foot
// keep every one) to paint back as after an expose, and once they are used
// recycles as xterm 379 does: the image whose top is highest goes, the
// oldest of those whose tops are equal.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/kitty_decoder.h"
#include "tests/support/sixel_decoder.h"

namespace testing_support {

class PixelTerminal {
 public:
  // holes_show_background: as mlterm, an image takes the cells it covers
  // whole, and shows the text background of the moment (SGR 48;2, or black)
  // where it sets no dot; else the dots it leaves unset show what was there.
  PixelTerminal(int columns, int rows, int cell_width, int cell_height, size_t kept_images = 16,
                bool holes_show_background = false);

  // Bytes as the program wrote them; a sequence may be split between calls.
  void Feed(std::string_view bytes);

  // The canvas with the kitty placements over the sixel pixels, 0xFFRRGGBB.
  std::vector<uint32_t> Pixels() const;
  // The sixel pixels painted back after an expose: only the images kept,
  // oldest first, on black.
  std::vector<uint32_t> PixelsAfterExpose() const;
  int width() const { return width_; }
  int height() const { return height_; }
  // Counts of what was seen, for tests of what a frame sends.
  int sixel_images() const { return sixel_images_; }
  int kitty_commands() const { return kitty_.commands(); }
  // Sixel or kitty data that could not be read.
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  // Drops the kept image xterm recycles when one more comes than it keeps.
  void Recycle();
  void Csi(std::string_view parameters, char final);
  void Sgr(std::string_view parameters);
  // An error text, empty when the image was read.
  std::string PaintImage(std::string_view body, std::vector<uint32_t>& canvas, int x, int y,
                         uint32_t background, SixelRegisters& registers) const;

  int columns_;
  int rows_;
  int cell_width_;
  int cell_height_;
  int width_;
  int height_;
  struct KeptSixel {
    std::string body;
    int x;
    int y;
    uint32_t background;
  };

  std::vector<uint32_t> sixel_canvas_;
  std::deque<KeptSixel> kept_sixels_;
  bool shared_registers_ = false;
  SixelRegisters registers_;  // the terminal's, while they are shared
  size_t kept_images_;
  bool holes_show_background_;
  uint32_t background_ = 0xFF000000u;  // the text background SGR set
  KittyDecoder kitty_;
  std::string pending_;  // an unfinished sequence
  int cursor_column_ = 0;
  int cursor_row_ = 0;
  int sixel_images_ = 0;
  std::vector<std::string> errors_;
};

// Reads a PNG file or PNG bytes into 0xFFRRGGBB pixels; empty on failure.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};
Picture ReadPngFile(const std::string& path);
Picture ReadPngBytes(std::string_view bytes);

// The part of pixels (width to a row) at x, y of the given size.
std::vector<uint32_t> Crop(const std::vector<uint32_t>& pixels, int width, int x, int y, int crop_width,
                           int crop_height);

}  // namespace testing_support
