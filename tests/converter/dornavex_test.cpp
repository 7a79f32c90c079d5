// dornavex as a user runs it: the built program on files in a scratch folder,
// judged by its exit code, what it writes and what is left on disk.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/converter_fixtures.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Convert;
using testing_support::PatternFont;
using testing_support::ReadFile;
using testing_support::RunResult;
using testing_support::Sandbox;

constexpr size_t kHeaderBytes = 48;
constexpr size_t kGlyphBytes = 4096;
constexpr size_t kShortFormBytes = kHeaderBytes + kGlyphBytes;

const std::string kToNative = "Changing type: DOS format --> TULKA format.\n";
const std::string kToDos = "Changing type:  TULKA format --> DOS format.\n";
const std::string& kDone = testing_support::kConverterDone;
const std::string kSameFile = "The input and the output are the same file; nothing was changed.\n";
const std::string& kUsage = testing_support::kConverterUsage;

// The header bytes 0 to 46 of every native file; byte 47 is reserved.
const std::string kSignature = std::string("\x2E") + "Quorvantel Software corp. DOS Text mode font." + "\x1A";

// A native header with any reserved byte.
std::string Header(char reserved = '\0') { return kSignature + reserved; }

// The 256 glyphs of an installed 8x16 PSF1 console font: a 4-byte header
// (magic 36h 04h, mode, 16 bytes per glyph), then the glyphs.
std::optional<std::string> ConsoleFontGlyphs(const std::string& name) {
  const std::string psf = ReadFile(fs::path("/usr/share/console-cyrillic") / (name + ".psf"));
  if (psf.size() < 4 + kGlyphBytes || psf[0] != '\x36' || psf[1] != '\x04' || psf[3] != 16) {
    return std::nullopt;
  }
  return psf.substr(4, kGlyphBytes);
}

// A short-form native file holding the glyphs, whatever its reserved byte.
void ExpectNativeOf(const std::string& file, const std::string& glyphs) {
  ASSERT_EQ(file.size(), kShortFormBytes);
  EXPECT_EQ(file.substr(0, kSignature.size()), kSignature);
  EXPECT_EQ(file.substr(kHeaderBytes), glyphs);
}

// The end of a run-time error: the lines before it, the two line ends of the
// exit report, and one line "Runtime error N: ..." last.
void ExpectRunError(const RunResult& run, int code, const std::string& lines_before) {
  EXPECT_EQ(run.exit_code, code) << run.out;
  const std::string start = lines_before + "\n\nRuntime error " + std::to_string(code) + ": ";
  EXPECT_TRUE(run.out.starts_with(start)) << run.out;
  EXPECT_EQ(run.out.find('\n', start.size()), run.out.size() - 1) << run.out;
}

// What a test can tell about one entry of the scratch folder: its kind, its
// file (inode and last-write time, so that a rewrite with the same bytes
// counts), its bytes and where a link leads.
struct EntryState {
  char kind = '?';
  ino_t inode = 0;
  int64_t written_ns = 0;
  std::string content;
  std::string link;

  bool operator==(const EntryState&) const = default;
};

using FolderState = std::map<std::string, EntryState>;

EntryState StateOf(const fs::path& path) {
  struct stat info {};
  EntryState state;
  if (lstat(path.c_str(), &info) != 0) return state;
  if (S_ISDIR(info.st_mode)) {
    state.kind = 'd';  // its time moves with every file made and removed in it
    return state;
  }
  state.inode = info.st_ino;
  state.written_ns = static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  if (S_ISLNK(info.st_mode)) {
    state.kind = 'l';
    state.link = fs::read_symlink(path).string();
  } else {
    state.kind = 'f';
    state.content = ReadFile(path);
  }
  return state;
}

// Everything in the sandbox but its own state and dump folders.
FolderState Snapshot(const Sandbox& box) {
  FolderState state;
  for (auto it = fs::recursive_directory_iterator(box.Dir()); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = fs::relative(it->path(), box.Dir()).string();
    if (name == ".state" || name.starts_with(".dump")) {
      it.disable_recursion_pending();
      continue;
    }
    state[name] = StateOf(it->path());
  }
  return state;
}

// The names that came, went or changed, one a line; empty when none did.
std::string Differences(const FolderState& before, const FolderState& after) {
  std::ostringstream out;
  for (const auto& [name, state] : before) {
    const auto found = after.find(name);
    if (found == after.end()) {
      out << "gone: " << name << "\n";
    } else if (!(found->second == state)) {
      out << "changed: " << name << "\n";
    }
  }
  for (const auto& [name, state] : after) {
    if (!before.contains(name)) out << "new: " << name << "\n";
  }
  return out.str();
}

// The test name of a case of a table.
template <typename Case>
std::string NameOf(const ::testing::TestParamInfo<Case>& test) {
  return test.param.name;
}

// --- Real console fonts, there and back ---

class DornavexConsoleFontTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DornavexConsoleFontTest, GoesToNativeAndBackByteForByte) {
  const std::optional<std::string> glyphs = ConsoleFontGlyphs(GetParam());
  if (!glyphs) GTEST_SKIP() << GetParam() << " is not installed (package console-cyrillic)";
  Sandbox box;
  box.Write("font.dos", *glyphs);

  const RunResult to_native = Convert(box, {"font.dos", "font.fnt"});
  EXPECT_EQ(to_native.exit_code, 0);
  EXPECT_EQ(to_native.out, kToNative + kDone);
  ExpectNativeOf(box.Read("font.fnt"), *glyphs);

  const RunResult to_dos = Convert(box, {"font.fnt", "back.dos"});
  EXPECT_EQ(to_dos.exit_code, 0);
  EXPECT_EQ(to_dos.out, kToDos + kDone);
  EXPECT_EQ(box.Read("back.dos"), *glyphs);
}

INSTANTIATE_TEST_SUITE_P(Cyrillic, DornavexConsoleFontTest,
                         ::testing::Values("866_8x16", "CAG-8x16", "alt-antiq-8x16", "Cyr_a8x16",
                                           "UniCyr-sans-8x16"),
                         [](const ::testing::TestParamInfo<const char*>& test) {
                           std::string name = test.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(DornavexTest, TheFullFormDefaultFontLosesItsCommentBothWays) {
  const std::string full = ReadFile(testing_support::SourceDir() / "data/tulka.dat");
  ASSERT_EQ(full.size(), 4854u);
  const std::string glyphs = full.substr(kHeaderBytes, kGlyphBytes);
  Sandbox box;
  box.Write("tulka.dat", full);

  EXPECT_EQ(Convert(box, {"tulka.dat", "tulka.dos"}).out, kToDos + kDone);
  EXPECT_EQ(box.Read("tulka.dos"), glyphs);

  EXPECT_EQ(Convert(box, {"tulka.dos", "short.fnt"}).out, kToNative + kDone);
  const std::string short_form = box.Read("short.fnt");
  ExpectNativeOf(short_form, glyphs);
  EXPECT_EQ(short_form.substr(0, kSignature.size()), full.substr(0, kSignature.size()));
}

// --- Inputs of every size and header ---

struct InputCase {
  const char* name;
  std::string (*input)();
  const std::string* direction;  // the direction line, or nullptr when none comes
  int exit_code;
  std::string (*glyphs)();  // for exit code 0: the glyphs the output must hold
};

std::string Nothing() { return {}; }
std::string Pattern() { return PatternFont(); }
std::string Native() { return Header() + PatternFont(); }
std::string FirstGlyphBytesOfNative() { return Native().substr(0, kGlyphBytes); }

const InputCase kInputCases[] = {
    {"DosFont", Pattern, &kToNative, 0, Pattern},
    {"LongerDosInputGivesItsFirst4096Bytes", [] { return PatternFont() + std::string(904, 'x'); }, &kToNative,
     0, Pattern},
    {"ShortFormNative", Native, &kToDos, 0, Pattern},
    {"FullFormNative", [] { return Native() + std::string(710, 'c'); }, &kToDos, 0, Pattern},
    {"NativeLongerThanTheFullForm", [] { return Native() + std::string(3000, 'j'); }, &kToDos, 0, Pattern},
    {"ReservedHeaderByteIsIgnored", [] { return Header('\xFF') + PatternFont(); }, &kToDos, 0, Pattern},
    {"HeaderLength47IsTakenAsDos", [] { return "\x2F" + Native().substr(1); }, &kToNative, 0,
     [] { return "\x2F" + FirstGlyphBytesOfNative().substr(1); }},
    {"SignatureInOtherCaseIsTakenAsDos", [] { return Native().replace(1, 1, "q"); }, &kToNative, 0,
     [] { return FirstGlyphBytesOfNative().replace(1, 1, "q"); }},
    {"Empty", Nothing, nullptr, 100, nullptr},
    {"Under48Bytes", [] { return PatternFont().substr(0, 47); }, nullptr, 100, nullptr},
    {"Exactly48BytesOfDos", [] { return PatternFont().substr(0, 48); }, &kToNative, 100, nullptr},
    {"DosOneByteShort", [] { return PatternFont().substr(0, kGlyphBytes - 1); }, &kToNative, 100, nullptr},
    {"HeaderOnly", [] { return Header(); }, &kToDos, 100, nullptr},
    {"NativeOneByteShort", [] { return Native().substr(0, kShortFormBytes - 1); }, &kToDos, 100, nullptr},
    {"Old128GlyphNative", [] { return Header() + PatternFont().substr(0, 2048); }, &kToDos, 100, nullptr},
};

class DornavexInputTest : public ::testing::TestWithParam<InputCase> {};

// Each input once onto a new output name and once over an existing output: a
// conversion gives exactly the expected file, a failure leaves the folder as
// it was (no output made, the old one intact, no temporary file).
TEST_P(DornavexInputTest, ConvertsOrFailsLosingNothing) {
  const InputCase& c = GetParam();
  const std::string direction = c.direction != nullptr ? *c.direction : "";
  for (const bool output_existed : {false, true}) {
    SCOPED_TRACE(output_existed ? "over an existing output" : "onto a new name");
    Sandbox box;
    box.Write("input", c.input());
    if (output_existed) box.Write("output", std::string(4854, 'o'));
    const FolderState before = Snapshot(box);

    const RunResult run = Convert(box, {"input", "output"});
    if (c.exit_code != 0) {
      ExpectRunError(run, c.exit_code, direction);
      EXPECT_EQ(Differences(before, Snapshot(box)), "");
      continue;
    }
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, direction + kDone);
    EXPECT_EQ(Differences(before, Snapshot(box)), output_existed ? "changed: output\n" : "new: output\n");
    if (c.direction == &kToNative) {
      ExpectNativeOf(box.Read("output"), c.glyphs());
    } else {
      EXPECT_EQ(box.Read("output"), c.glyphs());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DornavexInputTest, ::testing::ValuesIn(kInputCases), NameOf<InputCase>);

// --- Files that cannot be read or written ---

struct FileErrorCase {
  const char* name;
  std::vector<std::string> args;
  int exit_code;
  const std::string* direction;  // a line before the failure, or nullptr
};

// Every case starts from font.dos, an existing old.fnt and a folder.
const FileErrorCase kFileErrorCases[] = {
    {"MissingInput", {"none.dos", "out.fnt"}, 2, nullptr},
    {"InputInAMissingFolder", {"nodir/none.dos", "out.fnt"}, 3, nullptr},
    {"InputIsAFolder", {"folder", "out.fnt"}, 5, nullptr},
    {"OutputIsAFolder", {"font.dos", "folder"}, 5, nullptr},
    {"OutputInAMissingFolder", {"font.dos", "nodir/out.fnt"}, 3, nullptr},
    {"ReadOnlyOutput", {"font.dos", "readonly.fnt"}, 5, nullptr},
    {"FullDisk", {"font.dos", "/dev/full"}, 101, &kToNative},
    {"FullDiskFromNative", {"old.fnt", "/dev/full"}, 101, &kToDos},
};

class DornavexFileErrorTest : public ::testing::TestWithParam<FileErrorCase> {};

TEST_P(DornavexFileErrorTest, EndsWithTheRunTimeErrorAndLosesNothing) {
  const FileErrorCase& c = GetParam();
  if (c.args[1] == "/dev/full" && !fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Sandbox box;
  box.Write("font.dos", PatternFont());
  box.Write("old.fnt", Native());
  box.Write("readonly.dos", PatternFont());
  box.Write("readonly.fnt", Native());
  // Read-only in the DOS sense (no owner write bit), which holds for root too.
  fs::permissions(box.Path("readonly.dos"), fs::perms::owner_write, fs::perm_options::remove);
  fs::permissions(box.Path("readonly.fnt"), fs::perms::owner_write, fs::perm_options::remove);
  fs::create_directory(box.Path("folder"));
  const FolderState before = Snapshot(box);

  const RunResult run = Convert(box, c.args);
  ExpectRunError(run, c.exit_code, c.direction != nullptr ? *c.direction : "");
  EXPECT_EQ(Differences(before, Snapshot(box)), "");
}

INSTANTIATE_TEST_SUITE_P(Files, DornavexFileErrorTest, ::testing::ValuesIn(kFileErrorCases),
                         NameOf<FileErrorCase>);

// An input that may only be read is only read: it converts.
TEST(DornavexTest, ReadOnlyInputConverts) {
  for (const char* output : {"out.fnt", "old.fnt"}) {
    SCOPED_TRACE(output);
    Sandbox box;
    box.Write("readonly.dos", PatternFont());
    box.Write("old.fnt", Native() + std::string(710, 'c'));
    fs::permissions(box.Path("readonly.dos"), fs::perms(0444));
    const RunResult run = Convert(box, {"readonly.dos", output});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    ExpectNativeOf(box.Read(output), PatternFont());
    EXPECT_EQ(box.Read("readonly.dos"), PatternFont());
  }
}

// A disk that fills up under a real file (the file size limit of the shell
// that starts the program), in both directions, over an old output and onto
// a new name; with the signal of the limit ignored by the shell, and with the
// signal as it comes by default.
TEST(DornavexTest, ADiskFullInTheMiddleLeavesTheOldOutputAndNoTemporaryFile) {
  struct Case {
    const char* input;
    const char* output;
    const std::string& direction;
  };
  for (const Case& c : {Case{"font.dos", "old.fnt", kToNative}, Case{"old.fnt", "font.dos", kToDos},
                        Case{"font.dos", "new.fnt", kToNative}}) {
    for (const char* trap : {"trap '' XFSZ && ", ""}) {
      SCOPED_TRACE(std::string(c.input) + " -> " + c.output + (*trap != '\0' ? ", signal ignored" : ""));
      Sandbox box;
      box.Write("font.dos", PatternFont());
      box.Write("old.fnt", Native() + std::string(710, 'c'));
      const FolderState before = Snapshot(box);
      testing_support::RunOptions options;
      // 2 blocks, 1 or 2 KB as the shell counts them: the glyph write runs out
      // of room part-way.
      options.args = {"-c", "ulimit -f 2 && " + std::string(trap) + "exec \"$0\" \"$@\"",
                      testing_support::DornavexPath().string(), c.input, c.output};
      const RunResult run = box.Run("/bin/sh", options);
      ExpectRunError(run, 101, c.direction);
      EXPECT_EQ(Differences(before, Snapshot(box)), "");
    }
  }
}

// --- Input and output that are one file ---

struct SameFileCase {
  const char* name;
  const char* input;
  const char* output;  // "@" stands for the sandbox's absolute path
};

const SameFileCase kSameFileCases[] = {
    {"SameName", "font.dos", "font.dos"},
    {"OutputInOtherLetterCase", "font.dos", "FONT.DOS"},
    {"InputInOtherLetterCase", "Font.Dos", "font.dos"},
    {"HardLink", "font.dos", "hard.dos"},
    {"SymbolicLinkAsOutput", "font.dos", "link.dos"},
    {"SymbolicLinkAsInput", "link.dos", "font.dos"},
    {"DotSlash", "./font.dos", "font.dos"},
    {"ThroughAFolderAndBack", "font.dos", "sub/../font.dos"},
    {"ThroughAFolderInOtherCase", "SUB/../FONT.DOS", "font.dos"},
    {"AbsolutePath", "font.dos", "@/font.dos"},
    {"NativeInput", "font.fnt", "FONT.FNT"},
};

class DornavexSameFileTest : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(DornavexSameFileTest, RefusesAndTouchesNothing) {
  const SameFileCase& c = GetParam();
  Sandbox box;
  box.Write("font.dos", PatternFont());
  box.Write("font.fnt", Native());
  fs::create_hard_link(box.Path("font.dos"), box.Path("hard.dos"));
  fs::create_symlink("font.dos", box.Path("link.dos"));
  fs::create_directory(box.Path("sub"));
  std::string output = c.output;
  if (output.starts_with('@')) output.replace(0, 1, box.Dir().string());
  const FolderState before = Snapshot(box);

  const RunResult run = Convert(box, {c.input, output});
  EXPECT_EQ(run.exit_code, 1);
  // The exit report's two line ends follow the message.
  EXPECT_EQ(run.out, kSameFile + "\n\n");
  EXPECT_EQ(Differences(before, Snapshot(box)), "");
}

INSTANTIATE_TEST_SUITE_P(Names, DornavexSameFileTest, ::testing::ValuesIn(kSameFileCases),
                         NameOf<SameFileCase>);

// --- Existing outputs that are replaced ---

struct ReplaceCase {
  const char* name;
  void (*setup)(const Sandbox&);
  const char* output;   // the name typed
  const char* changed;  // the one entry of the folder that must change
};

const ReplaceCase kReplaceCases[] = {
    {"ALongerFileIsCutToTheNewForm", [](const Sandbox& box) { box.Write("out.fnt", std::string(9000, 'o')); },
     "out.fnt", "out.fnt"},
    {"AFileInOtherLetterCase", [](const Sandbox& box) { box.Write("OUT.FNT", std::string(10, 'o')); },
     "out.fnt", "OUT.FNT"},
    {"TheTargetOfASymbolicLink",
     [](const Sandbox& box) {
       box.Write("target.fnt", std::string(10, 'o'));
       fs::create_symlink("target.fnt", box.Path("out.fnt"));
     },
     "out.fnt", "target.fnt"},
    // Two files that differ in letter case only are two files.
    {"AFileBesideOneOfTheSameNameButCase",
     [](const Sandbox& box) { box.Write("FONT.DOS", std::string(10, 'o')); }, "FONT.DOS", "FONT.DOS"},
};

class DornavexReplaceTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(DornavexReplaceTest, OnlyTheOutputFileChanges) {
  const ReplaceCase& c = GetParam();
  Sandbox box;
  box.Write("font.dos", PatternFont());
  c.setup(box);
  const FolderState before = Snapshot(box);

  const RunResult run = Convert(box, {"font.dos", c.output});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, kToNative + kDone);
  EXPECT_EQ(Differences(before, Snapshot(box)), std::string("changed: ") + c.changed + "\n");
  ExpectNativeOf(box.Read(c.changed), PatternFont());
}

INSTANTIATE_TEST_SUITE_P(Outputs, DornavexReplaceTest, ::testing::ValuesIn(kReplaceCases),
                         NameOf<ReplaceCase>);

// --- The command line ---

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
};

const UsageCase kUsageCases[] = {
    {"NoWords", {}},
    {"OneWord", {"font.dos"}},
    {"EmptyFirstWord", {"", "out.fnt"}},
    {"EmptySecondWord", {"font.dos", ""}},
};

class DornavexUsageTest : public ::testing::TestWithParam<UsageCase> {};

// The usage lines, then the exit report's empty line; no file is made or
// touched, the named one included.
TEST_P(DornavexUsageTest, WithoutTwoNamesShowsTheUsage) {
  Sandbox box;
  box.Write("font.dos", PatternFont());
  const FolderState before = Snapshot(box);
  const RunResult run = Convert(box, GetParam().args);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, kUsage + "\n");
  EXPECT_EQ(Differences(before, Snapshot(box)), "");
}

INSTANTIATE_TEST_SUITE_P(CommandLines, DornavexUsageTest, ::testing::ValuesIn(kUsageCases),
                         NameOf<UsageCase>);

TEST(DornavexTest, FurtherWordsAreIgnored) {
  Sandbox box;
  box.Write("font.dos", PatternFont());
  const RunResult run = Convert(box, {"font.dos", "out.fnt", "third.fnt", "/x"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, kToNative + kDone);
  EXPECT_FALSE(box.Exists("third.fnt"));
  ExpectNativeOf(box.Read("out.fnt"), PatternFont());
}

// Into a pipe, with no screen at all, the lines come out the same and plain.
TEST(DornavexTest, WritesTheSameLinesIntoAPipe) {
  Sandbox box;
  box.Write("font.dos", PatternFont());
  EXPECT_EQ(Convert(box, {"font.dos", "font.fnt"}, "plain").out, kToNative + kDone);
  EXPECT_EQ(Convert(box, {"font.fnt", "font.fnt"}, "plain").out, kSameFile + "\n\n");
  ExpectRunError(Convert(box, {"none", "out"}, "plain"), 2, "");
  EXPECT_EQ(Convert(box, {}, "plain").out, kUsage + "\n");
}

}  // namespace
