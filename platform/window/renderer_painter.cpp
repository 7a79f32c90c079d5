// The window drawn through SDL's renderer, for a GPU: the frame lives in a
// texture, only its changed rectangles are sent again, and every change draws
// the whole window (border colour, the picture on it) and presents it.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/window/sdl_library.h"
#include "platform/window/window_painter.h"

namespace platform {
namespace {

class RendererPainter final : public WindowPainter {
 public:
  RendererPainter(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* frame_texture, Aspect aspect)
      : window_(window), renderer_(renderer), frame_texture_(frame_texture), aspect_(aspect) {}

  ~RendererPainter() override {
    if (sharp_texture_ != nullptr) Sdl().DestroyTexture(sharp_texture_);
    Sdl().DestroyTexture(frame_texture_);
    Sdl().DestroyRenderer(renderer_);
  }

  bool Show(const Frame& frame, const std::vector<SDL_Rect>& changed, int border, bool all) override {
    const SDL_Rect whole{0, 0, kFrameWidth, kFrameHeight};
    for (const SDL_Rect& rect : all ? std::vector<SDL_Rect>{whole} : changed) {
      const uint32_t* first_pixel = frame.data() + static_cast<size_t>(rect.y) * kFrameWidth + rect.x;
      Sdl().UpdateTexture(frame_texture_, &rect, first_pixel, kFrameWidth * static_cast<int>(sizeof(uint32_t)));
    }
    if (!WindowVisible(window_)) return false;
    Draw(border);
    return true;
  }

 private:
  // The border colour everywhere, the picture on it.
  void Draw(int border) {
    int width = 0;
    int height = 0;
    Sdl().GetRendererOutputSize(renderer_, &width, &height);
    const uint32_t colour = VgaPaletteColour(border);
    Sdl().SetRenderDrawColor(renderer_, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF, 0xFF);
    Sdl().RenderClear(renderer_);
    const SDL_Rect picture = PictureRect(width, height, aspect_);
    Sdl().RenderCopy(renderer_, PictureTexture(picture), nullptr, &picture);
    Sdl().RenderPresent(renderer_);
  }

  // The texture to stretch onto the picture's place. At a whole-number scale
  // that is the frame itself, drawn with sharp pixels. At any other size the
  // frame is first enlarged by whole numbers to just above that size, then
  // smoothed down to it: sharp pixels of even size, only their edges blended.
  SDL_Texture* PictureTexture(const SDL_Rect& picture) {
    const bool whole = picture.w % kFrameWidth == 0 && picture.h % kFrameHeight == 0;
    if (whole || !Sdl().RenderTargetSupported(renderer_)) return frame_texture_;
    const int width = kFrameWidth * ((picture.w + kFrameWidth - 1) / kFrameWidth);
    const int height = kFrameHeight * ((picture.h + kFrameHeight - 1) / kFrameHeight);
    if (!SharpTextureOfSize(width, height)) return frame_texture_;
    Sdl().SetRenderTarget(renderer_, sharp_texture_);
    Sdl().RenderCopy(renderer_, frame_texture_, nullptr, nullptr);
    Sdl().SetRenderTarget(renderer_, nullptr);
    return sharp_texture_;
  }

  bool SharpTextureOfSize(int width, int height) {
    if (sharp_texture_ != nullptr && sharp_width_ == width && sharp_height_ == height) return true;
    if (sharp_texture_ != nullptr) Sdl().DestroyTexture(sharp_texture_);
    sharp_texture_ =
        Sdl().CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (sharp_texture_ == nullptr) return false;
    Sdl().SetTextureScaleMode(sharp_texture_, SDL_ScaleModeLinear);
    sharp_width_ = width;
    sharp_height_ = height;
    return true;
  }

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* frame_texture_;
  Aspect aspect_;
  SDL_Texture* sharp_texture_ = nullptr;
  int sharp_width_ = 0;
  int sharp_height_ = 0;
};

}  // namespace

std::unique_ptr<WindowPainter> MakeRendererPainter(SDL_Window* window, SDL_Renderer* renderer, Aspect aspect) {
  SDL_Texture* texture =
      Sdl().CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kFrameWidth, kFrameHeight);
  if (texture == nullptr) {
    Sdl().DestroyRenderer(renderer);
    return nullptr;
  }
  Sdl().SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  return std::make_unique<RendererPainter>(window, renderer, texture, aspect);
}

}  // namespace platform
