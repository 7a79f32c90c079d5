// What the headless back-end promises to tests and scripted runs: the dump
// files and their formats, the lines on standard output, the TULKA_DISPLAY
// values, the key script's errors and the installed font kept in
// TULKA_STATE_DIR.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage/cp866.h"
#include "platform/display/headless_dump.h"
#include "platform/display/renderer.h"
#include "platform/machine/speaker.h"
#include "platform/machine/vga.h"
#include "tests/support/program_run.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::Sandbox;

RunOptions Options(std::vector<std::string> args, std::string keys = "") {
  RunOptions options;
  options.args = std::move(args);
  options.keys = std::move(keys);
  return options;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Repeated(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// The code page 866 bytes of a line of screen.txt.
std::string ScreenBytesOf(const std::string& utf8) {
  std::string bytes;
  for (size_t at = 0; at < utf8.size();) {
    const Utf8Step step = DecodeUtf8(std::string_view(utf8).substr(at));
    if (step.bytes <= 0) return bytes + "<broken UTF-8>";
    bytes += static_cast<char>(UnicodeToCp866(step.code_point, '?'));
    at += static_cast<size_t>(step.bytes);
  }
  return bytes;
}

std::string FontBytes(std::span<const uint8_t> font) { return {font.begin(), font.end()}; }

// A font unlike the built-in one, as a bare 4096-byte file.
std::string PatternFont() {
  std::string font(kFontBytes, '\0');
  for (int i = 0; i < kFontBytes; ++i)
    font[static_cast<size_t>(i)] = static_cast<char>((i * 37 + i / 16) & 0xFF);
  return font;
}

// The adapter as the text files of a dump describe it (a cell holding byte 0
// reads back as a blank; the runs here write none).
Vga VgaFromDump(const RunResult& run) {
  Vga vga;
  const std::string font = run.DumpFile("font.bin");
  platform::StoreFont(vga, reinterpret_cast<const uint8_t*>(font.data()), platform::kGlyphCount,
                      platform::kGlyphHeight);
  const std::vector<std::string> screen = Lines(run.DumpFile("screen.txt"));
  const std::vector<std::string> attrs = Lines(run.DumpFile("attrs.txt"));
  for (int row = 0; row < kScreenRows; ++row) {
    const std::string bytes = ScreenBytesOf(screen[static_cast<size_t>(row)]);
    for (int column = 0; column < kScreenColumns; ++column) {
      vga.At(column, row).character = static_cast<uint8_t>(bytes[static_cast<size_t>(column)]);
      const std::string hex = attrs[static_cast<size_t>(row)].substr(static_cast<size_t>(column) * 3, 2);
      vga.At(column, row).attribute = static_cast<uint8_t>(std::stoi(hex, nullptr, 16));
    }
  }
  std::istringstream cursor(run.DumpFile("cursor.txt"));
  std::string shown;
  int start = 0, end = 0, column = 0, row = 0;
  cursor >> shown >> start >> end >> column >> row;
  vga.cursor_start = static_cast<uint8_t>(start | (shown == "hidden" ? 0x20 : 0));
  vga.cursor_end = static_cast<uint8_t>(end);
  vga.cursor_column = static_cast<uint8_t>(column - 1);
  vga.cursor_row = static_cast<uint8_t>(row - 1);
  vga.border = static_cast<uint8_t>(std::stoi(run.DumpFile("border.txt")));
  return vga;
}

// The picture as 0xFFRRGGBB, empty when it cannot be read.
std::vector<uint32_t> ReadPicture(const fs::path& path, unsigned& width, unsigned& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  width = image.width;
  height = image.height;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  const bool read = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  if (!read) return {};
  std::vector<uint32_t> pixels;
  for (size_t at = 0; at + 2 < rgb.size(); at += 3)
    pixels.push_back(0xFF000000u | (uint32_t{rgb[at]} << 16) | (uint32_t{rgb[at + 1]} << 8) | rgb[at + 2]);
  return pixels;
}

bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// 80 two-digit upper-case hex values separated by single blanks.
bool IsAttributeLine(const std::string& line) {
  if (line.size() != 80 * 3 - 1) return false;
  for (size_t at = 0; at < line.size(); at += 3) {
    if (!IsUpperHex(line[at]) || !IsUpperHex(line[at + 1])) return false;
    if (at + 2 < line.size() && line[at + 2] != ' ') return false;
  }
  return true;
}

// The decimal number that the text holds up to the end character, or -1.
int NumberOrMinusOne(const std::string& text, char end) {
  const size_t stop = text.find(end);
  if (stop == 0 || stop == std::string::npos || stop > 9) return -1;
  for (size_t at = 0; at < stop; ++at)
    if (text[at] < '0' || text[at] > '9') return -1;
  return std::stoi(text.substr(0, stop));
}

// "visible|hidden START END COLUMN ROW", scan lines 0-31, the position 1-based.
bool IsCursorText(const std::string& text) {
  std::istringstream in(text);
  std::string shown;
  int start = -1, end = -1, column = -1, row = -1;
  in >> shown >> start >> end >> column >> row;
  const std::string rebuilt = shown + " " + std::to_string(start) + " " + std::to_string(end) + " " +
                              std::to_string(column) + " " + std::to_string(row) + "\n";
  return (shown == "visible" || shown == "hidden") && start >= 0 && start <= 31 && end >= 0 && end <= 31 &&
         column >= 1 && column <= 80 && row >= 1 && row <= 25 && rebuilt == text;
}

// "HZ MS" or "BELL".
bool IsToneLine(const std::string& line) {
  if (line == "BELL") return true;
  const size_t blank = line.find(' ');
  return blank != std::string::npos && NumberOrMinusOne(line, ' ') >= 0 &&
         NumberOrMinusOne(line.substr(blank + 1) + "\n", '\n') >= 0;
}

// Every dump file is there in its format, and the picture is the text files'
// screen drawn with the dumped font.
void ExpectCompleteDump(const RunResult& run) {
  const std::vector<std::string> screen = Lines(run.DumpFile("screen.txt"));
  ASSERT_EQ(screen.size(), 25u);
  for (const std::string& line : screen) ASSERT_EQ(ScreenBytesOf(line).size(), 80u) << line;

  const std::vector<std::string> attrs = Lines(run.DumpFile("attrs.txt"));
  ASSERT_EQ(attrs.size(), 25u);
  for (const std::string& line : attrs) ASSERT_TRUE(IsAttributeLine(line)) << line;

  const int border = NumberOrMinusOne(run.DumpFile("border.txt"), '\n');
  EXPECT_TRUE(border >= 0 && border <= 15) << run.DumpFile("border.txt");
  EXPECT_TRUE(IsCursorText(run.DumpFile("cursor.txt"))) << run.DumpFile("cursor.txt");
  for (const std::string& tone : Lines(run.DumpFile("tones.txt"))) EXPECT_TRUE(IsToneLine(tone)) << tone;
  ASSERT_EQ(run.DumpFile("font.bin").size(), static_cast<size_t>(kFontBytes));

  unsigned width = 0, height = 0;
  const std::vector<uint32_t> picture = ReadPicture(run.dump / "screen.png", width, height);
  ASSERT_EQ(width, 720u);
  ASSERT_EQ(height, 400u);
  const Vga vga = VgaFromDump(run);
  auto expected = std::make_unique<Frame>();
  RenderScreen(vga, expected->data(), true, true);
  EXPECT_TRUE(std::equal(picture.begin(), picture.end(), expected->begin(),
                         expected->begin() + kFrameWidth * FrameHeight(vga)));
}

// The dump files written from an adapter's state.

TEST(HeadlessDumpTest, AttributesAreUpperCaseHexSeparatedBySingleBlanks) {
  Vga vga;
  vga.At(0, 0).attribute = 0xCE;
  vga.At(79, 0).attribute = 0x0A;
  vga.At(40, 24).attribute = 0x8F;
  const std::vector<std::string> lines = Lines(AttributeText(vga));
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "CE" + Repeated(" 07", 78) + " 0A");
  EXPECT_EQ(lines[12], "07" + Repeated(" 07", 79));
  EXPECT_EQ(lines[24], "07" + Repeated(" 07", 39) + " 8F" + Repeated(" 07", 39));
}

struct CursorCase {
  uint8_t start, end, column, row;
  std::string text;
};

TEST(HeadlessDumpTest, CursorTextGivesItsScanLinesAndItsPositionFromOne) {
  const CursorCase cases[] = {
      {6, 7, 0, 0, "visible 6 7 1 1\n"},      {0, 0, 79, 24, "visible 0 0 80 25\n"},
      {13, 14, 9, 4, "visible 13 14 10 5\n"}, {0x20, 0, 4, 2, "hidden 0 0 5 3\n"},
      {0x26, 7, 4, 2, "hidden 6 7 5 3\n"},    {8, 7, 0, 0, "hidden 8 7 1 1\n"},
      {31, 31, 0, 0, "visible 31 31 1 1\n"},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.text);
    Vga vga;
    vga.cursor_start = c.start;
    vga.cursor_end = c.end;
    vga.cursor_column = c.column;
    vga.cursor_row = c.row;
    EXPECT_EQ(CursorText(vga), c.text);
  }
}

TEST(HeadlessDumpTest, ScreenTextShowsEveryCellAsItsDosGlyph) {
  Vga vga;
  const std::string bytes = {'\0',   '\x01', '\x07', '\x0A', '\x0D', '\x1B',
                             '\x7F', 'A',    '\xB0', '\xF1', '\xFF'};
  for (size_t i = 0; i < bytes.size(); ++i)
    vga.At(static_cast<int>(i), 3).character = static_cast<uint8_t>(bytes[i]);
  const std::vector<std::string> lines = Lines(ScreenText(vga));
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[3], " ☺•◙♪←⌂A░ё\u00A0" + std::string(69, ' '));
  EXPECT_EQ(lines[0], std::string(80, ' '));
}

// The fonts the adapter holds: the built-in one, and fonts of other heights
// and of 512 glyphs, whose picture is 25 cells of their height and whose
// font.bin is their glyphs packed at it.
struct DumpFontCase {
  const char* name;
  int height;
  int count;
  unsigned picture_height;
  size_t font_bytes;
};

class HeadlessDumpFontTest : public ::testing::TestWithParam<DumpFontCase> {};

INSTANTIATE_TEST_SUITE_P(Fonts, HeadlessDumpFontTest,
                         ::testing::Values(DumpFontCase{"Native", 16, 256, 400, 4096},
                                           DumpFontCase{"EightLines", 8, 256, 400, 2048},
                                           DumpFontCase{"FourteenLines512", 14, 512, 350, 7168},
                                           DumpFontCase{"ThirtyTwoLines", 32, 256, 800, 8192}),
                         [](const ::testing::TestParamInfo<DumpFontCase>& run) {
                           return std::string(run.param.name);
                         });

TEST_P(HeadlessDumpFontTest, WritesEveryFileIntoTheFolder) {
  const DumpFontCase font = GetParam();
  Sandbox sandbox;
  Vga vga;
  std::vector<uint8_t> glyphs(static_cast<size_t>(font.count * font.height));
  for (size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = static_cast<uint8_t>(i * 37 + i / 7);
  platform::StoreFont(vga, glyphs.data(), font.count, font.height);
  vga.Glyph(65)[0] = 0xFF;
  vga.border = 12;
  vga.At(0, 0) = {'A', 0x1E};
  vga.At(1, 0) = {'A', 0x1E, font.count > 256};
  const size_t tones_before = SpeakerLog().size();
  UseVirtualClock();
  SpeakerTone(440);
  AdvanceVirtualClock(125);
  SpeakerOff();
  SpeakerBell();
  const std::string folder = (sandbox.Dir() / "new").string();
  ASSERT_TRUE(WriteHeadlessDump(folder, vga));
  EXPECT_EQ(testing_support::ReadFile(folder + "/screen.txt"), ScreenText(vga));
  EXPECT_EQ(testing_support::ReadFile(folder + "/attrs.txt"), AttributeText(vga));
  EXPECT_EQ(testing_support::ReadFile(folder + "/cursor.txt"), CursorText(vga));
  EXPECT_EQ(testing_support::ReadFile(folder + "/border.txt"), "12\n");
  const std::string font_bin = testing_support::ReadFile(folder + "/font.bin");
  EXPECT_EQ(font_bin.size(), font.font_bytes);
  EXPECT_EQ(font_bin, FontBytes(platform::InstalledGlyphs(vga)));
  const std::vector<std::string> tones = Lines(testing_support::ReadFile(folder + "/tones.txt"));
  ASSERT_EQ(tones.size(), tones_before + 2);
  EXPECT_EQ(tones[tones_before], "440 125");
  EXPECT_EQ(tones[tones_before + 1], "BELL");
  unsigned width = 0, height = 0;
  const std::vector<uint32_t> picture = ReadPicture(folder + "/screen.png", width, height);
  EXPECT_EQ(width, 720u);
  ASSERT_EQ(height, font.picture_height);
  auto expected = std::make_unique<Frame>();
  RenderScreen(vga, expected->data(), true, true);
  EXPECT_TRUE(std::equal(picture.begin(), picture.end(), expected->begin(),
                         expected->begin() + kFrameWidth * height));
}

// Runs of the built programs.

const std::string kConverterUsage =
    "\nFirst and second parameters must be specified.\nExample: DORNAVEX.EXE File1 File2\n"
    "First file - From which to convert.\nSecond file - To which to convert.\n\n\n";

TEST(HeadlessRunTest, AConverterRunLeavesEveryDumpFile) {
  Sandbox sandbox;
  sandbox.Write("PLAIN.FNT", PatternFont());
  const RunResult run = sandbox.Dornavex(Options({"PLAIN.FNT", "NATIVE.FNT"}));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out,
            "Changing type: DOS format --> TULKA format.\nThe type of the font changed successfully! \n\n");
  ExpectCompleteDump(run);
  EXPECT_EQ(run.ScreenRow(0), Padded("Changing type: DOS format --> TULKA format."));
  EXPECT_EQ(run.ScreenRow(1), Padded("The type of the font changed successfully! "));
  for (int row = 2; row < 25; ++row) EXPECT_EQ(run.ScreenRow(row), Padded("")) << row;
  for (const std::string& line : Lines(run.DumpFile("attrs.txt")))
    EXPECT_EQ(line, "07" + Repeated(" 07", 79));
  EXPECT_EQ(run.DumpFile("border.txt"), "0\n");
  EXPECT_EQ(run.DumpFile("cursor.txt"), "visible 13 14 1 4\n");
  EXPECT_EQ(run.DumpFile("tones.txt"), "");
  EXPECT_EQ(run.DumpFile("font.bin"), FontBytes(RomFont()));
}

TEST(HeadlessRunTest, ARunTimeErrorIsReportedOnTheScreenAndOnStandardOutput) {
  // Names as typed, in UTF-8.
  for (const std::string name : {"MISSING.FNT", "шрифт.fnt", "Ёлка №1.fnt"}) {
    SCOPED_TRACE(name);
    Sandbox sandbox;
    const RunResult run = sandbox.Dornavex(Options({name, "OUT.FNT"}));
    EXPECT_EQ(run.exit_code, 2);
    const std::string line = "Runtime error 2: cannot open " + name;
    EXPECT_EQ(run.out, "\n\n" + line + "\n");
    ExpectCompleteDump(run);
    EXPECT_EQ(ScreenBytesOf(run.ScreenRow(2)), Padded(Utf8ToCp866(line)));
    EXPECT_EQ(run.Attribute(1, 3), 0xCE);
    EXPECT_EQ(run.Attribute(1, 1), 0x07);
    EXPECT_EQ(run.DumpFile("border.txt"), "0\n");
    EXPECT_EQ(run.DumpFile("cursor.txt"), "visible 13 14 1 4\n");
  }
}

TEST(HeadlessRunTest, ABellInANameIsShownAsItsGlyphNotRung) {
  Sandbox sandbox;
  const RunResult run = sandbox.Dornavex(Options({"a\ab", "OUT.FNT"}));
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.DumpFile("tones.txt"), "");
  std::string row = Padded("Runtime error 2: cannot open a?b");
  row.replace(row.find('?'), 1, "\u2022");
  EXPECT_EQ(run.ScreenRow(2), row);
}

struct DisplayCase {
  std::string value;  // "" leaves TULKA_DISPLAY unset
  bool dump;
  bool warning;
};

TEST(HeadlessRunTest, EveryDisplayValueWritesTheLinesOnStandardOutput) {
  // A run that never needs the whole screen stays in line mode whatever the
  // back-end; only the headless one leaves a dump.
  const DisplayCase cases[] = {
      {"headless", true, false},  {"plain", false, false},  {"auto", false, false}, {"", false, false},
      {"terminal", false, false}, {"window", false, false}, {"bogus", false, true},
  };
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE("TULKA_DISPLAY=" + c.value);
    Sandbox sandbox;
    RunOptions options;
    options.display = c.value;
    const RunResult run = sandbox.Dornavex(options);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, kConverterUsage);
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(!fs::is_empty(run.dump), c.dump);
    EXPECT_EQ(run.err.find("TULKA_DISPLAY=bogus") != std::string::npos, c.warning) << run.err;
  }
}

TEST(HeadlessRunTest, ABrokenKeyScriptStopsTheRunBeforeItStarts) {
  Sandbox sandbox;
  sandbox.Write("PLAIN.FNT", PatternFont());
  const RunResult run = sandbox.Dornavex(Options({"PLAIN.FNT", "NATIVE.FNT"}, "ab<Nope>"));
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.err.find("TULKA_KEYS"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(sandbox.Exists("NATIVE.FNT"));
}

TEST(HeadlessRunTest, AScriptedEditingRunLeavesEveryDumpFile) {
  Sandbox sandbox;
  // Save, leave the table, keep the edited font installed, no comment, update the file.
  const RunResult run = sandbox.Tulka(Options({"NEW.FNT"}, "*<Esc><Enter><Down><Enter><Enter>"));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(Lines(run.out).front(), "Text mode font editor (TM), Quorvantel Software.");
  ExpectCompleteDump(run);
  // The saves sounded their tones.
  const std::vector<std::string> tones = Lines(run.DumpFile("tones.txt"));
  EXPECT_NE(std::count_if(tones.begin(), tones.end(), [](const std::string& tone) { return tone != "BELL"; }),
            0);
  // The font left installed is the file's, and the next run starts with it.
  const std::string file = sandbox.Read("NEW.FNT");
  ASSERT_GE(file.size(), static_cast<size_t>(48 + kFontBytes));
  const std::string glyphs = file.substr(48, kFontBytes);
  EXPECT_EQ(run.DumpFile("font.bin"), glyphs);
  EXPECT_EQ(sandbox.Dornavex(RunOptions{}).DumpFile("font.bin"), glyphs);
}

TEST(HeadlessRunTest, AKeyScriptThatRunsOutIsABreakFromTheKeyboard) {
  Sandbox sandbox;
  const RunResult run = sandbox.Tulka(Options({"NEW.FNT"}, "<Esc>"));
  EXPECT_EQ(run.exit_code, 255);
  const std::string report = "Runtime error 255: break from the keyboard";
  ASSERT_FALSE(Lines(run.out).empty());
  EXPECT_EQ(Lines(run.out).back().substr(0, report.size()), report) << run.out;
  ExpectCompleteDump(run);
  const std::vector<std::string> screen = Lines(run.DumpFile("screen.txt"));
  EXPECT_NE(std::find_if(screen.begin(), screen.end(),
                         [&](const std::string& row) { return row.substr(0, report.size()) == report; }),
            screen.end())
      << run.DumpFile("screen.txt");
}

TEST(HeadlessRunTest, TheSnapshotShowsTheScreenBeforeTheBreaksReport) {
  Sandbox sandbox;
  RunOptions options = Options({"NEW.FNT"}, "<Esc>");
  options.env["TULKA_SNAPSHOT"] = sandbox.Path("snapshot").string();
  const RunResult run = sandbox.Tulka(options);
  EXPECT_EQ(run.exit_code, 255);
  const std::string snapshot = testing_support::ReadFile(sandbox.Path("snapshot") / "screen.txt");
  // Waiting at the first closing question, before the report.
  EXPECT_NE(snapshot.find("Would You like to set font you've edited ???"), std::string::npos) << snapshot;
  EXPECT_EQ(snapshot.find("Runtime error"), std::string::npos) << snapshot;
  EXPECT_NE(run.DumpFile("screen.txt").find("Runtime error 255"), std::string::npos);
  for (const char* name : {"attrs.txt", "screen.png", "font.bin", "cursor.txt"})
    EXPECT_TRUE(std::filesystem::exists(sandbox.Path("snapshot") / name)) << name;
}

TEST(HeadlessRunTest, TheStateFolderKeepsTheInstalledFontBetweenRuns) {
  Sandbox sandbox;
  const std::string font = PatternFont();
  sandbox.Write("PLAIN.FNT", font);
  ASSERT_EQ(sandbox.Dornavex(Options({"PLAIN.FNT", "NATIVE.FNT"})).exit_code, 0);

  const RunResult set = sandbox.Tulka(Options({"NATIVE.FNT", "/SET"}));
  EXPECT_EQ(set.exit_code, 0);
  EXPECT_EQ(set.out, "Text mode font editor (TM), Quorvantel Software.\n\n");
  EXPECT_EQ(set.DumpFile("font.bin"), font);
  // The picture is drawn with the installed font.
  ExpectCompleteDump(set);

  const RunResult next = sandbox.Dornavex(RunOptions{});
  EXPECT_EQ(next.DumpFile("font.bin"), font);
  RunOptions elsewhere_options;
  elsewhere_options.env["TULKA_STATE_DIR"] = (sandbox.Dir() / "other-state").string();
  const RunResult elsewhere = sandbox.Dornavex(elsewhere_options);
  EXPECT_EQ(elsewhere.DumpFile("font.bin"), FontBytes(RomFont()));

  const RunResult restore = sandbox.Tulka(Options({"/DEFAULT"}));
  EXPECT_EQ(restore.exit_code, 6);
  EXPECT_EQ(restore.out, "Text mode font editor (TM), Quorvantel Software.\n\n\n");
  EXPECT_EQ(restore.DumpFile("font.bin"), FontBytes(RomFont()));
  // Mode 3 cleared the screen; the quiet report left two line ends.
  EXPECT_EQ(restore.ScreenRow(0), Padded(""));
  EXPECT_EQ(restore.DumpFile("cursor.txt"), "visible 13 14 1 3\n");
  ExpectCompleteDump(restore);

  EXPECT_EQ(sandbox.Dornavex(RunOptions{}).DumpFile("font.bin"), FontBytes(RomFont()));
}

}  // namespace
}  // namespace platform
