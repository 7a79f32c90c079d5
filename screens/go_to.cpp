#include "screens/go_to.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "adapter/text_console.h"
#include "fontfile/bitmap_font.h"
#include "platform/codepage/cp866.h"
#include "platform/machine/keyboard.h"
#include "screens/character_table.h"
#include "screens/editor_state.h"
#include "toolkit/menu.h"

namespace screens {
namespace {

namespace ascii = platform::ascii;

constexpr std::string_view kPrompt = "Go to symbol (char,#decimal,$hex),ENTER-Go,ESC-Cancel : ";
// Room for a code of the largest font with a leading zero or two; the field
// is shown padded so that the centred line keeps still while it is typed.
constexpr size_t kEntryWidth = 5;
constexpr char kFieldPad = '_';

constexpr char kDecimalMark = '#';
constexpr char kHexMark = '$';

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDecimalDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The code the digits after a mark give, or -1 when it is no glyph of the font.
int CodeOfDigits(std::string_view digits, int base) {
  int code = -1;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, base);
  if (error != std::errc{} || end != digits.data() + digits.size()) return -1;
  return code < FontImage.Count() ? code : -1;
}

bool Names(int glyph, char32_t character) {
  const fontfile::UnicodeNames& names = FontImage.names[static_cast<size_t>(glyph)];
  return std::find(names.begin(), names.end(), fontfile::UnicodeName(1, character)) != names.end();
}

// A typed byte's glyph: its own position, unless the font's table names the
// character elsewhere and not there.
int GlyphOfCharacter(uint8_t byte) {
  if (!FontImage.has_table || FontImage.names.size() != static_cast<size_t>(FontImage.Count())) return byte;
  const char32_t character = platform::Cp866ToUnicode(byte);
  if (Names(byte, character)) return byte;
  for (int glyph = 0; glyph < FontImage.Count(); ++glyph) {
    if (Names(glyph, character)) return glyph;
  }
  return byte;
}

// Whether the entry may grow by this byte: a first byte of any kind, then
// only the digits of the mark it began with.
bool Takes(const std::string& entry, uint8_t byte) {
  if (entry.empty()) return true;
  if (entry.size() >= kEntryWidth) return false;
  const char c = static_cast<char>(byte);
  if (entry.front() == kDecimalMark) return IsDecimalDigit(c);
  if (entry.front() == kHexMark) return IsHexDigit(c);
  return false;
}

bool IsBackspace(uint8_t byte) { return byte == ascii::kBackspace || byte == ascii::kCtrlBackspace; }

void ShowEntry(const std::string& entry) {
  std::string field = entry;
  field.resize(kEntryWidth, kFieldPad);
  StatusText = platform::String(std::string(kPrompt) + field);
  ShowStatusLine();
}

uint8_t ReadEntryKey(bool& extended) {
  uint8_t code = 0;
  toolkit::GetKey(code, extended);
  return code;
}

}  // namespace

int GlyphOfEntry(std::string_view entry) {
  if (entry.size() == 1) return GlyphOfCharacter(static_cast<uint8_t>(entry.front()));
  if (entry.empty()) return -1;
  if (entry.front() == kDecimalMark) return CodeOfDigits(entry.substr(1), 10);
  if (entry.front() == kHexMark) return CodeOfDigits(entry.substr(1), 16);
  return -1;
}

// Extended keys (arrows, function keys) are no characters and are passed
// over. In a terminal Backspace sends DEL, 127, which therefore also edits.
void GoToGlyph() {
  std::string entry;
  while (true) {
    ShowEntry(entry);
    bool extended = false;
    const uint8_t code = ReadEntryKey(extended);
    if (extended) continue;
    if (code == ascii::kEsc) return;
    if (code == ascii::kEnter) {
      if (entry.empty()) return;
      const int glyph = GlyphOfEntry(entry);
      if (glyph >= 0) {
        SelectGlyph(glyph);
        return;
      }
      adapter::WriteChar(ascii::kBell);
    } else if (IsBackspace(code)) {
      if (!entry.empty()) entry.pop_back();
    } else if (Takes(entry, code)) {
      entry.push_back(static_cast<char>(code));
    }
  }
}

}  // namespace screens
