#include "toolkit/framed_windows.h"

#include "adapter/text_console.h"
#include "toolkit/toolkit_settings.h"

namespace toolkit {
namespace {

const FramePieces& CurrentPieces() { return FrameStyle == 0 ? kDoubleLine : kSingleLine; }

// The longest part of a title of this length that, centred on an edge of this
// width, keeps both joints and their blanks between the corners. A longer
// title is cut at its end. Negative when not even the joints fit, and then
// the edge gets no title at all.
int FittingTitleLength(int width, int length) {
  const int longest = width / 2 * 2 - 5;
  return length < longest ? length : longest;
}

}  // namespace

void DrawHorizontalEdge(int x1, int x2, int row, uint8_t left, uint8_t line, uint8_t right) {
  adapter::GoToXY(x1, row);
  adapter::WriteChar(left);
  for (int column = x1 + 1; column < x2; ++column) adapter::WriteChar(line);
  adapter::WriteChar(right);
}

void ClearBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  adapter::TextBackground(WindowBack);
  for (int column = x1 + 1; column < x2; ++column) {
    for (int row = y1 + 1; row < y2; ++row) {
      adapter::GoToXY(column, row);
      adapter::WriteChar(' ');
    }
  }
}

void DrawFrame(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  ClearBox(x1, y1, x2, y2);
  const FramePieces& pieces = CurrentPieces();
  DrawHorizontalEdge(x1, x2, y1, pieces.top_left, pieces.horizontal, pieces.top_right);
  for (int row = y1 + 1; row < y2; ++row) {
    adapter::GoToXY(x1, row);
    adapter::WriteChar(pieces.vertical);
    adapter::GoToXY(x2, row);
    adapter::WriteChar(pieces.vertical);
  }
  DrawHorizontalEdge(x1, x2, y2, pieces.bottom_left, pieces.horizontal, pieces.bottom_right);
}

void DrawTitledFrame(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  DrawFrame(x1, y1, x2, y2);
  const int length = FittingTitleLength(x2 - x1, FrameTitle.Length());
  if (length < 0) return;
  const FramePieces& pieces = CurrentPieces();
  adapter::GoToXY(x1 + (x2 - x1) / 2 - length / 2 - 2, y1);
  adapter::WriteChar(pieces.title_left);
  adapter::WriteChar(' ');
  const uint8_t frame_attribute = adapter::TextAttr();
  adapter::TextColor(TitleFore);
  adapter::WriteText(FrameTitle.View().substr(0, static_cast<size_t>(length)));
  adapter::SetTextAttr(frame_attribute);
  adapter::WriteChar(' ');
  adapter::WriteChar(pieces.title_right);
}

}  // namespace toolkit
