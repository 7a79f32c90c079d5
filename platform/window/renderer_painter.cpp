// The window drawn through SDL's renderer, for a GPU: the frame lives in a
// texture, only its changed rectangles are sent again, and every change draws
// the whole window (border colour, the picture on it) and presents it. The
// texture has room for the tallest frame (32-line cells); a frame of fewer
// lines uses its top part, so a font of another height needs no new texture.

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

  bool Show(const Frame& frame, int frame_height, const std::vector<SDL_Rect>& changed, int border,
            bool all) override {
    all = all || frame_height != frame_height_;
    frame_height_ = frame_height;
    const SDL_Rect whole{0, 0, kFrameWidth, frame_height};
    for (const SDL_Rect& rect : all ? std::vector<SDL_Rect>{whole} : changed) {
      const uint32_t* first_pixel = frame.data() + static_cast<size_t>(rect.y) * kFrameWidth + rect.x;
      Sdl().UpdateTexture(frame_texture_, &rect, first_pixel,
                          kFrameWidth * static_cast<int>(sizeof(uint32_t)));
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
    const SDL_Rect picture = PictureRect(width, height, aspect_, frame_height_);
    const SDL_Rect lines{0, 0, kFrameWidth, frame_height_};
    if (SDL_Texture* sharp = SharpPicture(picture, lines)) {
      Sdl().RenderCopy(renderer_, sharp, nullptr, &picture);
    } else {
      Sdl().RenderCopy(renderer_, frame_texture_, &lines, &picture);
    }
    Sdl().RenderPresent(renderer_);
  }

  // At a whole-number scale the frame's lines are stretched onto the
  // picture's place with sharp pixels: null. At any other size, a texture of
  // them enlarged by whole numbers to just above that size, to be smoothed
  // down to it: sharp pixels of even size, only their edges blended.
  SDL_Texture* SharpPicture(const SDL_Rect& picture, const SDL_Rect& lines) {
    const bool whole = picture.w % lines.w == 0 && picture.h % lines.h == 0;
    if (whole || !Sdl().RenderTargetSupported(renderer_)) return nullptr;
    const int width = lines.w * ((picture.w + lines.w - 1) / lines.w);
    const int height = lines.h * ((picture.h + lines.h - 1) / lines.h);
    if (!SharpTextureOfSize(width, height)) return nullptr;
    Sdl().SetRenderTarget(renderer_, sharp_texture_);
    Sdl().RenderCopy(renderer_, frame_texture_, &lines, nullptr);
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
  int frame_height_ = 0;  // the lines of the texture the picture shows
  SDL_Texture* sharp_texture_ = nullptr;
  int sharp_width_ = 0;
  int sharp_height_ = 0;
};

}  // namespace

std::unique_ptr<WindowPainter> MakeRendererPainter(SDL_Window* window, SDL_Renderer* renderer,
                                                   Aspect aspect) {
  SDL_Texture* texture = Sdl().CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                             kFrameWidth, kMaxFrameHeight);
  if (texture == nullptr) {
    Sdl().DestroyRenderer(renderer);
    return nullptr;
  }
  Sdl().SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  return std::make_unique<RendererPainter>(window, renderer, texture, aspect);
}

}  // namespace platform
