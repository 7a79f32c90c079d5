// The window drawn by the CPU into its own surface, for a display without a
// GPU: each changed cell of the frame is scaled into the surface and only
// those rectangles go to the display server (SDL_UpdateWindowSurfaceRects;
// on X11 a shared-memory image), so a blinking cursor costs one cell.
//
// At a whole-number scale every dot becomes a square of dots. At any other
// size (the 4:3 shape, a window smaller than the picture) a dot of the
// window takes the frame's dots it covers in their shares, so the dots stay
// sharp and only their edges blend.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/window/sdl_library.h"
#include "platform/window/window_painter.h"

namespace platform {
namespace {

// For each dot of the window along one axis of the picture: the frame's dot
// it starts in and that dot's share of it in 256ths, the rest from the next.
struct AxisStep {
  int source;
  int share;
};

std::vector<AxisStep> AxisSteps(int frame_size, int window_size) {
  std::vector<AxisStep> steps(static_cast<size_t>(window_size));
  for (int at = 0; at < window_size; ++at) {
    const int64_t start = int64_t{at} * frame_size * 256 / window_size;
    const int64_t end = int64_t{at + 1} * frame_size * 256 / window_size;
    const int source = static_cast<int>(start / 256);
    const int64_t boundary = int64_t{source + 1} * 256;
    const bool inside = end <= boundary || source + 1 >= frame_size;
    steps[static_cast<size_t>(at)] = {
        source, inside ? 256 : static_cast<int>((boundary - start) * 256 / (end - start))};
  }
  return steps;
}

uint32_t Mix(uint32_t first, uint32_t second, int share) {
  if (share >= 256 || first == second) return first;
  uint32_t mixed = 0xFF000000;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = static_cast<int>((first >> shift) & 0xFF);
    const int b = static_cast<int>((second >> shift) & 0xFF);
    mixed |= static_cast<uint32_t>((a * share + b * (256 - share) + 128) >> 8) << shift;
  }
  return mixed;
}

class SurfacePainter final : public WindowPainter {
 public:
  SurfacePainter(SDL_Window* window, Aspect aspect) : window_(window), aspect_(aspect) {}

  bool Show(const Frame& frame, int frame_height, const std::vector<SDL_Rect>& changed, int border,
            bool all) override {
    if (!WindowVisible(window_)) return false;
    // SDL makes the surface again after the window's size changed.
    SDL_Surface* surface = Sdl().GetWindowSurface(window_);
    if (surface == nullptr) return false;
    if (surface->w != width_ || surface->h != height_ || frame_height != frame_height_) {
      Measure(surface->w, surface->h, frame_height);
      all = true;
    }
    if (Sdl().LockSurface(surface) != 0) return false;
    sent_.clear();
    if (all) {
      const uint32_t colour = VgaPaletteColour(border);
      Sdl().FillRect(
          surface, nullptr,
          Sdl().MapRGB(surface->format, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
      Paint(frame, {0, 0, picture_.w, picture_.h}, surface);
      sent_.push_back({0, 0, width_, height_});
    } else {
      for (const SDL_Rect& rect : changed) {
        const SDL_Rect target = Covering(rect);
        Paint(frame, target, surface);
        sent_.push_back({picture_.x + target.x, picture_.y + target.y, target.w, target.h});
      }
    }
    Sdl().UnlockSurface(surface);
    if (!sent_.empty()) Sdl().UpdateWindowSurfaceRects(window_, sent_.data(), static_cast<int>(sent_.size()));
    return true;
  }

 private:
  // The steps from the window's dots to the frame's, for a window of this
  // size and a frame of this height.
  void Measure(int width, int height, int frame_height) {
    width_ = width;
    height_ = height;
    frame_height_ = frame_height;
    picture_ = PictureRect(width, height, aspect_, frame_height);
    columns_ = AxisSteps(kFrameWidth, picture_.w);
    lines_ = AxisSteps(frame_height, picture_.h);
  }

  // The window's dots, relative to the picture, that show any of the frame's
  // rectangle.
  SDL_Rect Covering(const SDL_Rect& rect) const {
    const auto first = [](int from, int frame_size, int window_size) {
      return static_cast<int>(int64_t{from} * window_size / frame_size);
    };
    const auto end = [](int to, int frame_size, int window_size) {
      return static_cast<int>((int64_t{to} * window_size + frame_size - 1) / frame_size);
    };
    const int x = std::max(0, first(rect.x, kFrameWidth, picture_.w) - 1);
    const int y = std::max(0, first(rect.y, frame_height_, picture_.h) - 1);
    const int right = std::min(picture_.w, end(rect.x + rect.w, kFrameWidth, picture_.w) + 1);
    const int bottom = std::min(picture_.h, end(rect.y + rect.h, frame_height_, picture_.h) + 1);
    return {x, y, right - x, bottom - y};
  }

  // Scales the frame into the target (relative to the picture) of the
  // surface: straight into it where its dots are 0xRRGGBB words, else
  // through a buffer that SDL converts.
  void Paint(const Frame& frame, const SDL_Rect& target, SDL_Surface* surface) {
    if (target.w <= 0 || target.h <= 0) return;
    const uint32_t format = surface->format->format;
    const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
    auto* corner = static_cast<uint8_t*>(surface->pixels) +
                   static_cast<ptrdiff_t>(picture_.y + target.y) * surface->pitch +
                   static_cast<ptrdiff_t>(picture_.x + target.x) * surface->format->BytesPerPixel;
    const int row_bytes = target.w * static_cast<int>(sizeof(uint32_t));
    if (!direct) scaled_.resize(static_cast<size_t>(target.w) * static_cast<size_t>(target.h));
    uint8_t* first = direct ? corner : reinterpret_cast<uint8_t*>(scaled_.data());
    const int pitch = direct ? surface->pitch : row_bytes;
    for (int y = target.y; y < target.y + target.h; ++y) {
      auto* out = reinterpret_cast<uint32_t*>(first + static_cast<ptrdiff_t>(y - target.y) * pitch);
      const AxisStep line = lines_[static_cast<size_t>(y)];
      if (y > target.y && line.share == 256 && SameLine(lines_[static_cast<size_t>(y - 1)], line)) {
        std::memcpy(out, reinterpret_cast<uint8_t*>(out) - pitch, static_cast<size_t>(row_bytes));
        continue;  // the same frame line again: a whole-number scale
      }
      const uint32_t* upper = frame.data() + static_cast<size_t>(line.source) * kFrameWidth;
      const uint32_t* lower = line.share < 256 ? upper + kFrameWidth : upper;
      for (int x = target.x; x < target.x + target.w; ++x) {
        const AxisStep column = columns_[static_cast<size_t>(x)];
        const size_t next = static_cast<size_t>(column.source) + (column.share < 256 ? 1 : 0);
        const uint32_t top = Mix(upper[column.source], upper[next], column.share);
        *out++ = line.share < 256 ? Mix(top, Mix(lower[column.source], lower[next], column.share), line.share)
                                  : top;
      }
    }
    if (!direct) {
      Sdl().ConvertPixels(target.w, target.h, SDL_PIXELFORMAT_ARGB8888, scaled_.data(), row_bytes, format,
                          corner, surface->pitch);
    }
  }

  static bool SameLine(const AxisStep& a, const AxisStep& b) {
    return a.source == b.source && a.share == b.share;
  }

  SDL_Window* window_;
  Aspect aspect_;
  int width_ = -1;
  int height_ = -1;
  int frame_height_ = -1;
  SDL_Rect picture_{};
  std::vector<AxisStep> columns_;
  std::vector<AxisStep> lines_;
  std::vector<uint32_t> scaled_;  // a target's dots for SDL to convert, in ARGB
  std::vector<SDL_Rect> sent_;    // the window's rectangles sent to the display
};

}  // namespace

std::unique_ptr<WindowPainter> MakeSurfacePainter(SDL_Window* window, Aspect aspect) {
  if (Sdl().GetWindowSurface(window) == nullptr) return nullptr;
  return std::make_unique<SurfacePainter>(window, aspect);
}

}  // namespace platform
