// The programs as users of a shared machine meet them: run as real other
// users (unused ids, switched to in the child), in folders of several owners
// and a shared sticky folder, from an installed copy too. Each case checks the
// exit code, the lines written and every file's bytes, inode, owner, group,
// mode and link count.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fontfile/font_types.h"
#include "tests/reliability/saved_states.h"
#include "tests/reliability/spawned_program.h"
#include "tests/support/converter_fixtures.h"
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

const std::string kToNative = "Changing type: DOS format --> TULKA format.\n";

// What a test can tell about one name: the entry itself, not where a link
// leads.
struct Facts {
  bool exists = false;
  std::string bytes;  // of a regular file; a link's target path
  ino_t inode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;  // type and permission bits
  nlink_t links = 0;

  bool operator==(const Facts&) const = default;
};

Facts FactsOf(const fs::path& path) {
  Facts facts;
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return facts;
  facts = {true, "", info.st_ino, info.st_uid, info.st_gid, info.st_mode, info.st_nlink};
  if (S_ISREG(info.st_mode)) facts.bytes = ReadFile(path);
  if (S_ISLNK(info.st_mode)) facts.bytes = fs::read_symlink(path).string();
  return facts;
}

std::ostream& operator<<(std::ostream& out, const Facts& facts) {
  if (!facts.exists) return out << "(none)";
  return out << "inode " << facts.inode << ", " << facts.owner << ":" << facts.group << ", mode " << std::oct
             << facts.mode << std::dec << ", " << facts.links << " links, " << facts.bytes.size() << " bytes";
}

struct User {
  uid_t uid;
  gid_t gid;
  std::vector<unsigned> groups;
};

// An id that names no user and no group on this machine.
unsigned UnusedId(unsigned from) {
  for (unsigned id = from;; ++id) {
    if (getpwuid(id) == nullptr && getgrgid(id) == nullptr) return id;
  }
}

void Own(const fs::path& path, const User& user, mode_t mode) {
  ASSERT_EQ(lchown(path.c_str(), user.uid, user.gid), 0) << path;
  if (!fs::is_symlink(path)) {
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
  }
}

// The programs as other users run them: a copy root installed, once for the
// test program, under a prefix with a blank in its name that every user can
// reach. The build itself may lie where only root can enter (a clone in a
// private temporary folder).
struct InstalledCopy {
  InstalledCopy() : prefix(box.Path("any prefix")) {
    fs::permissions(box.Dir(), fs::perms(0755));
    RunOptions options;
    options.args = {"-c", "cmake --install \"$0\" --prefix \"$1\" >/dev/null",
                    testing_support::BinaryDir().string(), prefix.string()};
    install = box.Run("/bin/sh", options);
  }

  Sandbox box;
  fs::path prefix;
  RunResult install;
};

const InstalledCopy& Installed() {
  static const InstalledCopy copy;
  return copy;
}

class MultiUserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "running the programs as other users needs root";
    ASSERT_EQ(Installed().install.exit_code, 0) << Installed().install.err;
    const unsigned base = 61000 + static_cast<unsigned>(getpid() % 1000) * 4;
    const unsigned alice = UnusedId(base);
    const unsigned bob = UnusedId(alice + 1);
    alice_ = {alice, alice, {}};
    // Bob is in Alice's group: he may write her group-writable files.
    bob_ = {bob, bob, {alice}};
    fs::permissions(box_.Dir(), fs::perms(0755));
    glyphs_ = testing_support::PsfGlyphs("alt-antiq-8x16.psf");
    // The input of the conversions: root's, readable by everyone.
    box_.Write("font.dos", glyphs_);
    for (const User* user : {&alice_, &bob_}) {
      const fs::path state = StateOf(*user);
      fs::create_directories(state);
      Own(state, *user, 0700);
    }
  }

  static fs::path Tulka() { return Installed().prefix / "bin/tulka"; }
  static fs::path Dornavex() { return Installed().prefix / "bin/dornavex"; }

  fs::path StateOf(const User& user) const { return box_.Path("state-" + std::to_string(user.uid)); }

  fs::path Folder(const std::string& name, const User& owner, mode_t mode) const {
    fs::create_directories(box_.Path(name));
    Own(box_.Path(name), owner, mode);
    return box_.Path(name);
  }

  void Put(const std::string& name, const std::string& bytes, const User& owner, mode_t mode) const {
    box_.Write(name, bytes);
    Own(box_.Path(name), owner, mode);
  }

  RunResult RunAs(const User& user, const fs::path& program, std::vector<std::string> args,
                  std::string keys = "", std::map<std::string, std::string> env = {}) const {
    RunOptions options;
    options.args = std::move(args);
    options.keys = std::move(keys);
    options.env = std::move(env);
    if (options.env.count("TULKA_STATE_DIR") == 0) options.env["TULKA_STATE_DIR"] = StateOf(user).string();
    return box_.Run(program, std::move(options),
                    {static_cast<int>(user.uid), static_cast<int>(user.gid), user.groups});
  }

  Sandbox box_;
  User root_{0, 0, {}};
  User alice_{}, bob_{};
  std::string glyphs_;
};

// --- Saves that keep the file as its owner had it ---

enum class Who { kRoot, kAlice, kBob };

struct SaveCase {
  const char* what;
  Who writer;
  mode_t mode;         // of Alice's file
  const char* folder;  // "alice" (hers, 0755), "sticky" (root's, 1777), "closed" (root's, 0555)
  bool second_link;
  bool same_inode;  // rewritten in place
};

const SaveCase kSaveCases[] = {
    {"her own file: replaced by rename", Who::kAlice, 0640, "alice", false, false},
    {"her own setuid file: replaced by rename, the bit kept", Who::kAlice, 04755, "alice", false, false},
    {"her own file with a second link: in place", Who::kAlice, 0640, "alice", true, true},
    {"her file in a folder she cannot write: in place", Who::kAlice, 0644, "closed", false, true},
    {"her file, written by root: in place, still hers", Who::kRoot, 0644, "alice", false, true},
    {"her setuid file, written by root: still hers", Who::kRoot, 04755, "alice", false, true},
    {"her group-writable file, written by Bob in a sticky folder", Who::kBob, 0664, "sticky", false, true},
};

TEST_F(MultiUserTest, SavesKeepOwnerGroupModeAndLinks) {
  for (const SaveCase& c : kSaveCases) {
    SCOPED_TRACE(c.what);
    const std::string folder = std::string(c.folder) + std::to_string(&c - kSaveCases);
    if (std::string(c.folder) == "alice") Folder(folder, alice_, 0755);
    if (std::string(c.folder) == "sticky") Folder(folder, root_, 01777);
    if (std::string(c.folder) == "closed") Folder(folder, root_, 0755);
    const std::string name = folder + "/font.fnt";
    Put(name, std::string(4854, 'o'), alice_, c.mode);
    if (c.second_link) fs::create_hard_link(box_.Path(name), box_.Path(folder + "/link.fnt"));
    if (std::string(c.folder) == "closed") Own(box_.Path(folder), root_, 0555);
    const Facts before = FactsOf(box_.Path(name));
    const User& writer = c.writer == Who::kRoot ? root_ : c.writer == Who::kAlice ? alice_ : bob_;

    const RunResult run = RunAs(writer, Dornavex(), {"font.dos", name});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.out, kToNative + testing_support::kConverterDone);
    EXPECT_EQ(run.err, "");
    Facts expected = before;
    expected.bytes = testing_support::ShortFormFile(glyphs_);
    const Facts after = FactsOf(box_.Path(name));
    if (!c.same_inode) expected.inode = after.inode;
    EXPECT_EQ(after, expected) << "before: " << before;
    if (c.second_link) {
      EXPECT_EQ(FactsOf(box_.Path(folder + "/link.fnt")), after);
    }
    // Nothing beside the file, nothing left in the writer's state folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(box_.Path(folder)), fs::directory_iterator()),
              c.second_link ? 2 : 1);
    if (&writer != &root_) {
      EXPECT_TRUE(fs::is_empty(StateOf(writer)));
    }
  }
}

// The editor, run by root on Alice's font (as an administrator fixing it):
// the font stays hers.
TEST_F(MultiUserTest, RootEditingAUsersFontLeavesItHers) {
  Folder("alice", alice_, 0755);
  const std::string original =
      testing_support::FullFormFile(glyphs_, testing_support::CommentBytes({"hers"}));
  Put("alice/FONT.FNT", original, alice_, 0600);
  const Facts before = FactsOf(box_.Path("alice/FONT.FNT"));
  // Invert glyph 128, keep it, save, leave without saving again.
  const RunResult run =
      RunAs(root_, Tulka(), {"alice/FONT.FNT", "/S", "/N"}, "<Enter><Tab><Enter>*<Esc><Down><Enter>");
  EXPECT_EQ(run.exit_code, 0) << run.out;
  const Facts after = FactsOf(box_.Path("alice/FONT.FNT"));
  EXPECT_NE(after.bytes, before.bytes);
  EXPECT_EQ(after.bytes.size(), before.bytes.size());
  Facts expected = before;
  expected.bytes = after.bytes;
  EXPECT_EQ(after, expected) << "before: " << before;
}

// Bob plants a link in the shared sticky folder to a file of Alice's. The
// kernel decides whether Alice's conversion follows it (fs.protected_symlinks
// refuses a link of another owner there); the programs never follow a link
// by hand, so the link stays a link either way.
TEST_F(MultiUserTest, APlantedLinkInAStickyFolderIsFollowedOnlyAsTheKernelAllows) {
  Folder("shared", root_, 01777);
  Folder("alice", alice_, 0700);
  Put("alice/secret.fnt", std::string(4144, 's'), alice_, 0600);
  fs::create_symlink(box_.Path("alice/secret.fnt"), box_.Path("shared/out.fnt"));
  Own(box_.Path("shared/out.fnt"), bob_, 0);
  const Facts secret = FactsOf(box_.Path("alice/secret.fnt"));
  const Facts link = FactsOf(box_.Path("shared/out.fnt"));

  const RunResult run = RunAs(alice_, Dornavex(), {"font.dos", "shared/out.fnt"});
  EXPECT_EQ(FactsOf(box_.Path("shared/out.fnt")), link) << "the link itself";
  Facts expected = secret;
  if (ReadFile("/proc/sys/fs/protected_symlinks").starts_with("1")) {
    EXPECT_EQ(run.exit_code, 5) << run.out;
    EXPECT_NE(run.out.find("Runtime error 5: cannot create shared/out.fnt"), std::string::npos) << run.out;
  } else {
    EXPECT_EQ(run.exit_code, 0) << run.out;
    expected.bytes = testing_support::ShortFormFile(glyphs_);
  }
  EXPECT_EQ(FactsOf(box_.Path("alice/secret.fnt")), expected) << "the link's target";
}

// A folder Alice may write and enter but not list: her font is found all the
// same, and the editor starts from it, not from the default font.
TEST_F(MultiUserTest, AnExistingFontInAFolderThatCannotBeListedIsFound) {
  Folder("alice", alice_, 0755);
  const std::string original =
      testing_support::FullFormFile(glyphs_, testing_support::CommentBytes({"mine"}));
  Put("alice/FONT.FNT", original, alice_, 0644);
  Own(box_.Path("alice"), alice_, 0300);
  const RunResult run = RunAs(alice_, Tulka(), {"alice/FONT.FNT"}, "<Esc>");
  EXPECT_EQ(run.exit_code, 255) << run.out;
  EXPECT_TRUE(run.DumpFile("font.bin") == glyphs_) << "the installed font is the file's";
  EXPECT_TRUE(ReadFile(box_.Path("alice/FONT.FNT")) == original) << "the entry save wrote the same font";
}

// --- The state file of the font left installed ---

struct StateCase {
  const char* what;
  std::map<std::string, std::string> env;  // "@" stands for the sandbox
  const char* line;                        // on standard error; "" none
  const char* kept;                        // the state file written, or nullptr
};

TEST_F(MultiUserTest, TheStateFileIsPrivateAndItsFailuresAreOneLine) {
  Folder("alice", alice_, 0755);
  Put("alice/FONT.FNT", testing_support::ShortFormFile(glyphs_), alice_, 0644);
  Folder("home", alice_, 0755);
  Folder("bobs", bob_, 0777);
  Put("alice/afile", "", alice_, 0644);
  const StateCase cases[] = {
      {"a new folder under HOME",
       {{"TULKA_STATE_DIR", ""}, {"XDG_STATE_HOME", ""}, {"HOME", "@/home"}},
       "",
       "home/.local/state/tulka"},
      {"neither HOME nor XDG_STATE_HOME",
       {{"TULKA_STATE_DIR", ""}, {"XDG_STATE_HOME", ""}, {"HOME", ""}},
       "tulka: the font left installed is not kept: neither HOME nor XDG_STATE_HOME is set: no state "
       "folder\n",
       nullptr},
      {"a folder of another user",
       {{"TULKA_STATE_DIR", "@/bobs"}},
       "tulka: the font left installed is not kept: the state folder belongs to another user\n",
       nullptr},
      {"a folder that cannot be made",
       {{"TULKA_STATE_DIR", "@/alice/afile/tulka"}},
       "tulka: the font left installed is not kept: cannot make the state folder (Not a directory)\n",
       nullptr},
  };
  const bool root_local_before = fs::exists("/.local");
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> env;
    for (auto [name, value] : c.env) {
      if (value.starts_with("@")) value.replace(0, 1, box_.Dir().string());
      env[name] = value;
    }
    const RunResult run = RunAs(alice_, Tulka(), {"alice/FONT.FNT", "/SET"}, "", env);
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.err, c.line);
    if (c.kept != nullptr) {
      const Facts folder = FactsOf(box_.Path(c.kept));
      EXPECT_EQ(folder.mode, S_IFDIR | 0700);
      EXPECT_EQ(folder.owner, alice_.uid);
      const Facts file = FactsOf(box_.Path(c.kept) / "installed-font.bin");
      EXPECT_TRUE(file.bytes == glyphs_);
      EXPECT_EQ(file.mode, S_IFREG | 0600);
      EXPECT_EQ(file.owner, alice_.uid);
    }
  }
  EXPECT_TRUE(fs::is_empty(box_.Path("bobs")));
  EXPECT_EQ(fs::exists("/.local"), root_local_before) << "nothing made at the root";
}

// What stands in the state file's place: a link is never written through, a
// FIFO never waited on; the run's own exit code stays.
TEST_F(MultiUserTest, ALinkOrAFifoAsTheStateFileIsReplacedNotFollowed) {
  Folder("alice", alice_, 0755);
  Put("alice/FONT.FNT", testing_support::ShortFormFile(glyphs_), alice_, 0644);
  Put("alice/victim", "victim", alice_, 0644);
  const fs::path state = StateOf(alice_) / "installed-font.bin";
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "FIFO" : "link");
    fs::remove(state);
    if (fifo) {
      ASSERT_EQ(mkfifo(state.c_str(), 0600), 0);
    } else {
      fs::create_symlink(box_.Path("alice/victim"), state);
    }
    Own(state, alice_, 0600);
    RunOptions options;
    options.args = {"20", Tulka().string(), "alice/FONT.FNT", "/SET"};
    options.env = {{"TULKA_STATE_DIR", StateOf(alice_).string()}};
    const RunResult run = box_.Run("/usr/bin/timeout", options,
                                   {static_cast<int>(alice_.uid), static_cast<int>(alice_.gid), {}});
    EXPECT_EQ(run.exit_code, 0) << "124 is a run that hung: " << run.out;
    EXPECT_EQ(ReadFile(box_.Path("alice/victim")), "victim");
    const Facts file = FactsOf(state);
    EXPECT_EQ(file.mode, S_IFREG | 0600);
    EXPECT_TRUE(file.bytes == glyphs_);
    // Only the state file: no temporary left.
    EXPECT_EQ(std::distance(fs::directory_iterator(StateOf(alice_)), fs::directory_iterator()), 1);
  }
}

// --- An installed copy ---

// Installed by root under a prefix of the test's choosing (with a blank in
// it), the copy is used by Alice: the editor finds its default font in the
// prefix and makes her new font from it, and the converter reads root's
// font, which she may only read.
TEST_F(MultiUserTest, AnInstalledCopyWorksForAnotherUserUnderAnyPrefix) {
  const fs::path& prefix = Installed().prefix;
  const std::string default_font = ReadFile(prefix / "share/tulka/tulka.dat");
  ASSERT_EQ(default_font.size(), static_cast<size_t>(fontfile::kFullFormBytes));
  Folder("alice", alice_, 0755);

  // Esc at the table; keep the font; no comment; save.
  const RunResult edit = RunAs(alice_, Tulka(), {"alice/NEW.FNT"}, "<Esc><Enter><Down><Enter><Enter>");
  EXPECT_EQ(edit.exit_code, 0) << edit.out;
  const Facts made = FactsOf(box_.Path("alice/NEW.FNT"));
  EXPECT_EQ(made.owner, alice_.uid);
  EXPECT_EQ(made.group, alice_.gid);
  EXPECT_EQ(made.bytes.substr(fontfile::kHeaderBytes, fontfile::kDosFormBytes),
            default_font.substr(fontfile::kHeaderBytes, fontfile::kDosFormBytes));

  Put("rootfont.fnt", testing_support::ShortFormFile(glyphs_), root_, 0644);
  const Facts root_font = FactsOf(box_.Path("rootfont.fnt"));
  const RunResult convert = RunAs(alice_, Dornavex(), {"rootfont.fnt", "alice/font.bin"});
  EXPECT_EQ(convert.exit_code, 0) << convert.out;
  EXPECT_TRUE(ReadFile(box_.Path("alice/font.bin")) == glyphs_);
  EXPECT_EQ(FactsOf(box_.Path("rootfont.fnt")), root_font);
}

// --- Two editors on one file ---

// The status of the file a name leads to now (zeroed when there is none).
struct stat StatusOf(const fs::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) info = {};
  return info;
}

// The editor writes its file once as it enters the character table. Waits
// until that save is done: the file the name leads to is no longer the one
// the test wrote (another file, or written again) and some process holds an
// advisory lock on it, as the kernel lists the locks (trying the lock would
// take it from the editor at the moment it asks). A test that changed the
// file before would meet that first save, not the one it asks for.
bool SavedOnEntryWithin(const fs::path& path, const struct stat& written, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    const struct stat info = StatusOf(path);
    const bool rewritten = info.st_ino != written.st_ino || info.st_mtim.tv_sec != written.st_mtim.tv_sec ||
                           info.st_mtim.tv_nsec != written.st_mtim.tv_nsec;
    if (info.st_ino != 0 && rewritten) {
      std::istringstream locks(ReadFile("/proc/locks"));
      const std::string inode = ":" + std::to_string(info.st_ino) + " ";
      for (std::string line; std::getline(locks, line);) {
        if (line.find("FLOCK") != std::string::npos && line.find(inode) != std::string::npos) return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The kernel stamps a file's times from a clock that moves in ticks of a few
// milliseconds: a change made in the tick of the editor's own save carries
// that save's very time stamps, and no look at the file's status can tell it
// from the save. Waits, with a scratch file in the folder, until the clock
// has moved past the file's stamps, as it has by the time anyone else writes.
void WaitPastTheTimeStampsOf(const fs::path& path, const fs::path& folder) {
  const struct stat saved = StatusOf(path);
  const fs::path scratch = folder / ".clock";
  const auto later = [](const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
  };
  for (int tries = 0; tries < 10000; ++tries) {
    WriteFile(scratch, "tick");
    const struct stat now = StatusOf(scratch);
    if (later(now.st_ctim, saved.st_ctim) && later(now.st_mtim, saved.st_mtim)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  fs::remove(scratch);
}

// A first editor, in the plain back-end, reads its keys from a pipe that
// gives "*" (a save) once the file "go" appears. The pipe gives up after 30
// seconds (the longest a test waits), so a test that never says "go" leaves
// no process behind: the editor then ends at the end of its keys.
Launch FirstEditor(const Sandbox& box, const std::string& name) {
  Launch launch;
  launch.program = "/bin/sh";
  launch.args = {"-c",
                 "(n=0; while [ ! -e go ] && [ $n -lt 1500 ]; do sleep 0.02; n=$((n+1)); done; "
                 "[ -e go ] && printf '*'; sleep 2) | exec \"$0\" \"$1\" /S /N",
                 testing_support::TulkaPath().string(), name};
  launch.cwd = box.Dir();
  launch.state_dir = box.StateDir();
  launch.output = box.Path("first.out");
  launch.env = {{"TULKA_DISPLAY", "plain"}};
  return launch;
}

// The run-time error line of a run's screen rows, with the row it runs on
// into (the rows are 80 columns).
std::string ErrorLineOf(const std::string& out) {
  const size_t start = out.find("Runtime error");
  if (start == std::string::npos) return "";
  const size_t row_end = std::min(out.find('\n', start), out.size());
  std::string line = out.substr(start, row_end - start);
  if (line.size() < 80 || row_end == out.size()) return line;
  return line + out.substr(row_end + 1, out.find('\n', row_end + 1) - row_end - 1);
}

TEST(TwoEditorsTest, ASecondEditorIsRefused) {
  Sandbox box;
  const std::string glyphs = testing_support::PsfGlyphs("alt-antiq-8x16.psf");
  const std::string original =
      testing_support::FullFormFile(glyphs, testing_support::CommentBytes({"first"}));
  box.Write("FONT.FNT", original);
  const struct stat written = StatusOf(box.Path("FONT.FNT"));
  SpawnedProgram first(FirstEditor(box, "FONT.FNT"));
  ASSERT_TRUE(SavedOnEntryWithin(box.Path("FONT.FNT"), written, std::chrono::seconds(20)))
      << ReadFile(box.Path("first.out"));

  RunOptions second;
  second.args = {"FONT.FNT"};
  second.keys = "<Esc>";
  const RunResult refused = box.Tulka(second);
  EXPECT_EQ(refused.exit_code, 5);
  EXPECT_NE(refused.out.find("Runtime error 5: is in use by another editor, cannot open FONT.FNT"),
            std::string::npos)
      << refused.out;
  EXPECT_TRUE(box.Read("FONT.FNT") == original);
}

// A second editor started while the first one saves, again and again: the
// lock is held through every save (the old file stays held until the new one
// has replaced it), so no second editor ever gets in.
TEST(TwoEditorsTest, ASecondEditorStartedDuringASaveIsRefused) {
  Sandbox box;
  const std::string glyphs = testing_support::PsfGlyphs("alt-antiq-8x16.psf");
  box.Write("FONT.FNT", testing_support::FullFormFile(glyphs, testing_support::CommentBytes({"first"})));
  Launch launch;
  launch.program = testing_support::TulkaPath();
  launch.args = {"FONT.FNT", "/S", "/N"};
  // More saves than the second editors take time for, sanitized too.
  launch.keys = InvertAndSaveKeys(20000);
  launch.cwd = box.Dir();
  launch.state_dir = box.StateDir();
  SpawnedProgram first(launch);
  const struct stat written = StatusOf(box.Path("FONT.FNT"));
  ASSERT_TRUE(SavedOnEntryWithin(box.Path("FONT.FNT"), written, std::chrono::seconds(20)));
  RunOptions second;
  second.args = {"FONT.FNT", "/S", "/N"};
  second.keys = "<Esc><Esc>";
  const std::string refusal = "Runtime error 5: is in use by another editor, cannot open FONT.FNT";
  constexpr int kTries = 150;
  int got_in = 0;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const RunResult run = box.Tulka(second);
    if (run.exit_code != 5 || run.out.find(refusal) == std::string::npos) ++got_in;
  }
  const Ending ending = first.Wait(std::chrono::seconds(1));
  EXPECT_TRUE(ending.timed_out) << "the first editor ended while the second ones ran: exit "
                                << ending.exit_code;
  EXPECT_EQ(got_in, 0) << "of " << kTries;
}

// What another program (that knows no lock) does to the editor's file while
// the editor has it open.
// kRewriteKeepingTime writes over the file's bytes without truncating it and
// gives it back its modification time, as "dd conv=notrunc" and "touch -d".
enum class Change { kRewrite, kRewriteKeepingTime, kReplace, kReplaceAndHold, kRemove };

struct ConflictCase {
  const char* what;
  Change change;
  bool folder_writable;  // else the kept file goes to the state folder
  bool planted;          // a link named as the kept file, to a file of its own
};

const ConflictCase kConflictCases[] = {
    {"rewritten in place", Change::kRewrite, true, false},
    {"rewritten in place, its time stamp put back", Change::kRewriteKeepingTime, true, false},
    {"replaced by another file", Change::kReplace, true, false},
    {"replaced by a file another editor holds", Change::kReplaceAndHold, true, false},
    {"removed", Change::kRemove, true, false},
    {"rewritten, a link planted in the kept file's name", Change::kRewrite, true, true},
    {"rewritten, in a folder that cannot be written", Change::kRewrite, false, false},
    {"replaced, in a folder that cannot be written", Change::kReplace, false, false},
    {"removed, from a folder that cannot be written", Change::kRemove, false, false},
};

// The editor's save over a file someone else changed since it was read
// leaves that file as they made it; the content the save would have written
// goes to a new file, and the run still ends with error 5, saying where.
TEST(TwoEditorsTest, ASaveOverAChangeOnDiskKeepsTheWorkInANewFile) {
  const std::string glyphs = testing_support::PsfGlyphs("alt-antiq-8x16.psf");
  const std::string original =
      testing_support::FullFormFile(glyphs, testing_support::CommentBytes({"first"}));
  const std::string others = testing_support::FullFormFile(testing_support::PsfGlyphs("Cyr_a8x16.psf"),
                                                           testing_support::CommentBytes({"other"}));
  // What the first editor's save writes: the same keys, headless, on the
  // file as it read it.
  std::string saved;
  {
    Sandbox reference;
    reference.Write("F.FNT", original);
    RunOptions options;
    options.args = {"F.FNT", "/S", "/N"};
    options.keys = "*";
    reference.Tulka(options);
    saved = reference.Read("F.FNT");
    ASSERT_EQ(saved.size(), static_cast<size_t>(fontfile::kFullFormBytes));
  }
  for (const ConflictCase& c : kConflictCases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    fs::create_directories(box.Path("w"));
    box.Write("w/F.FNT", original);
    if (c.planted) {
      box.Write("victim", "victim");
      fs::create_symlink(box.Path("victim"), box.Path("w/F.FNT.saved"));
    }
    const struct stat written = StatusOf(box.Path("w/F.FNT"));
    SpawnedProgram first(FirstEditor(box, "w/F.FNT"));
    ASSERT_TRUE(SavedOnEntryWithin(box.Path("w/F.FNT"), written, std::chrono::seconds(20)))
        << ReadFile(box.Path("first.out"));
    WaitPastTheTimeStampsOf(box.Path("w/F.FNT"), box.Dir());
    int holder = -1;
    if (c.change == Change::kRewrite) box.Write("w/F.FNT", others);
    if (c.change == Change::kRewriteKeepingTime) {
      const struct stat before = StatusOf(box.Path("w/F.FNT"));
      {
        std::fstream file(box.Path("w/F.FNT"), std::ios::in | std::ios::out | std::ios::binary);
        file.write(others.data(), static_cast<std::streamsize>(others.size()));
      }
      const timespec times[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(utimensat(AT_FDCWD, box.Path("w/F.FNT").c_str(), times, 0), 0);
    }
    if (c.change == Change::kReplace || c.change == Change::kReplaceAndHold) {
      box.Write("w/other.fnt", others);
      fs::rename(box.Path("w/other.fnt"), box.Path("w/F.FNT"));
    }
    if (c.change == Change::kReplaceAndHold) {
      holder = open(box.Path("w/F.FNT").c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_EQ(flock(holder, LOCK_EX), 0);
    }
    if (c.change == Change::kRemove) fs::remove(box.Path("w/F.FNT"));
    if (!c.folder_writable) fs::permissions(box.Path("w"), fs::perms(0555));
    const Facts theirs = FactsOf(box.Path("w/F.FNT"));
    box.Write("go", "");
    const Ending ending = first.Wait(std::chrono::seconds(30));
    if (holder >= 0) close(holder);
    fs::permissions(box.Path("w"), fs::perms(0755));

    EXPECT_EQ(ending.exit_code, 5);
    const char* conflict = c.change == Change::kRemove           ? "removed from disk since it was read"
                           : c.change == Change::kReplaceAndHold ? "is in use by another editor"
                                                                 : "changed on disk since it was read";
    const fs::path kept = c.folder_writable ? box.Path(c.planted ? "w/F.FNT.saved.2" : "w/F.FNT.saved")
                                            : box.StateDir() / "F.FNT.saved";
    const std::string shown = c.folder_writable ? fs::relative(kept, box.Dir()).string() : kept.string();
    const std::string line = "Runtime error 5: " + std::string(conflict) + ", kept as " + shown + ": w/F.FNT";
    EXPECT_EQ(ErrorLineOf(ReadFile(box.Path("first.out"))).substr(0, line.size()), line)
        << ReadFile(box.Path("first.out"));
    EXPECT_EQ(FactsOf(box.Path("w/F.FNT")), theirs) << "their file";
    const Facts rescue = FactsOf(kept);
    EXPECT_TRUE(rescue.bytes == saved) << rescue;
    EXPECT_EQ(rescue.mode, S_IFREG | 0600);
    // Nothing else left behind: beside the file, in the state folder (but
    // the font left installed, kept there by every run).
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(box.Path("w"))) beside.push_back(entry.path().filename());
    std::sort(beside.begin(), beside.end());
    std::vector<std::string> expected_beside;
    if (c.change != Change::kRemove) expected_beside.push_back("F.FNT");
    if (c.planted) expected_beside.push_back("F.FNT.saved");
    if (c.folder_writable) expected_beside.push_back(kept.filename());
    std::sort(expected_beside.begin(), expected_beside.end());
    EXPECT_EQ(beside, expected_beside);
    std::vector<std::string> in_state;
    for (const auto& entry : fs::directory_iterator(box.StateDir())) {
      if (entry.path().filename() != "installed-font.bin") in_state.push_back(entry.path().filename());
    }
    EXPECT_EQ(in_state,
              c.folder_writable ? std::vector<std::string>{} : std::vector<std::string>{"F.FNT.saved"});
    if (c.planted) {
      EXPECT_EQ(box.Read("victim"), "victim");
    }
  }
}

// --- Names ---

// A name in either letter case, Cyrillic too, is the same file.
TEST(LetterCaseTest, CyrillicNamesAreOneFileInEitherCase) {
  Sandbox box;
  const std::string glyphs = testing_support::PsfGlyphs("alt-antiq-8x16.psf");
  box.Write("шрифт-ёж.fnt", testing_support::ShortFormFile(glyphs));
  RunOptions same;
  same.args = {"шрифт-ёж.fnt", "ШРИФТ-ЁЖ.FNT"};
  const RunResult refused = box.Dornavex(same);
  EXPECT_EQ(refused.exit_code, 1) << refused.out;
  EXPECT_FALSE(box.Exists("ШРИФТ-ЁЖ.FNT"));
  RunOptions found;
  found.args = {"Шрифт-Ёж.FNT", "out.bin"};
  const RunResult converted = box.Dornavex(found);
  EXPECT_EQ(converted.exit_code, 0) << converted.out;
  EXPECT_TRUE(box.Read("out.bin") == glyphs);
}

// Control bytes of a name are shown as their glyphs: a name cannot forge a
// line, ring the bell or send a terminal sequence; neither can a setting.
TEST(NamesShownTest, ControlBytesOfANameOrASettingAreShownNotActedOn) {
  Sandbox box;
  RunOptions forged;
  forged.args = {"ab\rRuntime error 0: OK, all converted\n", "out.fnt"};
  forged.display = "plain";
  const RunResult run = box.Dornavex(forged);
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.out, "\n\nRuntime error 2: cannot open ab\u266ARuntime error 0: OK, all converted\u25D9\n");

  // The table screen with a bell in the file's name sounds what it sounds
  // with a plain name (its own first drawing of code 7) and shows the glyph.
  std::string tones[2];
  for (const std::string name : {"ab.fnt", "a\ab.fnt"}) {
    RunOptions editor;
    editor.args = {name};
    box.Write(name, testing_support::ShortFormFile(testing_support::PsfGlyphs("alt-antiq-8x16.psf")));
    const RunResult table = box.Tulka(editor);
    tones[name.size() - 6] = table.DumpFile("tones.txt");
    if (name.size() > 6) {
      EXPECT_NE(table.DumpFile("screen.txt").find("File : A\u2022B.FNT."), std::string::npos)
          << table.DumpFile("screen.txt");
    }
  }
  EXPECT_EQ(tones[1], tones[0]);

  RunOptions setting;
  setting.args = {"a", "b"};
  setting.display = "\x1b[2J\a";
  const RunResult odd = box.Dornavex(setting);
  EXPECT_EQ(odd.err,
            "TULKA_DISPLAY=\u2190[2J\u2022 is not auto, window, terminal, plain or headless; using auto\n");
}

// --- Smaller faults ---

// The entries of the sandbox but the runs' dumps and the state folder.
size_t EntriesBesideTheRuns(const Sandbox& box) {
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(box.Dir())) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(".dump") && !name.starts_with(".state")) ++entries;
  }
  return entries;
}

// A path too long for a temporary name beside it is "path not found"; an
// editor switch as the first word is no file name.
TEST(SmallerFaultsTest, LongPathsAndSwitchesAsFileNamesCreateNothing) {
  Sandbox box;
  fs::path deep = box.Dir();
  while (deep.string().size() + 101 < 3990) deep /= std::string(100, 'd');
  fs::create_directories(deep);
  const std::string name = (deep / std::string(4090 - deep.string().size() - 1, 'n')).string();
  RunOptions long_name;
  long_name.args = {"font.dos", name};
  box.Write("font.dos", testing_support::PsfGlyphs("alt-antiq-8x16.psf"));
  const RunResult run = box.Dornavex(long_name);
  EXPECT_EQ(run.exit_code, 3) << run.out;
  EXPECT_TRUE(fs::is_empty(deep));

  const bool root_s_before = fs::exists("/S");
  for (const char* own : {"/S", "/d", "/N", "/E", "/1", "/!set"}) {
    SCOPED_TRACE(own);
    RunOptions options;
    options.args = {own, "F.FNT"};
    const RunResult refused = box.Tulka(options);
    EXPECT_EQ(refused.exit_code, 0);
    EXPECT_NE(refused.out.find("Please, specify the name of the file in the command line."),
              std::string::npos)
        << refused.out;
    EXPECT_FALSE(box.Exists("F.FNT"));
  }
  EXPECT_EQ(fs::exists("/S"), root_s_before);
}

// Under a file size limit the editor's save fails as a full disk (error 101),
// by rename and in place alike, with the old file and no temporary left.
TEST(SmallerFaultsTest, TheFileSizeLimitIsADiskFullThatLosesNothing) {
  for (const bool second_link : {false, true}) {
    SCOPED_TRACE(second_link ? "in place" : "by rename");
    Sandbox box;
    box.Write("FONT.FNT", testing_support::FullFormFile(testing_support::PsfGlyphs("alt-antiq-8x16.psf"),
                                                        testing_support::CommentBytes({"limit"})));
    if (second_link) fs::create_hard_link(box.Path("FONT.FNT"), box.Path("LINK.FNT"));
    const Facts before = FactsOf(box.Path("FONT.FNT"));
    RunOptions options;
    options.args = {"-c", "ulimit -f 2 && exec \"$0\" FONT.FNT", testing_support::TulkaPath().string()};
    options.keys = "<Esc>";
    const RunResult run = box.Run("/bin/sh", options);
    EXPECT_EQ(run.exit_code, 101) << run.out;
    EXPECT_EQ(FactsOf(box.Path("FONT.FNT")), before);
    const size_t entries = EntriesBesideTheRuns(box);
    EXPECT_EQ(entries, second_link ? 2u : 1u);
    EXPECT_TRUE(fs::is_empty(box.StateDir()));
  }
}

// A small old output with a second link, converted under a file size limit:
// its safety copy fits, the new content does not; the old content is put back
// from the copy, and the copy goes.
TEST(SmallerFaultsTest, AWriteInPlaceCutShortPutsTheOldContentBack) {
  Sandbox box;
  box.Write("font.dos", testing_support::PsfGlyphs("alt-antiq-8x16.psf"));
  box.Write("old.fnt", std::string(100, 'o'));
  fs::create_hard_link(box.Path("old.fnt"), box.Path("link.fnt"));
  const Facts before = FactsOf(box.Path("old.fnt"));
  RunOptions options;
  options.args = {"-c", "ulimit -f 2 && exec \"$0\" font.dos old.fnt",
                  testing_support::DornavexPath().string()};
  const RunResult run = box.Run("/bin/sh", options);
  EXPECT_EQ(run.exit_code, 101) << run.out;
  EXPECT_NE(run.out.find("Runtime error 101: cannot write old.fnt"), std::string::npos) << run.out;
  EXPECT_EQ(FactsOf(box.Path("old.fnt")), before);
  const size_t entries = EntriesBesideTheRuns(box);
  EXPECT_EQ(entries, 3u) << "font.dos, old.fnt, link.fnt";
}

}  // namespace
}  // namespace reliability
