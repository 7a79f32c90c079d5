#pragma once
// How the window's picture is laid out and put on the screen. The renderer's
// frame, 720 dots wide and as high as 25 cells of the font (400 for 16 lines,
// 350 for 14, 800 for 32), scaled by a whole number to fit (sharp pixels),
// sits in a margin of the border colour; TULKA_ASPECT=4:3 stretches it to the
// shape of a 4:3 monitor instead, as a VGA monitor shows every line count on
// the same glass. A painter puts it in the window one of two ways:
// through SDL's renderer where a GPU draws (the whole window each time, the
// GPU's work), or straight into the window's surface where the CPU would
// draw, sending only the changed cells to the display server.

#include <SDL.h>

#include <memory>
#include <vector>

#include "platform/display/renderer.h"

namespace platform {

// The overscan a VGA monitor shows around the picture, in dots.
constexpr int kBorderDots = 8;

enum class Aspect { kSquareDots, kFourThree };

Aspect AspectFromEnvironment();

// A window of this whole-number scale: the picture of a frame this many
// lines high and its margin.
int WindowWidth(int scale);
int WindowHeight(int scale, Aspect aspect, int frame_height);

// Where the picture of a frame this many lines high goes on a drawable of
// this size: the largest whole-number scale that fits, centred, the rest of
// the drawable in the border colour (a full screen may leave little of it).
// A drawable smaller than the picture gets it shrunk to fit.
SDL_Rect PictureRect(int width, int height, Aspect aspect, int frame_height);

class WindowPainter {
 public:
  virtual ~WindowPainter() = default;
  // Shows the frame's first frame_height lines where they changed: the
  // rectangles (in the frame's dots) or, when all is set, the whole window
  // with its border. A frame of another height than the last is shown whole.
  // False when the window could not be drawn (hidden, minimised); then all of
  // it is due.
  virtual bool Show(const Frame& frame, int frame_height, const std::vector<SDL_Rect>& changed, int border,
                    bool all) = 0;
};

// The renderer path: the frame in a texture, stretched onto the window.
std::unique_ptr<WindowPainter> MakeRendererPainter(SDL_Window* window, SDL_Renderer* renderer, Aspect aspect);
// The surface path; null where the window has no surface.
std::unique_ptr<WindowPainter> MakeSurfacePainter(SDL_Window* window, Aspect aspect);

// Whether the window can be drawn now.
bool WindowVisible(SDL_Window* window);

}  // namespace platform
