#include "converter/command_line.h"

#include <charconv>
#include <string_view>

#include "adapter/text_console.h"
#include "fontfile/bitmap_font.h"
#include "platform/codepage/code_page.h"
#include "platform/dos/program.h"

namespace converter {
namespace {

constexpr std::string_view kCodepage = "--codepage";
constexpr std::string_view kHeight = "--height";

const std::string kCodepageValues = "try 437, 850, 852, 866, 1251, KOI8-R or ISO8859-5.";
const std::string kHeightValues = "give 1 to 32 scan lines.";

std::optional<int> Height(std::string_view word) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  if (value < 1 || value > fontfile::kMaxFontHeight) return std::nullopt;
  return value;
}

// Takes the value of an option, given after "=" or as the next word; false
// when the word is no such option.
bool OptionValue(std::string_view option, const std::string& word, int& index,
                 std::optional<std::string>& value) {
  if (word == option) {
    value = index < platform::ParamCount() ? std::optional(platform::ParamPath(++index)) : std::string();
    return true;
  }
  if (word.size() > option.size() && word.starts_with(option) && word[option.size()] == '=') {
    value = word.substr(option.size() + 1);
    return true;
  }
  return false;
}

void TakeCodepage(const std::string& value, CommandLine& line) {
  line.page = platform::FindCodePage(value);
  if (!line.page) {
    line.refusal = "Unknown code page \"" + value + "\": " + kCodepageValues;
    return;
  }
  line.codepage = value;
}

void TakeHeight(const std::string& value, CommandLine& line) {
  line.height = Height(value);
  if (!line.height) line.refusal = "No font has the height \"" + value + "\": " + kHeightValues;
}

}  // namespace

CommandLine ReadCommandLine() {
  CommandLine line;
  int names = 0;
  for (int index = 1; index <= platform::ParamCount(); ++index) {
    const std::string word = platform::ParamPath(index);
    std::optional<std::string> value;
    if (OptionValue(kCodepage, word, index, value)) {
      if (line.refusal.empty()) TakeCodepage(*value, line);
    } else if (OptionValue(kHeight, word, index, value)) {
      if (line.refusal.empty()) TakeHeight(*value, line);
    } else if (++names <= 2) {
      (names == 1 ? line.from : line.to) = word;
    }
  }
  return line;
}

void ShowOptions() {
  adapter::WriteLine("Options:");
  adapter::WriteLine("  --codepage NAME  437, 850, 852, 866 (the default), 1251, KOI8-R or any 8-bit");
  adapter::WriteLine("                   set of iconv: the table of a font that has none, the glyphs");
  adapter::WriteLine("                   to take from a larger Unicode font, the page of a CPI file");
  adapter::WriteLine("  --height N       the font of that height from a CPI file (default 16), the");
  adapter::WriteLine("                   height of a bare font or a sheet whose size fits two");
  adapter::WriteLine();
}

}  // namespace converter
