#include "platform/window/sdl_library.h"

#include <dlfcn.h>

namespace platform {
namespace {

constexpr const char* kLibrary = "libSDL2-2.0.so.0";

std::string missing;

// Never unloaded: SDL's threads may run until the process ends.
const SdlFunctions* Load() {
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    missing = why != nullptr ? why : kLibrary;
    return nullptr;
  }
  static SdlFunctions functions;
  bool complete = true;
#define TULKA_SDL_LOOK_UP(name)                                                              \
  functions.name = reinterpret_cast<decltype(functions.name)>(dlsym(library, "SDL_" #name)); \
  if (functions.name == nullptr && complete) {                                               \
    missing = std::string(kLibrary) + " has no SDL_" #name;                                  \
    complete = false;                                                                        \
  }
  TULKA_SDL_FUNCTIONS(TULKA_SDL_LOOK_UP)
#undef TULKA_SDL_LOOK_UP
  return complete ? &functions : nullptr;
}

}  // namespace

const SdlFunctions* LoadSdl() {
  static const SdlFunctions* const functions = Load();
  return functions;
}

const std::string& SdlMissing() { return missing; }

}  // namespace platform
