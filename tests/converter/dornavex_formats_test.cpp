// dornavex with the formats beyond its own two, as a user runs it: each
// format there and back, recognised by content and chosen by name, refused
// inputs that leave everything as it was, the help's list, Debian's fonts and
// pictures saved by other programs.

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/compression/gzip.h"
#include "tests/support/converter_fixtures.h"
#include "tests/support/font_fixtures.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Convert;
using testing_support::PatternFont;
using testing_support::RunResult;
using testing_support::Sandbox;

constexpr size_t kHeaderBytes = 48;
constexpr size_t kGlyphBytes = 4096;
const std::string& kDone = testing_support::kConverterDone;
const std::string& kUsage = testing_support::kConverterUsage;

std::string CommentBytes() {
  return testing_support::CommentBytes({"A comment of the font,", "", "  ЖЁЛТЫЙ: cp866 letters", "line 4 ■"});
}

std::string Direction(const std::string& from, const std::string& to) {
  return std::string(from == "TULKA" ? "Changing type:  " : "Changing type: ") + from + " format --> " + to +
         " format.\n";
}

std::string Gzip(const Sandbox& box, const std::string& name) {
  testing_support::RunOptions options;
  options.args = {"-k", "-n", "-f", name};
  EXPECT_EQ(box.Run("/bin/gzip", options).exit_code, 0);
  return name + ".gz";
}

// --- Every format there and back ---

struct FormatCase {
  const char* name;
  const char* extension;
  const char* format;  // in the direction line
  bool readable;
  bool keeps_comment;
  const char* starts_with;
};

const FormatCase kFormats[] = {
    {"Psf", ".psf", "PSF", true, false, "\x36\x04\x02\x10"},
    {"Psfu", ".psfu", "PSF", true, false, "\x36\x04\x02\x10"},
    {"Psf2", ".psf2", "PSF2", true, false, "\x72\xB5\x4A\x86"},
    {"Bdf", ".bdf", "BDF", true, true, "STARTFONT 2.1\n"},
    {"Png", ".png", "PNG", true, false, "\x89PNG\r\n\x1A\n"},
    {"Hex", ".hex", "HEX", false, false, "0020:"},
    {"C", ".h", "C", false, false, "/* A text-mode font"},
    {"CSource", ".c", "C", false, false, "/* A text-mode font"},
    {"UpperCaseExtension", ".PSF2", "PSF2", true, false, "\x72\xB5\x4A\x86"},
    {"MixedCaseExtension", ".Bdf", "BDF", true, true, "STARTFONT 2.1\n"},
};

class DornavexFormatTest : public ::testing::TestWithParam<FormatCase> {};

// From a full-form native file and from a bare font into the format, and
// back to native: the same glyphs, and the comment where the format has one.
TEST_P(DornavexFormatTest, GoesThereAndBack) {
  const FormatCase& c = GetParam();
  Sandbox box;
  const std::string glyphs = PatternFont();
  const std::string out = std::string("font") + c.extension;
  box.Write("font.fnt", testing_support::FullFormFile(glyphs, CommentBytes()));
  box.Write("font.dos", glyphs);

  for (const auto& [input, from] : {std::pair{"font.dos", "DOS"}, std::pair{"font.fnt", "TULKA"}}) {
    SCOPED_TRACE(input);
    const RunResult run = Convert(box, {input, out});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, Direction(from, c.format) + kDone);
    EXPECT_TRUE(box.Read(out).starts_with(c.starts_with));
  }
  if (!c.readable) return;

  const RunResult back = Convert(box, {out, "back.fnt"});
  EXPECT_EQ(back.exit_code, 0);
  EXPECT_EQ(back.out, Direction(c.format, "TULKA") + kDone);
  const std::string native = box.Read("back.fnt");
  EXPECT_EQ(native.substr(0, kHeaderBytes), testing_support::HeaderBytes());
  EXPECT_EQ(native.substr(kHeaderBytes, kGlyphBytes), glyphs);
  EXPECT_EQ(native.size(), c.keeps_comment ? 4854u : 4144u);
  if (c.keeps_comment) {
    EXPECT_EQ(native.substr(kHeaderBytes + kGlyphBytes), CommentBytes());
  }

  // And on to a format again: the other formats' own bytes come back too.
  EXPECT_EQ(Convert(box, {"back.fnt", std::string("again") + c.extension}).exit_code, 0);
  EXPECT_EQ(box.Read(std::string("again") + c.extension), box.Read(out));
}

INSTANTIATE_TEST_SUITE_P(Formats, DornavexFormatTest, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<FormatCase>& test) {
                           return std::string(test.param.name);
                         });

TEST(DornavexFormatsTest, TheTextFormatsHoldEveryGlyphWithItsCharacter) {
  Sandbox box;
  box.Write("font.dos", PatternFont());
  ASSERT_EQ(Convert(box, {"font.dos", "font.hex"}).exit_code, 0);
  ASSERT_EQ(Convert(box, {"font.dos", "font.h"}).exit_code, 0);
  const std::string hex = box.Read("font.hex");
  // A line for each character of code page 866, the pictures' second names
  // (U+25B6 for 10h ...) too.
  EXPECT_EQ(std::count(hex.begin(), hex.end(), '\n'), 276);
  // Glyph 86h stands for Ж, U+0416.
  std::string line = "0416:";
  for (size_t i = 0x86 * 16; i < 0x87 * 16; ++i) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<uint8_t>(PatternFont()[i]));
    line += digits;
  }
  EXPECT_NE(hex.find("\n" + line + "\n"), std::string::npos);
  const std::string c_array = box.Read("font.h");
  EXPECT_NE(c_array.find("font_8x16[4096] = {"), std::string::npos);
  EXPECT_NE(c_array.find("/* 86h U+0416 */"), std::string::npos);
}

// A C compiler takes the array as it is and a program built with it gives
// back the glyphs.
TEST(DornavexFormatsTest, TheCArrayCompilesIntoTheGlyphs) {
  const fs::path compiler = "/usr/bin/cc";
  if (!fs::exists(compiler)) GTEST_SKIP() << "no C compiler at /usr/bin/cc (package build-essential)";
  Sandbox box;
  box.Write("font.dos", PatternFont());
  ASSERT_EQ(Convert(box, {"font.dos", "font.h"}).exit_code, 0);
  box.Write("main.c",
            "#include <stdio.h>\n#include \"font.h\"\n"
            "int main(void) { return fwrite(font_8x16, 1, sizeof font_8x16, stdout) != 4096; }\n");
  testing_support::RunOptions build;
  build.args = {"-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror", "-o", "show", "main.c"};
  const RunResult built = box.Run(compiler, build);
  ASSERT_EQ(built.exit_code, 0) << built.err;
  const RunResult shown = box.Run(box.Path("show"), {});
  EXPECT_EQ(shown.exit_code, 0);
  EXPECT_EQ(shown.out, PatternFont());
}

// --- Refused inputs ---

std::string Psf1(int mode, int height, int glyphs) {
  return std::string("\x36\x04") + static_cast<char>(mode) + static_cast<char>(height) +
         std::string(static_cast<size_t>(glyphs * height), '\x18');
}

// A PSF2 font without a table.
std::string Psf2(int width, int height, int glyphs) {
  const int glyph_bytes = (width + 7) / 8 * height;
  std::string psf("\x72\xB5\x4A\x86", 4);
  for (const int word : {0, 32, 0, glyphs, glyph_bytes, height, width}) {
    for (int i = 0; i < 4; ++i) psf += static_cast<char>((word >> (8 * i)) & 0xFF);
  }
  return psf + std::string(static_cast<size_t>(glyphs * glyph_bytes), '\x18');
}

struct RefusalCase {
  const char* name;
  std::string input;
  const char* output;
  std::string lines;  // before the exit report
};

const RefusalCase kRefusals[] = {
    {"Psf512GlyphsToNative", Psf1(1, 16, 512), "out.fnt",
     Direction("PSF", "TULKA") +
         "The font has 512 glyphs of 8x16; the TULKA format holds 256 glyphs of 8x16.\n"},
    {"Psf8x8ToNative", Psf1(0, 8, 256), "out.fnt",
     Direction("PSF", "TULKA") +
         "The font has 256 glyphs of 8x8; the TULKA format holds 256 glyphs of 8x16.\n"},
    {"Psf8x14ToC", Psf1(0, 14, 256), "out.h",
     Direction("PSF", "C") + "The font has 256 glyphs of 8x14; the C array holds 256 glyphs of 8x16.\n"},
    {"Psf8x14ToHex", Psf1(0, 14, 256), "out.hex",
     Direction("PSF", "HEX") + "The font has 256 glyphs of 8x14; HEX holds glyphs of 8x16 and 16x16.\n"},
    {"Psf2TooWide", Psf2(40, 16, 256), "out.psf",
     Direction("PSF2", "PSF") + "The PSF2 font's glyphs are 40x16; fonts of up to 32x32 pixels convert.\n"},
    {"BareOfNoShape", std::string(3000, '\x18'), "out.psf",
     Direction("DOS", "PSF") + "The file of 3000 bytes is no bare font of 256 or 512 glyphs 1 to 32 high.\n"},
    {"BareOfTwoShapes", std::string(8192, '\x18'), "out.psf",
     Direction("DOS", "PSF") +
         "The file of 8192 bytes is 256 glyphs of 8x32 or 512 of 8x16: give --height.\n"},
    {"PsfWithBytesAfterIt", Psf1(0, 16, 256) + "zz", "out.psf",
     Direction("PSF", "PSF") + "The PSF file has 2 bytes after its font.\n"},
    {"PsfCutShort", Psf1(0, 16, 256).substr(0, 4000), "out.fnt",
     Direction("PSF", "TULKA") +
         "The PSF file is cut short: its font needs 4100 bytes, the file has 4000.\n"},
    {"BdfOf16x16",
     "STARTFONT 2.1\nFONTBOUNDINGBOX 16 16 0 -4\nCHARS 1\nSTARTCHAR A\nENCODING 65\nDWIDTH 16 0\n"
     "BBX 16 16 0 -4\nBITMAP\n" +
         [] {
           std::string rows;
           for (int row = 0; row < 16; ++row) rows += "FFFF\n";
           return rows;
         }() +
         "ENDCHAR\nENDFONT\n",
     "out.fnt",
     Direction("BDF", "TULKA") +
         "The font has 256 glyphs of 16x16; the TULKA format holds 256 glyphs of 8x16.\n"},
    {"BdfDamaged", "STARTFONT 2.1\nCOMMENT of a damaged font\nFONTBOUNDINGBOX 8 16 0 x\n", "out.fnt",
     Direction("BDF", "TULKA") + "The BDF file is damaged at line 3: \"x\" is not a number.\n"},
    {"PngDamaged", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(100, 'q'), "out.fnt",
     Direction("PNG", "TULKA") + "The PNG file is damaged.\n"},
    {"GzipDamaged", std::string("\x1F\x8B\x08\x00", 4) + std::string(60, 'g'), "out.fnt",
     "The gzip file is damaged.\n"},
};

class DornavexRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// Exit 1 with the line, over an existing output that stays as it was, and no
// other file made.
TEST_P(DornavexRefusalTest, SaysWhyAndWritesNothing) {
  const RefusalCase& c = GetParam();
  Sandbox box;
  box.Write("input", c.input);
  box.Write(c.output, "the old output");
  const RunResult run = Convert(box, {"input", c.output});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, c.lines + "\n\n");
  EXPECT_EQ(box.Read(c.output), "the old output");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(box.Dir())) {
    if (!entry.path().filename().string().starts_with(".")) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"input", c.output}));
}

INSTANTIATE_TEST_SUITE_P(Inputs, DornavexRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& test) {
                           return std::string(test.param.name);
                         });

TEST(DornavexFormatsTest, ASignatureInAShortFileIsStillTheShortRead) {
  Sandbox box;
  box.Write("tiny.psf", Psf1(2, 16, 1));  // 20 bytes: less than a header
  const RunResult run = Convert(box, {"tiny.psf", "out.fnt"});
  EXPECT_EQ(run.exit_code, 100);
  EXPECT_FALSE(box.Exists("out.fnt"));
}

// --- The help ---

TEST(DornavexFormatsTest, TheHelpAloneListsTheFormatsAfterTheUsage) {
  Sandbox box;
  for (const char* help : {"--help", "-h", "/?"}) {
    SCOPED_TRACE(help);
    const RunResult run = Convert(box, {help});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_TRUE(run.out.starts_with(kUsage + "Formats: ")) << run.out;
    for (const char* format : {"TULKA", "DOS", "PSF", "PSF2", "BDF", "PNG", "HEX", "C "}) {
      EXPECT_NE(run.out.find(std::string("\n  ") + format), std::string::npos) << format;
    }
    size_t start = 0;
    for (size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_LT(end - start, 80u) << "a line wider than the screen";
    }
  }
  // With a second word it is a conversion; a word of other case is a name.
  EXPECT_EQ(Convert(box, {"--HELP"}).out, kUsage + "\n");
  EXPECT_EQ(Convert(box, {}).out, kUsage + "\n");
}

// --- Debian's console fonts ---

// An 8x16 PSF1 font of 256 glyphs from console-setup-linux, gzipped as Debian
// ships it.
std::optional<fs::path> DebianConsoleFont() {
  for (const char* name : {"CyrKoi-Fixed16.psf.gz", "CyrSlav-Fixed16.psf.gz", "Lat2-Fixed16.psf.gz"}) {
    const fs::path path = fs::path("/usr/share/consolefonts") / name;
    if (fs::exists(path)) return path;
  }
  return std::nullopt;
}

TEST(DornavexFormatsTest, ADebianConsoleFontGoesToNativeAndBackWithTheSameGlyphs) {
  const std::optional<fs::path> font = DebianConsoleFont();
  if (!font) GTEST_SKIP() << "no 8x16 font in /usr/share/consolefonts (package console-setup-linux)";
  std::string psf;
  ASSERT_EQ(platform::Gunzip(testing_support::ReadFile(*font), 1 << 20, psf), platform::GunzipResult::kDone);
  ASSERT_EQ(psf.substr(0, 4), std::string("\x36\x04\x02\x10", 4));
  Sandbox box;
  box.Write("debian.psf.gz", testing_support::ReadFile(*font));

  const RunResult in = Convert(box, {"debian.psf.gz", "debian.fnt"});
  EXPECT_EQ(in.out, Direction("PSF", "TULKA") + kDone);
  EXPECT_EQ(box.Read("debian.fnt").substr(kHeaderBytes), psf.substr(4, kGlyphBytes));
  EXPECT_EQ(Convert(box, {"debian.fnt", "back.psf"}).exit_code, 0);
  EXPECT_EQ(box.Read("back.psf").substr(4, kGlyphBytes), psf.substr(4, kGlyphBytes));
  // The bare glyphs of the console font by way of native.
  EXPECT_EQ(Convert(box, {"debian.fnt", "debian.dos"}).exit_code, 0);
  EXPECT_EQ(box.Read("debian.dos"), psf.substr(4, kGlyphBytes));
}

TEST(DornavexFormatsTest, GzippedFontsOfEachReadableKind) {
  Sandbox box;
  box.Write("font.dos", PatternFont());
  for (const char* out : {"font.psf", "font.psf2", "font.bdf"}) {
    ASSERT_EQ(Convert(box, {"font.dos", out}).exit_code, 0);
    const std::string gz = Gzip(box, out);
    const RunResult run = Convert(box, {gz, "back.fnt"});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(box.Read("back.fnt").substr(kHeaderBytes, kGlyphBytes), PatternFont()) << out;
  }
  box.Write("text", "not a font at all, but longer than a header of 48 bytes");
  const RunResult run = Convert(box, {Gzip(box, "text"), "out.fnt"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "The gzip file holds no PSF, BDF, PNG, hex or CPI font.\n\n\n");
}

// --- Sheets saved by other programs ---

// The sheet of a font as an image editor could leave it, as 8-bit RGB: the
// grid in another colour, one pixel set by hand.
struct EditedSheet {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  std::vector<png_byte> rgb;
};

EditedSheet Edited(const std::string& sheet_png) {
  png_image in{};
  in.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_memory(&in, sheet_png.data(), sheet_png.size()));
  in.format = PNG_FORMAT_RGB;
  EditedSheet sheet{in.width, in.height, std::vector<png_byte>(PNG_IMAGE_SIZE(in))};
  EXPECT_TRUE(png_image_finish_read(&in, nullptr, sheet.rgb.data(), 0, nullptr));
  auto pixel = [&](size_t x, size_t y) { return &sheet.rgb[(y * sheet.width + x) * 3]; };
  for (size_t y = 0; y < sheet.height; ++y) {
    for (size_t x = 0; x < sheet.width; ++x) {
      if (x % 9 == 0 || y % 17 == 0) std::fill_n(pixel(x, y), 3, png_byte{0xC0});  // a lighter grid
    }
  }
  std::fill_n(pixel(1 + 1 * 9 + 3, 1 + 4 * 17 + 2), 3, png_byte{0});  // glyph 41h, row 2, column 3
  return sheet;
}

// The sheet's three colours as indices 0 (black), 1 (white) and 2 (grid).
std::vector<png_byte> Indices(const EditedSheet& sheet) {
  std::vector<png_byte> indices;
  for (size_t i = 0; i < sheet.rgb.size(); i += 3)
    indices.push_back(sheet.rgb[i] == 0 ? 0 : sheet.rgb[i] == 0xFF ? 1 : 2);
  return indices;
}

// Saved by libpng's simplified API in one of its formats: a palette, 8-bit
// grey, RGB or RGBA, or 16-bit linear (which it writes with a gamma of 1.0).
std::string Saved(const EditedSheet& sheet, uint32_t format) {
  png_image out{};
  out.version = PNG_IMAGE_VERSION;
  out.width = sheet.width;
  out.height = sheet.height;
  out.format = format;
  std::vector<png_byte> pixels;
  std::vector<png_uint_16> linear;
  std::vector<png_byte> palette;
  const size_t channels = PNG_IMAGE_PIXEL_CHANNELS(format);
  if (format & PNG_FORMAT_FLAG_COLORMAP) {
    palette = {0, 0, 0, 0xFF, 0xFF, 0xFF, 0xC0, 0xC0, 0xC0};
    out.colormap_entries = 3;
    pixels = Indices(sheet);
  } else {
    for (size_t i = 0; i < sheet.rgb.size(); i += 3) {
      for (size_t k = 0; k < channels; ++k) {
        const png_byte value = k == 3 ? 0xFF : sheet.rgb[i + std::min<size_t>(k, 2)];
        pixels.push_back(value);
        // sRGB to linear light, as an editor's 16-bit linear export does.
        linear.push_back(
            static_cast<png_uint_16>(65535 * (k == 3 ? 1.0 : std::pow(value / 255.0, 2.2)) + 0.5));
      }
    }
  }
  const void* buffer =
      (format & PNG_FORMAT_FLAG_LINEAR) ? static_cast<const void*>(linear.data()) : pixels.data();
  const void* colormap = palette.empty() ? nullptr : palette.data();
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_get_memory_size(out, size, 0, buffer, 0, colormap));
  std::string png(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&out, png.data(), &size, 0, buffer, 0, colormap));
  png.resize(size);
  return png;
}

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Saved interlaced (Adam7), which editors offer for the web: 8-bit RGB, or a
// palette of 4 bits an index whose paper is transparent black.
std::string Interlaced(const EditedSheet& sheet, bool palette) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    ADD_FAILURE() << "libpng could not write the interlaced sheet";
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, AppendPng, nullptr);
  png_set_IHDR(png, info, sheet.width, sheet.height, palette ? 4 : 8,
               palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const png_color colours[] = {{0, 0, 0}, {0, 0, 0}, {0xC0, 0xC0, 0xC0}};
  const png_byte alpha[] = {0xFF, 0x00};
  if (palette) {
    png_set_PLTE(png, info, colours, 3);
    png_set_tRNS(png, info, alpha, 2, nullptr);
  }
  png_write_info(png, info);
  if (palette) png_set_packing(png);
  const std::vector<png_byte> samples = palette ? Indices(sheet) : sheet.rgb;
  const size_t row_bytes = palette ? sheet.width : sheet.width * 3;
  std::vector<png_bytep> rows;
  for (size_t y = 0; y < sheet.height; ++y) rows.push_back(const_cast<png_bytep>(&samples[y * row_bytes]));
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

TEST(DornavexFormatsTest, ASheetEditedAndSavedInAnyColourTypeReadsBack) {
  Sandbox box;
  box.Write("font.dos", PatternFont());
  ASSERT_EQ(Convert(box, {"font.dos", "sheet.png"}).exit_code, 0);
  const EditedSheet sheet = Edited(box.Read("sheet.png"));
  std::string edited = PatternFont();
  edited[0x41 * 16 + 2] = static_cast<char>(edited[0x41 * 16 + 2] | 0x10);
  const std::pair<const char*, std::string> saved_as[] = {
      {"palette", Saved(sheet, PNG_FORMAT_RGB_COLORMAP)},
      {"rgb", Saved(sheet, PNG_FORMAT_RGB)},
      {"rgba", Saved(sheet, PNG_FORMAT_RGBA)},
      {"grey", Saved(sheet, PNG_FORMAT_GRAY)},
      {"16-bit linear rgba", Saved(sheet, PNG_FORMAT_LINEAR_RGB_ALPHA)},
      {"16-bit linear grey", Saved(sheet, PNG_FORMAT_LINEAR_Y)},
      {"interlaced rgb", Interlaced(sheet, false)},
      {"interlaced palette, transparent black paper", Interlaced(sheet, true)},
  };
  for (const auto& [name, png] : saved_as) {
    SCOPED_TRACE(name);
    box.Write("edited.png", png);
    const RunResult run = Convert(box, {"edited.png", "edited.fnt"});
    EXPECT_EQ(run.out, Direction("PNG", "TULKA") + kDone);
    EXPECT_EQ(box.Read("edited.fnt").substr(kHeaderBytes), edited);
  }
}

TEST(DornavexFormatsTest, APictureOfAnotherSizeIsRefused) {
  Sandbox box;
  const std::vector<uint32_t> white(290 * 546, 0xFFFFFFFF);
  png_image out{};
  out.version = PNG_IMAGE_VERSION;
  out.width = 290;
  out.height = 546;
  out.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  ASSERT_TRUE(png_image_write_get_memory_size(out, size, 0, white.data(), 0, nullptr));
  std::string png(size, '\0');
  ASSERT_TRUE(png_image_write_to_memory(&out, png.data(), &size, 0, white.data(), 0, nullptr));
  png.resize(size);
  box.Write("big.png", png);
  const RunResult run = Convert(box, {"big.png", "out.fnt"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out,
            Direction("PNG", "TULKA") +
                "The picture is 290x546; sheets of WxH glyphs are 16(W+1)+1 x 16 or 32(H+1)+1.\n\n\n");
  EXPECT_FALSE(box.Exists("out.fnt"));
}

}  // namespace
