#pragma once
// Framed windows on the text screen: boxes the toolkit draws, not the
// window on the desktop (platform/window/) nor the text console's window
// (adapter's Window). Rectangles are (x1, y1, x2, y2) with the frame on those
// lines and the inside between them. Nothing saves what was under a window.

#include <cstdint>

namespace toolkit {

// The code page's box-drawing characters a frame is made of.
struct FramePieces {
  uint8_t top_left, top_right, bottom_left, bottom_right;
  uint8_t horizontal, vertical;
  uint8_t title_left, title_right;  // the joints on either side of a title
};

constexpr FramePieces kDoubleLine{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA, 0xB5, 0xC6};
constexpr FramePieces kSingleLine{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3, 0xB4, 0xC3};

// One horizontal edge from column x1 to x2 on a row: its two ends and the
// line between, in the current colours.
void DrawHorizontalEdge(int x1, int x2, int row, uint8_t left, uint8_t line, uint8_t right);

// Blanks the inside; leaves the background set to WindowBack.
void ClearBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
// ClearBox, then the frame in the current text colour on WindowBack.
void DrawFrame(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
// DrawFrame, then FrameTitle between joints in the top edge.
void DrawTitledFrame(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);

}  // namespace toolkit
