#include "platform/dos/dos_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/program.h"
#include "platform/dos/signals.h"
#include "tests/support/machine.h"
#include "tests/support/program_run.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The run-time error that the call ended the program with; 0 when it returned.
int RunErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ProgramEnd& end) {
    return end.code;
  }
  return 0;
}

class DosFileTest : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return box_.Path(name).string(); }

  void Put(const std::string& name, const std::string& content) const {
    std::ofstream(At(name), std::ios::binary) << content;
  }

  std::string Get(const std::string& name) const {
    std::ifstream in(At(name), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }

  // The folder's entries, the sandbox's own state folder left out.
  std::vector<std::string> Entries(const std::string& folder = "") const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(At(folder))) {
      if (entry.path() != box_.StateDir()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  testing_support::Sandbox box_;
};

class DosFileErrorTest : public DosFileTest {
 protected:
  void SetUp() override {
    DosFileTest::SetUp();
    Put("file.bin", "0123456789");
    Put("readonly.bin", "locked");
    fs::permissions(At("readonly.bin"), fs::perms(0444));
    fs::create_directory(At("dir"));
    ASSERT_EQ(mkfifo(At("fifo").c_str(), 0666), 0);
    MakeSocket(At("socket"));
    fs::create_directory(At("nowrite"));
    Put("nowrite/inside.bin", "x");
    fs::permissions(At("nowrite"), fs::perms(0555));
  }

  void TearDown() override {
    if (socket_ >= 0) close(socket_);
    DosFileTest::TearDown();
  }

  void MakeSocket(const std::string& path) {
    socket_ = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket_, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  }

  int socket_ = -1;
};

struct ErrorCase {
  const char* name;
  bool create;  // CreateAnew, else OpenExisting
  int code;
};

// Read-only and unwritable-folder cases hold as root too: the DOS attribute is
// the owner's write bit, not what the kernel would allow.
constexpr ErrorCase kErrorCases[] = {
    {"missing.bin", false, 2},
    {"FILE.BIN/x", false, 3},
    {"nodir/file.bin", false, 3},
    {"readonly.bin", false, 5},
    {"dir", false, 5},
    {"fifo", false, 5},
    {"socket", false, 5},
    {"*.bin", false, 2},
    {"nodir/new.bin", true, 3},
    {"FILE.BIN/new.bin", true, 3},
    {"readonly.bin", true, 5},
    {"dir", true, 5},
    {"fifo", true, 5},
    {"socket", true, 5},
    {"nowrite/new.bin", true, 5},
};

TEST_F(DosFileErrorTest, FailuresGiveTheDosErrorAndTheNameAsGiven) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(std::string(c.create ? "create " : "open ") + c.name);
    const std::string name = At(c.name);
    DosFile file;
    EXPECT_EQ(RunErrorOf([&] { c.create ? file.CreateAnew(name) : file.OpenExisting(name); }), c.code);
    EXPECT_EQ(LastRunError().what, c.create ? "cannot create" : "cannot open");
    EXPECT_EQ(LastRunError().file, name);
    EXPECT_FALSE(file.IsOpen());
  }
  // Nothing that failed left a temporary file behind.
  EXPECT_EQ(Entries("nowrite"), std::vector<std::string>{"inside.bin"});
  EXPECT_EQ(Get("readonly.bin"), "locked");
}

// A file that is only read opens for reading whatever its write permission.
TEST_F(DosFileTest, AReadOnlyFileOpensForReadingOnly) {
  Put("readonly.bin", "0123456789");
  chmod(At("readonly.bin").c_str(), 0444);
  DosFile file;
  file.OpenExisting(At("readonly.bin"), DosFile::Access::kRead);
  char bytes[10];
  file.Read(bytes, 10);
  EXPECT_EQ(std::string(bytes, 10), "0123456789");
  file.Close();
  EXPECT_EQ(RunErrorOf([&] { file.OpenExisting(At("readonly.bin")); }), 5) << "for writing";
}

// A file with extended attributes (an ACL, a label) is rewritten in place:
// a new file would not carry them.
TEST_F(DosFileTest, AFileWithExtendedAttributesKeepsThem) {
  Put("font.fnt", "old content");
  if (setxattr(At("font.fnt").c_str(), "user.tulka", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "this file system takes no user attributes: " << std::strerror(errno);
  }
  struct stat before;
  ASSERT_EQ(stat(At("font.fnt").c_str(), &before), 0);
  DosFile file;
  file.CreateAnew(At("font.fnt"));
  file.Write("new", 3);
  file.Close();
  EXPECT_EQ(Get("font.fnt"), "new");
  struct stat after;
  ASSERT_EQ(stat(At("font.fnt").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  char value[8];
  EXPECT_EQ(getxattr(At("font.fnt").c_str(), "user.tulka", value, sizeof value), 4);
}

TEST_F(DosFileTest, ReadingPastTheEndIsError100) {
  Put("ten.bin", "0123456789");
  DosFile file;
  file.OpenExisting(At("ten.bin"));
  char buffer[16] = {};
  file.Read(buffer, 6);
  EXPECT_EQ(std::string(buffer, 6), "012345");
  EXPECT_EQ(RunErrorOf([&] { file.Read(buffer, 5); }), 100);
  EXPECT_EQ(LastRunError().what, "read past the end of");
  EXPECT_EQ(LastRunError().file, At("ten.bin"));
}

TEST_F(DosFileTest, WritingToAFullDeviceIsError101) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  DosFile file;
  file.CreateAnew("/dev/full");
  const char data[4] = {1, 2, 3, 4};
  EXPECT_EQ(RunErrorOf([&] { file.Write(data, sizeof data); }), 101);
  EXPECT_EQ(LastRunError().what, "cannot write");
  EXPECT_EQ(RunErrorOf([&] { file.Close(); }), 0);
}

TEST_F(DosFileTest, ACharacterDeviceOpens) {
  DosFile file;
  file.OpenExisting("/dev/null");
  EXPECT_EQ(file.Length(), 0);
  const char data[3] = {1, 2, 3};
  file.Write(data, sizeof data);
  char byte;
  EXPECT_EQ(RunErrorOf([&] { file.Read(&byte, 1); }), 100);
}

TEST_F(DosFileTest, ACallOnAFileNotOpenIsError103) {
  DosFile file;
  char byte;
  EXPECT_EQ(RunErrorOf([&] { file.Read(&byte, 1); }), 103);
  EXPECT_EQ(RunErrorOf([&] { file.Close(); }), 103);
}

TEST_F(DosFileTest, APendingBreakEndsAFileCallWithError255) {
  Put("file.bin", "x");
  RaiseBreak();
  DosFile file;
  EXPECT_EQ(RunErrorOf([&] { file.OpenExisting(At("file.bin")); }), 255);
  EXPECT_FALSE(BreakPending());
  EXPECT_FALSE(file.IsOpen());
}

struct ResolveCase {
  const char* name;
  const char* resolved;
};

constexpr ResolveCase kResolveCases[] = {
    {"Fonts/Cyr.FNT", "Fonts/Cyr.FNT"},
    {"FONTS/cyr.fnt", "Fonts/Cyr.FNT"},
    {"fonts//CYR.fnt", "Fonts//Cyr.FNT"},
    {"./FONTS/../fonts/cyr.fnt", "./Fonts/../Fonts/Cyr.FNT"},
    // Several spellings: the exact one, else the first in sorted order.
    {"fonts/a.txt", "Fonts/a.txt"},
    {"fonts/A.TXT", "Fonts/A.TXT"},
    {"fonts/a.TXT", "Fonts/A.TXT"},
    // From the first missing component on, as typed.
    {"FONTS/New.fnt", "Fonts/New.fnt"},
    {"FONTS/missing/CYR.FNT", "Fonts/missing/CYR.FNT"},
    {"fonts/cyr.fnt/x", "Fonts/Cyr.FNT/x"},
};

TEST_F(DosFileTest, NamesResolveWhateverTheLetterCase) {
  fs::create_directory(At("Fonts"));
  Put("Fonts/Cyr.FNT", "cyr");
  Put("Fonts/a.txt", "lower");
  Put("Fonts/A.TXT", "upper");
  for (const ResolveCase& c : kResolveCases) {
    EXPECT_EQ(ResolveDosName(At(c.name)), At(c.resolved)) << c.name;
  }
  DosFile file;
  file.OpenExisting(At("FONTS/CYR.FNT"));
  EXPECT_EQ(file.Path(), At("Fonts/Cyr.FNT"));
  char buffer[3];
  file.Read(buffer, 3);
  EXPECT_EQ(std::string(buffer, 3), "cyr");
}

TEST_F(DosFileTest, ANewFileIsCreatedAsTypedInTheExistingFolder) {
  fs::create_directory(At("Fonts"));
  DosFile file;
  file.CreateAnew(At("FONTS/New.Fnt"));
  file.Write("abc", 3);
  file.Close();
  EXPECT_EQ(Entries("Fonts"), std::vector<std::string>{"New.Fnt"});
  EXPECT_EQ(Get("Fonts/New.Fnt"), "abc");
}

TEST_F(DosFileTest, CreatingAnewReplacesAnExistingFileOfAnotherCase) {
  Put("Font.FNT", "old");
  DosFile file;
  file.CreateAnew(At("font.fnt"));
  file.Write("new", 3);
  file.Close();
  EXPECT_EQ(Entries(), std::vector<std::string>{"Font.FNT"});
  EXPECT_EQ(Get("Font.FNT"), "new");
}

// A run-time error before the commit: the exit discards the temporary file,
// or an unwound DosFile does; either way the old file is as it was.
TEST_F(DosFileTest, AnUncommittedFileLeavesTheOldOneIntact) {
  for (const bool discard : {true, false}) {
    SCOPED_TRACE(discard ? "discarded" : "destroyed");
    Put("font.fnt", "OLD CONTENT");
    {
      DosFile file;
      file.CreateAnew(At("font.fnt"));
      file.Write("NEW", 3);
      EXPECT_EQ(Get("font.fnt"), "OLD CONTENT");
      const std::vector<std::string> entries = Entries();
      ASSERT_EQ(entries.size(), 2u);
      EXPECT_EQ(entries[0].rfind(".font.fnt.tulka-", 0), 0u) << entries[0];
      if (discard) {
        DiscardUncommittedFiles();
        EXPECT_EQ(Entries(), std::vector<std::string>{"font.fnt"});
      }
    }
    EXPECT_EQ(Get("font.fnt"), "OLD CONTENT");
    EXPECT_EQ(Entries(), std::vector<std::string>{"font.fnt"});
  }
}

TEST_F(DosFileTest, CommitReplacesTheFileAndLaterWritesGoStraightToIt) {
  Put("font.fnt", "OLD CONTENT");
  DosFile file;
  file.CreateAnew(At("font.fnt"));
  file.Write("ABC", 3);
  file.Commit();
  EXPECT_EQ(Get("font.fnt"), "ABC");
  EXPECT_EQ(Entries(), std::vector<std::string>{"font.fnt"});
  ASSERT_TRUE(file.IsOpen());
  file.Write("DEF", 3);
  EXPECT_EQ(Get("font.fnt"), "ABCDEF");
  file.Seek(1);
  char buffer[4];
  file.Read(buffer, 4);
  EXPECT_EQ(std::string(buffer, 4), "BCDE");
  EXPECT_EQ(file.Length(), 6);
  file.Commit();
  DiscardUncommittedFiles();  // a later error no longer touches it
  file.Close();
  EXPECT_EQ(Get("font.fnt"), "ABCDEF");
}

TEST_F(DosFileTest, ASecondCreationStartsANewTemporaryFile) {
  DosFile file;
  file.CreateAnew(At("font.fnt"));
  file.Write("first", 5);
  file.Close();
  file.CreateAnew(At("font.fnt"));
  file.Write("second", 6);
  EXPECT_EQ(Get("font.fnt"), "first");
  file.Close();
  EXPECT_EQ(Get("font.fnt"), "second");
  EXPECT_EQ(Entries(), std::vector<std::string>{"font.fnt"});
}

// Each committed file gives back its place among the uncommitted ones.
TEST_F(DosFileTest, CreationsInTurnNeverRunOutOfTemporaryFiles) {
  DosFile file;
  for (int i = 0; i < 100; ++i) {
    file.CreateAnew(At("font.fnt"));
    file.Write(&i, sizeof i);
    if (i % 2 == 0) file.Commit();
    file.Close();
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"font.fnt"});
}

TEST_F(DosFileTest, OpeningAnotherFileCommitsTheOneCreatedAnew) {
  Put("other.fnt", "other");
  DosFile file;
  file.CreateAnew(At("font.fnt"));
  file.Write("made", 4);
  file.OpenExisting(At("other.fnt"));
  EXPECT_EQ(Get("font.fnt"), "made");
  EXPECT_EQ(file.Path(), At("other.fnt"));
}

// The editor's hold remembers a file as it last read or wrote it; another
// file the same object goes on to is measured against nothing it saw of the
// first (as when a process runs the editor on one file, then on another).
TEST_F(DosFileTest, TheHeldFileIsComparedOnlyWithItself) {
  Put("first.fnt", "first");
  DosFile file(DosFile::Sharing::kDenyOthers);
  file.OpenExisting(At("first.fnt"));
  file.Close();
  for (const char* name : {"second.fnt", "third.fnt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(RunErrorOf([&] {
                file.CreateAnew(At(name));
                file.Write("new", 3);
                file.Close();
              }),
              0)
        << LastRunError().what;
    EXPECT_EQ(Get(name), "new");
  }
  // The file last written is still known as it was left.
  EXPECT_EQ(RunErrorOf([&] {
              file.CreateAnew(At("third.fnt"));
              file.Write("newer", 5);
              file.Close();
            }),
            0)
      << LastRunError().what;
  EXPECT_EQ(Get("third.fnt"), "newer");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"first.fnt", "second.fnt", "third.fnt"}));
}
// Whether another holder is refused the file's lock now.
bool LockedByAnother(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool locked = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (fd >= 0) close(fd);
  return locked;
}

// The held file is locked from its open through every save, by rename and
// in place (a second link): at no step can another holder take its name.
TEST_F(DosFileTest, TheHeldFileStaysLockedThroughASave) {
  for (const bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "in place" : "by rename");
    Put("font.fnt", "old");
    if (in_place) std::filesystem::create_hard_link(At("font.fnt"), At("link.fnt"));
    DosFile file(DosFile::Sharing::kDenyOthers);
    file.OpenExisting(At("font.fnt"));
    EXPECT_TRUE(LockedByAnother(At("font.fnt"))) << "after the open";
    file.CreateAnew(At("font.fnt"));
    EXPECT_TRUE(LockedByAnother(At("font.fnt"))) << "after the creation";
    file.Write("new", 3);
    file.Commit();
    EXPECT_TRUE(LockedByAnother(At("font.fnt"))) << "after the commit";
    file.Close();
    EXPECT_FALSE(LockedByAnother(At("font.fnt"))) << "after the close";
    EXPECT_EQ(Get("font.fnt"), "new");
    std::filesystem::remove(At("link.fnt"));
  }
}

// A run ended by a run-time error while its file is open, as a process that
// runs the program more than once sees it: the next run finds the old file,
// no lock left on it, and the same object ready for it.
DosFile* held_file = nullptr;
std::string held_path;

TEST_F(DosFileTest, ARunEndedByAnErrorLeavesNoFileOpenForTheNextRun) {
  struct Case {
    const char* name;
    void (*body)();
  };
  const Case cases[] = {
      {"open for reading",
       [] {
         held_file->OpenExisting(held_path);
         RunError(255, "break from the keyboard");
       }},
      {"in the middle of a save",
       [] {
         held_file->OpenExisting(held_path);
         held_file->CreateAnew(held_path);
         held_file->Write("NEW", 3);
         RunError(101, "disk full");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("font.fnt", "OLD");
    DosFile file(DosFile::Sharing::kDenyOthers);
    held_file = &file;
    held_path = At("font.fnt");
    EXPECT_NE(testing_support::RunAsProgram({}, c.body), 0);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(Get("font.fnt"), "OLD");
    EXPECT_EQ(Entries(), std::vector<std::string>{"font.fnt"});
    DosFile other(DosFile::Sharing::kDenyOthers);
    EXPECT_EQ(RunErrorOf([&] { other.OpenExisting(At("font.fnt")); }), 0) << "the lock went with the run";
    if (other.IsOpen()) other.Close();
    const auto read_again = [] {
      held_file->OpenExisting(held_path);
      char content[3];
      held_file->Read(content, 3);
      held_file->Close();
    };
    EXPECT_EQ(testing_support::RunAsProgram({}, read_again), 0) << LastRunError().what;
  }
}

TEST_F(DosFileTest, TheReplacementKeepsThePermissions) {
  Put("shared.fnt", "old");
  fs::permissions(At("shared.fnt"), fs::perms(0640));
  Put("reference", "");
  DosFile file;
  file.CreateAnew(At("shared.fnt"));
  file.Close();
  file.CreateAnew(At("new.fnt"));
  file.Close();
  EXPECT_EQ(fs::status(At("shared.fnt")).permissions(), fs::perms(0640));
  // A new file gets what any new file gets here (0666 less the umask).
  EXPECT_EQ(fs::status(At("new.fnt")).permissions(), fs::status(At("reference")).permissions());
}

struct LinkCase {
  const char* link;
  const char* target;  // as the link holds it
  const char* file;    // the file that must get the new content
};

constexpr LinkCase kLinkCases[] = {
    {"link.fnt", "real.fnt", "real.fnt"},
    {"into.fnt", "sub/real.fnt", "sub/real.fnt"},
    {"sub/up.fnt", "../real.fnt", "real.fnt"},
    {"chain.fnt", "link.fnt", "real.fnt"},
    {"dangling.fnt", "sub/later.fnt", "sub/later.fnt"},
};

TEST_F(DosFileTest, CreatingThroughALinkReplacesTheTargetAndKeepsTheLink) {
  fs::create_directory(At("sub"));
  for (const LinkCase& c : kLinkCases) {
    SCOPED_TRACE(c.link);
    Put("real.fnt", "old");
    Put("sub/real.fnt", "old");
    if (!fs::is_symlink(At(c.link))) fs::create_symlink(c.target, At(c.link));
    DosFile file;
    file.CreateAnew(At(c.link));
    file.Write("new", 3);
    file.Close();
    EXPECT_TRUE(fs::is_symlink(At(c.link)));
    EXPECT_EQ(fs::read_symlink(At(c.link)), c.target);
    EXPECT_EQ(Get(c.file), "new");
    EXPECT_EQ(Get(c.link), "new");
  }
  EXPECT_EQ(Get("sub/later.fnt"), "new");
  EXPECT_EQ(Entries("sub"), (std::vector<std::string>{"later.fnt", "real.fnt", "up.fnt"}));
}

TEST_F(DosFileTest, DateTimeIsTheLastWriteInLocalTime) {
  Put("dated.fnt", "x");
  std::tm when{};
  when.tm_year = 2001 - 1900;
  when.tm_mon = 1;  // February
  when.tm_mday = 3;
  when.tm_hour = 4;
  when.tm_min = 5;
  when.tm_sec = 6;
  when.tm_isdst = -1;
  const timespec times[2] = {{std::mktime(&when), 0}, {std::mktime(&when), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, At("dated.fnt").c_str(), times, 0), 0);
  DosFile file;
  file.OpenExisting(At("dated.fnt"));
  const DosDateTime stamp = file.DateTime();
  EXPECT_EQ(stamp.year, 2001);
  EXPECT_EQ(stamp.month, 2);
  EXPECT_EQ(stamp.day, 3);
  EXPECT_EQ(stamp.hour, 4);
  EXPECT_EQ(stamp.minute, 5);
  EXPECT_EQ(stamp.second, 6);
}

struct SameCase {
  const char* first;
  const char* second;
  bool same;
};

constexpr SameCase kSameCases[] = {
    {"a.fnt", "a.fnt", true},    {"a.fnt", "HARD.FNT", true},     {"a.fnt", "sym.fnt", true},
    {"a.fnt", "A.FNT", true},    {"a.fnt", "sub/../a.fnt", true}, {"a.fnt", "copy.fnt", false},
    {"a.fnt", "missing", false}, {"missing", "missing", false},   {"broken", "broken", false},
};

TEST_F(DosFileTest, SameExistingFileSeesThroughLinksCaseAndPaths) {
  Put("a.fnt", "same");
  Put("copy.fnt", "same");
  fs::create_directory(At("sub"));
  fs::create_hard_link(At("a.fnt"), At("hard.fnt"));
  fs::create_symlink("a.fnt", At("sym.fnt"));
  fs::create_symlink("nowhere", At("broken"));
  for (const SameCase& c : kSameCases) {
    EXPECT_EQ(SameExistingFile(At(c.first), At(c.second)), c.same) << c.first << " " << c.second;
  }
}

}  // namespace
}  // namespace platform
