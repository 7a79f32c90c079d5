#pragma once
// The adapter's screen as the bytes a terminal is sent: each frame only the
// cells that changed since the last one, reached with the cheapest cursor
// moves and colour changes, then the cursor. Characters go out as what their
// font position stands for where the font says (platform/terminal/glyph_texts.h),
// else as their DOS glyphs, in the terminal's character set
// (platform/terminal/terminal_charset.h; bytes 0-31 and 127 as their DOS
// graphics), so no cell can send the terminal a control or an escape sequence.
// A change of what the font says draws the text anew.
//
// Colours: VGA order mapped to ANSI, bright foregrounds, blinking as SGR 5,
// or the VGA palette as 24-bit colour; light grey on black is the terminal's
// own default pair. The 80 x 25 screen stands centred in a larger terminal;
// a smaller one is shown a message until it is large enough.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine/vga.h"
#include "platform/terminal/glyph_texts.h"
#include "platform/terminal/terminal_charset.h"

namespace platform {

// How the terminal is told the cursor's shape.
enum class CursorShapeControl : uint8_t {
  kNone,
  kDecscusr,      // CSI Ps SP q: xterm, VTE, kitty, tmux and most others
  kLinuxConsole,  // CSI ? Ps c
};

// How the terminal is told the cursor's colour, and given its own back.
enum class CursorColourControl : uint8_t {
  kNone,
  kOsc12,   // OSC 12 ; #rrggbb, and OSC 112: xterm, VTE, kitty, tmux
  kMlterm,  // mlterm's own OSC 5379 ; cursor_bg_color=: it ignores OSC 12
};

struct TerminalCapabilities {
  bool true_colour = false;
  CursorShapeControl cursor_shapes = CursorShapeControl::kDecscusr;
  bool alternate_screen = true;
  // Bright foregrounds as bold: the Linux console turns bold on with 90-97 and
  // keeps it through 30-37, so they would leave the next colour bright.
  bool bright_as_bold = false;
  // Each cell as its font position (U+F000 + code, the kernel's direct range
  // U+F000-U+F1FF), for a Linux console loaded with the adapter's font.
  bool direct_to_font = false;
  CursorColourControl cursor_colours = CursorColourControl::kOsc12;
};

// What a terminal of the given TERM and COLORTERM can do. Inside GNU screen
// (sty, its session name, is set) COLORTERM is the outer terminal's: screen
// itself takes 24-bit colours for other attributes, so it gets 16 colours.
TerminalCapabilities CapabilitiesFor(std::string_view term, std::string_view colorterm,
                                     std::string_view sty = {});

// What the secondary device attributes of GNU screen begin with.
inline constexpr uint32_t kScreenTerminalType = 83;

// Taking the screen over: the alternate screen, the cursor and keypad keys in
// application mode (so that st sends its Ins and Del as keys). Giving it back:
// the keyboard protocol popped when it was pushed, default colours, the
// cursor visible in its default shape and colour, the keys in normal mode,
// the normal screen.
std::string EnterSequence(const TerminalCapabilities& capabilities);
std::string LeaveSequence(const TerminalCapabilities& capabilities, bool keyboard_protocol);

// Asks for kitty's keyboard flags, the secondary device attributes (the
// terminal's type), then the primary ones: a terminal that answers the last
// without the first has no such protocol, and the last is the final answer.
inline constexpr std::string_view kTerminalQueries = "\x1b[?u\x1b[>c\x1b[c";
// Turns on disambiguated keys (Esc, Ctrl and Alt combinations as CSI u) and
// the standard-layout key, so Ctrl+C is found on any keyboard layout.
inline constexpr std::string_view kKeyboardProtocolPush = "\x1b[>5u";

// What the terminal shows, and the bytes that bring it to the adapter's state.
class TerminalScreen {
 public:
  explicit TerminalScreen(TerminalCapabilities capabilities, TerminalCharset charset = {});

  // The terminal's size in cells. Forgets what it shows: the next frame
  // clears it and draws everything.
  void Resize(int columns, int rows);
  // Forgets what the terminal shows (after a suspension, for one).
  void Invalidate();
  // Draws with other capabilities from the next frame on, everything anew.
  void SetCapabilities(TerminalCapabilities capabilities);
  const TerminalCapabilities& Capabilities() const { return capabilities_; }
  bool Fits() const;
  // Whether the terminal's cursor shows the adapter's; not where a picture
  // over the text draws the cursor itself.
  void set_cursor_shown(bool shown) { cursor_shown_ = shown; }
  // Something else moved the terminal's cursor (a picture placed over the
  // text): the next move goes to its cell by its absolute position.
  void CursorMoved() { cursor_column_.reset(); }

  // The bytes for one frame; empty when nothing changed.
  std::string Frame(const Vga& vga);

 private:
  struct Pen {
    int8_t fore = -1;  // 0-15, -1 the terminal's default
    int8_t back = -1;  // 0-7, -1 the terminal's default
    bool blink = false;
    friend bool operator==(const Pen&, const Pen&) = default;
  };
  struct Shown {
    uint16_t code = ' ';  // the font position, 0 to 511
    Pen pen;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  enum class CursorShape : uint8_t { kUnderline, kBlock };

  static Pen PenOf(uint8_t attribute);
  Shown ShownOf(const Cell& cell) const;
  void AppendGlyph(std::string& out, int code) const;
  void FollowMeanings();

  void DrawMessage(std::string& out);
  void ClearForFullFrame(std::string& out);
  void DrawCell(std::string& out, int column, int row, const Shown& wanted);
  void MoveTo(std::string& out, int column, int row);
  // The bytes that rewrite the cells from the cursor up to the column, when
  // they are on the cursor's row and in the present pen; nullopt otherwise.
  std::optional<std::string> RewriteUpTo(int column, int row) const;
  void SetPen(std::string& out, const Pen& pen);
  void AppendColours(std::string& params, const Pen& pen, const Pen* from) const;
  void AppendForeground(std::string& params, const Pen& pen, const Pen* from) const;
  void PlaceCursor(std::string& out, const Vga& vga);

  int TerminalColumn(int column) const { return origin_column_ + column; }
  int TerminalRow(int row) const { return origin_row_ + row; }

  TerminalCapabilities capabilities_;
  TerminalCharset charset_;
  GlyphTexts texts_;
  uint32_t meanings_generation_;  // what texts_ were made from
  int columns_ = kScreenColumns;
  int rows_ = kScreenRows;
  int origin_column_ = 0;
  int origin_row_ = 0;
  bool valid_ = false;          // shown_ is what the terminal has
  bool message_shown_ = false;  // the terminal shows the too-small message
  std::array<Shown, kScreenColumns * kScreenRows> shown_{};
  // Where the terminal's cursor stands, in screen cells; unknown after a
  // clear or a write into the terminal's last column (pending wrap).
  std::optional<int> cursor_column_;
  int cursor_row_ = 0;
  std::optional<Pen> pen_;
  std::optional<bool> cursor_visible_;
  std::optional<CursorShape> cursor_shape_;
  std::optional<int> cursor_colour_;  // the VGA colour the cursor was given
  bool cursor_shown_ = true;
};

}  // namespace platform
