#pragma once
// The adapter's screen as the bytes a terminal is sent: each frame only the
// cells that changed since the last one, reached with the cheapest cursor
// moves and colour changes, then the cursor. Characters go out as UTF-8
// through code page 866 (bytes 0-31 and 127 as their DOS graphics), so no
// cell can send the terminal a control or an escape sequence.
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

namespace platform {

// How the terminal is told the cursor's shape.
enum class CursorShapeControl : uint8_t {
  kNone,
  kDecscusr,      // CSI Ps SP q: xterm, VTE, kitty, tmux and most others
  kLinuxConsole,  // CSI ? Ps c
};

struct TerminalCapabilities {
  bool true_colour = false;
  CursorShapeControl cursor_shapes = CursorShapeControl::kDecscusr;
  bool alternate_screen = true;
  // Bright foregrounds as bold: the Linux console turns bold on with 90-97 and
  // keeps it through 30-37, so they would leave the next colour bright.
  bool bright_as_bold = false;
  // Each cell as its font position (U+F000 + byte), for a Linux console
  // loaded with the adapter's font.
  bool direct_to_font = false;
};

// What a terminal of the given TERM and COLORTERM can do.
TerminalCapabilities CapabilitiesFor(std::string_view term, std::string_view colorterm);

// Taking the screen over: the alternate screen. Giving it back: the keyboard
// protocol popped when it was pushed, default colours, the cursor visible in
// its default shape, the normal screen.
std::string EnterSequence(const TerminalCapabilities& capabilities);
std::string LeaveSequence(const TerminalCapabilities& capabilities, bool keyboard_protocol);

// Asks for kitty's keyboard flags, then the device attributes: a terminal that
// answers the second without the first has no such protocol.
inline constexpr std::string_view kKeyboardProtocolQuery = "\x1b[?u\x1b[c";
// Turns on disambiguated keys (Esc, Ctrl and Alt combinations as CSI u) and
// the standard-layout key, so Ctrl+C is found on any keyboard layout.
inline constexpr std::string_view kKeyboardProtocolPush = "\x1b[>5u";

// What the terminal shows, and the bytes that bring it to the adapter's state.
class TerminalScreen {
 public:
  explicit TerminalScreen(TerminalCapabilities capabilities);

  // The terminal's size in cells. Forgets what it shows: the next frame
  // clears it and draws everything.
  void Resize(int columns, int rows);
  // Forgets what the terminal shows (after a suspension, for one).
  void Invalidate();
  bool Fits() const;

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
    char32_t glyph = U' ';
    Pen pen;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  enum class CursorShape : uint8_t { kUnderline, kBlock };

  static Pen PenOf(uint8_t attribute);
  Shown ShownOf(const Cell& cell) const;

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
};

}  // namespace platform
