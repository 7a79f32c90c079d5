#include "fontfile/cpi_font.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fontfile {
namespace {

constexpr std::string_view kFontId = "\377FONT   ";
constexpr std::string_view kDrFontId = "\177DRFONT ";

// The file header.
constexpr uint64_t kFileHeaderBytes = 0x17;
constexpr uint64_t kInfoOffsetAt = 0x13;
constexpr uint64_t kSharedCountAt = 0x17;  // DRFONT: the fonts every page shares
constexpr uint64_t kSharedHeightsAt = 0x18;

// A code page entry.
constexpr uint64_t kShortEntryBytes = 26;
constexpr uint64_t kEntryBytes = 28;
constexpr uint64_t kLongestEntryBytes = 32;
constexpr uint64_t kNextEntryAt = 2;
constexpr uint64_t kDeviceAt = 6;
constexpr uint64_t kDeviceNameAt = 8;
constexpr uint64_t kDeviceNameBytes = 8;
constexpr uint64_t kPageAt = 0x10;
constexpr uint64_t kFontDataAt = 0x18;
constexpr int kScreen = 1;
constexpr int kPrinter = 2;

// A page's font data and each font's header.
constexpr uint64_t kDataHeaderBytes = 6;
constexpr uint64_t kFontHeaderBytes = 6;
constexpr int kIndexedVersion = 2;
constexpr int kMostFonts = 16;  // files hold 1, 3 or 4 a page
constexpr int kGlyphs = 256;
constexpr int kCpiWidth = 8;

bool Holds(std::string_view bytes, uint64_t at, uint64_t count) {
  return at <= bytes.size() && count <= bytes.size() - at;
}
int Byte(std::string_view bytes, uint64_t at) { return static_cast<uint8_t>(bytes[at]); }
int Word(std::string_view bytes, uint64_t at) { return Byte(bytes, at) | Byte(bytes, at + 1) << 8; }
uint64_t Dword(std::string_view bytes, uint64_t at) {
  return static_cast<uint64_t>(Word(bytes, at)) | static_cast<uint64_t>(Word(bytes, at + 2)) << 16;
}

// kbd's .cp: a screen page's entry, its font data at 1Ch and a first font of
// 8 pixels wide and 256 characters at 22h.
constexpr uint64_t kCodePageDataAt = 0x1C;
constexpr uint64_t kCodePageFontAt = kCodePageDataAt + kDataHeaderBytes;

bool IsCodePageFile(std::string_view bytes) {
  if (!Holds(bytes, 0, kCodePageFontAt + kFontHeaderBytes)) return false;
  const std::string_view name = bytes.substr(kDeviceNameAt, kDeviceNameBytes);
  const int version = Word(bytes, kCodePageDataAt);
  const int fonts = Word(bytes, kCodePageDataAt + 2);
  const int height = Byte(bytes, kCodePageFontAt);
  return Word(bytes, kDeviceAt) == kScreen &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= ' ' && c <= '~'; }) &&
         version < kIndexedVersion && fonts >= 1 && fonts <= kMostFonts && height >= 1 &&
         height <= kMaxFontHeight && Byte(bytes, kCodePageFontAt + 1) == kCpiWidth &&
         Word(bytes, kCodePageFontAt + 4) == kGlyphs;
}

enum class Kind { kFont, kDrFont, kCodePage };

struct Page {
  int number;
  uint64_t data;  // the offset of its font data
};

// A DRFONT's glyphs of one height, which the pages index.
struct SharedFont {
  int height;
  uint64_t glyphs;
};

struct Layout {
  Kind kind = Kind::kFont;
  std::vector<Page> pages;  // the screen pages, in file order
  std::vector<SharedFont> shared;
};

// One font of a page: where its glyphs are, and for DRFONT where the index
// of its characters is.
struct PageFont {
  int height;
  int width;
  int characters;
  uint64_t glyphs;
  bool indexed;
  uint64_t index;
};

std::string Damaged(const std::string& what) { return "The code page file is damaged: " + what + "."; }

std::string PageName(const Page& page) { return "code page " + std::to_string(page.number); }

// "16, 14 and 8".
std::string ListOf(const std::vector<int>& numbers) {
  std::string list;
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) list += i + 1 == numbers.size() ? " and " : ", ";
    list += std::to_string(numbers[i]);
  }
  return list;
}

bool IsEntry(std::string_view bytes, uint64_t at) {
  if (!Holds(bytes, at, kShortEntryBytes)) return false;
  const uint64_t size = static_cast<uint64_t>(Word(bytes, at));
  const int device = Word(bytes, at + kDeviceAt);
  return size >= kShortEntryBytes && size <= kLongestEntryBytes && (device == kScreen || device == kPrinter);
}

std::string ReadSharedFonts(std::string_view bytes, Layout& layout) {
  if (!Holds(bytes, kSharedCountAt, 1)) return Damaged("it ends inside its header");
  const int count = Byte(bytes, kSharedCountAt);
  if (count < 1 || count > kMostFonts)
    return Damaged("its header claims " + std::to_string(count) + " fonts a page");
  const uint64_t offsets_at = kSharedHeightsAt + static_cast<uint64_t>(count);
  if (!Holds(bytes, kSharedHeightsAt, static_cast<uint64_t>(count) * 5))
    return Damaged("it ends inside its header");
  for (int i = 0; i < count; ++i) {
    layout.shared.push_back({Byte(bytes, kSharedHeightsAt + static_cast<uint64_t>(i)),
                             Dword(bytes, offsets_at + 4 * static_cast<uint64_t>(i))});
  }
  return {};
}

// The screen pages of a FONT or DRFONT file. Entries are found as DOS's
// drivers find them, one after another from the count; an entry that does not
// follow the one before is where the one before points (files that keep each
// page's fonts after its entry).
std::string ReadEntries(std::string_view bytes, Layout& layout) {
  if (!Holds(bytes, 0, kFileHeaderBytes)) return Damaged("it ends inside its header");
  const uint64_t info = Dword(bytes, kInfoOffsetAt);
  if (!Holds(bytes, info, 2)) return Damaged("the count of its code pages lies past its end");
  const int count = Word(bytes, info);
  uint64_t at = info + 2;
  for (int i = 0; i < count; ++i) {
    if (!IsEntry(bytes, at))
      return Damaged("its code page entry " + std::to_string(i + 1) + " cannot be found");
    const uint64_t size =
        static_cast<uint64_t>(Word(bytes, at)) == kShortEntryBytes ? kShortEntryBytes : kEntryBytes;
    if (!Holds(bytes, at, size))
      return Damaged("its code page entry " + std::to_string(i + 1) + " is cut short");
    const uint64_t data = size == kShortEntryBytes ? static_cast<uint64_t>(Word(bytes, at + kFontDataAt))
                                                   : Dword(bytes, at + kFontDataAt);
    // An entry without data is a dummy one some files end with.
    if (Word(bytes, at + kDeviceAt) == kScreen && data != 0)
      layout.pages.push_back({Word(bytes, at + kPageAt), data});
    const uint64_t next = Dword(bytes, at + kNextEntryAt);
    at = IsEntry(bytes, at + size) || next <= at ? at + size : next;
  }
  return {};
}

std::string ReadLayout(std::string_view bytes, Layout& layout) {
  if (bytes.starts_with(kDrFontId)) {
    layout.kind = Kind::kDrFont;
    std::string refusal = ReadSharedFonts(bytes, layout);
    if (!refusal.empty()) return refusal;
  } else if (!bytes.starts_with(kFontId)) {
    layout.kind = Kind::kCodePage;
    layout.pages.push_back({Word(bytes, kPageAt), kCodePageDataAt});
    return {};
  }
  std::string refusal = ReadEntries(bytes, layout);
  if (refusal.empty() && layout.pages.empty())
    return "The code page file holds no screen font, only printer fonts.";
  return refusal;
}

std::string ReadIndexedFonts(std::string_view bytes, const Layout& layout, const Page& page, int count,
                             std::vector<PageFont>& fonts) {
  if (layout.kind != Kind::kDrFont) return Damaged(PageName(page) + " has DRFONT's fonts in a FONT file");
  if (count != static_cast<int>(layout.shared.size())) {
    return Damaged(PageName(page) + " has " + std::to_string(count) + " fonts where the file has " +
                   std::to_string(layout.shared.size()));
  }
  const uint64_t headers = page.data + kDataHeaderBytes;
  const uint64_t index = headers + kFontHeaderBytes * static_cast<uint64_t>(count);
  if (!Holds(bytes, headers, index - headers + 2 * kGlyphs)) {
    return Damaged(PageName(page) + "'s fonts lie past its end");
  }
  for (int i = 0; i < count; ++i) {
    const uint64_t header = headers + kFontHeaderBytes * static_cast<uint64_t>(i);
    const SharedFont& shared = layout.shared[static_cast<size_t>(i)];
    if (Byte(bytes, header) != shared.height) {
      return Damaged(PageName(page) + " has a font of height " + std::to_string(Byte(bytes, header)) +
                     " where the file has one of " + std::to_string(shared.height));
    }
    fonts.push_back(
        {shared.height, Byte(bytes, header + 1), Word(bytes, header + 4), shared.glyphs, true, index});
  }
  return {};
}

std::string ReadFontsInTurn(std::string_view bytes, const Page& page, int count,
                            std::vector<PageFont>& fonts) {
  uint64_t at = page.data + kDataHeaderBytes;
  for (int i = 0; i < count; ++i) {
    if (!Holds(bytes, at, kFontHeaderBytes)) return Damaged(PageName(page) + "'s fonts lie past its end");
    const PageFont font{
        Byte(bytes, at), Byte(bytes, at + 1), Word(bytes, at + 4), at + kFontHeaderBytes, false, 0};
    fonts.push_back(font);
    at = font.glyphs + static_cast<uint64_t>(font.characters) * static_cast<uint64_t>(font.height) *
                           static_cast<uint64_t>((font.width + 7) / 8);
  }
  return {};
}

// The fonts of a page in file order.
std::string ReadPageFonts(std::string_view bytes, const Layout& layout, const Page& page,
                          std::vector<PageFont>& fonts) {
  if (!Holds(bytes, page.data, kDataHeaderBytes))
    return Damaged(PageName(page) + "'s fonts lie past its end");
  const int version = Word(bytes, page.data);
  const int count = Word(bytes, page.data + 2);
  if (count < 1 || count > kMostFonts)
    return Damaged(PageName(page) + " claims " + std::to_string(count) + " fonts");
  if (version == kIndexedVersion) return ReadIndexedFonts(bytes, layout, page, count, fonts);
  if (version > kIndexedVersion) {
    return Damaged(PageName(page) + "'s fonts are of version " + std::to_string(version) +
                   "; 0 to 2 are known");
  }
  return ReadFontsInTurn(bytes, page, count, fonts);
}

std::string NoSuchPage(int asked, const Layout& layout) {
  std::vector<int> numbers;
  for (const Page& page : layout.pages) {
    if (std::find(numbers.begin(), numbers.end(), page.number) == numbers.end())
      numbers.push_back(page.number);
  }
  return "The code page file holds no code page " + std::to_string(asked) + "; it holds " + ListOf(numbers) +
         ".";
}

std::string NoSuchHeight(int asked, const Page& page, const std::vector<PageFont>& fonts) {
  std::vector<int> heights;
  for (const PageFont& font : fonts) heights.push_back(font.height);
  return "The code page file holds no font of height " + std::to_string(asked) + " for " + PageName(page) +
         "; it holds " + ListOf(heights) + ".";
}

// The font's 256 glyphs, each found inside the file.
FontRead GlyphsOf(std::string_view bytes, const Page& page, const PageFont& font) {
  if (font.width != kCpiWidth || font.characters != kGlyphs) {
    return Refused("The code page file's font of height " + std::to_string(font.height) + " for " +
                   PageName(page) + " is " + std::to_string(font.width) + " wide with " +
                   std::to_string(font.characters) +
                   " characters; only fonts 8 wide with 256 characters are read.");
  }
  const uint64_t glyph_bytes = static_cast<uint64_t>(font.height);
  FontRead read;
  read.font = BlankFont(kCpiWidth, font.height, kGlyphs);
  for (int c = 0; c < kGlyphs; ++c) {
    const uint64_t number =
        font.indexed ? static_cast<uint64_t>(Word(bytes, font.index + 2 * static_cast<uint64_t>(c)))
                     : static_cast<uint64_t>(c);
    const uint64_t at = font.glyphs + number * glyph_bytes;
    if (!Holds(bytes, at, glyph_bytes)) {
      return Refused(Damaged(PageName(page) + "'s font of height " + std::to_string(font.height) +
                             " runs past its end"));
    }
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), glyph_bytes, read.font.Glyph(c));
  }
  return read;
}

}  // namespace

bool IsCpi(std::string_view first_bytes) {
  return first_bytes.starts_with(kFontId) || first_bytes.starts_with(kDrFontId) ||
         IsCodePageFile(first_bytes);
}

FontRead ReadCpi(std::string_view bytes, int height, std::optional<int> code_page, int& page_used) {
  if (height < 1 || height > kMaxFontHeight) {
    return Refused("Fonts of height " + std::to_string(height) + " are not read; heights 1 to 32 are.");
  }
  if (!IsCpi(bytes)) {
    return Refused("The file is no code page file: it starts with neither FFh \"FONT\" nor 7Fh \"DRFONT\".");
  }
  Layout layout;
  std::string refusal = ReadLayout(bytes, layout);
  if (!refusal.empty()) return Refused(std::move(refusal));
  const auto page = code_page ? std::find_if(layout.pages.begin(), layout.pages.end(),
                                             [&](const Page& entry) { return entry.number == *code_page; })
                              : layout.pages.begin();
  if (page == layout.pages.end()) return Refused(NoSuchPage(*code_page, layout));
  std::vector<PageFont> fonts;
  refusal = ReadPageFonts(bytes, layout, *page, fonts);
  if (!refusal.empty()) return Refused(std::move(refusal));
  const auto font =
      std::find_if(fonts.begin(), fonts.end(), [&](const PageFont& entry) { return entry.height == height; });
  if (font == fonts.end()) return Refused(NoSuchHeight(height, *page, fonts));
  FontRead read = GlyphsOf(bytes, *page, *font);
  if (!read.Refused()) page_used = page->number;
  return read;
}

}  // namespace fontfile
