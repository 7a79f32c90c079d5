// zlib, loaded into the process the first time a stream is started rather
// than linked: most runs read and write no compressed file, and binding the
// shared library at every start cost the converter a good part of a file
// copy's time (docs/PERFORMANCE.md). This unit defines the zlib functions the
// platform calls, each of which hands its call to the loaded library's own.
// libz.so.1 keeps their ABI for its whole life.

#include <dlfcn.h>
#include <zlib.h>

namespace platform {
namespace {

constexpr const char* kLibrary = "libz.so.1";

// Each function the platform calls (the initialisations by their own
// names: inflateInit2 and deflateInit2 are macros that add the version).
#define TULKA_ZLIB_FUNCTIONS(X) \
  X(inflateInit2_)              \
  X(inflate) X(inflateReset) X(inflateEnd) X(deflateInit2_) X(deflateBound) X(deflate) X(deflateEnd)

struct ZlibFunctions {
#define TULKA_ZLIB_MEMBER(name) decltype(&::name) name = nullptr;
  TULKA_ZLIB_FUNCTIONS(TULKA_ZLIB_MEMBER)
#undef TULKA_ZLIB_MEMBER
};

// Null when the library or one of its functions is missing; never unloaded.
const ZlibFunctions* Load() {
  void* library = dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  static ZlibFunctions functions;
  bool complete = true;
#define TULKA_ZLIB_LOOK_UP(name)                                                      \
  functions.name = reinterpret_cast<decltype(functions.name)>(dlsym(library, #name)); \
  complete = complete && functions.name != nullptr;
  TULKA_ZLIB_FUNCTIONS(TULKA_ZLIB_LOOK_UP)
#undef TULKA_ZLIB_LOOK_UP
  return complete ? &functions : nullptr;
}

const ZlibFunctions* Zlib() {
  static const ZlibFunctions* const functions = Load();
  return functions;
}

}  // namespace
}  // namespace platform

// A stream is started only by an initialisation, which fails as zlib fails
// for a library of another version when there is none to load; every other
// call takes a started stream, so the library is there.
extern "C" {

int inflateInit2_(z_streamp s, int bits, const char* version, int size) {
  const platform::ZlibFunctions* zlib = platform::Zlib();
  return zlib != nullptr ? zlib->inflateInit2_(s, bits, version, size) : Z_VERSION_ERROR;
}

int deflateInit2_(z_streamp s, int level, int method, int bits, int memory, int strategy, const char* version,
                  int size) {
  const platform::ZlibFunctions* zlib = platform::Zlib();
  return zlib != nullptr ? zlib->deflateInit2_(s, level, method, bits, memory, strategy, version, size)
                         : Z_VERSION_ERROR;
}

int inflate(z_streamp s, int flush) { return platform::Zlib()->inflate(s, flush); }
int inflateReset(z_streamp s) { return platform::Zlib()->inflateReset(s); }
int inflateEnd(z_streamp s) { return platform::Zlib()->inflateEnd(s); }
uLong deflateBound(z_streamp s, uLong length) { return platform::Zlib()->deflateBound(s, length); }
int deflate(z_streamp s, int flush) { return platform::Zlib()->deflate(s, flush); }
int deflateEnd(z_streamp s) { return platform::Zlib()->deflateEnd(s); }

}  // extern "C"
