#include "platform/terminal/terminal_output.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/codepage/cp866.h"
#include "platform/display/renderer.h"
#include "platform/terminal/ansi_colours.h"

namespace platform {
namespace {

constexpr std::string_view kCsi = "\x1b[";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";

// The sequence that gives the cursor a colour (#rrggbb) or, with an empty
// colour, the terminal's own back.
std::string CursorColourSequence(CursorColourControl control, std::string_view colour) {
  if (control == CursorColourControl::kMlterm)
    return "\x1b]5379;cursor_bg_color=" + std::string(colour) + "\x1b\\";
  if (control == CursorColourControl::kOsc12) {
    return colour.empty() ? "\x1b]112\x1b\\" : "\x1b]12;" + std::string(colour) + "\x1b\\";
  }
  return {};
}

void AppendNumber(std::string& out, int number) { out += std::to_string(number); }

// CSI n letter, n left out where it is 1.
std::string CsiCount(int count, char letter) {
  std::string out(kCsi);
  if (count != 1) AppendNumber(out, count);
  out += letter;
  return out;
}

void AppendRgb(std::string& params, std::string_view lead, int index) {
  const uint32_t rgb = VgaPaletteColour(index);
  params += lead;
  AppendNumber(params, static_cast<int>((rgb >> 16) & 0xFF));
  params += ';';
  AppendNumber(params, static_cast<int>((rgb >> 8) & 0xFF));
  params += ';';
  AppendNumber(params, static_cast<int>(rgb & 0xFF));
}

void AppendParam(std::string& params, std::string_view param) {
  if (!params.empty()) params += ';';
  params += param;
}

}  // namespace

TerminalCapabilities CapabilitiesFor(std::string_view term, std::string_view colorterm,
                                     std::string_view sty) {
  TerminalCapabilities capabilities;
  capabilities.true_colour = (colorterm == "truecolor" || colorterm == "24bit") && sty.empty();
  if (term == "linux") {
    // The Linux console has no alternate screen, its own cursor sequence,
    // and takes ESC ] for its palette.
    capabilities.cursor_shapes = CursorShapeControl::kLinuxConsole;
    capabilities.alternate_screen = false;
    capabilities.bright_as_bold = true;
    capabilities.cursor_colours = CursorColourControl::kNone;
    // It takes 24-bit colours only to pick one of its 16 by halves, which
    // makes VGA brown red: the 16 colours themselves are exact.
    capabilities.true_colour = false;
  }
  // st and urxvt take OSC 12 but not the OSC 112 that gives their cursor
  // colour back (urxvt answers no colour query either), so a colour set would
  // stay in the user's terminal after the run.
  if (term == "st" || term.starts_with("st-") || term.starts_with("stterm") || term.starts_with("rxvt"))
    capabilities.cursor_colours = CursorColourControl::kNone;
  // mlterm takes OSC 12 as the colour of the text under the cursor and has no
  // OSC 112; its own setting is cleared again by an empty value.
  if (term.starts_with("mlterm")) capabilities.cursor_colours = CursorColourControl::kMlterm;
  return capabilities;
}

std::string EnterSequence(const TerminalCapabilities& capabilities) {
  return std::string(capabilities.alternate_screen ? "\x1b[?1049h" : "") + "\x1b[?1h\x1b=";
}

std::string LeaveSequence(const TerminalCapabilities& capabilities, bool keyboard_protocol) {
  std::string out;
  if (keyboard_protocol) out += "\x1b[<u";
  out += "\x1b[0m";
  out += kShowCursor;
  if (capabilities.cursor_shapes == CursorShapeControl::kDecscusr) out += "\x1b[0 q";
  if (capabilities.cursor_shapes == CursorShapeControl::kLinuxConsole) out += "\x1b[?0c";
  out += CursorColourSequence(capabilities.cursor_colours, "");
  out += "\x1b[?1l\x1b>";
  // Without an alternate screen the editor's picture would stay under the
  // lines written after it.
  out += capabilities.alternate_screen ? "\x1b[?1049l" : "\x1b[H\x1b[2J";
  return out;
}

TerminalScreen::TerminalScreen(TerminalCapabilities capabilities, TerminalCharset charset)
    : capabilities_(capabilities),
      charset_(std::move(charset)),
      texts_(charset_, FontMeanings()),
      meanings_generation_(FontMeaningsGeneration()) {}

void TerminalScreen::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  origin_column_ = std::max(0, (columns - kScreenColumns) / 2);
  origin_row_ = std::max(0, (rows - kScreenRows) / 2);
  valid_ = false;
  message_shown_ = false;
  cursor_column_.reset();
}

void TerminalScreen::Invalidate() {
  valid_ = false;
  message_shown_ = false;
  cursor_column_.reset();
  pen_.reset();
  cursor_visible_.reset();
  cursor_shape_.reset();
  cursor_colour_.reset();
}

void TerminalScreen::SetCapabilities(TerminalCapabilities capabilities) {
  capabilities_ = capabilities;
  Invalidate();
}

bool TerminalScreen::Fits() const { return columns_ >= kScreenColumns && rows_ >= kScreenRows; }

TerminalScreen::Pen TerminalScreen::PenOf(uint8_t attribute) {
  Pen pen;
  const int fore = attribute & 0x0F;
  const int back = (attribute >> 4) & 0x07;
  if (fore != 7 || back != 0) {
    pen.fore = static_cast<int8_t>(fore);
    pen.back = static_cast<int8_t>(back);
  }
  pen.blink = (attribute & 0x80) != 0;
  return pen;
}

TerminalScreen::Shown TerminalScreen::ShownOf(const Cell& cell) const {
  // Byte 0 shows as a blank, as the blank of 20h does, except where the
  // font's own glyph 0 is reached directly.
  const int code = cell.Code();
  const bool blank = !capabilities_.direct_to_font && texts_.Blank(code);
  return {static_cast<uint16_t>(blank ? ' ' : code), PenOf(cell.attribute)};
}

void TerminalScreen::AppendGlyph(std::string& out, int code) const {
  constexpr char32_t kDirectToFont = 0xF000;
  if (capabilities_.direct_to_font) {
    AppendUtf8(out, kDirectToFont + static_cast<char32_t>(code));
  } else {
    texts_.Append(out, code);
  }
}

void TerminalScreen::FollowMeanings() {
  if (FontMeaningsGeneration() == meanings_generation_) return;
  meanings_generation_ = FontMeaningsGeneration();
  GlyphTexts texts(charset_, FontMeanings());
  if (texts == texts_) return;
  texts_ = std::move(texts);
  valid_ = false;
}

std::string TerminalScreen::Frame(const Vga& vga) {
  std::string out;
  if (!Fits()) {
    if (!message_shown_) DrawMessage(out);
    return out;
  }
  FollowMeanings();
  // A cursor that goes away goes before the drawing, so it is not seen
  // wandering over the cells.
  if ((!vga.CursorVisible() || !cursor_shown_) && cursor_visible_ != false) {
    out += kHideCursor;
    cursor_visible_ = false;
  }
  if (!valid_) ClearForFullFrame(out);
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const Shown wanted = ShownOf(vga.At(column, row));
      if (wanted != shown_[static_cast<size_t>(row * kScreenColumns + column)])
        DrawCell(out, column, row, wanted);
    }
  }
  PlaceCursor(out, vga);
  return out;
}

void TerminalScreen::DrawMessage(std::string& out) {
  const std::vector<std::string> lines = {
      "The screen needs a terminal of 80 x 25 characters;",
      "this one has " + std::to_string(columns_) + " x " + std::to_string(rows_) + ".",
      "Make it larger to go on (Ctrl+C ends the run).",
  };
  SetPen(out, Pen{});
  out += kHideCursor;
  out += "\x1b[2J";
  const int count = std::min<int>(static_cast<int>(lines.size()), std::max(rows_, 1));
  const int top = std::max(0, (rows_ - count) / 2);
  for (int i = 0; i < count; ++i) {
    const std::string& line = lines[static_cast<size_t>(i)];
    const int width = std::min<int>(static_cast<int>(line.size()), std::max(columns_, 1));
    out += kCsi;
    AppendNumber(out, top + i + 1);
    out += ';';
    AppendNumber(out, std::max(0, (columns_ - width) / 2) + 1);
    out += 'H';
    out.append(line, 0, static_cast<size_t>(width));
  }
  cursor_visible_ = false;
  cursor_column_.reset();
  valid_ = false;
  message_shown_ = true;
}

void TerminalScreen::ClearForFullFrame(std::string& out) {
  SetPen(out, Pen{});
  out += "\x1b[2J";
  shown_.fill(Shown{});
  cursor_column_.reset();
  valid_ = true;
  message_shown_ = false;
}

void TerminalScreen::DrawCell(std::string& out, int column, int row, const Shown& wanted) {
  MoveTo(out, column, row);
  SetPen(out, wanted.pen);
  AppendGlyph(out, wanted.code);
  shown_[static_cast<size_t>(row * kScreenColumns + column)] = wanted;
  // A write into the terminal's last column leaves the cursor waiting to
  // wrap, where relative moves mean different things in different terminals.
  if (TerminalColumn(column) == columns_ - 1) {
    cursor_column_.reset();
  } else {
    cursor_column_ = column + 1;
  }
}

std::optional<std::string> TerminalScreen::RewriteUpTo(int column, int row) const {
  if (!cursor_column_ || cursor_row_ != row || *cursor_column_ >= column || !pen_) return std::nullopt;
  std::string out;
  for (int at = *cursor_column_; at < column; ++at) {
    const Shown& cell = shown_[static_cast<size_t>(row * kScreenColumns + at)];
    if (cell.pen != *pen_) return std::nullopt;
    AppendGlyph(out, cell.code);
  }
  return out;
}

void TerminalScreen::MoveTo(std::string& out, int column, int row) {
  if (cursor_column_ && *cursor_column_ == column && cursor_row_ == row) return;
  // Absolute: CSI row ; column H, with the parts that are 1 left out.
  std::string best(kCsi);
  const int terminal_row = TerminalRow(row) + 1;
  const int terminal_column = TerminalColumn(column) + 1;
  if (terminal_row != 1 || terminal_column != 1) AppendNumber(best, terminal_row);
  if (terminal_column != 1) {
    best += ';';
    AppendNumber(best, terminal_column);
  }
  best += 'H';
  if (cursor_column_) {
    // Relative: up or down, then across; a line feed is one row down (output
    // processing is off, so it keeps the column).
    const int down = row - cursor_row_;
    std::string vertical = down == 0   ? ""
                           : down == 1 ? "\n"
                           : down > 0  ? CsiCount(down, 'B')
                                       : CsiCount(-down, 'A');
    const int right = column - *cursor_column_;
    std::vector<std::string> across;
    if (right > 0) across.push_back(CsiCount(right, 'C'));
    if (right == -1) across.emplace_back("\b");
    if (right < -1) across.push_back(CsiCount(-right, 'D'));
    if (right == 0) across.emplace_back();
    // A carriage return where the screen starts at the terminal's first column.
    if (TerminalColumn(column) == 0) across.emplace_back("\r");
    if (down == 0) {
      if (auto rewrite = RewriteUpTo(column, row)) across.push_back(*rewrite);
    }
    for (const std::string& horizontal : across) {
      if (vertical.size() + horizontal.size() < best.size()) best = vertical + horizontal;
    }
  }
  out += best;
  cursor_column_ = column;
  cursor_row_ = row;
}

// With bright as bold, brightness and colour change apart: 1 or 22, then 3x.
void TerminalScreen::AppendForeground(std::string& params, const Pen& pen, const Pen* from) const {
  const bool bold = pen.fore >= 8;
  const bool was_bold = from != nullptr && from->fore >= 8;
  if (bold != was_bold) AppendParam(params, bold ? "1" : "22");
  const int colour = pen.fore < 0 ? -1 : pen.fore & 7;
  const int was = from == nullptr || from->fore < 0 ? -1 : from->fore & 7;
  if (colour != was) AppendParam(params, colour < 0 ? "39" : std::to_string(30 + AnsiColourOf(colour)));
}

void TerminalScreen::AppendColours(std::string& params, const Pen& pen, const Pen* from) const {
  if (capabilities_.bright_as_bold && !capabilities_.true_colour) {
    AppendForeground(params, pen, from);
  } else if (from == nullptr || from->fore != pen.fore) {
    std::string fore;
    if (pen.fore < 0) {
      fore = "39";
    } else if (capabilities_.true_colour) {
      AppendRgb(fore, "38;2;", pen.fore);
    } else {
      fore = std::to_string((pen.fore >= 8 ? 90 : 30) + AnsiColourOf(pen.fore));
    }
    if (from != nullptr || pen.fore >= 0) AppendParam(params, fore);
  }
  if (from == nullptr || from->back != pen.back) {
    std::string back;
    if (pen.back < 0) {
      back = "49";
    } else if (capabilities_.true_colour) {
      AppendRgb(back, "48;2;", pen.back);
    } else {
      back = std::to_string(40 + AnsiColourOf(pen.back));
    }
    if (from != nullptr || pen.back >= 0) AppendParam(params, back);
  }
  if (from == nullptr ? pen.blink : from->blink != pen.blink) AppendParam(params, pen.blink ? "5" : "25");
}

void TerminalScreen::SetPen(std::string& out, const Pen& pen) {
  if (pen_ && *pen_ == pen) return;
  // From a reset, or changing only what differs: whichever is shorter.
  std::string reset = "0";
  AppendColours(reset, pen, nullptr);
  std::string params = reset;
  if (pen_) {
    std::string change;
    AppendColours(change, pen, &*pen_);
    if (change.size() < params.size()) params = change;
  }
  out += kCsi;
  out += params;
  out += 'm';
  pen_ = pen;
}

void TerminalScreen::PlaceCursor(std::string& out, const Vga& vga) {
  if (!vga.CursorVisible() || !cursor_shown_) return;
  MoveTo(out, vga.cursor_column, vga.cursor_row);
  // The ordinary cursor is a line at the foot of the cell; one that starts at
  // the cell's top (the overwrite cursor) is a block. Both blink, as on a VGA.
  const CursorShape shape = (vga.cursor_start & 0x1F) <= 1 ? CursorShape::kBlock : CursorShape::kUnderline;
  if (cursor_shape_ != shape) {
    if (capabilities_.cursor_shapes == CursorShapeControl::kDecscusr) {
      out += shape == CursorShape::kBlock ? "\x1b[1 q" : "\x1b[3 q";
    } else if (capabilities_.cursor_shapes == CursorShapeControl::kLinuxConsole) {
      out += shape == CursorShape::kBlock ? "\x1b[?6c" : "\x1b[?2c";
    }
    cursor_shape_ = shape;
  }
  // A VGA draws the cursor in the text colour of the cell it stands on; a
  // terminal left to itself may draw it in its own foreground, unseen on black.
  const int colour = vga.At(vga.cursor_column, vga.cursor_row).attribute & 0x0F;
  if (capabilities_.cursor_colours != CursorColourControl::kNone && cursor_colour_ != colour) {
    char rgb[8];
    std::snprintf(rgb, sizeof rgb, "#%06x", static_cast<unsigned>(VgaPaletteColour(colour) & 0xFFFFFF));
    out += CursorColourSequence(capabilities_.cursor_colours, rgb);
    cursor_colour_ = colour;
  }
  if (cursor_visible_ != true) {
    out += kShowCursor;
    cursor_visible_ = true;
  }
}

}  // namespace platform
