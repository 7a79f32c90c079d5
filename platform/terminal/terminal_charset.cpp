#include "platform/terminal/terminal_charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/terminal/terminal_settings.h"

namespace platform {
namespace {

// Code page 866 in order, each glyph as the ASCII character nearest to it in
// shape or sound: the graphics of the control codes, the Cyrillic letters
// transliterated, the frames as + - = |, the blocks and shades as # % :.
constexpr std::string_view kClosestAscii =
    " oov***.#o#mfdd*><|!PS_|^v><L-^v"
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~^"
    "ABVGDEZZIJKLMNOPRSTUFHCCSS'Y'EUA"
    "abvgdezzijklmnop"
    ":%#|++++++|+++++++++-++++++++=+++++++++++++#####"
    "rstufhccss'y'eua"
    "EeEeIiUuo..vN*# ";
static_assert(kClosestAscii.size() == 256);

// Converts bytes with iconv; false when the set cannot say them all.
bool Convert(iconv_t converter, std::string_view in, std::string& out) {
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  std::string from(in);
  char buffer[16];
  char* in_at = from.data();
  size_t in_left = from.size();
  char* out_at = buffer;
  size_t out_left = sizeof buffer;
  if (iconv(converter, &in_at, &in_left, &out_at, &out_left) == static_cast<size_t>(-1) || in_left != 0)
    return false;
  if (iconv(converter, nullptr, nullptr, &out_at, &out_left) == static_cast<size_t>(-1)) return false;
  out.assign(buffer, static_cast<size_t>(out_at - buffer));
  return !out.empty();
}

// A byte a terminal may take as a control rather than a character.
bool IsControlByte(unsigned char byte) { return byte < 0x20 || (byte >= 0x7F && byte < 0xA0); }

bool HasControlByte(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return IsControlByte(static_cast<unsigned char>(c)); });
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  out.erase(std::remove(out.begin(), out.end(), '-'), out.end());
  return out;
}

bool NamesUtf8(std::string_view codeset) { return Lower(codeset) == "utf8"; }

}  // namespace

char ClosestAscii(uint8_t byte) { return kClosestAscii[byte]; }

TerminalCharset::TerminalCharset() {
  for (int byte = 0; byte < 256; ++byte)
    AppendUtf8(glyphs_[byte], Cp866ToUnicode(static_cast<uint8_t>(byte)));
}

TerminalCharset TerminalCharset::ForCodeset(std::string_view codeset) {
  if (NamesUtf8(codeset)) return TerminalCharset();
  TerminalCharset charset;
  charset.utf8_ = false;
  const std::string name(codeset);
  const iconv_t to_set = iconv_open(name.c_str(), "UTF-8");
  const iconv_t from_set = iconv_open("UTF-8", name.c_str());
  const bool known = to_set != reinterpret_cast<iconv_t>(-1) && from_set != reinterpret_cast<iconv_t>(-1);
  charset.name_ = known ? name : "ASCII";
  for (int byte = 0; byte < 256; ++byte) {
    std::string& glyph = charset.glyphs_[static_cast<size_t>(byte)];
    std::string encoded;
    const bool sayable = known && Convert(to_set, glyph, encoded) && !HasControlByte(encoded);
    glyph = sayable ? encoded : std::string(1, ClosestAscii(static_cast<uint8_t>(byte)));
  }
  bool eight_bit = false;
  for (int byte = 0x80; byte < 0x100 && known; ++byte) {
    std::string utf8;
    if (!Convert(from_set, std::string(1, static_cast<char>(byte)), utf8)) continue;
    const Utf8Step step = DecodeUtf8(utf8);
    if (step.bytes == static_cast<int>(utf8.size())) {
      charset.high_[static_cast<size_t>(byte - 0x80)] = step.code_point;
      eight_bit = true;
    }
  }
  // In a 7-bit set the eighth bit of a typed byte is the Meta key (xterm's
  // default): 0xB8 is Alt+8, which the key decoder knows as U+00B8.
  if (!eight_bit) charset.high_['8'] = U'\u00B8';
  if (to_set != reinterpret_cast<iconv_t>(-1)) iconv_close(to_set);
  if (from_set != reinterpret_cast<iconv_t>(-1)) iconv_close(from_set);
  return charset;
}

TerminalCharset TerminalCharset::ForLocale(const std::string& name) {
  // newlocale would take an empty name as the environment's choice again.
  const char* const asked = name.empty() ? "C" : name.c_str();
  if (const locale_t locale = newlocale(LC_CTYPE_MASK, asked, static_cast<locale_t>(nullptr))) {
    const std::string codeset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return ForCodeset(codeset);
  }
  // Not installed here: the codeset its name gives, between '.' and '@'.
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return ForCodeset("ANSI_X3.4-1968");
  const size_t at = name.find('@', dot);
  return ForCodeset(name.substr(dot + 1, at == std::string::npos ? std::string::npos : at - dot - 1));
}

TerminalCharset TerminalCharset::OfLocale() { return ForLocale(ReadTerminalSettings().locale); }

std::vector<std::string> TerminalCharset::Encode(const std::vector<char32_t>& code_points) const {
  std::vector<std::string> out(code_points.size());
  if (utf8_) {
    // UTF-8 has no bytes of its own for a control: the code point is one.
    for (size_t i = 0; i < code_points.size(); ++i) {
      const char32_t code_point = code_points[i];
      const bool control = code_point <= 0xFF && IsControlByte(static_cast<unsigned char>(code_point));
      const bool character = code_point <= 0x10FFFF && (code_point < 0xD800 || code_point > 0xDFFF);
      if (character && !control) AppendUtf8(out[i], code_point);
    }
    return out;
  }
  const iconv_t to_set = iconv_open(name_.c_str(), "UTF-8");
  if (to_set == reinterpret_cast<iconv_t>(-1)) return out;
  for (size_t i = 0; i < code_points.size(); ++i) {
    std::string utf8;
    AppendUtf8(utf8, code_points[i]);
    if (!Convert(to_set, utf8, out[i]) || HasControlByte(out[i])) out[i].clear();
  }
  iconv_close(to_set);
  return out;
}

Utf8Step TerminalCharset::DecodeCharacter(std::string_view text) const {
  if (utf8_) return DecodeUtf8(text);
  const auto byte = static_cast<uint8_t>(text[0]);
  return {byte < 0x80 ? char32_t{byte} : high_[byte - 0x80u], 1};
}

}  // namespace platform
