#pragma once
// Key reading and the framed choice menu.

#include <cstdint>

namespace toolkit {

// Reads one key; an extended key gives its code with extended set.
void GetKey(uint8_t& character, bool& extended);

constexpr int kMenuEscape = -1;
constexpr int kMenuHelp = -3;

// Shows MenuItems 1 to count in the frame and lets the user choose: the item's
// number for Enter, kMenuEscape for Esc, kMenuHelp for F1.
int16_t ChooseFromMenu(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, int count);

}  // namespace toolkit
