#include "platform/codepage/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

#include "platform/codepage/cp866.h"

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kNoCharacter = 0;
constexpr uint8_t kDelete = 0x7F;

// The character each byte of a set stands for, kNoCharacter where it has none.
using Primaries = std::array<char32_t, 256>;

// Characters that the console draws with one glyph: the console's Unicode
// maps (kbd's cp437.uni, cp850.uni and koi8-r.uni, which console-data installs
// as /usr/share/consoletrans/*.sfm) and the tables in console-data's fonts
// give each set to one position. A byte that stands for one member of a set
// also stands for the others.
constexpr std::array<char32_t, 4> kSameGlyph[] = {
    // The pictures of the DOS screen.
    {0x25BA, 0x25B6},  // ► ▶
    {0x25C4, 0x25C0},  // ◄ ◀
    {0x2666, 0x25C6},  // ♦ ◆
    {0x221F, 0x2319},  // ∟ ⌙
    {0x266B, 0x266C},  // ♫ ♬
    // Greek and the letters and signs drawn like them.
    {0x03B2, 0x00DF},  // β ß
    {0x00B5, 0x03BC},  // µ μ
    {0x03A9, 0x2126},  // Ω, the ohm sign
    {0x03A6, 0x00D8},  // Φ Ø
    {0x03C6, 0x00F8},  // φ ø
    {0x00C5, 0x212B},  // Å, the angstrom sign
    {0x004B, 0x212A},  // K, the kelvin sign
    {0x00D0, 0x0110},  // Ð Đ
    // Dashes.
    {0x002D, 0x00AD, 0x2010, 0x2011},  // hyphen-minus, soft, hyphen, non-breaking
    {0x2014, 0x2015},                  // em dash, horizontal bar
    // The heavy lines of the box drawing as the double ones.
    {0x2550, 0x2501},  // ═ ━
    {0x2551, 0x2503},  // ║ ┃
    {0x2554, 0x250F},  // ╔ ┏
    {0x2557, 0x2513},  // ╗ ┓
    {0x255A, 0x2517},  // ╚ ┗
    {0x255D, 0x251B},  // ╝ ┛
    {0x2560, 0x2523},  // ╠ ┣
    {0x2563, 0x252B},  // ╣ ┫
    {0x2566, 0x2533},  // ╦ ┳
    {0x2569, 0x253B},  // ╩ ┻
    {0x256C, 0x254B},  // ╬ ╋
};

const std::array<char32_t, 4>* SameGlyphSet(char32_t code_point) {
  for (const auto& set : kSameGlyph) {
    if (std::find(set.begin(), set.end(), code_point) != set.end()) return &set;
  }
  return nullptr;
}

bool IsPicturePosition(int byte) { return byte < 0x20 || byte == kDelete; }

bool IsControl(char32_t code_point) { return code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0); }

// The name as the user will read it: without surrounding blanks, in capitals;
// empty when it holds a character no set's name has (iconv would read "//" as
// options).
std::string NormalName(std::string_view name) {
  constexpr size_t kLongestName = 40;
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  if (name.empty() || name.size() > kLongestName) return {};
  std::string normal;
  for (const char c : name) {
    const bool letter = c >= 'a' && c <= 'z';
    const bool allowed = letter || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                         c == '.' || c == ':';
    if (!allowed) return {};
    normal += letter ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return normal;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// How a name is looked for in iconv: a bare number is a DOS or Windows code
// page (CP437, CP1251); an X font's charset puts its registry's maker before
// the set (MICROSOFT-CP1251, PARATYPE-PT154) or spells it its own way.
struct IconvName {
  std::string name;
  bool by_number;  // a bare number: only a set that keeps ASCII where ASCII is
};

std::vector<IconvName> IconvNames(const std::string& name) {
  constexpr std::pair<std::string_view, std::string_view> kXCharsets[] = {
      {"ISO646.1991-IRV", "ISO_646.IRV:1991"},
  };
  constexpr std::string_view kMakers[] = {"MICROSOFT-", "IBM-", "PARATYPE-"};
  for (const auto& [x_name, iconv_name] : kXCharsets) {
    if (name == x_name) return {{std::string(iconv_name), false}};
  }
  std::string_view set = name;
  for (const std::string_view maker : kMakers) {
    if (set.starts_with(maker)) set.remove_prefix(maker.size());
  }
  // iconv takes an empty name for the locale's set.
  if (set.empty()) return {};
  if (AllDigits(set)) return {{"CP" + std::string(set), true}, {"IBM" + std::string(set), true}};
  return {{std::string(set), false}};
}

// What one byte decodes to alone: a character, none, or a sign that the set
// is no 8-bit set (a byte that starts a longer sequence or a shift, or one
// that stands for more than one character).
enum class Decoded { kCharacter, kNone, kNotEightBit };

Decoded DecodeByte(iconv_t converter, uint8_t byte, char32_t& code_point) {
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char in = static_cast<char>(byte);
  char* in_at = &in;
  size_t in_left = 1;
  std::array<unsigned char, 16> out{};
  char* out_at = reinterpret_cast<char*>(out.data());
  size_t out_left = out.size();
  if (iconv(converter, &in_at, &in_left, &out_at, &out_left) == static_cast<size_t>(-1)) {
    return errno == EILSEQ ? Decoded::kNone : Decoded::kNotEightBit;
  }
  // A stateful set may hold the character back until the end of the input.
  if (iconv(converter, nullptr, nullptr, &out_at, &out_left) == static_cast<size_t>(-1))
    return Decoded::kNotEightBit;
  if (out.size() - out_left != 4) return Decoded::kNotEightBit;
  code_point = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
  return Decoded::kCharacter;
}

// The characters of the bytes as iconv decodes them one by one, none for a
// control; nullopt when iconv knows no such set or it is no 8-bit set.
std::optional<Primaries> DecodeSet(const IconvName& name) {
  const iconv_t converter = iconv_open("UTF-32LE", name.name.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  Primaries primaries{};
  bool eight_bit = true;
  // The controls too: a set may start its escapes or shifts there.
  for (int byte = 0; byte < 0x100 && eight_bit; ++byte) {
    char32_t code_point = kNoCharacter;
    const Decoded decoded = DecodeByte(converter, static_cast<uint8_t>(byte), code_point);
    eight_bit = decoded != Decoded::kNotEightBit;
    if (decoded == Decoded::kCharacter && !IsControl(code_point))
      primaries[static_cast<size_t>(byte)] = code_point;
  }
  iconv_close(converter);
  if (!eight_bit) return std::nullopt;
  if (name.by_number) {
    for (int byte = 0x20; byte < kDelete; ++byte) {
      if (primaries[static_cast<size_t>(byte)] != static_cast<char32_t>(byte)) return std::nullopt;
    }
  }
  return primaries;
}

// Code page 866 is the programs' own: its table is platform's, no iconv is
// started for it.
std::optional<Primaries> SetOf(const std::string& name) {
  for (const IconvName& candidate : IconvNames(name)) {
    std::optional<Primaries> primaries;
    if (candidate.name == "CP866" || candidate.name == "IBM866") {
      primaries.emplace();
      for (int byte = 0x20; byte < 0x100; ++byte) {
        (*primaries)[static_cast<size_t>(byte)] = Cp866ToUnicode(static_cast<uint8_t>(byte));
      }
    } else {
      primaries = DecodeSet(candidate);
    }
    if (primaries) {
      (*primaries)[0] = kReplacement;
      for (int byte = 1; byte < 0x100; ++byte) {
        if (IsPicturePosition(byte)) {
          (*primaries)[static_cast<size_t>(byte)] = Cp866ToUnicode(static_cast<uint8_t>(byte));
        }
      }
      return primaries;
    }
  }
  return std::nullopt;
}

// Each byte's own character, then the others drawn with its glyph that no
// other byte of the set stands for already (the first byte takes a shared one).
std::vector<std::vector<char32_t>> NamesOf(const Primaries& primaries) {
  std::vector<std::vector<char32_t>> names(primaries.size());
  std::vector<char32_t> taken(primaries.begin(), primaries.end());
  std::sort(taken.begin(), taken.end());
  for (size_t byte = 0; byte < primaries.size(); ++byte) {
    const char32_t own = primaries[byte];
    if (own == kNoCharacter) continue;
    names[byte].push_back(own);
    const std::array<char32_t, 4>* set = SameGlyphSet(own);
    if (set == nullptr) continue;
    for (const char32_t other : *set) {
      if (other == kNoCharacter || other == own || std::binary_search(taken.begin(), taken.end(), other))
        continue;
      names[byte].push_back(other);
      taken.insert(std::upper_bound(taken.begin(), taken.end(), other), other);
    }
  }
  return names;
}

// Every (code point, byte) of the names, one byte a code point: where two
// bytes stand for one character (the DOS pictures ¶ and § and a set's own),
// the set's own byte.
std::vector<std::pair<char32_t, uint8_t>> PositionsOf(const std::vector<std::vector<char32_t>>& names) {
  struct Entry {
    char32_t code_point;
    int rank;  // 0: a byte's own character, 1: a picture's, 2: a further name
    uint8_t byte;
  };
  std::vector<Entry> entries;
  for (size_t byte = 0; byte < names.size(); ++byte) {
    for (size_t i = 0; i < names[byte].size(); ++i) {
      const int rank = i > 0 ? 2 : IsPicturePosition(static_cast<int>(byte)) ? 1 : 0;
      entries.push_back({names[byte][i], rank, static_cast<uint8_t>(byte)});
    }
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.code_point != b.code_point ? a.code_point < b.code_point : a.rank < b.rank;
  });
  std::vector<std::pair<char32_t, uint8_t>> positions;
  for (const Entry& entry : entries) {
    if (positions.empty() || positions.back().first != entry.code_point) {
      positions.emplace_back(entry.code_point, entry.byte);
    }
  }
  return positions;
}

}  // namespace

int CodePage::Position(char32_t code_point) const {
  const auto found = std::lower_bound(
      positions_.begin(), positions_.end(), code_point,
      [](const std::pair<char32_t, uint8_t>& entry, char32_t wanted) { return entry.first < wanted; });
  if (found == positions_.end() || found->first != code_point) return -1;
  return found->second;
}

// Pages are kept once built, and so are names that name none; a stream of
// ever new names (a fuzzer's charsets) stops being kept at a bound.
std::optional<CodePage> FindCodePage(std::string_view name) {
  constexpr size_t kMostKept = 256;
  static std::mutex mutex;
  static std::map<std::string, std::optional<CodePage>, std::less<>> kept;
  const std::string normal = NormalName(name);
  if (normal.empty()) return std::nullopt;
  const std::lock_guard<std::mutex> lock(mutex);
  if (const auto found = kept.find(normal); found != kept.end()) return found->second;
  std::optional<CodePage> page;
  if (const std::optional<Primaries> primaries = SetOf(normal)) {
    page.emplace();
    page->name_ = normal;
    page->names_ = NamesOf(*primaries);
    page->positions_ = PositionsOf(page->names_);
  }
  if (kept.size() < kMostKept) kept.emplace(normal, page);
  return page;
}

const CodePage& DefaultCodePage() {
  static const CodePage page = *FindCodePage("866");
  return page;
}

}  // namespace platform
