#include "platform/window/window_painter.h"

#include <algorithm>

#include "platform/dos/program.h"
#include "platform/window/sdl_library.h"

namespace platform {
namespace {

// The picture's height on a monitor of this aspect, in the picture's own
// width of 720: a 4:3 monitor gives every line count the same height.
int PictureHeight(Aspect aspect, int frame_height) {
  return aspect == Aspect::kFourThree ? kFrameWidth * 3 / 4 : frame_height;
}

}  // namespace

Aspect AspectFromEnvironment() {
  return GetEnvironment("TULKA_ASPECT") == "4:3" ? Aspect::kFourThree : Aspect::kSquareDots;
}

int WindowWidth(int scale) { return (kFrameWidth + 2 * kBorderDots) * scale; }
int WindowHeight(int scale, Aspect aspect, int frame_height) {
  return (PictureHeight(aspect, frame_height) + 2 * kBorderDots) * scale;
}

SDL_Rect PictureRect(int width, int height, Aspect aspect, int frame_height) {
  const int picture_height = PictureHeight(aspect, frame_height);
  const int scale = std::min(width / kFrameWidth, height / picture_height);
  int w = kFrameWidth * scale;
  int h = picture_height * scale;
  if (scale == 0) {
    const double fit =
        std::min(static_cast<double>(width) / kFrameWidth, static_cast<double>(height) / picture_height);
    w = std::max(1, static_cast<int>(kFrameWidth * fit));
    h = std::max(1, static_cast<int>(picture_height * fit));
  }
  return {(width - w) / 2, (height - h) / 2, w, h};
}

bool WindowVisible(SDL_Window* window) {
  return (Sdl().GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

}  // namespace platform
