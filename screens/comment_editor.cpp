#include "screens/comment_editor.h"

#include <algorithm>
#include <cstdint>

#include "adapter/cursor_colours.h"
#include "adapter/text_console.h"
#include "platform/machine/keyboard.h"
#include "screens/editor_state.h"
#include "toolkit/strings.h"

namespace screens {
namespace {

constexpr int kWidth = fontfile::kCommentWidth;
constexpr int kLines = fontfile::kCommentLines;
namespace ascii = platform::ascii;
namespace colour = adapter::colour;

constexpr int kMarkerColour = colour::kGreen;
constexpr int kCursorLineMarkerColour = colour::kLightGreen;
constexpr int kTextColour = colour::kWhite;
constexpr int kBack = colour::kBlack;

constexpr uint8_t kFirstCharacter = 28;

struct EditorCursor {
  int line = 1;    // 1 to 10
  int column = 1;  // 1 to 70
  bool insert = true;
};

fontfile::CommentLine& LineAt(int line) { return CommentBlock[static_cast<size_t>(line - 1)]; }

// Where a column's character is stored, 1-based; column kWidth + 1 is the end.
auto ColumnAt(fontfile::CommentLine& text, int column) { return text.chars.begin() + (column - 1); }

// ">> :" text ": <<" on row line + 2 from column 2.
void ShowCommentLine(int line, int marker_colour) {
  adapter::GoToXY(2, line + 2);
  adapter::TextColor(marker_colour);
  adapter::WriteText(">> :");
  adapter::TextColor(kTextColour);
  adapter::WriteText(LineAt(line).View());
  adapter::TextColor(marker_colour);
  adapter::WriteText(": <<");
}

// The edits below work on lines filled out to exactly kWidth characters.

void DeleteAt(fontfile::CommentLine& text, int column) {
  std::copy(ColumnAt(text, column + 1), text.chars.end(), ColumnAt(text, column));
  text.chars.back() = ' ';
}

// The character pushed out of the last column is lost.
void InsertAt(fontfile::CommentLine& text, int column, char character) {
  std::copy_backward(ColumnAt(text, column), ColumnAt(text, kWidth), text.chars.end());
  *ColumnAt(text, column) = character;
}

// The first non-blank before the last column, else column 2.
int HomeColumn(const fontfile::CommentLine& text) {
  for (int column = 1; column < kWidth; ++column)
    if (text[column - 1] != ' ') return column;
  return 2;
}

// The last non-blank, else column 1.
int EndColumn(const fontfile::CommentLine& text) {
  for (int column = kWidth; column >= 1; --column)
    if (text[column - 1] != ' ') return column;
  return 1;
}

void ApplyExtendedKey(EditorCursor& cursor, uint8_t code) {
  fontfile::CommentLine& text = LineAt(cursor.line);
  switch (code) {
    case platform::key::kIns: cursor.insert = !cursor.insert; break;
    case platform::key::kDown: ++cursor.line; break;
    case platform::key::kUp: --cursor.line; break;
    case platform::key::kRight: ++cursor.column; break;
    case platform::key::kLeft: --cursor.column; break;
    case platform::key::kHome: cursor.column = HomeColumn(text); break;
    case platform::key::kEnd: cursor.column = EndColumn(text); break;
    case platform::key::kDel: DeleteAt(text, cursor.column); break;
    default: break;
  }
}

void TypeCharacter(EditorCursor& cursor, char character) {
  fontfile::CommentLine& text = LineAt(cursor.line);
  if (cursor.insert) {
    InsertAt(text, cursor.column, character);
  } else {
    *ColumnAt(text, cursor.column) = character;
  }
  ++cursor.column;
}

// Carries out one key; false when it ends the editor.
bool ApplyKey(EditorCursor& cursor, uint8_t key) {
  if (key == ascii::kEsc) return false;
  if (key == 0) {
    ApplyExtendedKey(cursor, adapter::ReadKey());
  } else if (key == ascii::kEnter) {
    if (cursor.line == kLines) return false;
    cursor.column = 1;
    ++cursor.line;
  } else if (key == ascii::kBackspace) {
    if (cursor.column > 1) {
      --cursor.column;
      DeleteAt(LineAt(cursor.line), cursor.column);
    }
  } else if (key >= kFirstCharacter) {
    TypeCharacter(cursor, static_cast<char>(key));
  }
  cursor.line = std::clamp(cursor.line, 1, kLines);
  cursor.column = std::clamp(cursor.column, 1, kWidth);
  return true;
}

}  // namespace

void PadCommentLines() {
  for (auto& text : CommentBlock) {
    text.length = static_cast<uint8_t>(text.Length());
    text.Append(toolkit::Spaces(static_cast<uint8_t>(kWidth - text.Length())).View());
  }
}

void ShowComment() {
  adapter::TextBackground(kBack);
  for (int line = 1; line <= kLines; ++line) ShowCommentLine(line, kMarkerColour);
}

void EditComment() {
  adapter::TextColor(kTextColour);
  adapter::TextBackground(kBack);
  EditorCursor cursor;
  do {
    PadCommentLines();
    for (int line = 1; line <= kLines; ++line)
      ShowCommentLine(line, line == cursor.line ? kCursorLineMarkerColour : kMarkerColour);
    // A low block in insert mode, a full one in overwrite mode; it stays visible.
    adapter::SetCursorShape(cursor.insert ? 6 : 1, 7);
    adapter::TextColor(kTextColour);
    adapter::TextBackground(kBack);
    adapter::GoToXY(cursor.column + 5, cursor.line + 2);
  } while (ApplyKey(cursor, adapter::ReadKey()));
}

}  // namespace screens
