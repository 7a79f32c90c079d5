#include "platform/dos/dir_search.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/program_run.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class FindFirstTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name :
         {"FONT1.FNT", "font2.fnt", "readme.txt", "readonly.fnt", ".hidden", "Sub/inner.fnt", "Only/.h"}) {
      fs::create_directories(fs::path(At(name)).parent_path());
      std::ofstream(At(name)) << name;
    }
    fs::permissions(At("readonly.fnt"), fs::perms(0444));
    fs::create_directory(At(".hiddendir"));
    fs::create_directory(At("Only/d"));
    fs::create_symlink("nowhere", At("dangling"));
  }

  std::string At(const std::string& name) const { return box_.Path(name).string(); }

  testing_support::Sandbox box_;
};

struct SearchCase {
  const char* pattern;
  uint8_t mask;
  bool found;
};

constexpr uint8_t kDir = attribute::kDirectory, kHidden = attribute::kHidden;

constexpr SearchCase kSearchCases[] = {
    {"*.fnt", 0, true},
    {"*.FNT", 0, true},
    {"FONT?.fnt", 0, true},
    {"font??.fnt", 0, false},
    {"*.doc", 0, false},
    {"*", 0, true},
    {"font1.fnt*", 0, true},
    {"*e*.t?t", 0, true},
    {"*a*a*", 0, false},
    {"README.TXT", 0, true},
    {"readme", 0, false},
    {"", 0xFF, false},
    // Read-only files match whatever the mask.
    {"readonly.fnt", 0, true},
    {"readonly.fnt", attribute::kReadOnly, true},
    // Directories only with the directory bit.
    {"sub", 0, false},
    {"SUB", kDir, true},
    {"s*", 0, false},
    {"s*", kDir, true},
    // Hidden entries (a leading dot) only with the hidden bit.
    {".hidden", 0, false},
    {".HIDDEN", kHidden, true},
    {".hiddendir", kHidden, false},
    {".hiddendir", kHidden | kDir, true},
    {"only/*", 0, false},
    {"only/*", kHidden, true},
    {"only/*", kDir, true},
    // "." and ".." are never found; a link that leads nowhere is no entry.
    {".", 0xFF, false},
    {"..", 0xFF, false},
    {"only/.*", kDir, false},
    {"dangling", 0xFF, false},
    // The folder part is found whatever its letter case.
    {"SUB/*.FNT", 0, true},
    {"sub/*.txt", 0, false},
    {"missing/*", 0xFF, false},
    {"readme.txt/*", 0xFF, false},
};

TEST_F(FindFirstTest, MatchesWildcardsUnderTheAttributeRule) {
  for (const SearchCase& c : kSearchCases) {
    EXPECT_EQ(FindFirst(At(c.pattern), c.mask), c.found) << c.pattern << " mask " << static_cast<int>(c.mask);
  }
}

TEST_F(FindFirstTest, APatternWithoutAFolderSearchesTheCurrentOne) {
  const fs::path previous = fs::current_path();
  fs::current_path(box_.Dir());
  EXPECT_TRUE(FindFirst("*.txt", 0));
  EXPECT_FALSE(FindFirst("*.doc", 0));
  fs::current_path(previous);
}

}  // namespace
}  // namespace platform
