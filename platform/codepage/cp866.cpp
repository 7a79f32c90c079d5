#include "platform/codepage/cp866.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

// What a DOS screen shows for each byte. Byte 0 is a blank glyph; the space
// stands for it, so it reads back as byte 20h. Sources: 80h-FFh are IBM's
// code page 866 as glibc's IBM866 charmap, Python's cp866 and kbd's cp866.uni
// give it (they agree on all 128); 01h-1Fh and 7Fh are the pictures of code
// page 437 (U+263A to U+25BC, U+2302), which code page 866 shares.
constexpr std::array<char32_t, 256> kCp866 = [] {
  std::array<char32_t, 256> table{};
  constexpr char32_t kLow[32] = {
      0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
      0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
      0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
      0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
  };
  constexpr char32_t kBoxes[48] = {
      0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0-B7
      0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8-BF
      0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0-C7
      0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8-CF
      0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0-D7
      0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8-DF
  };
  constexpr char32_t kHigh[16] = {
      0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // F0-F7
      0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // F8-FF
  };
  for (std::size_t i = 0; i < 32; ++i) table[i] = kLow[i];
  for (std::size_t i = 0x20; i < 0x7F; ++i) table[i] = static_cast<char32_t>(i);
  table[0x7F] = 0x2302;
  for (std::size_t i = 0; i < 0x30; ++i) table[0x80 + i] = static_cast<char32_t>(0x0410 + i);  // А-Я а-п
  for (std::size_t i = 0; i < 0x30; ++i) table[0xB0 + i] = kBoxes[i];
  for (std::size_t i = 0; i < 0x10; ++i) table[0xE0 + i] = static_cast<char32_t>(0x0440 + i);  // р-я
  for (std::size_t i = 0; i < 0x10; ++i) table[0xF0 + i] = kHigh[i];
  return table;
}();

struct ReverseEntry {
  char32_t code_point;
  uint8_t byte;
};

// Every byte whose glyph lies outside ASCII, sorted by code point. Code points
// below 80h are their own bytes (the ASCII controls included) and need no entry.
constexpr std::size_t kReverseCount = 32 + 1 + 128;  // 01h-1Fh graphics, 7Fh, 80h-FFh

constexpr std::array<ReverseEntry, kReverseCount> kReverse = [] {
  std::array<ReverseEntry, kReverseCount> entries{};
  std::size_t count = 0;
  for (std::size_t byte = 0; byte < 256; ++byte) {
    if (kCp866[byte] >= 0x80) entries[count++] = {kCp866[byte], static_cast<uint8_t>(byte)};
  }
  std::sort(entries.begin(), entries.end(),
            [](const ReverseEntry& a, const ReverseEntry& b) { return a.code_point < b.code_point; });
  return entries;
}();

static_assert(std::adjacent_find(kReverse.begin(), kReverse.end(),
                                 [](const ReverseEntry& a, const ReverseEntry& b) {
                                   return a.code_point >= b.code_point;
                                 }) == kReverse.end(),
              "every code point of the table stands for one byte");

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

char32_t Cp866ToUnicode(uint8_t byte) { return kCp866[byte]; }

int UnicodeToCp866(char32_t code_point, int fallback) {
  if (code_point < 0x80) return static_cast<int>(code_point);
  const auto* found =
      std::lower_bound(kReverse.begin(), kReverse.end(), code_point,
                       [](const ReverseEntry& entry, char32_t wanted) { return entry.code_point < wanted; });
  if (found != kReverse.end() && found->code_point == code_point) return found->byte;
  return fallback;
}

// Code points that UTF-8 cannot carry (surrogates, beyond U+10FFFF) are written
// as U+FFFD, so the output is always valid UTF-8.
void AppendUtf8(std::string& out, char32_t code_point) {
  if ((code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > kMaxCodePoint) {
    code_point = kReplacement;
  }
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

std::string Cp866ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (char c : text) AppendUtf8(out, Cp866ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

std::string Utf8ToCp866(std::string_view text, char fallback) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Step step = DecodeUtf8(text);
    if (step.bytes == 0) {  // cut off at the end
      out += fallback;
      break;
    }
    if (step.bytes < 0) {
      out += fallback;
      text.remove_prefix(static_cast<std::size_t>(-step.bytes));
      continue;
    }
    const int byte = UnicodeToCp866(step.code_point);
    out += byte < 0 ? fallback : static_cast<char>(byte);
    text.remove_prefix(static_cast<std::size_t>(step.bytes));
  }
  return out;
}

uint8_t Cp866UpperCase(uint8_t byte) {
  if (byte >= 0x61 && byte <= 0x7A) return static_cast<uint8_t>(byte - 0x20);  // Latin a-z
  if (byte >= 0xA0 && byte <= 0xAF) return static_cast<uint8_t>(byte - 0x20);  // Cyrillic а-п
  if (byte >= 0xE0 && byte <= 0xEF) return static_cast<uint8_t>(byte - 0x50);  // Cyrillic р-я
  if (byte == 0xF1) return 0xF0;                                               // ё
  return byte;
}

std::u32string FoldedName(std::string_view text) {
  constexpr char32_t kNoCharacter = kMaxCodePoint + 1;
  std::u32string folded;
  folded.reserve(text.size());
  while (!text.empty()) {
    const Utf8Step step = DecodeUtf8(text);
    if (step.bytes <= 0) {
      folded += kNoCharacter + static_cast<uint8_t>(text.front());
      text.remove_prefix(1);
      continue;
    }
    const int byte = UnicodeToCp866(step.code_point);
    const bool letter = byte >= 0 && Cp866UpperCase(static_cast<uint8_t>(byte)) != byte;
    folded += letter ? Cp866ToUnicode(Cp866UpperCase(static_cast<uint8_t>(byte))) : step.code_point;
    text.remove_prefix(static_cast<std::size_t>(step.bytes));
  }
  return folded;
}

std::string ShowableUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Step step = DecodeUtf8(text);
    if (step.bytes <= 0) {
      AppendUtf8(out, kReplacement);
      text.remove_prefix(1);
      continue;
    }
    char32_t shown = step.code_point;
    if (shown < 0x20 || shown == 0x7F) shown = Cp866ToUnicode(static_cast<uint8_t>(shown));
    if (shown >= 0x80 && shown < 0xA0) shown = kReplacement;
    AppendUtf8(out, shown);
    text.remove_prefix(static_cast<std::size_t>(step.bytes));
  }
  return out;
}

// Accepts exactly the well-formed sequences of UTF-8: the second byte's range
// depends on the lead byte, which shuts out overlong forms, surrogates and code
// points beyond U+10FFFF. A broken sequence counts its lead byte and the
// continuation bytes that were still acceptable, so decoding resumes at the
// first byte that could not belong to it.
Utf8Step DecodeUtf8(std::string_view text) {
  if (text.empty()) return {0, 0};
  const auto lead = static_cast<uint8_t>(text[0]);
  if (lead < 0x80) return {lead, 1};

  int length = 0;
  uint8_t second_low = 0x80;
  uint8_t second_high = 0xBF;
  char32_t code_point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    if (lead == 0xE0) second_low = 0xA0;   // overlong below U+0800
    if (lead == 0xED) second_high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    if (lead == 0xF0) second_low = 0x90;   // overlong below U+10000
    if (lead == 0xF4) second_high = 0x8F;  // beyond U+10FFFF
  } else {
    return {0, -1};  // stray continuation byte, C0h, C1h, F5h-FFh
  }

  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= text.size()) return {0, 0};
    const auto byte = static_cast<uint8_t>(text[static_cast<std::size_t>(i)]);
    const bool fits = i == 1 ? byte >= second_low && byte <= second_high : IsContinuation(byte);
    if (!fits) return {0, -i};
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  return {code_point, length};
}

}  // namespace platform
