// What the terminal back-end takes from the environment: a variable set to
// the empty string is no setting (POSIX's rule for the locale variables), so
// an empty LC_ALL does not hide LANG and an empty TMUX is not tmux.

#include "platform/terminal/terminal_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/terminal_charset.h"

namespace platform {
namespace {

using Environment = std::map<std::string, std::optional<std::string>>;  // nullopt: unset

constexpr const char* kVariables[] = {"TERM",           "COLORTERM", "STY",      "TMUX",
                                      "TULKA_GRAPHICS", "LC_ALL",    "LC_CTYPE", "LANG"};

// Sets the variables a case names and unsets the others; gives the test
// process its own values back after.
class TerminalSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      saved_[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
  }
  void TearDown() override { Apply(saved_); }

  static void Apply(const Environment& environment) {
    for (const char* name : kVariables) {
      const auto it = environment.find(name);
      if (it == environment.end() || !it->second) {
        unsetenv(name);
      } else {
        setenv(name, it->second->c_str(), 1);
      }
    }
  }

 private:
  Environment saved_;
};

TEST_F(TerminalSettingsTest, AMultiplexerIsThereWhereItsVariableIsNotEmpty) {
  Apply({{"STY", "1234.pts-0.host"}, {"TMUX", "/tmp/tmux-1000/default,42,0"}});
  EXPECT_TRUE(ReadTerminalSettings().in_tmux);
  EXPECT_TRUE(ReadTerminalSettings().InScreen());
  Apply({{"STY", ""}, {"TMUX", ""}});
  EXPECT_FALSE(ReadTerminalSettings().in_tmux);
  EXPECT_FALSE(ReadTerminalSettings().InScreen());
}

TEST_F(TerminalSettingsTest, TheLocaleIsTheFirstVariableSetAndNotEmpty) {
  struct Case {
    Environment environment;
    const char* locale;
  };
  const std::vector<Case> cases = {
      {{{"LC_ALL", "ru_RU.KOI8-R"}, {"LC_CTYPE", "C"}, {"LANG", "C.UTF-8"}}, "ru_RU.KOI8-R"},
      {{{"LC_CTYPE", "ru_RU.KOI8-R"}, {"LANG", "C.UTF-8"}}, "ru_RU.KOI8-R"},
      {{{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "C.UTF-8"}}, "C.UTF-8"},
      {{{"LC_ALL", ""}, {"LC_CTYPE", "ru_RU.KOI8-R"}, {"LANG", "C.UTF-8"}}, "ru_RU.KOI8-R"},
      {{{"LANG", ""}}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    Apply(c.environment);
    EXPECT_EQ(ReadTerminalSettings().locale, c.locale) << ::testing::PrintToString(c.environment);
  }
}

// The charset of no locale is "C"'s, whatever the environment says: the
// settings are the one place the locale variables are read.
TEST_F(TerminalSettingsTest, TheCharsetOfNoLocaleIsAsciiWhateverTheEnvironment) {
  Apply({{"LANG", "C.UTF-8"}});
  const TerminalCharset charset = TerminalCharset::ForLocale("");
  EXPECT_FALSE(charset.IsUtf8());
  EXPECT_TRUE(TerminalCharset::ForLocale(ReadTerminalSettings().locale).IsUtf8());
}

}  // namespace
}  // namespace platform
