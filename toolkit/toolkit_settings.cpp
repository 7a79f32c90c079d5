#include "toolkit/toolkit_settings.h"

namespace toolkit {

uint8_t WindowBack = 0;
uint8_t ItemFore = 0;
uint8_t FrameFore = 0;
uint8_t SelectFore = 0;
uint8_t SelectBack = 0;
uint8_t DisabledFore = 0;
uint8_t DisabledSelectFore = 0;
uint8_t TitleFore = 0;
uint8_t FrameStyle = 0;
platform::String FrameTitle{};
std::array<platform::String, kMenuCapacity + 1> MenuItems{};

void ResetToolkitSettings() {
  WindowBack = ItemFore = FrameFore = SelectFore = SelectBack = 0;
  DisabledFore = DisabledSelectFore = TitleFore = FrameStyle = 0;
  FrameTitle = {};
  MenuItems = {};
}

}  // namespace toolkit
