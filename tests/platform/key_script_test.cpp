#include "platform/display/key_script.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace platform {

// Keys in failure messages as {ascii, scan}.
static void PrintTo(const KeyPress& key, std::ostream* out) {
  *out << "{" << int{key.ascii} << ", " << int{key.scan} << "}";
}

namespace {

struct NamedKeyCase {
  std::string name;
  KeyPress key;
};

TEST(KeyScriptTest, EveryNamedKeyGivesItsBiosKey) {
  const NamedKeyCase cases[] = {
      {"<Up>", {0, 72}},
      {"<Down>", {0, 80}},
      {"<Left>", {0, 75}},
      {"<Right>", {0, 77}},
      {"<Home>", {0, 71}},
      {"<End>", {0, 79}},
      {"<PgUp>", {0, 73}},
      {"<PgDn>", {0, 81}},
      {"<Ins>", {0, 82}},
      {"<Del>", {0, 83}},
      {"<F1>", {0, 59}},
      {"<F2>", {0, 60}},
      {"<Enter>", {13, 0x1C}},
      {"<Esc>", {27, 0x01}},
      {"<Tab>", {9, 0x0F}},
      {"<Backspace>", {8, 0x0E}},
      {"<CtrlBackspace>", {127, 0x0E}},
      {"<Alt8>", {0, 127}},
      {"<Space>", {32, 0x39}},
  };
  for (const NamedKeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyScript script = ParseKeyScript(c.name);
    EXPECT_EQ(script.error, "");
    EXPECT_EQ(script.keys, std::vector<KeyPress>{c.key});
  }
}

struct ScriptCase {
  std::string script;
  std::vector<KeyPress> keys;
};

TEST(KeyScriptTest, ReadsCharactersNumbersAndNamesInOrder) {
  const ScriptCase cases[] = {
      {"", {}},
      {"aZ9", {{'a', 0}, {'Z', 0}, {'9', 0}}},
      {" >#,", {{' ', 0}, {'>', 0}, {'#', 0}, {',', 0}}},
      {"<<", {{'<', 0}}},
      {"<<Up>", {{'<', 0}, {'U', 0}, {'p', 0}, {'>', 0}}},
      {"a<<<Up>", {{'a', 0}, {'<', 0}, {0, 72}}},
      {"<#0>", {{0, 0}}},
      {"<#65>", {{'A', 0}}},
      {"<#255>", {{255, 0}}},
      {"<#007>", {{7, 0}}},
      {"<#0,72>", {{0, 72}}},
      {"<#0,0>", {{0, 0}}},
      {"<#0,255>", {{0, 255}}},
      {"<#00,59>", {{0, 59}}},
      {"<enter><ESC>", {{13, 0x1C}, {27, 0x01}}},
      {"x<F2>y<Enter>", {{'x', 0}, {0, 60}, {'y', 0}, {13, 0x1C}}},
      // UTF-8 letters and signs give their code page 866 bytes.
      {"Жж", {{0x86, 0}, {0xA6, 0}}},
      {"ЁёЯя", {{0xF0, 0}, {0xF1, 0}, {0x9F, 0}, {0xEF, 0}}},
      {"░█№\u00A0", {{0xB0, 0}, {0xDB, 0}, {0xFC, 0}, {0xFF, 0}}},
      {"☺⌂", {{0x01, 0}, {0x7F, 0}}},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.script);
    const KeyScript script = ParseKeyScript(c.script);
    EXPECT_EQ(script.error, "");
    EXPECT_EQ(script.keys, c.keys);
  }
}

TEST(KeyScriptTest, AScriptItCannotReadIsAnError) {
  const std::string broken[] = {
      "<Foo>",     "<up",   "a<",     "<>",    "<#>",      "<#256>",  "<#-1>",
      "<#+1>",     "<# 1>", "<#1x>",  "<#0,>", "<#0,256>", "<#1,72>", "<#0,72,1>",
      "<Up Down>", "<F3>",  "<Enter", "€",     "\xD0",     "\xFF",    "ok<Alt9>",
  };
  for (const std::string& text : broken) {
    SCOPED_TRACE(text);
    EXPECT_NE(ParseKeyScript(text).error, "");
  }
}

}  // namespace
}  // namespace platform
