#include "tests/support/pixel_terminal.h"

#include <png.h>

#include <algorithm>
#include <charconv>

#include "tests/support/sixel_decoder.h"

namespace testing_support {
namespace {

Picture ReadPng(png_image& image, bool begun) {
  Picture picture;
  if (!begun) return picture;
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0) {
    picture = {static_cast<int>(image.width), static_cast<int>(image.height), std::move(pixels)};
    for (uint32_t& pixel : picture.pixels) pixel |= 0xFF000000u;
  }
  png_image_free(&image);
  return picture;
}

}  // namespace

Picture ReadPngFile(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  return ReadPng(image, png_image_begin_read_from_file(&image, path.c_str()) != 0);
}

Picture ReadPngBytes(std::string_view bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  return ReadPng(image, png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) != 0);
}

std::vector<uint32_t> Crop(const std::vector<uint32_t>& pixels, int width, int x, int y, int crop_width,
                           int crop_height) {
  std::vector<uint32_t> out;
  out.reserve(static_cast<size_t>(crop_width) * static_cast<size_t>(crop_height));
  for (int row = y; row < y + crop_height; ++row) {
    const auto start = pixels.begin() + static_cast<long>(row) * width + x;
    out.insert(out.end(), start, start + crop_width);
  }
  return out;
}

PixelTerminal::PixelTerminal(int columns, int rows, int cell_width, int cell_height, size_t kept_images,
                             bool holes_show_background)
    : columns_(columns),
      rows_(rows),
      cell_width_(cell_width),
      cell_height_(cell_height),
      width_(columns * cell_width),
      height_(rows * cell_height),
      sixel_canvas_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0xFF000000u),
      kept_images_(kept_images),
      holes_show_background_(holes_show_background) {}

void PixelTerminal::Feed(std::string_view bytes) {
  pending_ += bytes;
  size_t at = 0;
  while (at < pending_.size()) {
    if (pending_[at] != '\x1b') {
      ++at;
      continue;
    }
    if (at + 1 >= pending_.size()) break;
    const char kind = pending_[at + 1];
    if (kind == 'P' || kind == '_') {
      const size_t end = pending_.find("\x1b\\", at + 2);
      if (end == std::string::npos) break;
      const std::string_view body = std::string_view(pending_).substr(at + 2, end - at - 2);
      const int x = cursor_column_ * cell_width_;
      const int y = cursor_row_ * cell_height_;
      if (kind == 'P') {
        ++sixel_images_;
        SixelRegisters own;
        const std::string error =
            PaintImage(body, sixel_canvas_, x, y, background_, shared_registers_ ? registers_ : own);
        if (!error.empty()) errors_.push_back(error);
        kept_sixels_.push_back({std::string(body), x, y, background_});
        if (kept_sixels_.size() > kept_images_) Recycle();
      } else if (!body.empty() && body[0] == 'G') {
        const std::string error = kitty_.Command(body.substr(1), x, y);
        if (!error.empty()) errors_.push_back("kitty: " + error);
      }
      at = end + 2;
      continue;
    }
    if (kind == '[') {
      size_t end = at + 2;
      while (end < pending_.size() && (pending_[end] < 0x40 || pending_[end] > 0x7E)) ++end;
      if (end >= pending_.size()) break;
      Csi(std::string_view(pending_).substr(at + 2, end - at - 2), pending_[end]);
      at = end + 1;
      continue;
    }
    at += 2;
  }
  pending_.erase(0, at);
}

void PixelTerminal::Recycle() {
  // min_element finds the first of equals: the oldest.
  kept_sixels_.erase(std::min_element(kept_sixels_.begin(), kept_sixels_.end(),
                                      [](const KeptSixel& a, const KeptSixel& b) { return a.y < b.y; }));
}

void PixelTerminal::Csi(std::string_view parameters, char final) {
  if (final == 'J' && parameters == "2") {
    std::fill(sixel_canvas_.begin(), sixel_canvas_.end(), 0xFF000000u);
    kept_sixels_.clear();
    return;
  }
  if (final == 'm') {
    Sgr(parameters);
    return;
  }
  if ((final == 'l' || final == 'h') && parameters == "?1070") {
    shared_registers_ = final == 'l';
    return;
  }
  if (final != 'H') return;
  int row = 1;
  int column = 1;
  const size_t semicolon = parameters.find(';');
  const std::string_view row_text = parameters.substr(0, semicolon);
  if (!row_text.empty()) std::from_chars(row_text.data(), row_text.data() + row_text.size(), row);
  if (semicolon != std::string_view::npos) {
    const std::string_view column_text = parameters.substr(semicolon + 1);
    std::from_chars(column_text.data(), column_text.data() + column_text.size(), column);
  }
  cursor_row_ = std::clamp(row - 1, 0, rows_ - 1);
  cursor_column_ = std::clamp(column - 1, 0, columns_ - 1);
}

void PixelTerminal::Sgr(std::string_view parameters) {
  std::vector<int> numbers{0};
  for (const char c : parameters) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = numbers.back() * 10 + (c - '0');
    }
  }
  for (size_t at = 0; at < numbers.size(); ++at) {
    const int number = numbers[at];
    if (number == 0 || number == 49) background_ = 0xFF000000u;
    if ((number == 38 || number == 48) && at + 4 < numbers.size() && numbers[at + 1] == 2) {
      if (number == 48) {
        background_ = 0xFF000000u | static_cast<uint32_t>(numbers[at + 2]) << 16 |
                      static_cast<uint32_t>(numbers[at + 3]) << 8 | static_cast<uint32_t>(numbers[at + 4]);
      }
      at += 4;
    }
  }
}

std::string PixelTerminal::PaintImage(std::string_view body, std::vector<uint32_t>& canvas, int x, int y,
                                      uint32_t background, SixelRegisters& registers) const {
  if (holes_show_background_) {
    // The raster attributes' size, in whole cells from the image's first.
    std::vector<uint32_t> scratch(canvas.size());
    const SixelResult size = PaintSixel(body, scratch, width_, height_, x, y, registers);
    const int right = std::min(width_, x + (size.width + cell_width_ - 1) / cell_width_ * cell_width_);
    const int bottom = std::min(height_, y + (size.height + cell_height_ - 1) / cell_height_ * cell_height_);
    for (int row = y; row < bottom; ++row)
      std::fill_n(canvas.begin() + static_cast<long>(row) * width_ + x, std::max(0, right - x), background);
  }
  const SixelResult result = PaintSixel(body, canvas, width_, height_, x, y, registers);
  return result.ok ? std::string() : "sixel: " + result.error;
}

std::vector<uint32_t> PixelTerminal::Pixels() const {
  std::vector<uint32_t> canvas = sixel_canvas_;
  kitty_.Paint(canvas, width_, height_);
  return canvas;
}

std::vector<uint32_t> PixelTerminal::PixelsAfterExpose() const {
  // Shared registers paint the images again in their present colours.
  std::vector<uint32_t> canvas(sixel_canvas_.size(), 0xFF000000u);
  SixelRegisters shared = registers_;
  for (const KeptSixel& image : kept_sixels_) {
    SixelRegisters own;
    PaintImage(image.body, canvas, image.x, image.y, image.background, shared_registers_ ? shared : own);
  }
  return canvas;
}

}  // namespace testing_support
