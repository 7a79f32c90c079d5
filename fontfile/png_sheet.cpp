#include "fontfile/png_sheet.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <system_error>
#include <vector>

#include "platform/display/png_image.h"

namespace fontfile {
namespace {

constexpr int kColumns = 16;
// The rows of a sheet of up to 256 glyphs, and of one of more.
constexpr int kFewRows = 16;
constexpr int kManyRows = 32;
constexpr std::string_view kTableKeyword = "Unicode table";

// The sheet's palette: the grid is index 0, so a sheet of zero bytes is all
// grid and only the cells are drawn.
constexpr uint32_t kGrid = 0x808080;
constexpr uint32_t kPaper = 0xFFFFFF;
constexpr uint32_t kInk = 0x000000;
constexpr uint8_t kPaperIndex = 1;
constexpr uint8_t kInkIndex = 2;
constexpr int kBitsPerIndex = 2;

// Cells of width x height pixels, `rows` of 16, a grid line around each.
struct Layout {
  int width = 8;
  int height = 16;
  int rows = kFewRows;

  int PictureWidth() const { return kColumns * (width + 1) + 1; }
  int PictureHeight() const { return rows * (height + 1) + 1; }
  int Cells() const { return rows * kColumns; }
  // The picture's pixel of the glyph's top left corner.
  int CellX(int position) const { return 1 + position % kColumns * (width + 1); }
  int CellY(int position) const { return 1 + position / kColumns * (height + 1); }
};

// The glyph size that many pixels hold with their grid lines (16 or 32 cells
// and one line more), or 0 when they hold none of the model.
int CellSize(int pixels, int cells, int largest) {
  if (pixels < 1 || (pixels - 1) % cells != 0) return 0;
  const int size = (pixels - 1) / cells - 1;
  return size >= 1 && size <= largest ? size : 0;
}
int CellWidth(int picture_width) { return CellSize(picture_width, kColumns, kMaxFontWidth); }
int CellHeight(int picture_height, int rows) { return CellSize(picture_height, rows, kMaxFontHeight); }

bool IsSheetSize(int width, int height) {
  return CellWidth(width) != 0 && (CellHeight(height, kFewRows) != 0 || CellHeight(height, kManyRows) != 0);
}

// --- Writing ---

// A glyph row byte's eight pixels as 2-bit indices, the leftmost in the
// highest bits.
constexpr std::array<uint16_t, 256> kRowIndices = [] {
  std::array<uint16_t, 256> indices{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int column = 0; column < 8; ++column) {
      const int index = (bits & (0x80 >> column)) ? kInkIndex : kPaperIndex;
      indices[static_cast<size_t>(bits)] =
          static_cast<uint16_t>(indices[static_cast<size_t>(bits)] | index << (14 - 2 * column));
    }
  }
  return indices;
}();

// The indices of the first `pixels` (1 to 8) of a byte's.
uint16_t FirstPixels(int pixels) { return static_cast<uint16_t>(0xFFFF << (16 - 2 * pixels)); }

// Where a cell's pixel x lies in a row of the sheet: its byte, and the shift
// that brings a byte's eight indices (the highest 16 bits of 24) to it.
struct Place {
  int byte;
  int shift;
};
Place PlaceOf(int x) { return {x / 4, 8 - 2 * (x % 4)}; }

// Puts up to eight pixels' indices into a row of the sheet where the row
// holds grid (index 0). They span three bytes, ORed with zero where the
// pixels end: past a narrow cell at a row's end those are the next row's
// first bytes, left as they were, and the sheet's last row is grid, so no
// write passes the picture's end.
void PutIndices(uint8_t* row, Place place, uint16_t indices) {
  const uint32_t window = static_cast<uint32_t>(indices) << place.shift;
  uint8_t* bytes = row + place.byte;
  bytes[0] = static_cast<uint8_t>(bytes[0] | window >> 16);
  bytes[1] = static_cast<uint8_t>(bytes[1] | window >> 8);
  bytes[2] = static_cast<uint8_t>(bytes[2] | window);
}

// Puts a glyph's rows into its cell, from the sheet's row `line` on.
struct CellRows {
  uint8_t* line;
  size_t sheet_row_bytes;
  Place place;
};

inline void PutGlyph(const CellRows& cell, const uint8_t* glyph, int height, int row_bytes,
                     const uint16_t* in_glyph) {
  uint8_t* line = cell.line;
  for (int row = 0; row < height; ++row, line += cell.sheet_row_bytes) {
    for (int byte = 0; byte < row_bytes; ++byte)
      PutIndices(line + 2 * byte, cell.place, kRowIndices[*glyph++] & in_glyph[byte]);
  }
}

void AppendHex(std::string& out, uint32_t value, int digits) {
  std::array<char, 8> text{};
  const char* end = std::to_chars(text.data(), text.data() + text.size(), value, 16).ptr;
  out.append(static_cast<size_t>(std::max<ptrdiff_t>(0, digits - (end - text.data()))), '0');
  out.append(text.data(), static_cast<size_t>(end - text.data()));
}

// The chunk's text: the count, and the table in psfxtable's form.
std::string TableText(const BitmapFont& font) {
  std::string text = "# " + std::to_string(font.Count()) + " glyphs\n";
  if (!font.has_table) return text;
  const size_t glyphs = std::min(font.names.size(), static_cast<size_t>(font.Count()));
  for (size_t position = 0; position < glyphs; ++position) {
    text += "0x";
    AppendHex(text, static_cast<uint32_t>(position), 3);
    text += '\t';
    const char* between = "";
    for (const UnicodeName& name : font.names[position]) {
      text += between;
      between = " ";
      const char* joint = "";
      for (const char32_t code_point : name) {
        text += joint;
        joint = ", ";
        text += "U+";
        AppendHex(text, code_point, 4);
      }
    }
    text += '\n';
  }
  return text;
}

bool FitsModel(const BitmapFont& font) {
  return font.width >= 1 && font.width <= kMaxFontWidth && font.height >= 1 &&
         font.height <= kMaxFontHeight && font.Count() >= 1 && font.Count() <= kMaxFontGlyphs &&
         font.bits.size() == static_cast<size_t>(font.Count()) * static_cast<size_t>(font.GlyphBytes());
}

// --- Reading ---

// Dark means below mid-grey in brightness (ITU-R BT.601 weights);
// transparent pixels are paper. Pixels are 0xAARRGGBB.
bool IsInk(uint32_t pixel) {
  const uint32_t alpha = pixel >> 24;
  const uint32_t red = (pixel >> 16) & 0xFF;
  const uint32_t green = (pixel >> 8) & 0xFF;
  const uint32_t blue = pixel & 0xFF;
  return alpha >= 0x80 && red * 299 + green * 587 + blue * 114 < 128 * 1000;
}

// The bits of every row of the picture in each of the 16 columns of cells,
// the grid's rows among them, a column's rows one after the other so that a
// glyph's are together: which rows are grid lines is known only once the
// text chunks, which may follow the pixels, are read. A sheet has few
// colours, mostly two, so the last colour found to be ink and the last
// found to be paper are kept.
class SheetInk {
 public:
  // Whether the picture is the size of a sheet; if so, makes room for it.
  bool Fits(int width, int height) {
    if (!IsSheetSize(width, height)) return false;
    cell_width_ = CellWidth(width);
    row_bytes_ = (cell_width_ + 7) / 8;
    column_bytes_ = static_cast<size_t>(height) * static_cast<size_t>(row_bytes_);
    bits_.assign(column_bytes_ * kColumns, 0);
    return true;
  }

  void Row(int y, const uint32_t* pixels) {
    const int whole_bytes = cell_width_ / 8;
    const int last_pixels = cell_width_ % 8;
    uint8_t* out = bits_.data() + static_cast<size_t>(y) * static_cast<size_t>(row_bytes_);
    for (int column = 0; column < kColumns; ++column, out += column_bytes_) {
      const uint32_t* cell = pixels + 1 + column * (cell_width_ + 1);
      for (int byte = 0; byte < whole_bytes; ++byte) out[byte] = Bits(cell + 8 * byte, 8);
      if (last_pixels != 0) out[whole_bytes] = Bits(cell + 8 * whole_bytes, last_pixels);
    }
  }

  // The bits of the glyph's rows in the layout, top row first.
  const uint8_t* Glyph(const Layout& layout, int position) const {
    return bits_.data() + static_cast<size_t>(position % kColumns) * column_bytes_ +
           static_cast<size_t>(layout.CellY(position)) * static_cast<size_t>(row_bytes_);
  }

 private:
  uint8_t Bits(const uint32_t* pixels, int count) {
    uint8_t bits = 0;
    for (int column = 0; column < count; ++column) {
      if (IsKnownInk(pixels[column])) bits = static_cast<uint8_t>(bits | (0x80 >> column));
    }
    return bits;
  }

  bool IsKnownInk(uint32_t pixel) {
    if (pixel == paper_) return false;
    if (pixel == ink_) return true;
    const bool ink = IsInk(pixel);
    (ink ? ink_ : paper_) = pixel;
    return ink;
  }

  int cell_width_ = 0;
  int row_bytes_ = 0;
  size_t column_bytes_ = 0;
  std::vector<uint8_t> bits_;
  uint32_t ink_ = 0xFF000000;
  uint32_t paper_ = 0xFFFFFFFF;
};

// What the chunk said. count 0: the sheet has no chunk. bad_line: the first
// line that is not of the form, 0 when none.
struct SheetTable {
  int count = 0;
  bool has_table = false;
  std::vector<UnicodeNames> names;
  int bad_line = 0;
};

// Reads a line of the chunk's text as it goes.
class TableLine {
 public:
  explicit TableLine(std::string_view line) : rest_(line) {}

  bool Take(std::string_view word) {
    if (!rest_.starts_with(word)) return false;
    rest_.remove_prefix(word.size());
    return true;
  }

  // A number of 1 to `digits` digits in that base.
  bool Number(int base, int digits, uint32_t& value) {
    const char* end = rest_.data() + std::min<size_t>(rest_.size(), static_cast<size_t>(digits) + 1);
    const auto [past, error] = std::from_chars(rest_.data(), end, value, base);
    if (error != std::errc() || past - rest_.data() > digits) return false;
    rest_.remove_prefix(static_cast<size_t>(past - rest_.data()));
    return true;
  }

  void SkipBlanks() {
    while (!rest_.empty() && (rest_.front() == ' ' || rest_.front() == '\t')) rest_.remove_prefix(1);
  }

  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// A glyph's names after its position: code points "U+hex", those of a
// sequence joined by commas, names apart by blanks.
bool ReadNames(TableLine& line, UnicodeNames& names) {
  line.SkipBlanks();
  while (!line.AtEnd()) {
    UnicodeName name;
    do {
      line.SkipBlanks();
      uint32_t code_point = 0;
      if (!line.Take("U+") || !line.Number(16, 8, code_point)) return false;
      name += static_cast<char32_t>(code_point);
      line.SkipBlanks();
    } while (line.Take(","));
    names.push_back(std::move(name));
  }
  return true;
}

// The count line, "# N glyphs".
int ReadCount(std::string_view line) {
  TableLine count_line(line);
  uint32_t count = 0;
  const bool read = count_line.Take("# ") && count_line.Number(10, 3, count) && count_line.Take(" glyphs") &&
                    count_line.AtEnd();
  return read && count >= 1 && count <= kMaxFontGlyphs ? static_cast<int>(count) : 0;
}

// A glyph's line, "0xNNN<tab>names"; false when it is not one or its glyph
// has a line already or is past the count.
bool ReadGlyphLine(std::string_view text, SheetTable& table, std::vector<bool>& seen) {
  TableLine line(text);
  uint32_t position = 0;
  if (!line.Take("0x") || !line.Number(16, 3, position) || position >= static_cast<uint32_t>(table.count) ||
      seen[position]) {
    return false;
  }
  seen[position] = true;
  table.has_table = true;
  return ReadNames(line, table.names[position]);
}

SheetTable Damaged(int line) {
  SheetTable table;
  table.bad_line = line;
  return table;
}

SheetTable ReadTable(std::string_view text) {
  SheetTable table;
  std::vector<bool> seen;
  for (int number = 1; !text.empty(); ++number) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (number == 1) {
      table.count = ReadCount(line);
      table.names.resize(static_cast<size_t>(table.count));
      seen.resize(static_cast<size_t>(table.count));
      if (table.count == 0) return Damaged(1);
    } else if (!line.empty() && !line.starts_with('#') && !ReadGlyphLine(line, table, seen)) {
      return Damaged(number);
    }
  }
  if (table.count == 0) return Damaged(1);
  if (!table.has_table) table.names.clear();
  return table;
}

SheetTable TableOf(const std::vector<platform::PngText>& texts) {
  const auto chunk = std::find_if(texts.begin(), texts.end(), [](const platform::PngText& text) {
    return text.keyword == kTableKeyword;
  });
  return chunk == texts.end() ? SheetTable{} : ReadTable(chunk->text);
}

// The rows of a sheet of a picture that high, 0 when the height asked for
// is not its glyphs': where both 16 and 32 rows fit, 32 rows when the height
// asked for or the chunk's count says so.
int RowsOf(int picture_height, std::optional<int> height, int count) {
  const int few = CellHeight(picture_height, kFewRows);
  const int many = CellHeight(picture_height, kManyRows);
  if (height) return *height == few ? kFewRows : *height == many ? kManyRows : 0;
  if (few == 0 || (many != 0 && count > kFewRows * kColumns)) return kManyRows;
  return kFewRows;
}

std::string SizeOf(const platform::PngRead& read) { return SizeName(read.width, read.height); }

// "16 rows of 8x17 glyphs or 32 of 8x8": the sheets a picture that big is.
// The lines stay within the converter's 80 columns.
std::string SheetsOfSize(const platform::PngRead& read) {
  std::string sheets;
  for (const int rows : {kFewRows, kManyRows}) {
    const int cell_height = CellHeight(read.height, rows);
    if (cell_height == 0) continue;
    const std::string size = SizeName(CellWidth(read.width), cell_height);
    const std::string count = std::to_string(rows);
    sheets += sheets.empty() ? count + " rows of " + size + " glyphs" : " or " + count + " of " + size;
  }
  return sheets;
}

FontRead Refusal(const platform::PngRead& read) {
  if (read.status == platform::PngRead::Status::kBroken) return Refused("The PNG file is damaged.");
  return Refused("The picture is " + SizeOf(read) +
                 "; sheets of WxH glyphs are 16(W+1)+1 x 16 or 32(H+1)+1.");
}

// The glyphs in their cells, with the chunk's table.
FontRead FontOf(const SheetInk& ink, const Layout& layout, int count, SheetTable& table) {
  FontRead read;
  read.font = BlankFont(layout.width, layout.height, count);
  BitmapFont& font = read.font;
  for (int position = 0; position < count; ++position) {
    std::copy_n(ink.Glyph(layout, position), font.GlyphBytes(), font.Glyph(position));
  }
  font.has_table = table.has_table;
  // A chunk without a table says the font has none.
  font.says_no_table = table.count > 0 && !table.has_table;
  font.names = std::move(table.names);
  return read;
}

}  // namespace

std::string WriteSheet(const BitmapFont& font) {
  if (!FitsModel(font)) return {};
  const int count = font.Count();
  const Layout layout{font.width, font.height, count <= kFewRows * kColumns ? kFewRows : kManyRows};
  const size_t row_bytes = (static_cast<size_t>(layout.PictureWidth()) * kBitsPerIndex + 7) / 8;
  platform::PalettePicture sheet{
      .width = layout.PictureWidth(),
      .height = layout.PictureHeight(),
      .bits = kBitsPerIndex,
      .rows = std::vector<uint8_t>(row_bytes * static_cast<size_t>(layout.PictureHeight()), 0),
      .palette = {kGrid, kPaper, kInk},
      .texts = {}};
  // Of each byte of a glyph row, the pixels in the glyph: all but in a last
  // byte that the glyph's width does not fill.
  const int glyph_row_bytes = font.RowBytes();
  std::array<uint16_t, (kMaxFontWidth + 7) / 8> in_glyph{};
  for (int byte = 0; byte < glyph_row_bytes; ++byte) {
    in_glyph[static_cast<size_t>(byte)] = FirstPixels(std::min(8, font.width - 8 * byte));
  }
  const std::vector<uint8_t> blank(static_cast<size_t>(font.GlyphBytes()), 0);
  for (int position = 0; position < layout.Cells(); ++position) {
    const uint8_t* glyph = position < count ? font.Glyph(position) : blank.data();
    const CellRows cell{sheet.rows.data() + static_cast<size_t>(layout.CellY(position)) * row_bytes,
                        row_bytes, PlaceOf(layout.CellX(position))};
    // Rows of one byte, as most fonts have, apart: the loop over bytes goes.
    if (glyph_row_bytes == 1) {
      PutGlyph(cell, glyph, font.height, 1, in_glyph.data());
    } else {
      PutGlyph(cell, glyph, font.height, glyph_row_bytes, in_glyph.data());
    }
  }
  // A sheet of 256 glyphs without a table is all the pixels say; any other
  // count goes into the chunk, 512 too: a sheet of 512 glyphs up to 15 high
  // is also the size of a sheet of 256 glyphs twice as high and one more. So
  // does a font whose file said it has no table, so that it keeps none.
  if (font.has_table || font.says_no_table || count != kFewRows * kColumns) {
    sheet.texts.push_back({std::string(kTableKeyword), TableText(font)});
  }
  return platform::EncodePalettePng(sheet);
}

FontRead ReadSheet(std::string_view png, std::optional<int> height) {
  SheetInk ink;
  const platform::PngRead read = platform::ReadPng(
      png, [&ink](int width, int picture_height) { return ink.Fits(width, picture_height); },
      [&ink](int y, const uint32_t* pixels) { ink.Row(y, pixels); });
  if (read.status != platform::PngRead::Status::kRead) return Refusal(read);
  SheetTable table = TableOf(read.texts);
  if (table.bad_line != 0) {
    return Refused("The sheet's Unicode table is damaged at line " + std::to_string(table.bad_line) + ".");
  }
  const int rows = RowsOf(read.height, height, table.count);
  if (rows == 0) {
    return Refused("The picture is " + SizeOf(read) + ", " + SheetsOfSize(read) + "; none are " +
                   std::to_string(height.value_or(0)) + " high.");
  }
  const Layout layout{CellWidth(read.width), CellHeight(read.height, rows), rows};
  const int count = table.count == 0 ? layout.Cells() : table.count;
  if (count > layout.Cells()) {
    return Refused("The sheet's table counts " + std::to_string(count) + " glyphs; its " + SizeOf(read) +
                   " picture holds " + std::to_string(layout.Cells()) + " of " +
                   SizeName(layout.width, layout.height) + ".");
  }
  return FontOf(ink, layout, count, table);
}

}  // namespace fontfile
