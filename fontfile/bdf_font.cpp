#include "fontfile/bdf_font.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>
#include <vector>

#include "fontfile/hex_digits.h"
#include "fontfile/text_fonts.h"
#include "platform/codepage/code_page.h"
#include "platform/codepage/cp866.h"

namespace fontfile {
namespace {

constexpr int kPositions = 256;
// Bounds on what a file may make the reader keep: the chars of a Unicode font
// (its glyphs and the further names folded into them; a PSF font written as
// BDF has at most 512 glyphs and 65536 names) and the header's lines.
constexpr int kMaxChars = 2 * kMaxBdfGlyphs;
constexpr size_t kMaxHeaderLines = 65536;
// Numbers beyond this are no font's (Unicode ends below it); they would only
// make the arithmetic overflow.
constexpr int kLargestNumber = 1 << 21;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kReplacementCharacter = 0xFFFD;

// --- Words and names ---

// A carriage return counts as a blank: files converted back and forth between
// line ends carry them, and a name must read back the same once written.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The line's words, split at blanks, into `words`, which keeps its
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

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// What a line says after its keyword, the blanks around it taken off.
std::string_view TextAfter(std::string_view line, std::string_view keyword) {
  return Trimmed(Trimmed(line).substr(keyword.size()));
}

std::string_view Unquoted(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

std::optional<int> Number(std::string_view word) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  if (value > kLargestNumber || value < -kLargestNumber) return std::nullopt;
  return value;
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

// Whether the charset is Unicode's: CHARSET_REGISTRY ISO10646, whatever the
// CHARSET_ENCODING.
// A word of the file in a line of a refusal: its first characters only, so
// that the line stays on one line of the screen.
std::string Quoted(std::string_view word, size_t shown = 12) {
  return "\"" + std::string(word.substr(0, shown)) + (word.size() > shown ? "...\"" : "\"");
}

// The STARTCHAR name of a char that stands for the name: "uni0041", "u1F600",
// "uni0041_030A".
std::string CharName(const UnicodeName& name) {
  std::string out = name.size() == 1 && name[0] > 0xFFFF ? "u" : "uni";
  for (size_t i = 0; i < name.size(); ++i) {
    char digits[16];
    std::snprintf(digits, sizeof digits, i == 0 ? "%04X" : "_%04X", static_cast<unsigned>(name[i]));
    out += digits;
  }
  return out;
}

// The sequence a STARTCHAR name as "uni0041_030A" spells: two characters or
// more, each 4 to 6 hex digits.
std::optional<UnicodeName> SequenceOfName(std::string_view name) {
  if (!name.starts_with("uni")) return std::nullopt;
  name.remove_prefix(3);
  UnicodeName sequence;
  while (true) {
    const size_t end = std::min(name.find('_'), name.size());
    const std::string_view digits = name.substr(0, end);
    if (digits.size() < 4 || digits.size() > 6) return std::nullopt;
    char32_t code_point = 0;
    for (const char c : digits) {
      const int digit = HexDigit(c);
      if (digit < 0) return std::nullopt;
      code_point = code_point * 16 + static_cast<char32_t>(digit);
    }
    if (code_point > kLastCodePoint) return std::nullopt;
    sequence.push_back(code_point);
    if (end == name.size()) break;
    name.remove_prefix(end + 1);
  }
  if (sequence.size() < 2) return std::nullopt;
  return sequence;
}

// The name a char of a Unicode font gives its glyph: the character of its
// ENCODING, or with none the sequence its STARTCHAR name spells.
std::optional<UnicodeName> NameOfChar(int encoding, std::string_view startchar) {
  if (encoding < 0) return SequenceOfName(startchar);
  if (static_cast<char32_t>(encoding) > kLastCodePoint) return std::nullopt;
  return UnicodeName(1, static_cast<char32_t>(encoding));
}

// The further name a char gives the glyph before it, whose first char is
// named `first`: the char "<first>.<n>" its ENCODING's character, the char
// "<first>.<n>.uni0041_030A" with ENCODING -1 its sequence.
std::optional<UnicodeName> AliasName(std::string_view first, int encoding, std::string_view startchar) {
  if (!startchar.starts_with(first) || startchar.size() <= first.size() || startchar[first.size()] != '.') {
    return std::nullopt;
  }
  std::string_view rest = startchar.substr(first.size() + 1);
  const size_t digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
  if (digits == 0) return std::nullopt;
  rest.remove_prefix(digits);
  if (rest.empty()) return encoding < 0 ? std::nullopt : NameOfChar(encoding, rest);
  if (encoding >= 0 || rest[0] != '.') return std::nullopt;
  return SequenceOfName(rest.substr(1));
}

// A glyph's names as they are written: the single characters first, in
// their order, then the sequences.
UnicodeNames WrittenNames(const UnicodeNames& names) {
  UnicodeNames written;
  for (const UnicodeName& name : names) {
    if (name.size() == 1) written.push_back(name);
  }
  for (const UnicodeName& name : names) {
    if (name.size() > 1) written.push_back(name);
  }
  return written;
}

// A COMMENT line's text as a line of the comment: the one blank after the
// keyword taken off, in code page 866, cut to 70 characters.
CommentLine CommentOfLine(std::string_view line) {
  std::string_view text = line.substr(line.find("COMMENT") + std::string_view("COMMENT").size());
  if (!text.empty() && IsBlank(text[0])) text.remove_prefix(1);
  // Byte 0 shows as a blank and is written as one: it is read as one too.
  std::string bytes = platform::Utf8ToCp866(text);
  std::replace(bytes.begin(), bytes.end(), '\0', ' ');
  return CommentLine(bytes);
}

// Whether two lines of a comment say the same but for trailing blanks.
bool SameText(const CommentLine& a, const CommentLine& b) {
  std::string_view x = a.View(), y = b.View();
  while (!x.empty() && x.back() == ' ') x.remove_suffix(1);
  while (!y.empty() && y.back() == ' ') y.remove_suffix(1);
  return x == y;
}

// The code page of a BDF charset: by its whole name ("KOI8-R",
// "MICROSOFT-CP1251"), else by its registry alone.
std::optional<platform::CodePage> PageOfCharset(std::string_view registry, std::string_view charset) {
  if (std::optional<platform::CodePage> page = platform::FindCodePage(charset)) return page;
  return platform::FindCodePage(registry);
}

// --- Reading ---

struct Box {
  int width = 0, height = 0, x = 0, y = 0;
};

// What the glyphs' encodings stand for.
enum class Charset { kUnicode, kCodePage, kNone };

// The font's lines one by one, and the refusals that name the line.
class BdfReader {
 public:
  explicit BdfReader(std::string_view bytes) : rest_(bytes) {}

  FontRead Read() {
    if (!ReadHeader() || !SetCell() || !SetCharset()) return Refused(refusal_);
    while (NextLine()) {
      if (words_.empty() || words_[0] == "COMMENT") continue;
      if (words_[0] == "ENDFONT") return Finished();
      if (words_[0] != "STARTCHAR") return Damaged("a glyph must begin with STARTCHAR");
      if (!ReadGlyph()) return Refused(refusal_);
    }
    return Damaged("the file ends before ENDFONT");
  }

 private:
  FontRead Damaged(const std::string& what) {
    Fail(what);
    return Refused(refusal_);
  }
  // A damaged file: the line says where.
  bool Fail(const std::string& what) {
    return Refuse("The BDF file is damaged at line " + std::to_string(line_number_) + ": " + what + ".");
  }
  bool Refuse(std::string line) {
    refusal_ = std::move(line);
    return false;
  }

  bool NextLine() {
    if (rest_.empty()) return false;
    const size_t end = rest_.find('\n');
    line_ = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    // CRLF and the CRs a file damaged by conversions doubles are all the
    // line's end: a name ending in one would not read back once written.
    while (line_.ends_with('\r')) line_.remove_suffix(1);
    ++line_number_;
    SplitWords(line_, words_);
    return true;
  }

  // The next line of the header, kept as it stands.
  bool NextHeaderLine() {
    if (!NextLine()) return false;
    if (font_.bdf.header_lines.size() < kMaxHeaderLines) {
      font_.bdf.header_lines.emplace_back(line_);
    } else {
      header_cut_ = true;
    }
    return true;
  }

  // Numbers from the words after the keyword, the first count of them.
  bool Numbers(std::vector<int>& values, size_t count) {
    values.clear();
    if (words_.size() < count + 1)
      return Fail(std::string(words_[0]) + " needs " + std::to_string(count) + " numbers");
    for (size_t i = 1; i <= count; ++i) {
      const std::optional<int> value = Number(words_[i]);
      if (!value) return Fail(Quoted(words_[i]) + " is not a number");
      values.push_back(*value);
    }
    return true;
  }

  void ReadComment() {
    if (comment_lines_ == kCommentLines) return;
    font_.comment[static_cast<size_t>(comment_lines_++)] = CommentOfLine(line_);
    font_.has_comment = true;
  }

  bool ReadProperties() {
    std::vector<int> values;
    while (NextHeaderLine()) {
      if (words_.empty()) continue;
      const std::string_view key = words_[0];
      if (key == "ENDPROPERTIES") return true;
      if (key == "FONT_ASCENT" || key == "FONT_DESCENT") {
        if (!Numbers(values, 1)) return false;
        (key == "FONT_ASCENT" ? ascent_ : descent_) = values[0];
      } else if (key == "CHARSET_REGISTRY") {
        registry_ = Unquoted(TextAfter(line_, key));
      } else if (key == "CHARSET_ENCODING") {
        encoding_name_ = Unquoted(TextAfter(line_, key));
      }
    }
    return Fail("the file ends before ENDPROPERTIES");
  }

  // The lines up to CHARS; COMMENT lines may come before STARTFONT too.
  bool ReadHeader() {
    do {
      if (!NextHeaderLine()) return Fail("no STARTFONT");
      if (!words_.empty() && words_[0] == "COMMENT") ReadComment();
    } while (words_.empty() || words_[0] == "COMMENT");
    if (words_[0] != "STARTFONT") return Fail("no STARTFONT");
    std::vector<int> values;
    while (NextHeaderLine()) {
      if (words_.empty()) continue;
      const std::string_view key = words_[0];
      if (key == "COMMENT") {
        ReadComment();
      } else if (key == "FONTBOUNDINGBOX") {
        if (!Numbers(values, 4)) return false;
        bounds_ = Box{values[0], values[1], values[2], values[3]};
      } else if (key == "DWIDTH") {
        if (!Numbers(values, 2)) return false;
        header_width_ = values[0];
      } else if (key == "STARTPROPERTIES") {
        if (!ReadProperties()) return false;
      } else if (key == "CHARS") {
        if (header_cut_) {
          return Refuse("The BDF file's header has more than " + std::to_string(kMaxHeaderLines) + " lines.");
        }
        font_.bdf.header_lines.pop_back();
        return true;
      } else if (key == "STARTCHAR" || key == "ENDFONT") {
        return Fail("no CHARS before the glyphs");
      }
    }
    return Fail("the file ends before CHARS");
  }

  // The cell: as wide as DWIDTH in the header, else FONTBOUNDINGBOX, as high
  // as FONT_ASCENT and FONT_DESCENT, else FONTBOUNDINGBOX.
  bool SetCell() {
    if (!bounds_ && (!ascent_ || !descent_ || !header_width_)) return Fail("no FONTBOUNDINGBOX");
    if (!ascent_ || !descent_) {
      ascent_ = bounds_->height + bounds_->y;
      descent_ = -bounds_->y;
    }
    const int width = header_width_ ? *header_width_ : bounds_->width;
    const int height = *ascent_ + *descent_;
    if (width < 1 || width > kMaxFontWidth || height < 1 || height > kMaxFontHeight) {
      return Refuse(SizeOutside("BDF", width, height));
    }
    if (*descent_ < 0 || *descent_ > height) {
      return Refuse("The BDF font's baseline lies outside its cell of " + SizeName(width, height) +
                    " (FONT_DESCENT " + std::to_string(*descent_) + ").");
    }
    font_.width = width;
    font_.height = height;
    font_.descent = *descent_;
    glyph_.assign(static_cast<size_t>(font_.GlyphBytes()), 0);
    return true;
  }

  bool SetCharset() {
    BdfDetails& details = font_.bdf;
    details.present = true;
    details.charset = registry_ + (encoding_name_.empty() ? "" : "-" + encoding_name_);
    if (IsUnicodeCharset(details.charset)) {
      charset_ = Charset::kUnicode;
      return true;
    }
    if (!registry_.empty()) {
      const std::optional<platform::CodePage> page = PageOfCharset(registry_, details.charset);
      if (!page) {
        return Refuse("The BDF font's charset " + Quoted(details.charset, 32) +
                      " is no 8-bit code page known here.");
      }
      charset_ = Charset::kCodePage;
      font_.has_table = true;
      font_.names.resize(kPositions);
      for (int byte = 0; byte < kPositions; ++byte) {
        for (const char32_t code_point : page->Names(static_cast<uint8_t>(byte))) {
          font_.names[static_cast<size_t>(byte)].emplace_back(1, code_point);
        }
      }
    }
    font_.bits.assign(static_cast<size_t>(font_.GlyphBytes()) * kPositions, 0);
    details.glyph_names.resize(kPositions);
    details.encodings.assign(kPositions, -1);
    details.swidths.resize(kPositions);
    return true;
  }

  // Sets the pixels of one row of the glyph's box in the cell: the BBX says
  // where they stand against the baseline.
  bool ReadBitmapRow(const Box& box, int row, int encoding) {
    if (words_.size() != 1) return Fail("a bitmap row is one word of hex digits");
    const std::string_view digits = words_[0];
    if (digits.size() < (static_cast<size_t>(box.width) + 7) / 8 * 2) {
      return Fail("the bitmap row is shorter than its BBX");
    }
    for (const char c : digits) {
      if (HexDigit(c) < 0) return Fail(Quoted(digits) + " is not hex");
    }
    const int above_baseline = box.y + box.height - 1 - row;
    const int cell_row = *ascent_ - 1 - above_baseline;
    for (int column = 0; column < box.width; ++column) {
      const int digit = HexDigit(digits[static_cast<size_t>(column / 4)]);
      if (((digit >> (3 - column % 4)) & 1) == 0) continue;
      const int x = box.x + column;
      if (x < 0 || x >= font_.width || cell_row < 0 || cell_row >= font_.height) {
        return Refuse("The glyph of encoding " + std::to_string(encoding) + " reaches outside the " +
                      SizeName(font_.width, font_.height) + " cell.");
      }
      uint8_t& byte = glyph_[static_cast<size_t>(cell_row * font_.RowBytes() + x / 8)];
      byte = static_cast<uint8_t>(byte | (0x80 >> (x % 8)));
    }
    return true;
  }

  bool ReadBitmap(const Box& box, int encoding) {
    std::fill(glyph_.begin(), glyph_.end(), uint8_t{0});
    for (int row = 0; row < box.height; ++row) {
      if (!NextLine()) return Fail("the file ends inside a bitmap");
      if (!ReadBitmapRow(box, row, encoding)) return false;
    }
    return true;
  }

  bool ReadGlyph() {
    std::string name(TextAfter(line_, "STARTCHAR"));
    std::string swidth;
    std::vector<int> values;
    std::optional<int> encoding;
    std::optional<Box> box;
    int advance = font_.width;
    bool has_bitmap = false;
    while (NextLine()) {
      if (words_.empty()) continue;
      const std::string_view key = words_[0];
      if (key == "ENCODING") {
        if (!Numbers(values, 1)) return false;
        encoding = values[0];
      } else if (key == "SWIDTH") {
        swidth = TextAfter(line_, key);
      } else if (key == "DWIDTH") {
        if (!Numbers(values, 2)) return false;
        advance = values[0];
      } else if (key == "BBX") {
        if (!Numbers(values, 4)) return false;
        if (values[0] < 0 || values[1] < 0) return Fail("a BBX cannot be of negative size");
        box = Box{values[0], values[1], values[2], values[3]};
      } else if (key == "BITMAP") {
        if (!encoding || !box) return Fail("BITMAP before ENCODING or BBX");
        // A font of two widths (Unifont's) has glyphs of half its cell.
        if (advance * 2 == font_.width) {
          half_width_seen_ = true;
        } else if (advance != font_.width) {
          return Refuse("The BDF font is proportional: encoding " + std::to_string(*encoding) + " is " +
                        std::to_string(advance) + " pixels wide, its cell " + std::to_string(font_.width) +
                        ".");
        } else {
          full_width_seen_ = true;
        }
        if (!ReadBitmap(*box, *encoding)) return false;
        has_bitmap = true;
      } else if (key == "ENDCHAR") {
        if (!has_bitmap) return Fail("a glyph without ENCODING, BBX or BITMAP");
        return charset_ == Charset::kUnicode ? TakeGlyph(std::move(name), *encoding, std::move(swidth))
                                             : PlaceGlyph(std::move(name), *encoding, std::move(swidth));
      } else if (key == "STARTCHAR" || key == "ENDFONT") {
        return Fail("a glyph without ENDCHAR");
      }
    }
    return Fail("the file ends inside a glyph");
  }

  // A glyph of a Unicode font: a further name of the glyph before it when it
  // is written as one, else the next glyph.
  bool TakeGlyph(std::string name, int encoding, std::string swidth) {
    BdfDetails& details = font_.bdf;
    if (++chars_ > kMaxChars) {
      return Refuse("The BDF font has more than " + std::to_string(kMaxChars) +
                    " chars; no console font has that many.");
    }
    const int count = font_.Count();
    if (count > 0) {
      const std::optional<UnicodeName> alias = AliasName(details.glyph_names.back(), encoding, name);
      if (alias && std::equal(glyph_.begin(), glyph_.end(), font_.Glyph(count - 1))) {
        font_.names.back().push_back(*alias);
        return true;
      }
    }
    if (count == kMaxBdfGlyphs) {
      return Refuse("The BDF font has more than " + std::to_string(kMaxBdfGlyphs) +
                    " glyphs; fonts of up to " + std::to_string(kMaxBdfGlyphs) + " convert.");
    }
    font_.bits.insert(font_.bits.end(), glyph_.begin(), glyph_.end());
    font_.names.emplace_back();
    if (std::optional<UnicodeName> own = NameOfChar(encoding, name))
      font_.names.back().push_back(std::move(*own));
    details.glyph_names.push_back(std::move(name));
    details.encodings.push_back(encoding);
    details.swidths.push_back(std::move(swidth));
    return true;
  }

  // A glyph of an 8-bit font at the position of its encoding; the first of
  // several for one position, and one beyond the 256, is left out.
  bool PlaceGlyph(std::string name, int encoding, std::string swidth) {
    BdfDetails& details = font_.bdf;
    if (encoding < 0 || encoding >= kPositions || details.encodings[static_cast<size_t>(encoding)] >= 0)
      return true;
    std::copy(glyph_.begin(), glyph_.end(), font_.Glyph(encoding));
    details.glyph_names[static_cast<size_t>(encoding)] = std::move(name);
    details.encodings[static_cast<size_t>(encoding)] = encoding;
    details.swidths[static_cast<size_t>(encoding)] = std::move(swidth);
    return true;
  }

  FontRead Finished() {
    if (charset_ == Charset::kUnicode) {
      if (font_.Count() == 0) return Refused("The BDF font has no glyphs.");
      font_.has_table = std::any_of(font_.names.begin(), font_.names.end(),
                                    [](const UnicodeNames& names) { return !names.empty(); });
      if (!font_.has_table) font_.names.clear();
    }
    font_.says_no_table = !font_.has_table;
    // Glyphs of half the cell alone: the font is that wide.
    if (half_width_seen_ && !full_width_seen_) NarrowToHalfWidth(font_);
    FontRead read;
    read.font = std::move(font_);
    return read;
  }

  std::string_view rest_;
  std::string_view line_;
  std::vector<std::string_view> words_;
  int line_number_ = 0;
  std::string refusal_;

  BitmapFont font_;
  int comment_lines_ = 0;
  int chars_ = 0;
  bool header_cut_ = false;  // more header lines than are kept
  bool half_width_seen_ = false, full_width_seen_ = false;
  std::optional<int> ascent_, descent_, header_width_;
  std::optional<Box> bounds_;
  std::string registry_, encoding_name_;
  Charset charset_ = Charset::kNone;
  // The glyph being read, placed in the cell.
  std::vector<uint8_t> glyph_;
};

// --- Writing ---

// The font's chars one after the other, counted for the CHARS line.
class BdfWriter {
 public:
  explicit BdfWriter(const BitmapFont& font) : font_(font) {
    descent_ = font.descent >= 0 && font.descent <= font.height ? font.descent : font.height / 4;
    cell_ = " " + std::to_string(font.width) + " " + std::to_string(font.height) + " 0 " +
            std::to_string(-descent_);
    const int swidth = (960 * font.width + font.height / 2) / font.height;  // at 75 dpi, one point a pixel
    swidth_ = std::to_string(swidth) + " 0";
    metrics_ = "DWIDTH " + std::to_string(font.width) + " 0\nBBX" + cell_ + "\nBITMAP\n";
  }

  std::string Write() {
    const BdfDetails& details = font_.bdf;
    const size_t count = static_cast<size_t>(font_.Count());
    const bool kept = details.present && details.glyph_names.size() == count &&
                      details.encodings.size() == count && details.swidths.size() == count;
    const bool unicode = !kept || IsUnicodeCharset(details.charset);
    if (kept && !unicode && count != kPositions) return BdfWriter(WithoutDetails()).Write();
    out_.reserve(count * static_cast<size_t>(64 + font_.height * (font_.RowBytes() * 2 + 1)));
    if (kept) {
      AppendKeptHeader();
    } else {
      AppendOwnHeader();
    }
    const size_t chars_at = out_.size();
    for (int glyph = 0; glyph < font_.Count(); ++glyph) {
      if (!unicode) {
        AppendPosition(glyph);
      } else if (kept) {
        AppendUnicodeGlyph(glyph, &details.glyph_names[static_cast<size_t>(glyph)],
                           details.encodings[static_cast<size_t>(glyph)],
                           details.swidths[static_cast<size_t>(glyph)]);
      } else {
        AppendUnicodeGlyph(glyph, nullptr, -1, swidth_);
      }
    }
    out_.insert(chars_at, "CHARS " + std::to_string(chars_) + "\n");
    out_ += "ENDFONT\n";
    return std::move(out_);
  }

 private:
  // The font as one of no BDF file, for details that do not fit its glyphs.
  BitmapFont WithoutDetails() const {
    BitmapFont font = font_;
    font.bdf = BdfDetails{};
    return font;
  }

  bool HasName(char32_t code_point) const {
    const UnicodeName name(1, code_point);
    return std::any_of(font_.names.begin(), font_.names.end(), [&](const UnicodeNames& names) {
      return std::find(names.begin(), names.end(), name) != names.end();
    });
  }

  void AppendOwnHeader() {
    const std::string height = std::to_string(font_.height);
    const std::string width = std::to_string(font_.width);
    out_ += "STARTFONT 2.1\n";
    AppendComment();
    const bool default_char = font_.has_table && HasName(kReplacementCharacter);
    out_ += "FONT -Quorvantel-Tulka-Medium-R-Normal--" + height + "-" + height + "0-75-75-C-" + width +
            "0-ISO10646-1\n";
    out_ += "SIZE " + height + " 75 75\n";
    out_ += "FONTBOUNDINGBOX" + cell_ + "\n";
    out_ += "STARTPROPERTIES " + std::to_string(default_char ? 6 : 5) + "\n";
    out_ += "FONT_ASCENT " + std::to_string(font_.height - descent_) + "\n";
    out_ += "FONT_DESCENT " + std::to_string(descent_) + "\n";
    out_ += "AVERAGE_WIDTH " + width + "0\n";
    out_ += "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\n";
    if (default_char) out_ += "DEFAULT_CHAR " + std::to_string(kReplacementCharacter) + "\n";
    out_ += "ENDPROPERTIES\n";
  }

  // The comment's lines up to its last one that is not empty.
  void AppendComment() {
    int last = kCommentLines;
    while (last > 0 && font_.comment[static_cast<size_t>(last - 1)].Empty()) --last;
    for (int i = 0; i < last; ++i) {
      const std::string text = platform::Cp866ToUtf8(font_.comment[static_cast<size_t>(i)].View());
      out_ += text.empty() ? "COMMENT\n" : "COMMENT " + text + "\n";
    }
  }

  // The header lines that a reader takes the comment from: the first ten
  // COMMENT lines outside the properties.
  std::vector<size_t> CommentLineIndices() const {
    std::vector<size_t> indices;
    std::vector<std::string_view> words;
    bool in_properties = false;
    const std::vector<std::string>& lines = font_.bdf.header_lines;
    for (size_t i = 0; i < lines.size() && indices.size() < kCommentLines; ++i) {
      SplitWords(lines[i], words);
      const std::string_view key = words.empty() ? std::string_view() : words[0];
      if (key == "STARTPROPERTIES" || key == "ENDPROPERTIES") in_properties = key == "STARTPROPERTIES";
      if (!in_properties && key == "COMMENT") indices.push_back(i);
    }
    return indices;
  }

  // Whether the font's comment is the one the kept header's comment lines
  // give, trailing blanks aside.
  bool KeptCommentHolds(const std::vector<size_t>& comment_lines) const {
    CommentBlock kept{};
    for (size_t i = 0; i < comment_lines.size(); ++i) {
      kept[i] = CommentOfLine(font_.bdf.header_lines[comment_lines[i]]);
    }
    return std::equal(kept.begin(), kept.end(), font_.comment.begin(), SameText);
  }

  // Whether a line's words are a keyword and the value.
  static bool ValueIs(const std::vector<std::string_view>& words, int value) {
    if (words.size() < 2) return false;
    const std::optional<int> number = Number(words[1]);
    return number.has_value() && *number == value;
  }

  // The header lines as they were, but for the cell's bounding box, and the
  // cell's ascent, descent and width where they no longer say what the font
  // has.
  //
  // A comment that is no longer the one the header's COMMENT lines give
  // takes the place of the first ten of them outside the properties (after
  // STARTFONT where there were none).
  void AppendKeptHeader() {
    std::vector<std::string_view> words;
    bool in_properties = false;
    const std::vector<size_t> comment_lines = CommentLineIndices();
    const bool new_comment = !KeptCommentHolds(comment_lines);
    const std::vector<std::string>& lines = font_.bdf.header_lines;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      SplitWords(line, words);
      const std::string_view key = words.empty() ? std::string_view() : words[0];
      if (new_comment && std::find(comment_lines.begin(), comment_lines.end(), i) != comment_lines.end()) {
        if (i == comment_lines.front()) AppendComment();
        continue;
      }
      if (new_comment && comment_lines.empty() && key == "STARTFONT") {
        out_ += line + "\n";
        AppendComment();
        continue;
      }
      if (key == "STARTPROPERTIES" || key == "ENDPROPERTIES") in_properties = key == "STARTPROPERTIES";
      if (key == "FONTBOUNDINGBOX") {
        out_ += "FONTBOUNDINGBOX" + cell_ + "\n";
      } else if (in_properties && key == "FONT_ASCENT" && !ValueIs(words, font_.height - descent_)) {
        out_ += "FONT_ASCENT " + std::to_string(font_.height - descent_) + "\n";
      } else if (in_properties && key == "FONT_DESCENT" && !ValueIs(words, descent_)) {
        out_ += "FONT_DESCENT " + std::to_string(descent_) + "\n";
      } else if (!in_properties && key == "DWIDTH" && !ValueIs(words, font_.width)) {
        out_ += "DWIDTH " + std::to_string(font_.width) + " 0\n";
      } else {
        out_ += line;
        out_ += '\n';
      }
    }
  }

  void AppendChar(std::string_view name, int64_t encoding, std::string_view swidth, int glyph) {
    out_ += "STARTCHAR ";
    out_ += name;
    out_ += "\nENCODING " + std::to_string(encoding) + "\n";
    if (!swidth.empty()) {
      out_ += "SWIDTH ";
      out_ += swidth;
      out_ += '\n';
    }
    out_ += metrics_;
    // The bits right of a row's last pixel are left out: they are drawn by
    // no one, and a PSF may carry noise there.
    const auto last_byte_mask = static_cast<uint8_t>(0xFF00 >> (font_.width - (font_.RowBytes() - 1) * 8));
    const uint8_t* bytes = font_.Glyph(glyph);
    for (int row = 0; row < font_.height; ++row) {
      for (int i = 1; i < font_.RowBytes(); ++i) AppendHexByte(out_, *bytes++);
      AppendHexByte(out_, static_cast<uint8_t>(*bytes++ & last_byte_mask));
      out_ += '\n';
    }
    out_ += "ENDCHAR\n";
    ++chars_;
  }

  bool SameBits(int a, int b) const {
    return std::equal(font_.Glyph(a), font_.Glyph(a) + font_.GlyphBytes(), font_.Glyph(b));
  }

  // Whether a glyph's first char named so would be read as a further name of
  // the glyph before it.
  bool WouldFold(int glyph, int encoding, std::string_view name) const {
    return glyph > 0 && AliasName(previous_name_, encoding, name) && SameBits(glyph - 1, glyph);
  }

  // A glyph of a Unicode font, once for each of its names: the first char
  // keeps the file's STARTCHAR name where it still says the same.
  void AppendUnicodeGlyph(int glyph, const std::string* kept_name, int kept_encoding,
                          std::string_view swidth) {
    const UnicodeNames names = WrittenNames(NamesOf(glyph));
    const bool single = !names.empty() && names[0].size() == 1;
    const int encoding = single ? static_cast<int>(names[0][0]) : -1;
    std::optional<UnicodeName> first;
    if (!names.empty()) first = names[0];
    std::string name = names.empty() ? "glyph" + std::to_string(glyph) : CharName(names[0]);
    if (kept_name != nullptr && !kept_name->empty() && kept_encoding == encoding &&
        NameOfChar(encoding, *kept_name) == first && !WouldFold(glyph, encoding, *kept_name)) {
      name = *kept_name;
    }
    AppendChar(name, encoding, swidth, glyph);
    for (size_t i = 1; i < names.size(); ++i) {
      const std::string further = name + "." + std::to_string(i);
      if (names[i].size() == 1) {
        AppendChar(further, names[i][0], swidth, glyph);
      } else {
        AppendChar(further + "." + CharName(names[i]), -1, swidth, glyph);
      }
    }
    previous_name_ = std::move(name);
  }

  // The glyph's names; none in a font without a table.
  UnicodeNames NamesOf(int glyph) const {
    const auto index = static_cast<size_t>(glyph);
    return font_.has_table && index < font_.names.size() ? font_.names[index] : UnicodeNames();
  }

  bool IsBlankGlyph(int glyph) const {
    return std::all_of(font_.Glyph(glyph), font_.Glyph(glyph) + font_.GlyphBytes(),
                       [](uint8_t b) { return b == 0; });
  }

  // A position of an 8-bit font, written where the file had a glyph or the
  // font has pixels now.
  void AppendPosition(int position) {
    const auto index = static_cast<size_t>(position);
    const BdfDetails& details = font_.bdf;
    const bool had = details.encodings[index] == position;
    if (!had && IsBlankGlyph(position)) return;
    const UnicodeNames names = NamesOf(position);
    std::string name = names.empty() ? "glyph" + std::to_string(position) : CharName(names[0]);
    if (had && !details.glyph_names[index].empty()) name = details.glyph_names[index];
    AppendChar(name, position, had ? std::string_view(details.swidths[index]) : swidth_, position);
  }

  const BitmapFont& font_;
  int descent_ = 0;
  std::string cell_;     // " width height 0 -descent"
  std::string swidth_;   // for a glyph of no SWIDTH of its own
  std::string metrics_;  // DWIDTH, BBX and BITMAP of every char
  std::string out_;
  int chars_ = 0;
  std::string previous_name_;  // the first char's name of the glyph before
};

}  // namespace

bool IsBdf(std::string_view bytes) {
  while (true) {
    const size_t end = bytes.find('\n');
    const std::string_view line = Trimmed(bytes.substr(0, end));
    if (line.starts_with("STARTFONT")) return true;
    if (end == std::string_view::npos || !(line.empty() || line == "\r" || line.starts_with("COMMENT")))
      return false;
    bytes.remove_prefix(end + 1);
  }
}

bool IsUnicodeCharset(std::string_view charset) {
  return SameLetters(charset.substr(0, charset.find('-')), "ISO10646");
}

FontRead ReadBdf(std::string_view bytes) { return BdfReader(bytes).Read(); }

std::string WriteBdf(const BitmapFont& font) { return BdfWriter(font).Write(); }

}  // namespace fontfile
