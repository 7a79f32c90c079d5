#include "toolkit/strings.h"

#include "platform/codepage/cp866.h"
#include "platform/dos/program.h"

namespace toolkit {

String Spaces(uint8_t count) {
  String blanks;
  for (int i = 0; i < count; ++i) blanks.Append(' ');
  return blanks;
}

String UpperCase(std::string_view text) {
  String result(text);
  for (int i = 0; i < result.Length(); ++i)
    result[i] = static_cast<char>(platform::Cp866UpperCase(static_cast<uint8_t>(result[i])));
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
