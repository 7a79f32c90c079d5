// libpng, loaded into the process the first time a picture is read or
// written rather than linked: most runs touch no picture, and binding the
// shared library (and zlib under it) at every start cost the converter a good
// part of a file copy's time (docs/PERFORMANCE.md). This unit defines the
// libpng functions the platform calls, each of which hands its call to the
// loaded library's own. libpng16.so.16 keeps their ABI for its whole life.

#include <dlfcn.h>
#include <png.h>

#include <cstdlib>

namespace platform {
namespace {

constexpr const char* kLibrary = "libpng16.so.16";

// Each function the platform calls (png_jmpbuf is a macro for
// png_set_longjmp_fn).
// clang-format off
#define TULKA_PNG_FUNCTIONS(X)                                                                                \
  X(png_create_read_struct) X(png_create_write_struct) X(png_create_info_struct) X(png_destroy_read_struct) \
  X(png_destroy_write_struct) X(png_set_longjmp_fn) X(png_longjmp) X(png_error) X(png_get_io_ptr)           \
  X(png_set_read_fn) X(png_set_write_fn) X(png_read_info) X(png_read_update_info) X(png_read_row)           \
  X(png_read_end) X(png_write_info) X(png_write_row) X(png_write_image) X(png_write_end)                     \
  X(png_get_image_width) X(png_get_image_height) X(png_get_bit_depth) X(png_get_color_type)                 \
  X(png_get_interlace_type) X(png_get_channels) X(png_get_rowbytes) X(png_get_PLTE) X(png_get_tRNS)         \
  X(png_get_unknown_chunks) X(png_set_IHDR) X(png_set_PLTE) X(png_set_text) X(png_set_filter)               \
  X(png_set_filler) X(png_set_compression_level) X(png_set_compression_mem_level)                           \
  X(png_set_check_for_invalid_index) X(png_set_swap_alpha) X(png_set_scale_16) X(png_set_packing)           \
  X(png_set_keep_unknown_chunks) X(png_set_interlace_handling) X(png_set_gray_to_rgb) X(png_set_expand)     \
  X(png_set_chunk_malloc_max) X(png_set_chunk_cache_max) X(png_set_bgr) X(png_set_alpha_mode)
// clang-format on

struct PngFunctions {
#define TULKA_PNG_MEMBER(name) decltype(&::name) name = nullptr;
  TULKA_PNG_FUNCTIONS(TULKA_PNG_MEMBER)
#undef TULKA_PNG_MEMBER
};

// Null when the library or one of its functions is missing; never unloaded.
const PngFunctions* Load() {
  void* library = dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  static PngFunctions functions;
  bool complete = true;
#define TULKA_PNG_LOOK_UP(name)                                                       \
  functions.name = reinterpret_cast<decltype(functions.name)>(dlsym(library, #name)); \
  complete = complete && functions.name != nullptr;
  TULKA_PNG_FUNCTIONS(TULKA_PNG_LOOK_UP)
#undef TULKA_PNG_LOOK_UP
  return complete ? &functions : nullptr;
}

const PngFunctions* LoadPng() {
  static const PngFunctions* const functions = Load();
  return functions;
}

// Every call but the two that make a picture's structure takes such a
// structure, so the library is there.
const PngFunctions& Png() { return *LoadPng(); }

}  // namespace
}  // namespace platform

using platform::Png;

extern "C" {

// With no library to load, no structure is made, as when memory runs out.
png_structp png_create_read_struct(png_const_charp version, png_voidp error, png_error_ptr on_error,
                                   png_error_ptr on_warning) {
  const platform::PngFunctions* png = platform::LoadPng();
  return png != nullptr ? png->png_create_read_struct(version, error, on_error, on_warning) : nullptr;
}

png_structp png_create_write_struct(png_const_charp version, png_voidp error, png_error_ptr on_error,
                                    png_error_ptr on_warning) {
  const platform::PngFunctions* png = platform::LoadPng();
  return png != nullptr ? png->png_create_write_struct(version, error, on_error, on_warning) : nullptr;
}

png_infop png_create_info_struct(png_const_structrp p) { return Png().png_create_info_struct(p); }
void png_destroy_read_struct(png_structpp p, png_infopp info, png_infopp end) {
  Png().png_destroy_read_struct(p, info, end);
}
void png_destroy_write_struct(png_structpp p, png_infopp info) { Png().png_destroy_write_struct(p, info); }
jmp_buf* png_set_longjmp_fn(png_structrp p, png_longjmp_ptr jump, size_t size) {
  return Png().png_set_longjmp_fn(p, jump, size);
}
void png_longjmp(png_const_structrp p, int value) {
  Png().png_longjmp(p, value);
  std::abort();  // libpng's own never returns
}
void png_error(png_const_structrp p, png_const_charp message) {
  Png().png_error(p, message);
  std::abort();  // libpng's own never returns
}
png_voidp png_get_io_ptr(png_const_structrp p) { return Png().png_get_io_ptr(p); }
void png_set_read_fn(png_structrp p, png_voidp io, png_rw_ptr read) { Png().png_set_read_fn(p, io, read); }
void png_set_write_fn(png_structrp p, png_voidp io, png_rw_ptr write, png_flush_ptr flush) {
  Png().png_set_write_fn(p, io, write, flush);
}
void png_read_info(png_structrp p, png_inforp info) { Png().png_read_info(p, info); }
void png_read_update_info(png_structrp p, png_inforp info) { Png().png_read_update_info(p, info); }
void png_read_row(png_structrp p, png_bytep row, png_bytep display) { Png().png_read_row(p, row, display); }
void png_read_end(png_structrp p, png_inforp info) { Png().png_read_end(p, info); }
void png_write_info(png_structrp p, png_const_inforp info) { Png().png_write_info(p, info); }
void png_write_row(png_structrp p, png_const_bytep row) { Png().png_write_row(p, row); }
void png_write_image(png_structrp p, png_bytepp image) { Png().png_write_image(p, image); }
void png_write_end(png_structrp p, png_inforp info) { Png().png_write_end(p, info); }
png_uint_32 png_get_image_width(png_const_structrp p, png_const_inforp info) {
  return Png().png_get_image_width(p, info);
}
png_uint_32 png_get_image_height(png_const_structrp p, png_const_inforp info) {
  return Png().png_get_image_height(p, info);
}
png_byte png_get_bit_depth(png_const_structrp p, png_const_inforp info) {
  return Png().png_get_bit_depth(p, info);
}
png_byte png_get_color_type(png_const_structrp p, png_const_inforp info) {
  return Png().png_get_color_type(p, info);
}
png_byte png_get_interlace_type(png_const_structrp p, png_const_inforp info) {
  return Png().png_get_interlace_type(p, info);
}
png_byte png_get_channels(png_const_structrp p, png_const_inforp info) {
  return Png().png_get_channels(p, info);
}
size_t png_get_rowbytes(png_const_structrp p, png_const_inforp info) {
  return Png().png_get_rowbytes(p, info);
}
png_uint_32 png_get_PLTE(png_const_structrp p, png_inforp info, png_colorp* palette, int* count) {
  return Png().png_get_PLTE(p, info, palette, count);
}
png_uint_32 png_get_tRNS(png_const_structrp p, png_inforp info, png_bytep* alpha, int* count,
                         png_color_16p* colour) {
  return Png().png_get_tRNS(p, info, alpha, count, colour);
}
int png_get_unknown_chunks(png_const_structrp p, png_inforp info, png_unknown_chunkpp chunks) {
  return Png().png_get_unknown_chunks(p, info, chunks);
}
void png_set_IHDR(png_const_structrp p, png_inforp info, png_uint_32 width, png_uint_32 height, int depth,
                  int colour_type, int interlace, int compression, int filter) {
  Png().png_set_IHDR(p, info, width, height, depth, colour_type, interlace, compression, filter);
}
void png_set_PLTE(png_structrp p, png_inforp info, png_const_colorp palette, int count) {
  Png().png_set_PLTE(p, info, palette, count);
}
void png_set_text(png_const_structrp p, png_inforp info, png_const_textp text, int count) {
  Png().png_set_text(p, info, text, count);
}
void png_set_filter(png_structrp p, int method, int filters) { Png().png_set_filter(p, method, filters); }
void png_set_filler(png_structrp p, png_uint_32 filler, int flags) { Png().png_set_filler(p, filler, flags); }
void png_set_compression_level(png_structrp p, int level) { Png().png_set_compression_level(p, level); }
void png_set_compression_mem_level(png_structrp p, int level) {
  Png().png_set_compression_mem_level(p, level);
}
void png_set_check_for_invalid_index(png_structrp p, int allowed) {
  Png().png_set_check_for_invalid_index(p, allowed);
}
void png_set_swap_alpha(png_structrp p) { Png().png_set_swap_alpha(p); }
void png_set_scale_16(png_structrp p) { Png().png_set_scale_16(p); }
void png_set_packing(png_structrp p) { Png().png_set_packing(p); }
void png_set_keep_unknown_chunks(png_structrp p, int keep, png_const_bytep chunks, int count) {
  Png().png_set_keep_unknown_chunks(p, keep, chunks, count);
}
int png_set_interlace_handling(png_structrp p) { return Png().png_set_interlace_handling(p); }
void png_set_gray_to_rgb(png_structrp p) { Png().png_set_gray_to_rgb(p); }
void png_set_expand(png_structrp p) { Png().png_set_expand(p); }
void png_set_chunk_malloc_max(png_structrp p, png_alloc_size_t most) {
  Png().png_set_chunk_malloc_max(p, most);
}
void png_set_chunk_cache_max(png_structrp p, png_uint_32 most) { Png().png_set_chunk_cache_max(p, most); }
void png_set_bgr(png_structrp p) { Png().png_set_bgr(p); }
void png_set_alpha_mode(png_structrp p, int mode, double gamma) { Png().png_set_alpha_mode(p, mode, gamma); }

}  // extern "C"
