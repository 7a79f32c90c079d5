#include "fontfile/bdf_font.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>
#include <vector>

#include "fontfile/font_codepoints.h"
#include "fontfile/hex_digits.h"
#include "platform/codepage/cp866.h"

namespace fontfile {
namespace {

constexpr int kGlyphs = 256;
constexpr int kWidth = 8;
constexpr int kHeight = 16;
// Numbers beyond this are no font's; they would only make the arithmetic overflow.
constexpr int kLargestNumber = 1 << 20;

const char kFontHeader[] =
    "FONT -Quorvantel-Tulka-Medium-R-Normal--16-160-75-75-C-80-ISO10646-1\n"
    "SIZE 16 75 75\n"
    "FONTBOUNDINGBOX 8 16 0 -4\n"
    "STARTPROPERTIES 6\n"
    "FONT_ASCENT 12\n"
    "FONT_DESCENT 4\n"
    "AVERAGE_WIDTH 80\n"
    "CHARSET_REGISTRY \"ISO10646\"\n"
    "CHARSET_ENCODING \"1\"\n"
    "DEFAULT_CHAR 65533\n"
    "ENDPROPERTIES\n"
    "CHARS 256\n";

// --- Reading ---

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The line's words, split at spaces and tabs, into `words`, which keeps its
// memory from line to line: a font has thousands of lines.
void SplitWords(std::string_view line, std::vector<std::string_view>& words) {
  words.clear();
  size_t at = 0;
  while (true) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at == line.size()) return;
    const size_t start = at;
    while (at < line.size() && !IsBlank(line[at])) ++at;
    words.push_back(line.substr(start, at - start));
  }
}

std::optional<int> Number(std::string_view word) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  if (value > kLargestNumber || value < -kLargestNumber) return std::nullopt;
  return value;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// A word of the file in a line of a refusal: its first characters only, so
// that the line stays on one line of the screen.
std::string Quoted(std::string_view word) {
  constexpr size_t kShown = 12;
  return "\"" + std::string(word.substr(0, kShown)) + (word.size() > kShown ? "...\"" : "\"");
}

struct Box {
  int width = 0, height = 0, x = 0, y = 0;
};

// The font's lines one by one, and the refusals that name the line.
class BdfReader {
 public:
  explicit BdfReader(std::string_view bytes) : rest_(bytes) {}

  ForeignFont Read() {
    if (!ReadHeader()) return Failed();
    if (height_ != kHeight) return Refusal(SizeRefusal(-1, FontWidth(), height_));
    while (NextLine()) {
      if (words_.empty() || words_[0] == "COMMENT") continue;
      if (words_[0] == "ENDFONT") return std::move(font_);
      if (words_[0] != "STARTCHAR") return Damaged("a glyph must begin with STARTCHAR");
      if (!ReadGlyph()) return Failed();
    }
    return Damaged("the file ends before ENDFONT");
  }

 private:
  ForeignFont Failed() { return Refusal(refusal_); }
  ForeignFont Damaged(const std::string& what) {
    Fail(what);
    return Failed();
  }
  bool Fail(const std::string& what) {
    refusal_ = "The BDF file is damaged at line " + std::to_string(line_number_) + ": " + what + ".";
    return false;
  }

  bool NextLine() {
    if (rest_.empty()) return false;
    const size_t end = rest_.find('\n');
    line_ = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    if (line_.ends_with('\r')) line_.remove_suffix(1);
    ++line_number_;
    SplitWords(line_, words_);
    return true;
  }

  // Numbers from the words after the keyword, exactly count of them.
  bool Numbers(std::vector<int>& values, size_t count) {
    values.clear();
    if (words_.size() < count + 1) return Fail(std::string(words_[0]) + " needs " + std::to_string(count) + " numbers");
    for (size_t i = 1; i <= count; ++i) {
      const std::optional<int> value = Number(words_[i]);
      if (!value) return Fail(Quoted(words_[i]) + " is not a number");
      values.push_back(*value);
    }
    return true;
  }

  void ReadComment() {
    if (comment_lines_ == kCommentLines) return;
    std::string_view text = line_.substr(std::string_view("COMMENT").size());
    if (!text.empty() && (text[0] == ' ' || text[0] == '\t')) text.remove_prefix(1);
    font_.comment[static_cast<size_t>(comment_lines_++)].Assign(platform::Utf8ToCp866(text));
    font_.has_comment = true;
  }

  bool ReadProperties() {
    std::vector<int> values;
    while (NextLine()) {
      if (words_.empty()) continue;
      const std::string_view key = words_[0];
      if (key == "ENDPROPERTIES") return true;
      if (key == "FONT_ASCENT" || key == "FONT_DESCENT") {
        if (!Numbers(values, 1)) return false;
        (key == "FONT_ASCENT" ? ascent_ : descent_) = values[0];
      } else if (key == "CHARSET_REGISTRY" && words_.size() > 1) {
        std::string_view registry = words_[1];
        if (registry.size() >= 2 && registry.front() == '"' && registry.back() == '"') {
          registry = registry.substr(1, registry.size() - 2);
        }
        unicode_ = SameLetters(registry, "ISO10646");
      }
    }
    return Fail("the file ends before ENDPROPERTIES");
  }

  bool ReadHeader() {
    if (!NextLine() || words_.empty() || words_[0] != "STARTFONT") return Fail("no STARTFONT");
    std::vector<int> values;
    std::optional<Box> bounds;
    while (NextLine()) {
      if (words_.empty()) continue;
      const std::string_view key = words_[0];
      if (key == "COMMENT") {
        ReadComment();
      } else if (key == "FONTBOUNDINGBOX") {
        if (!Numbers(values, 4)) return false;
        bounds = Box{values[0], values[1], values[2], values[3]};
      } else if (key == "DWIDTH") {
        if (!Numbers(values, 2)) return false;
        default_width_ = values[0];
      } else if (key == "STARTPROPERTIES") {
        if (!ReadProperties()) return false;
      } else if (key == "CHARS") {
        if (!ascent_ || !descent_) {
          if (!bounds) return Fail("no FONTBOUNDINGBOX or FONT_ASCENT");
          ascent_ = bounds->height + bounds->y;
          descent_ = -bounds->y;
        }
        if (!default_width_ && bounds) default_width_ = bounds->width;
        height_ = *ascent_ + *descent_;
        return true;
      } else if (key == "STARTCHAR" || key == "ENDFONT") {
        return Fail("no CHARS before the glyphs");
      }
    }
    return Fail("the file ends before CHARS");
  }

  int FontWidth() const { return default_width_.value_or(0); }

  bool ReadBitmapRow(const Box& box, int row, std::vector<uint8_t>& pixels) {
    if (words_.size() != 1) return Fail("a bitmap row is one word of hex digits");
    const std::string_view digits = words_[0];
    const size_t row_bytes = (static_cast<size_t>(box.width) + 7) / 8;
    if (digits.size() < row_bytes * 2) return Fail("the bitmap row is shorter than its BBX");
    for (const char c : digits) {
      if (HexDigit(c) < 0) return Fail(Quoted(digits) + " is not hex");
    }
    uint8_t* line = pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(box.width);
    for (int column = 0; column < box.width; column += 4) {
      const int digit = HexDigit(digits[static_cast<size_t>(column / 4)]);
      for (int bit = 0; bit < std::min(4, box.width - column); ++bit) {
        line[column + bit] = static_cast<uint8_t>((digit >> (3 - bit)) & 1);
      }
    }
    return true;
  }

  // Puts the glyph's pixels into the cell: its BBX says where they stand
  // against the baseline.
  bool Place(int position, const Box& box, const std::vector<uint8_t>& pixels, int encoding) {
    uint8_t* glyph = font_.glyphs.data() + static_cast<size_t>(position) * kHeight;
    for (int row = 0; row < box.height; ++row) {
      const uint8_t* line = pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(box.width);
      const int y = box.y + box.height - 1 - row;  // above the baseline
      const int cell_row = *ascent_ - 1 - y;
      for (int column = 0; column < box.width; ++column) {
        if (line[column] == 0) continue;
        const int x = box.x + column;
        if (x < 0 || x >= kWidth || cell_row < 0 || cell_row >= kHeight) {
          refusal_ = "The glyph of encoding " + std::to_string(encoding) + " reaches outside the 8x16 cell.";
          return false;
        }
        glyph[cell_row] = static_cast<uint8_t>(glyph[cell_row] | (0x80 >> x));
      }
    }
    return true;
  }

  // Where a glyph of this encoding goes, -1 for none; false when the font has
  // more positions than 256.
  bool PositionOf(int encoding, int& position) {
    if (unicode_) {
      position = encoding < 0 ? -1 : GlyphPosition(static_cast<char32_t>(encoding));
      return true;
    }
    if (encoding >= kGlyphs) {
      refusal_ = "The font has glyphs beyond position 255; only 256 glyphs convert.";
      return false;
    }
    position = encoding;
    return true;
  }

  bool ReadGlyph() {
    std::vector<int> values;
    std::optional<int> encoding;
    std::optional<Box> box;
    int width = FontWidth();
    std::vector<uint8_t> pixels;
    while (NextLine()) {
      if (words_.empty()) continue;
      const std::string_view key = words_[0];
      if (key == "ENCODING") {
        if (!Numbers(values, 1)) return false;
        encoding = values[0];
      } else if (key == "DWIDTH") {
        if (!Numbers(values, 2)) return false;
        width = values[0];
      } else if (key == "BBX") {
        if (!Numbers(values, 4)) return false;
        if (values[0] < 0 || values[1] < 0) return Fail("a BBX cannot be of negative size");
        box = Box{values[0], values[1], values[2], values[3]};
      } else if (key == "BITMAP") {
        if (!encoding || !box) return Fail("BITMAP before ENCODING or BBX");
        if (width != kWidth) {
          refusal_ = SizeRefusal(-1, width, height_);
          return false;
        }
        pixels.assign(static_cast<size_t>(box->width) * static_cast<size_t>(box->height), 0);
        for (int row = 0; row < box->height; ++row) {
          if (!NextLine()) return Fail("the file ends inside a bitmap");
          if (!ReadBitmapRow(*box, row, pixels)) return false;
        }
      } else if (key == "ENDCHAR") {
        if (!encoding || !box || pixels.size() != static_cast<size_t>(box->width) * static_cast<size_t>(box->height)) {
          return Fail("a glyph without ENCODING, BBX or BITMAP");
        }
        int position = -1;
        if (!PositionOf(*encoding, position)) return false;
        if (position < 0 || placed_[static_cast<size_t>(position)]) return true;
        placed_[static_cast<size_t>(position)] = true;
        return Place(position, *box, pixels, *encoding);
      } else if (key == "STARTCHAR" || key == "ENDFONT") {
        return Fail("a glyph without ENDCHAR");
      }
    }
    return Fail("the file ends inside a glyph");
  }

  std::string_view rest_;
  std::string_view line_;
  std::vector<std::string_view> words_;
  int line_number_ = 0;
  std::string refusal_;

  ForeignFont font_;
  int comment_lines_ = 0;
  std::optional<int> ascent_, descent_, default_width_;
  int height_ = 0;
  bool unicode_ = false;
  std::array<bool, kGlyphs> placed_{};
};

// --- Writing ---

void AppendGlyph(std::string& out, const FontImage& glyphs, int position) {
  const char32_t code_point = GlyphCodePoint(static_cast<uint8_t>(position));
  char line[64];
  std::snprintf(line, sizeof line, "STARTCHAR uni%04X\nENCODING %u\n", static_cast<unsigned>(code_point),
                static_cast<unsigned>(code_point));
  out += line;
  out += "SWIDTH 480 0\nDWIDTH 8 0\nBBX 8 16 0 -4\nBITMAP\n";
  for (int row = 0; row < kHeight; ++row) {
    AppendHexByte(out, glyphs[static_cast<size_t>(position * kHeight + row)]);
    out += '\n';
  }
  out += "ENDCHAR\n";
}

}  // namespace

bool IsBdf(std::string_view bytes) { return bytes.starts_with("STARTFONT"); }

ForeignFont ReadBdf(std::string_view bytes) { return BdfReader(bytes).Read(); }

std::string WriteBdf(const FontImage& glyphs, const CommentBlock& comment) {
  std::string out = "STARTFONT 2.1\n";
  out.reserve(32 * 1024);
  int last = kCommentLines;
  while (last > 0 && comment[static_cast<size_t>(last - 1)].Empty()) --last;
  for (int i = 0; i < last; ++i) {
    const std::string text = platform::Cp866ToUtf8(comment[static_cast<size_t>(i)].View());
    out += text.empty() ? "COMMENT\n" : "COMMENT " + text + "\n";
  }
  out += kFontHeader;
  for (int position = 0; position < kGlyphs; ++position) AppendGlyph(out, glyphs, position);
  out += "ENDFONT\n";
  return out;
}

}  // namespace fontfile
