#pragma once
// The toolkit's settings: colours and texts a caller fills in before a call.
// Each is 0 or empty when a program starts; the toolkit never sets them.

#include <array>
#include <cstdint>

#include "platform/dos/short_string.h"

namespace toolkit {

constexpr int kMenuCapacity = 50;

extern uint8_t WindowBack;
extern uint8_t ItemFore;
extern uint8_t FrameFore;
extern uint8_t SelectFore;
extern uint8_t SelectBack;
extern uint8_t DisabledFore;
extern uint8_t DisabledSelectFore;
extern uint8_t TitleFore;
extern uint8_t FrameStyle;  // 0 double-line frames, any other value single-line
extern platform::String FrameTitle;
// Numbered from 1: MenuItems[1] is the first item; MenuItems[0] is unused.
extern std::array<platform::String, kMenuCapacity + 1> MenuItems;

// Puts every setting back to 0 or empty, as a program finds them at start.
void ResetToolkitSettings();

}  // namespace toolkit
