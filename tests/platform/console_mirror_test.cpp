#include "platform/console/console_mirror.h"

#include <gtest/gtest.h>
#include <linux/kd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fontfile/psf_font.h"
#include "platform/codepage/cp866.h"
#include "platform/compression/gzip.h"
#include "platform/console/console_font_file.h"
#include "platform/console/console_session.h"
#include "platform/machine/font_meaning.h"
#include "tests/support/font_peers.h"
#include "tests/support/program_run.h"

namespace platform {
namespace {

// A console that records every call with its arguments and keeps the font
// and map it was given, failing the calls it is told to fail.
class RecordingConsole final : public ConsoleDevice {
 public:
  struct Call {
    std::string name;
    ConsoleFont font;
    Unimap map;
  };

  int GetMode(int& out) override {
    return Record({"GetMode", {}, {}}, errors["GetMode"], [&] { out = mode; });
  }
  int GetFont(ConsoleFont& out) override {
    return Record({"GetFont", {}, {}}, errors["GetFont"], [&] { out = font; });
  }
  int SetFont(const ConsoleFont& in) override {
    return Record({"SetFont", in, {}}, errors["SetFont"], [&] { font = in; });
  }
  int GetUnimap(Unimap& out) override {
    return Record({"GetUnimap", {}, {}}, errors["GetUnimap"], [&] { out = map; });
  }
  int ClearUnimap() override {
    return Record({"ClearUnimap", {}, {}}, errors["ClearUnimap"], [&] { map.clear(); });
  }
  int SetUnimap(const Unimap& in) override {
    return Record({"SetUnimap", {}, in}, errors["SetUnimap"], [&] { map = in; });
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Call& call : calls) names.push_back(call.name);
    return names;
  }

  int mode = KD_TEXT;
  ConsoleFont font;
  Unimap map;
  std::map<std::string, int> errors;
  std::vector<Call> calls;

 private:
  template <typename Effect>
  int Record(Call call, int error, Effect effect) {
    calls.push_back(std::move(call));
    if (error == 0) effect();
    return error;
  }
};

// A console's own font: 256 glyphs of 8 x 16, each row a pattern of its glyph.
ConsoleFont BootFont(uint8_t seed = 0) {
  ConsoleFont font;
  font.width = 8;
  font.height = 16;
  font.charcount = 256;
  font.data.assign(ConsoleFont::BytesFor(8, 256), 0);
  for (size_t glyph = 0; glyph < 256; ++glyph) {
    for (size_t row = 0; row < 16; ++row)
      font.data[glyph * 32 + row] = static_cast<uint8_t>(glyph ^ row ^ seed);
  }
  return font;
}

// In font order, as a map read back from a file comes.
const Unimap kBootMap = {{0x263A, 1}, {0x41, 0x41}, {0x2588, 0xDB}, {0xFFFD, 0xFE}};

// A font of that shape in the adapter, each byte a pattern of its place and
// the seed. The slots' lines below the height hold what a taller font before
// left there.
void StorePattern(Vga& vga, uint8_t seed, int height = 16, int count = 256) {
  for (size_t i = 0; i < vga.font.size(); ++i) vga.font[i] = static_cast<uint8_t>(i * 13 + 5);
  std::vector<uint8_t> glyphs(static_cast<size_t>(count * height));
  for (size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = static_cast<uint8_t>(i * 7 + seed);
  StoreFont(vga, glyphs.data(), count, height);
}

Vga Adapter(uint8_t seed, int height = 16, int count = 256) {
  Vga vga;
  StorePattern(vga, seed, height, count);
  return vga;
}

// The console font is the adapter's: its height and count, 8 dots wide, each
// glyph's rows at the kernel's 32-row pitch and nothing below the height.
void ExpectShows(const ConsoleFont& font, const Vga& vga) {
  EXPECT_EQ(font.width, 8);
  EXPECT_EQ(font.height, vga.glyph_height);
  EXPECT_EQ(font.charcount, vga.glyph_count);
  ASSERT_EQ(font.data.size(), static_cast<size_t>(vga.glyph_count) * 32);
  for (int glyph = 0; glyph < vga.glyph_count; ++glyph) {
    for (int row = 0; row < 32; ++row) {
      const uint8_t expected = row < vga.glyph_height ? vga.Glyph(glyph)[row] : 0;
      ASSERT_EQ(font.data[static_cast<size_t>(glyph * 32 + row)], expected)
          << "glyph " << glyph << " row " << row;
    }
  }
}

class ConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tulka-console-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    state_ = pattern;
    setenv("TULKA_STATE_DIR", state_.c_str(), 1);
    console_.font = BootFont();
    console_.map = kBootMap;
  }
  void TearDown() override {
    ForgetFontMeanings();
    std::filesystem::remove_all(state_);
    unsetenv("TULKA_STATE_DIR");
  }

  RecordingConsole console_;
  std::string state_;
};

TEST_F(ConsoleTest, TakingSavesTheConsoleAndLoadsTheAdaptersFontAndMap) {
  ConsoleMirror mirror;
  const Vga vga = Adapter(3);
  ASSERT_TRUE(mirror.Take(console_, vga));
  EXPECT_EQ(console_.Names(), (std::vector<std::string>{"GetMode", "GetFont", "GetUnimap", "SetFont",
                                                        "ClearUnimap", "SetUnimap"}));
  EXPECT_TRUE(mirror.MapSet());
  EXPECT_EQ(mirror.SavedFont(), BootFont());
  EXPECT_EQ(mirror.SavedMap(), kBootMap);
  ExpectShows(console_.calls[3].font, vga);

  // Every code point written for a byte leads to that byte's position; the
  // blank of byte 0 stays with the space, reached directly instead.
  const Unimap& map = console_.calls[5].map;
  std::map<uint16_t, uint16_t> position_of;
  for (const UnimapPair& pair : map) {
    EXPECT_TRUE(position_of.emplace(pair.unicode, pair.position).second) << "U+" << std::hex << pair.unicode;
  }
  for (int byte = 1; byte < 256; ++byte) {
    const auto unicode = static_cast<uint16_t>(Cp866ToUnicode(static_cast<uint8_t>(byte)));
    EXPECT_EQ(position_of[unicode], byte) << "byte " << byte;
  }
  EXPECT_EQ(position_of[0x20], 0x20);
  EXPECT_EQ(position_of[0xFFFD], '?');
  EXPECT_EQ(map.size(), 256u);
}

TEST_F(ConsoleTest, AConsoleThatCannotShowTheFontIsLeftUntouched) {
  struct Case {
    const char* what;
    int mode;
    const char* failing;
    int error;
    int width;
  };
  const Case cases[] = {
      {"graphics mode (an X server)", KD_GRAPHICS, "", 0, 8},
      {"not a virtual terminal", KD_TEXT, "GetMode", ENOTTY, 8},
      {"the dummy console", KD_TEXT, "GetFont", ENOSYS, 8},
      {"no font to hand over", KD_TEXT, "GetFont", EINVAL, 8},
      {"a font 12 dots wide", KD_TEXT, "", 0, 12},
      {"no map to save", KD_TEXT, "GetUnimap", EIO, 8},
      {"no permission", KD_TEXT, "SetFont", EPERM, 8},
  };
  for (const Case& c : cases) {
    RecordingConsole console;
    console.mode = c.mode;
    console.font = BootFont();
    console.font.width = c.width;
    console.font.data.resize(ConsoleFont::BytesFor(c.width, 256));
    if (*c.failing != '\0') console.errors[c.failing] = c.error;
    ConsoleMirror mirror;
    EXPECT_FALSE(mirror.Take(console, Adapter(1))) << c.what;
    EXPECT_FALSE(mirror.Taken()) << c.what;
    for (const auto& call : console.calls) {
      EXPECT_TRUE(call.name.rfind("Get", 0) == 0 || call.name == "SetFont") << c.what << ": " << call.name;
    }
    EXPECT_EQ(mirror.End(ConsoleEnding::kRestore), 0) << c.what;
  }
}

TEST_F(ConsoleTest, AMapThatCannotBeSetLeavesTheFontShown) {
  console_.errors["SetUnimap"] = EINVAL;
  ConsoleMirror mirror;
  EXPECT_TRUE(mirror.Take(console_, Adapter(1)));
  EXPECT_FALSE(mirror.MapSet());
  EXPECT_EQ(console_.font, ConsoleFontOf(Adapter(1)));
}

// The shapes of font the adapter holds: heights 1 to 32, 256 or 512 glyphs.
struct Shape {
  int height;
  int count;
};

class ConsoleShapeTest : public ConsoleTest, public testing::WithParamInterface<Shape> {};

TEST_P(ConsoleShapeTest, TheAdaptersFontIsTakenAtItsHeightAndCount) {
  const Vga vga = Adapter(3, GetParam().height, GetParam().count);
  ConsoleMirror mirror;
  ASSERT_TRUE(mirror.Take(console_, vga));
  ASSERT_EQ(console_.Names()[3], "SetFont");
  ExpectShows(console_.calls[3].font, vga);
}

TEST_P(ConsoleShapeTest, ALoadOfTheShapeAndAChangeOfItsLastGlyphReachTheConsole) {
  const auto [height, count] = GetParam();
  Vga vga = Adapter(1);
  ConsoleMirror mirror;
  ASSERT_TRUE(mirror.Take(console_, vga));
  StorePattern(vga, 2, height, count);
  mirror.FontChanged(vga);
  ExpectShows(console_.font, vga);

  // One row of the last glyph, in the second half of a 512-glyph font.
  vga.Glyph(count - 1)[height - 1] ^= 0xFF;
  console_.calls.clear();
  mirror.FontChanged(vga);
  ASSERT_EQ(console_.Names(), std::vector<std::string>{"SetFont"});
  ExpectShows(console_.font, vga);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ConsoleShapeTest,
                         testing::Values(Shape{16, 256}, Shape{8, 256}, Shape{14, 256}, Shape{32, 256},
                                         Shape{1, 256}, Shape{16, 512}, Shape{8, 512}, Shape{32, 512}),
                         [](const testing::TestParamInfo<Shape>& shape) {
                           return "8x" + std::to_string(shape.param.height) + "x" +
                                  std::to_string(shape.param.count);
                         });

TEST_F(ConsoleTest, ASuspendedRunGivesTheConsoleItsFontAndTakesItBack) {
  ConsoleMirror mirror;
  ASSERT_TRUE(mirror.Take(console_, Adapter(1)));
  mirror.Suspend();
  EXPECT_EQ(console_.font, BootFont());
  EXPECT_EQ(console_.map, kBootMap);
  const Vga changed = Adapter(2, 14, 512);
  mirror.FontChanged(changed);  // not while stopped
  EXPECT_EQ(console_.font, BootFont());
  mirror.Resume(changed);
  ExpectShows(console_.font, changed);
  EXPECT_EQ(console_.map, AdapterUnimap());
}

// A run of the session: taken with the adapter's font, then what the run did
// to the character generator, then the end; the line it reports.
enum class Change {
  kNothing,
  kLoad,
  kBuiltIn,
  kDefaultFont,        // the program's default font put back at the end
  kDefaultFontEdited,  // the default font loaded, then one of its glyphs changed
};

// The program's default font: 256 glyphs of 16 lines unlike the ROM font's.
GlyphTable DefaultFont() {
  GlyphTable glyphs;
  for (size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = static_cast<uint8_t>(i * 11 + 3);
  return glyphs;
}

void Changed(Vga& vga, ConsoleSession& session) {
  ++vga.font_generation;
  session.FontChanged(vga);
}

std::string Play(RecordingConsole& console, Change change, bool run_error) {
  Vga vga = Adapter(9);
  ConsoleSession session(console, vga.font_generation);
  EXPECT_TRUE(session.Take(vga));
  if (change == Change::kLoad) StorePattern(vga, 4);
  if (change == Change::kBuiltIn) platform::StoreFont(vga, RomFont());
  if (change == Change::kDefaultFont || change == Change::kDefaultFontEdited) {
    platform::StoreFont(vga, DefaultFont());
    session.DefaultFontLoaded(DefaultFont());
  }
  if (change != Change::kNothing) Changed(vga, session);
  if (change == Change::kDefaultFontEdited) {
    vga.Glyph('A')[3] ^= 0xFF;
    Changed(vga, session);
  }
  return session.End(vga, run_error);
}

ConsoleFont EditedDefaultFont() {
  Vga vga;
  platform::StoreFont(vga, DefaultFont());
  vga.Glyph('A')[3] ^= 0xFF;
  return ConsoleFontOf(vga);
}

TEST_F(ConsoleTest, TheEndLeavesTheConsoleAsTheRunDecided) {
  const ConsoleFont own = BootFont(5);
  const Unimap own_map = {{0x263B, 2}};
  struct Case {
    const char* what;
    Change change;
    bool run_error;
    bool own_font_kept;  // the state folder holds the console's default
    ConsoleFont font;    // what the console shows afterwards
    Unimap map;
    bool own_font_after;
  };
  const Case cases[] = {
      {"nothing changed", Change::kNothing, false, false, BootFont(), kBootMap, false},
      {"nothing changed, a default kept", Change::kNothing, false, true, BootFont(), kBootMap, true},
      {"a font left installed", Change::kLoad, false, false, ConsoleFontOf(Adapter(4)), AdapterUnimap(),
       true},
      {"a run-time error after a load", Change::kLoad, true, false, BootFont(), kBootMap, false},
      {"the built-in font, no default kept", Change::kBuiltIn, false, false, BootFont(), kBootMap, false},
      {"the built-in font gives the default", Change::kBuiltIn, false, true, own, own_map, false},
      {"the default font, no default kept", Change::kDefaultFont, false, false, BootFont(), kBootMap, false},
      {"the default font gives the default", Change::kDefaultFont, false, true, own, own_map, false},
      {"the default font edited is left installed", Change::kDefaultFontEdited, false, false,
       EditedDefaultFont(), AdapterUnimap(), true},
  };
  for (const Case& c : cases) {
    RemoveConsoleFont();
    if (c.own_font_kept) {
      ASSERT_TRUE(WriteConsoleFont({own, own_map}));
    }
    console_.font = BootFont();
    console_.map = kBootMap;
    EXPECT_EQ(Play(console_, c.change, c.run_error), "") << c.what;
    EXPECT_EQ(console_.font, c.font) << c.what;
    EXPECT_EQ(console_.map, c.map) << c.what;
    EXPECT_EQ(ReadConsoleFont().has_value(), c.own_font_after) << c.what;
  }
}

TEST_F(ConsoleTest, AFontLeftInstalledKeepsItsOwnTableAsItsMap) {
  GlyphMeanings latin(256);
  latin[1] = {0x1F600, 0x263A};
  latin[0x41] = {0x41, 0x391};
  latin[0xDB] = {0x2588};
  GlyphMeanings two_halves(512);
  two_halves[0] = {0xFFFD};
  two_halves[300] = {0x416, 0x436};
  struct Case {
    const char* what;
    int count;
    GlyphMeanings meanings;
    Unimap map;
  };
  const Case cases[] = {
      {"a font that says nothing keeps code page 866's map", 256, {}, AdapterUnimap()},
      {"each position's code points in order, none past U+FFFF, no U+FFFD added",
       256,
       latin,
       {{0x263A, 1}, {0x41, 0x41}, {0x391, 0x41}, {0x2588, 0xDB}}},
      {"the second half's positions, and U+FFFD where the table has it",
       512,
       two_halves,
       {{0xFFFD, 0}, {0x416, 300}, {0x436, 300}}},
  };
  for (const Case& c : cases) {
    Vga vga = Adapter(9);
    ConsoleSession session(console_, vga.font_generation);
    ASSERT_TRUE(session.Take(vga));
    StorePattern(vga, 4, 16, c.count);
    ++vga.font_generation;
    SetFontMeanings(c.meanings);
    session.FontChanged(vga);
    EXPECT_EQ(console_.map, AdapterUnimap()) << c.what << ": while the run shows the font";
    EXPECT_EQ(session.End(vga, false), "") << c.what;
    EXPECT_EQ(console_.map, c.map) << c.what;
    ExpectShows(console_.font, vga);
  }
}

// Debian's console fonts as the editor opens them, with the code points of
// each position's table entry as its meanings: the font and map a run leaves
// installed are what setfont gives the kernel for the same file.
class SetfontPeerTest : public ConsoleTest, public testing::WithParamInterface<const char*> {};

GlyphMeanings MeaningsOf(const fontfile::BitmapFont& font) {
  GlyphMeanings meanings(font.names.size());
  for (size_t glyph = 0; glyph < font.names.size(); ++glyph) {
    for (const fontfile::UnicodeName& name : font.names[glyph]) {
      if (name.size() == 1) meanings[glyph].push_back(name[0]);
    }
  }
  return meanings;
}

TEST_P(SetfontPeerTest, TheFontLeftInstalledIsWhatSetfontLoads) {
  REQUIRE_PROGRAM(setfont, "setfont", "kbd");
  REQUIRE_PROGRAM(strace, "strace", "strace");
  const std::filesystem::path file = std::filesystem::path("/usr/share/consolefonts") / GetParam();
  if (!std::filesystem::exists(file))
    GTEST_SKIP() << file << " is not installed (package console-setup-linux)";
  std::string psf;
  ASSERT_EQ(Gunzip(testing_support::ReadFile(file), 1 << 20, psf), GunzipResult::kDone);
  const fontfile::FontRead read = fontfile::ReadPsf(psf);
  ASSERT_FALSE(read.Refused()) << read.refusal;
  const fontfile::BitmapFont& font = read.font;

  Vga vga = Adapter(9);
  ConsoleSession session(console_, vga.font_generation);
  ASSERT_TRUE(session.Take(vga));
  StoreFont(vga, font.bits.data(), font.Count(), font.height);
  ++vga.font_generation;
  SetFontMeanings(MeaningsOf(font));
  session.FontChanged(vga);
  ASSERT_EQ(session.End(vga, false), "");

  testing_support::Sandbox box;
  const testing_support::KernelFont theirs = testing_support::SetfontLoads(box, *setfont, *strace, file);
  EXPECT_EQ(console_.font.width, theirs.width);
  EXPECT_EQ(console_.font.height, theirs.height);
  EXPECT_EQ(console_.font.charcount, theirs.count);
  EXPECT_TRUE(std::string(console_.font.data.begin(), console_.font.data.end()) == theirs.data);
  std::multimap<unsigned long, unsigned long> ours;
  for (const UnimapPair& pair : console_.map) ours.emplace(pair.unicode, pair.position);
  EXPECT_GT(theirs.positions.size(), 0u);
  EXPECT_TRUE(ours == theirs.positions);
  EXPECT_EQ(ours.count(0xFFFD), theirs.positions.count(0xFFFD));
}

// 8x14 and 8x8 fonts of 256 and 512 glyphs, with U+FFFD and without it.
INSTANTIATE_TEST_SUITE_P(DebianFonts, SetfontPeerTest,
                         testing::Values("Lat15-Terminus14.psf.gz", "LatArCyrHeb-08.psf.gz",
                                         "FullGreek-VGA16.psf.gz", "Uni2-Fixed18.psf.gz"),
                         [](const testing::TestParamInfo<const char*>& test) {
                           std::string name = test.param;
                           name = name.substr(0, name.find('.'));
                           std::erase(name, '-');
                           return name;
                         });

TEST_F(ConsoleTest, TheDefaultIsTheFontBeforeTheFirstRunThatLeftOneInstalled) {
  ASSERT_EQ(Play(console_, Change::kLoad, false), "");
  // The second run finds the first one's font on the console and leaves another.
  ASSERT_EQ(console_.font, ConsoleFontOf(Adapter(4)));
  ASSERT_EQ(Play(console_, Change::kLoad, false), "");
  const std::optional<SavedConsoleFont> own = ReadConsoleFont();
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->font, BootFont());
  EXPECT_EQ(own->map, kBootMap);
  ASSERT_EQ(Play(console_, Change::kBuiltIn, false), "");
  EXPECT_EQ(console_.font, BootFont());
  EXPECT_EQ(console_.map, kBootMap);
}

TEST_F(ConsoleTest, AFontThatCouldNotBePutBackIsReportedOnOneLine) {
  Vga vga;
  ConsoleSession session(console_, vga.font_generation);
  ASSERT_TRUE(session.Take(vga));
  console_.errors["SetFont"] = EBUSY;
  const std::string line = session.End(vga, false);
  EXPECT_NE(line.find(std::strerror(EBUSY)), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST(ConsoleFontFileTest, TheConsolesFontComesBackAsItWent) {
  const Unimap map = {{0x41, 0x41}, {0x391, 0x41}, {0x2588, 0xDB}, {0xFFFD, 0}, {0x416, 300}, {0x436, 511}};
  for (const auto [height, count] :
       {Shape{16, 256}, Shape{8, 256}, Shape{32, 256}, Shape{14, 512}, Shape{32, 512}}) {
    const std::string what = std::to_string(height) + " lines, " + std::to_string(count) + " glyphs";
    const ConsoleFont font = ConsoleFontOf(Adapter(3, height, count));
    Unimap kept;
    for (const UnimapPair& pair : map) {
      if (pair.position < count) kept.push_back(pair);
    }
    const std::optional<SavedConsoleFont> back = DecodeConsoleFont(EncodeConsoleFont({font, kept}));
    ASSERT_TRUE(back.has_value()) << what;
    EXPECT_EQ(back->font, font) << what;
    std::multimap<uint16_t, uint16_t> want, got;
    for (auto p : kept) want.emplace(p.position, p.unicode);
    for (auto p : back->map) got.emplace(p.position, p.unicode);
    EXPECT_EQ(got, want) << what;
  }
}

// Written with the first glyph's entry holding U+0041, a sequence and U+1F600.
std::string SmallFile() {
  ConsoleFont font = BootFont();
  std::string bytes = EncodeConsoleFont({font, {}});
  const size_t table = 32 + 256 * 16;
  bytes.replace(table, 1, std::string("A\xFE\x41\xCC\x81\xF0\x9F\x98\x80\xFF", 10));
  return bytes;
}

TEST(ConsoleFontFileTest, OnlyAWellFormedFontIsTaken) {
  const std::optional<SavedConsoleFont> small = DecodeConsoleFont(SmallFile());
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(small->map, (Unimap{{0x41, 0}})) << "sequences and code points past U+FFFF are passed over";

  const auto patched = [](size_t at, uint32_t value) {
    std::string bytes = SmallFile();
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"a PSF1 font", std::string("\x36\x04\x02\x10", 4) + std::string(4096, '\0')},
      {"version 1", patched(4, 1)},
      {"a longer header", patched(8, 36)},
      {"unknown flags", patched(12, 3)},
      {"100 glyphs", patched(16, 100)},
      {"glyph size not the height", patched(20, 32)},
      {"33 rows", patched(24, 33)},
      {"9 dots wide", patched(28, 9)},
      {"glyphs cut short", SmallFile().substr(0, 32 + 100 * 16)},
      {"the table cut short", SmallFile().substr(0, SmallFile().size() - 1)},
      {"bytes after the table", SmallFile() + "x"},
      {"broken UTF-8 in the table",
       [] {
         std::string b = SmallFile();
         b[32 + 256 * 16] = '\x80';
         return b;
       }()},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(DecodeConsoleFont(c.bytes).has_value()) << c.what;
  }
}

}  // namespace
}  // namespace platform
