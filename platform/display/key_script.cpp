#include "platform/display/key_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "platform/codepage/cp866.h"

namespace platform {
namespace {

struct NamedKey {
  std::string_view name;
  KeyPress key;
};

// ASCII keys carry the scan code of their key, as the BIOS gives them.
constexpr std::array<NamedKey, 19> kNamedKeys = {{
    {"Up", Extended(key::kUp)},
    {"Down", Extended(key::kDown)},
    {"Left", Extended(key::kLeft)},
    {"Right", Extended(key::kRight)},
    {"Home", Extended(key::kHome)},
    {"End", Extended(key::kEnd)},
    {"PgUp", Extended(key::kPgUp)},
    {"PgDn", Extended(key::kPgDn)},
    {"Ins", Extended(key::kIns)},
    {"Del", Extended(key::kDel)},
    {"F1", Extended(key::kF1)},
    {"F2", Extended(key::kF2)},
    {"Enter", Character(13, 0x1C)},
    {"Esc", Character(27, 0x01)},
    {"Tab", Character(9, 0x0F)},
    {"Backspace", Character(8, 0x0E)},
    {"CtrlBackspace", Character(127, 0x0E)},
    {"Alt8", Extended(key::kAlt8)},
    {"Space", Character(32, 0x39)},
}};

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool ParseByte(std::string_view text, uint8_t& value) {
  unsigned number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number > 255) return false;
  value = static_cast<uint8_t>(number);
  return true;
}

// <#NN> or <#0,NN>
bool ParseNumbered(std::string_view body, KeyPress& key) {
  const size_t comma = body.find(',');
  uint8_t first = 0;
  if (comma == std::string_view::npos) {
    if (!ParseByte(body, first)) return false;
    key = Character(first);
    return true;
  }
  uint8_t second = 0;
  if (!ParseByte(body.substr(0, comma), first) || first != 0 || !ParseByte(body.substr(comma + 1), second))
    return false;
  key = Extended(second);
  return true;
}

bool ParseName(std::string_view body, KeyPress& key) {
  if (!body.empty() && body.front() == '#') return ParseNumbered(body.substr(1), key);
  for (const NamedKey& named : kNamedKeys) {
    if (SameName(named.name, body)) {
      key = named.key;
      return true;
    }
  }
  return false;
}

}  // namespace

KeyScript ParseKeyScript(std::string_view script) {
  KeyScript result;
  size_t at = 0;
  while (at < script.size() && result.error.empty()) {
    if (script[at] == '<') {
      if (at + 1 < script.size() && script[at + 1] == '<') {
        result.keys.push_back(Character('<'));
        at += 2;
        continue;
      }
      const size_t close = script.find('>', at);
      KeyPress key;
      if (close == std::string_view::npos || !ParseName(script.substr(at + 1, close - at - 1), key)) {
        result.error = "unknown key at offset " + std::to_string(at) + ": " +
                       std::string(script.substr(at, std::min<size_t>(20, script.size() - at)));
        break;
      }
      result.keys.push_back(key);
      at = close + 1;
      continue;
    }
    const Utf8Step step = DecodeUtf8(script.substr(at));
    const int byte = step.bytes > 0 ? UnicodeToCp866(step.code_point) : -1;
    if (byte < 0) {
      result.error = "character without a code page 866 byte at offset " + std::to_string(at);
      break;
    }
    result.keys.push_back(Character(static_cast<uint8_t>(byte)));
    at += static_cast<size_t>(step.bytes);
  }
  return result;
}

}  // namespace platform
