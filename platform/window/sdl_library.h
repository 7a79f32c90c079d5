#pragma once
// SDL2, loaded into the process the first time a window or a sound is needed
// rather than linked: a run that stays in the terminal or writes only lines
// never pays for SDL's start and the 45 libraries under it, and the editor
// works (silent, in the terminal) on a machine where SDL is not installed.
// The functions the back-ends use are looked up once by name; SDL 2 keeps
// their ABI for the whole of libSDL2-2.0.so.0.

#include <SDL.h>

#include <string>

namespace platform {

// Each function the window and the speaker call, without its SDL_ prefix.
// clang-format off
#define TULKA_SDL_FUNCTIONS(X)                                                                              \
  X(InitSubSystem) X(QuitSubSystem) X(Quit) X(GetError) X(SetHint) X(GetCurrentVideoDriver)                \
  X(CreateWindow) X(DestroyWindow) X(ShowWindow) X(HideWindow) X(SetWindowMinimumSize) X(GetWindowFlags)   \
  X(SetWindowFullscreen) X(ShowCursor) X(GetDisplayUsableBounds) X(GetWindowSize) X(SetWindowSize)        \
  X(SetWindowPosition)                                                                                      \
  X(GetWindowSurface) X(UpdateWindowSurfaceRects) X(LockSurface) X(UnlockSurface) X(ConvertPixels)        \
  X(CreateRenderer) X(DestroyRenderer) X(GetRendererInfo) X(GetRendererOutputSize) X(GL_GetProcAddress)   \
  X(CreateTexture) X(DestroyTexture) X(UpdateTexture) X(SetTextureScaleMode) X(RenderTargetSupported)    \
  X(SetRenderTarget) X(SetRenderDrawColor) X(RenderClear) X(RenderCopy) X(RenderPresent)                 \
  X(StartTextInput) X(StopTextInput) X(EventState) X(PollEvent) X(WaitEventTimeout)                       \
  X(OpenAudioDevice) X(CloseAudioDevice) X(PauseAudioDevice) X(LockAudioDevice) X(UnlockAudioDevice)     \
  X(AddTimer) X(RemoveTimer) X(FillRect) X(MapRGB) X(TLSCleanup)
// clang-format on

struct SdlFunctions {
#define TULKA_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
  TULKA_SDL_FUNCTIONS(TULKA_SDL_MEMBER)
#undef TULKA_SDL_MEMBER
};

// SDL's functions, loaded at the first call; null where the library or one
// of the functions is missing (then SdlMissing says what), and so for the
// rest of the run.
const SdlFunctions* LoadSdl();
const std::string& SdlMissing();

// SDL's functions once LoadSdl has given them.
inline const SdlFunctions& Sdl() { return *LoadSdl(); }

}  // namespace platform
