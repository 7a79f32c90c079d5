// File faults through the built programs: a full disk, read-only folders and
// media, names that lead to no regular file, a file that vanishes between the
// existence test and the open, and a default font file that fails. Each run
// ends with its exit code and run-time error line, and every file that was
// there is as it was: nothing partial, nothing left behind.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

#include "fontfile/font_types.h"
#include "tests/reliability/saved_states.h"
#include "tests/reliability/spawned_program.h"
#include "tests/support/font_fixtures.h"
#include "tests/support/program_run.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::Sandbox;
using testing_support::WriteFile;

// What a folder holds, recursively: each entry's kind and, for a file, bytes.
using FolderState = std::map<std::string, std::string>;

FolderState StateOf(const fs::path& folder) {
  FolderState state;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    const fs::file_status status = fs::symlink_status(entry.path());
    switch (status.type()) {
      case fs::file_type::regular: state[name] = "file " + ReadFile(entry.path()); break;
      case fs::file_type::directory: state[name] = "folder"; break;
      case fs::file_type::fifo: state[name] = "fifo"; break;
      case fs::file_type::socket: state[name] = "socket"; break;
      default: state[name] = "other"; break;
    }
  }
  return state;
}

// Names whose entries differ, for a readable failure.
std::string Differences(const FolderState& before, const FolderState& after) {
  std::string text;
  for (const auto& [name, what] : before) {
    const auto found = after.find(name);
    if (found == after.end())
      text += name + " is gone; ";
    else if (found->second != what)
      text += name + " changed; ";
  }
  for (const auto& [name, what] : after)
    if (before.count(name) == 0) text += name + " is new; ";
  return text;
}

// The report starts a line of its own. A run that had gone to the whole
// screen writes it out as a screen row: padded with blanks, or followed by
// what the row held before.
bool HasReportLine(const std::string& out, const std::string& line) {
  for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) {
    const bool starts_line = at == 0 || out[at - 1] == '\n';
    const size_t end = at + line.size();
    if (starts_line && end < out.size() && (out[end] == ' ' || out[end] == '\n')) return true;
  }
  return false;
}

// A line as a screen of 80 columns shows it.
std::string Wrapped(const std::string& line) {
  std::string wrapped;
  for (size_t at = 0; at < line.size(); at += 80) wrapped += (at > 0 ? "\n" : "") + line.substr(at, 80);
  return wrapped;
}

void ExpectRunError(const RunResult& run, int code, const std::string& line) {
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, code) << run.out;
  const std::string report = "Runtime error " + std::to_string(code) + ": " + line;
  // A line longer than the screen's row goes on into the next row, followed
  // by what that row held.
  const bool wrapped = report.size() > 80 && run.out.find("\n" + Wrapped(report)) != std::string::npos;
  EXPECT_TRUE(HasReportLine(run.out, report) || wrapped) << run.out;
}

// The line of a failed save of the editor's file that kept the new content.
std::string KeptLine(const std::string& what, const fs::path& kept, const std::string& name) {
  return what + ", kept as " + kept.string() + ": " + name;
}

std::string Glyphs() { return testing_support::PsfGlyphs("alt-antiq-8x16.psf"); }
// A short-form file: any write by the editor would make it the full form.
std::string ShortForm() { return testing_support::ShortFormFile(Glyphs()); }
std::string HalfFont() { return ShortForm().substr(0, fontfile::kOldFormBytes); }

// The environment that preloads the fault library into a program. A
// sanitized program is told not to insist on coming first in the load order.
std::map<std::string, std::string> WithFaultLibrary(std::map<std::string, std::string> settings) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  settings["LD_PRELOAD"] = RELIABILITY_FILE_FAULT_SHIM;
  settings["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
  return settings;
}

enum class Program { kTulka, kDornavex };

struct FaultCase {
  const char* what;
  std::map<std::string, std::string> files;  // name: bytes, written before the run
  Program program;
  std::vector<std::string> args;
  int exit_code;
  std::string error_line;  // after "Runtime error N: "
};

RunResult RunCase(const Sandbox& box, const FaultCase& c, const fs::path& cwd,
                  std::map<std::string, std::string> env = {}) {
  RunOptions options;
  options.args = c.args;
  options.keys = "<Esc><Esc><Esc><Esc>";
  options.cwd = cwd;
  options.env = std::move(env);
  return box.Run(
      c.program == Program::kTulka ? testing_support::TulkaPath() : testing_support::DornavexPath(), options);
}

// A memory file system of a few pages mounted on a folder of the sandbox,
// unmounted again at the end. Mounting needs root (CAP_SYS_ADMIN).
class SmallDisk {
 public:
  SmallDisk(const fs::path& at, const std::string& options) : at_(at) {
    fs::create_directories(at);
    if (mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      why_not_ = std::string("cannot mount a tmpfs here (") + std::strerror(errno) + "); it needs root";
    }
  }
  ~SmallDisk() {
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& WhyNot() const { return why_not_; }

  // Fills the disk with a ballast file, then frees free_pages pages of it.
  void Fill(int free_pages) const {
    const fs::path ballast = at_ / "ballast";
    {
      std::ofstream out(ballast, std::ios::binary);
      const std::string page(4096, '\x55');
      while (out.write(page.data(), static_cast<std::streamsize>(page.size()))) {
      }
    }
    const auto size = fs::file_size(ballast);
    fs::resize_file(ballast, size - std::min<uintmax_t>(size, static_cast<uintmax_t>(free_pages) * 4096));
  }

  void MakeReadOnly() const {
    ASSERT_EQ(mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr), 0)
        << std::strerror(errno);
  }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::string why_not_;
};

void WriteFiles(const fs::path& folder, const std::map<std::string, std::string>& files) {
  for (const auto& [name, bytes] : files) WriteFile(folder / name, bytes);
}

using Files = std::map<std::string, std::string>;

// The sandbox's folder "work", made with the files in it.
fs::path WorkFolderWith(const Sandbox& box, const Files& files) {
  const fs::path folder = box.Path("work");
  fs::create_directories(folder);
  WriteFiles(folder, files);
  return folder;
}

Files EditorFile() { return {{"FONT.FNT", ShortForm()}}; }
Files JoinFiles() { return {{"HALF.FNT", HalfFont()}, {"FULL.FNT", ShortForm()}}; }

// The disk is full, or has room for a page but not for the whole file: the
// write fails, the temporary file goes, and the old file stays.
TEST(FullDiskTest, WritesFailWithError101AndTheOldFilesStay) {
  // An editor's save keeps its content in the state folder (the disk takes
  // no copy either), and the line names it.
  struct Case {
    FaultCase fault;
    int free_pages;
    const char* kept = nullptr;
  };
  const std::map<std::string, std::string> to_native = {{"font.dos", Glyphs()}, {"font.out", ShortForm()}};
  const std::vector<std::string> join = {"/Join", "HALF.FNT", "FULL.FNT"};
  const Case cases[] = {
      {{"editor, existing file", EditorFile(), Program::kTulka, {"FONT.FNT"}, 101, "FONT.FNT"},
       0,
       "FONT.FNT.saved"},
      {{"editor, existing file", EditorFile(), Program::kTulka, {"FONT.FNT"}, 101, "FONT.FNT"},
       1,
       "FONT.FNT.saved"},
      {{"editor, new file", {}, Program::kTulka, {"NEW.FNT"}, 101, "NEW.FNT"}, 0, "NEW.FNT.saved"},
      {{"join", JoinFiles(), Program::kTulka, join, 101, "cannot write FULL.FNT"}, 0},
      {{"join", JoinFiles(), Program::kTulka, join, 101, "cannot write FULL.FNT"}, 1},
      {{"converter to native",
        to_native,
        Program::kDornavex,
        {"font.dos", "font.out"},
        101,
        "cannot write font.out"},
       0},
      {{"converter to native",
        to_native,
        Program::kDornavex,
        {"font.dos", "font.out"},
        101,
        "cannot write font.out"},
       1},
      {{"converter to DOS",
        {{"font.fnt", ShortForm()}, {"font.out", Glyphs()}},
        Program::kDornavex,
        {"font.fnt", "font.out"},
        101,
        "cannot write font.out"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fault.what) + ", pages free: " + std::to_string(c.free_pages));
    Sandbox box;
    SmallDisk disk(box.Path("disk"), "size=64k");
    if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
    WriteFiles(box.Path("disk"), c.fault.files);
    disk.Fill(c.free_pages);
    const FolderState before = StateOf(box.Path("disk"));
    const RunResult run = RunCase(box, c.fault, box.Path("disk"));
    if (c.kept == nullptr) {
      ExpectRunError(run, c.fault.exit_code, c.fault.error_line);
    } else {
      const fs::path kept = box.StateDir() / c.kept;
      ExpectRunError(run, c.fault.exit_code, KeptLine("cannot write", kept, c.fault.error_line));
      EXPECT_TRUE(IsWholeNativeFile(ReadFile(kept))) << "the save kept in the state folder";
    }
    EXPECT_EQ(Differences(before, StateOf(box.Path("disk"))), "");
  }
}

// No inode is left for the temporary file: the editor's file is to be
// rewritten in place, which has no room for its safety copy either; the save
// is kept in the state folder.
TEST(FullDiskTest, NoRoomForANewFileIsError101AndTheSaveIsKept) {
  Sandbox box;
  // The root folder and FONT.FNT take the two inodes.
  SmallDisk disk(box.Path("disk"), "size=64k,nr_inodes=2");
  if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
  WriteFiles(box.Path("disk"), EditorFile());
  const FolderState before = StateOf(box.Path("disk"));
  const fs::path kept = box.StateDir() / "FONT.FNT.saved";
  const FaultCase c{"editor",     EditorFile(), Program::kTulka,
                    {"FONT.FNT"}, 101,          KeptLine("cannot create a safety copy of", kept, "FONT.FNT")};
  ExpectRunError(RunCase(box, c, box.Path("disk")), c.exit_code, c.error_line);
  EXPECT_TRUE(IsWholeNativeFile(ReadFile(kept)));
  EXPECT_EQ(Differences(before, StateOf(box.Path("disk"))), "");
}

// The disk fills up in the middle of the third save of a run: the file holds
// the second save, whole. With a second link each save rewrites the file in
// place behind a safety copy; the third save's own write is cut short, and
// putting the old content back fails on the full disk too: the file is torn
// then, but the safety copy beside it is the second save, whole, and stays.
TEST(FullDiskTest, DiskFullDuringALaterSaveKeepsTheSaveBefore) {
  const std::string original =
      testing_support::FullFormFile(Glyphs(), testing_support::CommentBytes({"a later save fails"}));
  for (const bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "in place" : "by rename");
    Sandbox box;
    fs::create_directories(box.Path("disk"));
    WriteFile(box.Path("disk/FONT.FNT"), original);
    if (in_place) fs::create_hard_link(box.Path("disk/FONT.FNT"), box.Path("disk/LINK.FNT"));
    RunOptions options;
    options.args = {"FONT.FNT"};
    options.keys = InvertAndSaveKeys(3);
    options.cwd = box.Path("disk");
    // The entry save and two saves fit (each in place also writes its safety
    // copy), the third is cut short; in place, after its safety copy.
    const long long room = (in_place ? 7 : 3) * fontfile::kFullFormBytes + 1000;
    options.env = WithFaultLibrary({{"RELIABILITY_DISK_DIR", fs::canonical(box.Path("disk")).string()},
                                    {"RELIABILITY_DISK_FULL_AFTER", std::to_string(room)}});
    const RunResult run = box.Tulka(options);
    ExpectRunError(run, 101, KeptLine("cannot write", box.StateDir() / "FONT.FNT.saved", "FONT.FNT"));
    EXPECT_TRUE(ReadFile(box.StateDir() / "FONT.FNT.saved") == SavedState(original, 3))
        << "the third save, kept";
    const std::vector<std::string> left = TemporaryFiles(box.Path("disk"));
    if (!in_place) {
      EXPECT_TRUE(ReadFile(box.Path("disk/FONT.FNT")) == SavedState(original, 2))
          << "the file is not the second save";
      EXPECT_EQ(left, std::vector<std::string>{});
      continue;
    }
    EXPECT_TRUE(fs::equivalent(box.Path("disk/FONT.FNT"), box.Path("disk/LINK.FNT")));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0].find(".FONT.FNT.tulka-old-"), std::string::npos) << left[0];
    EXPECT_TRUE(ReadFile(box.Path("disk") / left[0]) == SavedState(original, 2)) << "the safety copy";
  }
}

// The medium fails when the new file is flushed to it: the run ends with a
// hardware failure, and the old file stays.
TEST(HardwareFailureTest, AFailedFlushIsError162AndTheOldFileStays) {
  const FaultCase cases[] = {
      // Every flush in the folder fails: the copy is kept in the state folder.
      {"editor",
       EditorFile(),
       Program::kTulka,
       {"FONT.FNT"},
       162,
       "cannot write, kept as STATE/FONT.FNT.saved: FONT.FNT"},
      {"join", JoinFiles(), Program::kTulka, {"/Join", "HALF.FNT", "FULL.FNT"}, 162, "cannot write FULL.FNT"},
      {"converter",
       {{"font.dos", Glyphs()}, {"font.out", ShortForm()}},
       Program::kDornavex,
       {"font.dos", "font.out"},
       162,
       "cannot write font.out"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    const fs::path folder = WorkFolderWith(box, c.files);
    const FolderState before = StateOf(folder);
    const RunResult run = RunCase(box, c, folder,
                                  WithFaultLibrary({{"RELIABILITY_DISK_DIR", fs::canonical(folder).string()},
                                                    {"RELIABILITY_FLUSH_FAILS", "1"}}));
    std::string line = c.error_line;
    if (const size_t state = line.find("STATE"); state != std::string::npos) {
      line.replace(state, 5, box.StateDir().string());
      EXPECT_TRUE(IsWholeNativeFile(ReadFile(box.StateDir() / "FONT.FNT.saved")));
    }
    ExpectRunError(run, c.exit_code, line);
    EXPECT_EQ(Differences(before, StateOf(folder)), "");
  }
}

// What a program traced by strace runs with: a sanitized one without the
// leak checker, which does not work under ptrace.
std::map<std::string, std::string> TracedEnvironment() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {{"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0"}};
}

// A save of the editor's file that fails at its flush or its rename (the
// faults injected by strace at the given call) leaves the file as the save
// before left it and keeps the edited font beside it in FONT.FNT.saved,
// named in the run-time error line.
TEST(HardwareFailureTest, AFailedSaveKeepsTheEditedFontBesideTheFile) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  struct Case {
    const char* fault;  // the call after the entry save's (a flush of the file, one of its folder)
    const char* what;
  };
  const Case cases[] = {
      {"trace=fsync -e inject=fsync:error=EIO:when=3", "cannot write"},
      {"trace=rename -e inject=rename:error=EXDEV:when=2", "cannot create"},
  };
  const std::string original =
      testing_support::FullFormFile(Glyphs(), testing_support::CommentBytes({"a failed save"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    Sandbox box;
    const fs::path folder = WorkFolderWith(box, {{"FONT.FNT", original}});
    RunOptions options;
    options.args = {"-f", "-o", "/dev/null", "-e"};
    const std::string fault = c.fault;
    options.args.push_back(fault.substr(0, fault.find(' ')));
    options.args.push_back("-e");
    options.args.push_back(fault.substr(fault.rfind(' ') + 1));
    options.args.push_back(testing_support::TulkaPath().string());
    options.args.push_back("FONT.FNT");
    options.keys = InvertAndSaveKeys(2);
    options.cwd = folder;
    options.env = TracedEnvironment();
    const RunResult run = box.Run("/usr/bin/strace", options);
    ExpectRunError(run, 162, KeptLine(c.what, "FONT.FNT.saved", "FONT.FNT"));
    EXPECT_TRUE(ReadFile(folder / "FONT.FNT") == original) << "the file as the entry save left it";
    EXPECT_TRUE(ReadFile(folder / "FONT.FNT.saved") == SavedState(original, 1)) << "the edited font";
    EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{});
  }
}

// The folder's flush fails after the new file was renamed into place: the
// file is replaced, its own content flushed, and the run does not report a
// failed write.
TEST(HardwareFailureTest, AFailedFolderFlushAfterTheRenameIsNoFailedWrite) {
  struct Case {
    const char* what;
    Files files;
    Program program;
    std::vector<std::string> args;
    const char* written;
  };
  const Case cases[] = {
      {"join", JoinFiles(), Program::kTulka, {"/Join", "HALF.FNT", "FULL.FNT"}, "FULL.FNT"},
      {"converter",
       {{"font.dos", Glyphs()}, {"font.out", ShortForm() + "old"}},
       Program::kDornavex,
       {"font.dos", "font.out"},
       "font.out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    const fs::path folder = WorkFolderWith(box, c.files);
    const std::string old = ReadFile(folder / c.written);
    const RunResult run = RunCase(box, {c.what, c.files, c.program, c.args, 0, ""}, folder,
                                  WithFaultLibrary({{"RELIABILITY_DISK_DIR", fs::canonical(folder).string()},
                                                    {"RELIABILITY_FOLDER_FLUSH_FAILS", "1"}}));
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.out.find("Runtime error"), std::string::npos) << run.out;
    EXPECT_NE(ReadFile(folder / c.written), old);
    EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{});
  }
}

// A folder without write permission (the DOS read-only attribute, which holds
// for root too) takes no new file, and a medium mounted read-only takes
// nothing. (An existing file in a read-only folder is rewritten in place: the
// multi-user tests.)
TEST(ReadOnlyTest, NothingIsWrittenAndTheRunSaysWhy) {
  struct Case {
    FaultCase fault;
    bool read_only_medium;  // else a read-only folder
  };
  const Case cases[] = {
      {{"editor, new file in a read-only folder",
        {},
        Program::kTulka,
        {"NEW.FNT"},
        5,
        "cannot create NEW.FNT"},
       false},
      {{"converter, output in a read-only folder",
        {{"font.dos", Glyphs()}},
        Program::kDornavex,
        {"font.dos", "font.out"},
        5,
        "cannot create font.out"},
       false},
      {{"editor, file on a read-only medium",
        EditorFile(),
        Program::kTulka,
        {"FONT.FNT"},
        150,
        "cannot open FONT.FNT"},
       true},
      {{"editor, new file on a read-only medium",
        {},
        Program::kTulka,
        {"NEW.FNT"},
        150,
        "cannot create NEW.FNT"},
       true},
      {{"join on a read-only medium",
        JoinFiles(),
        Program::kTulka,
        {"/Join", "HALF.FNT", "FULL.FNT"},
        150,
        "cannot open FULL.FNT"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault.what);
    Sandbox box;
    const fs::path folder = box.Path("media");
    std::unique_ptr<SmallDisk> disk;
    if (c.read_only_medium) {
      disk = std::make_unique<SmallDisk>(folder, "size=64k");
      if (!disk->Mounted()) GTEST_SKIP() << disk->WhyNot();
    }
    fs::create_directories(folder);
    WriteFiles(folder, c.fault.files);
    if (disk) {
      disk->MakeReadOnly();
    } else {
      fs::permissions(folder, fs::perms(0555));
    }
    const FolderState before = StateOf(folder);
    ExpectRunError(RunCase(box, c.fault, folder), c.fault.exit_code, c.fault.error_line);
    EXPECT_EQ(Differences(before, StateOf(folder)), "");
  }
}

// A FIFO or a socket where a font file should be (a folder is in the
// command-line and converter tests): refused as access
// denied, and left as it is.
TEST(NotAFileTest, NamesThatLeadToNoRegularFileAreAccessDenied) {
  enum class Kind { kFifo, kSocket };
  struct Case {
    FaultCase fault;
    std::string name;
    Kind kind;
  };
  const Case cases[] = {
      {{"editor, FIFO", {}, Program::kTulka, {"FONT.FNT"}, 5, "cannot open FONT.FNT"},
       "FONT.FNT",
       Kind::kFifo},
      {{"editor, socket", {}, Program::kTulka, {"FONT.FNT"}, 5, "cannot open FONT.FNT"},
       "FONT.FNT",
       Kind::kSocket},
      {{"join, FIFO as the 256-glyph file",
        {{"HALF.FNT", HalfFont()}},
        Program::kTulka,
        {"/Join", "HALF.FNT", "FULL.FNT"},
        5,
        "cannot open FULL.FNT"},
       "FULL.FNT",
       Kind::kFifo},
      {{"converter, FIFO as the input",
        {},
        Program::kDornavex,
        {"font.in", "font.out"},
        5,
        "cannot open font.in"},
       "font.in",
       Kind::kFifo},
      {{"converter, FIFO as the output",
        {{"font.in", Glyphs()}},
        Program::kDornavex,
        {"font.in", "font.out"},
        5,
        "cannot create font.out"},
       "font.out",
       Kind::kFifo},
      {{"converter, socket as the output",
        {{"font.in", Glyphs()}},
        Program::kDornavex,
        {"font.in", "font.out"},
        5,
        "cannot create font.out"},
       "font.out",
       Kind::kSocket},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault.what);
    Sandbox box;
    const fs::path folder = box.Path("work");
    fs::create_directories(folder);
    WriteFiles(folder, c.fault.files);
    const fs::path path = folder / c.name;
    int socket_fd = -1;
    switch (c.kind) {
      case Kind::kFifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
      case Kind::kSocket: {
        socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.string().size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.string().size() + 1);
        ASSERT_EQ(bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
            << std::strerror(errno);
        break;
      }
    }
    const FolderState before = StateOf(folder);
    ExpectRunError(RunCase(box, c.fault, folder), c.fault.exit_code, c.fault.error_line);
    EXPECT_EQ(Differences(before, StateOf(folder)), "");
    if (socket_fd >= 0) close(socket_fd);
  }
}

// The file is there when the program looks for it and gone, or something
// else, when it opens it: the preloaded fault library takes it away at the
// open.
TEST(VanishingFileTest, AFileGoneBetweenTheTestAndTheOpenIsReported) {
  struct Case {
    FaultCase fault;
    std::string vanishing;
    std::string left_as;  // "gone", "folder" or "fifo"
  };
  const Case cases[] = {
      {{"editor, file gone", EditorFile(), Program::kTulka, {"FONT.FNT"}, 2, "cannot open FONT.FNT"},
       "FONT.FNT",
       "gone"},
      {{"editor, a folder in its place",
        EditorFile(),
        Program::kTulka,
        {"FONT.FNT"},
        5,
        "cannot open FONT.FNT"},
       "FONT.FNT",
       "folder"},
      {{"editor, a FIFO in its place",
        EditorFile(),
        Program::kTulka,
        {"FONT.FNT"},
        5,
        "cannot open FONT.FNT"},
       "FONT.FNT",
       "fifo"},
      {{"join, 128-glyph file gone",
        JoinFiles(),
        Program::kTulka,
        {"/Join", "HALF.FNT", "FULL.FNT"},
        2,
        "cannot open HALF.FNT"},
       "HALF.FNT",
       "gone"},
      {{"converter, input gone",
        {{"font.in", Glyphs()}, {"font.out", ShortForm()}},
        Program::kDornavex,
        {"font.in", "font.out"},
        2,
        "cannot open font.in"},
       "font.in",
       "gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault.what);
    Sandbox box;
    const fs::path folder = box.Path("work");
    fs::create_directories(folder);
    WriteFiles(folder, c.fault.files);
    FolderState expected = StateOf(folder);
    if (c.left_as == "gone") {
      expected.erase(c.vanishing);
    } else {
      expected[c.vanishing] = c.left_as;
    }
    const RunResult run = RunCase(
        box, c.fault, folder,
        WithFaultLibrary({{"RELIABILITY_VANISH", c.vanishing}, {"RELIABILITY_VANISH_AS", c.left_as}}));
    ExpectRunError(run, c.fault.exit_code, c.fault.error_line);
    EXPECT_EQ(Differences(expected, StateOf(folder)), "");
  }
}

// The editor copied as bin/myedit, whose default font file is bin/myedit.dat.
class DefaultFontFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(box_.Path("bin"));
    fs::create_directories(box_.Path("work"));
    fs::copy_file(testing_support::TulkaPath(), box_.Path("bin/myedit"));
    default_font_ = fs::canonical(box_.Path("bin")) / "myedit.dat";
  }

  RunResult RunEditor(std::vector<std::string> args, std::string keys,
                      std::map<std::string, std::string> env = {}) const {
    RunOptions options;
    options.args = std::move(args);
    options.keys = std::move(keys);
    options.cwd = box_.Path("work");
    options.env = std::move(env);
    return box_.Run(box_.Path("bin/myedit"), options);
  }

  Sandbox box_;
  fs::path default_font_;
};

TEST_F(DefaultFontFaultTest, ADefaultFontFileThatIsNoFileIsAccessDenied) {
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "FIFO" : "folder");
    fs::remove_all(default_font_);
    if (fifo) {
      ASSERT_EQ(mkfifo(default_font_.c_str(), 0644), 0);
    } else {
      fs::create_directory(default_font_);
    }
    const RunResult run = RunEditor({"NEW.FNT"}, "<Esc>");
    ExpectRunError(run, 5, "cannot open " + default_font_.string());
    EXPECT_FALSE(fs::exists(box_.Path("work/NEW.FNT")));
  }
}

TEST_F(DefaultFontFaultTest, ADefaultFontFileGoneAtTheOpenIsFileNotFound) {
  WriteFile(default_font_, ReadFile(testing_support::BinaryDir() / "tulka.dat"));
  const RunResult run =
      RunEditor({"NEW.FNT"}, "<Esc>", WithFaultLibrary({{"RELIABILITY_VANISH", "myedit.dat"}}));
  ExpectRunError(run, 2, "cannot open " + default_font_.string());
  EXPECT_FALSE(fs::exists(box_.Path("work/NEW.FNT")));
}

// An existing file needs no default font until the closing dialogue installs
// it: that load fails, the dialogue goes on to its last question, and the
// run ends with the load's error after it; not saving there keeps the run's
// last save.
TEST_F(DefaultFontFaultTest, MissingWhenTheClosingDialogueLoadsItKeepsTheLastSave) {
  const std::string original =
      testing_support::FullFormFile(Glyphs(), testing_support::CommentBytes({"closing dialogue"}));
  WriteFile(box_.Path("work/FONT.FNT"), original);
  // One save, Esc, "No, load the default font", no comment, no save.
  const RunResult run =
      RunEditor({"FONT.FNT"}, InvertAndSaveKeys(1) + "<Esc><Down><Enter><Down><Enter><Down><Enter>");
  ExpectRunError(run, 2, "cannot open " + default_font_.string());
  EXPECT_TRUE(ReadFile(box_.Path("work/FONT.FNT")) == SavedState(original, 1));
  EXPECT_EQ(TemporaryFiles(box_.Path("work")), std::vector<std::string>{});
}

// Started with standard output, or all three standard streams, closed (as
// "prog >&-" or a careless service starts it): the first file a program opens
// would take the free descriptor, and what the program writes to the screen
// would go into that file. The files hold what the run wrote to them, nothing
// else.
TEST(ClosedStreamsTest, WhatAProgramWritesToTheScreenNeverGoesIntoAFile) {
  const std::string original =
      testing_support::FullFormFile(Glyphs(), testing_support::CommentBytes({"closed streams"}));
  const std::string other = testing_support::PsfGlyphs("Cyr_a8x16.psf");
  const std::string joined = testing_support::ShortFormFile(Glyphs().substr(0, fontfile::kHalfFontBytes) +
                                                            other.substr(0, fontfile::kHalfFontBytes));
  struct Case {
    const char* what;
    Program program;
    std::vector<std::string> args;
    std::string keys;
    std::map<std::string, std::string> before, after;  // the files before and after the run
    int exit_code;
  };
  const Case cases[] = {
      // The run ends when the keys are used up: the screen's rows and the
      // report are written out at its end.
      {"editor",
       Program::kTulka,
       {"FONT.FNT"},
       InvertAndSaveKeys(1),
       {{"FONT.FNT", original}},
       {{"FONT.FNT", SavedState(original, 1)}},
       255},
      {"converter",
       Program::kDornavex,
       {"font.dos", "font.fnt"},
       "",
       {{"font.dos", Glyphs()}},
       {{"font.dos", Glyphs()}, {"font.fnt", ShortForm()}},
       0},
      {"join",
       Program::kTulka,
       {"/Join", "HALF.FNT", "FULL.FNT"},
       "",
       {{"HALF.FNT", testing_support::ShortFormFile(other).substr(0, fontfile::kOldFormBytes)},
        {"FULL.FNT", ShortForm()}},
       {{"HALF.FNT", testing_support::ShortFormFile(other).substr(0, fontfile::kOldFormBytes)},
        {"FULL.FNT", joined}},
       0},
  };
  for (const Case& c : cases) {
    for (const std::vector<int>& closed : {std::vector<int>{1}, std::vector<int>{0, 1, 2}}) {
      SCOPED_TRACE(std::string(c.what) + (closed.size() == 1 ? ", output closed" : ", all three closed"));
      Sandbox box;
      const fs::path folder = box.Path("work");
      fs::create_directories(folder);
      WriteFiles(folder, c.before);
      Launch launch;
      launch.program =
          c.program == Program::kTulka ? testing_support::TulkaPath() : testing_support::DornavexPath();
      launch.args = c.args;
      launch.keys = c.keys;
      launch.cwd = folder;
      launch.state_dir = box.StateDir();
      launch.closed = closed;
      SpawnedProgram program(launch);
      const Ending ending = program.Wait(std::chrono::seconds(30));
      EXPECT_TRUE(ending.exited && ending.exit_code == c.exit_code)
          << "exit " << ending.exit_code << ", signal " << ending.signal;
      FolderState expected;
      for (const auto& [name, bytes] : c.after) expected[name] = "file " + bytes;
      EXPECT_EQ(Differences(expected, StateOf(folder)), "");
    }
  }
}

}  // namespace
}  // namespace reliability
