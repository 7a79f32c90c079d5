#include "toolkit/strings.h"

#include "platform/dos/program.h"

namespace toolkit {
namespace {

char UpperCaseChar(char c) {
  const uint8_t byte = static_cast<uint8_t>(c);
  if (byte >= 0x61 && byte <= 0x7A) return static_cast<char>(byte - 0x20);  // Latin a-z
  if (byte >= 0xA0 && byte <= 0xAF) return static_cast<char>(byte - 0x20);  // Cyrillic а-п
  if (byte >= 0xE0 && byte <= 0xEF) return static_cast<char>(byte - 0x50);  // Cyrillic р-я
  if (byte == 0xF1) return static_cast<char>(0xF0);                          // ё
  return c;
}

}  // namespace

String Spaces(uint8_t count) {
  String blanks;
  for (int i = 0; i < count; ++i) blanks.Append(' ');
  return blanks;
}

String UpperCase(std::string_view text) {
  String result(text);
  for (int i = 0; i < result.Length(); ++i) result[i] = UpperCaseChar(result[i]);
  return result;
}

String ScrambleText(std::string_view text, uint8_t key) {
  String result(text);
  for (int i = 0; i < result.Length(); ++i)
    result[i] = static_cast<char>(static_cast<uint8_t>(result[i]) ^ key);
  return result;
}

bool SwitchGiven(std::string_view switch_text) {
  const String wanted = UpperCase(switch_text);
  bool given = false;
  for (int i = 1; i <= platform::ParamCount(); ++i) {
    if (UpperCase(platform::ParamStr(i).View()) == wanted) given = true;
  }
  return given;
}

}  // namespace toolkit
