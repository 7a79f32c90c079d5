#include "screens/info_box.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "adapter/cursor_colours.h"
#include "adapter/text_console.h"
#include "toolkit/framed_windows.h"
#include "toolkit/menu.h"
#include "toolkit/strings.h"
#include "toolkit/toolkit_settings.h"

namespace screens {
namespace {

using namespace std::string_view_literals;
namespace colour = adapter::colour;

constexpr uint8_t kDisplayKey = 0x5C;

// The box's title and lines, scrambled with kDisplayKey so that the program
// file does not carry them as plain text. kBoxTexts[0] is the title.
constexpr std::array<std::string_view, 10> kBoxTexts = {
    "\x08\x29\x30\x37\x3D\x7C\x6F\x72\x6C"sv,
    "\x64\x24\x6D\x6A\x7C\x0A\x1B\x1D\x7C\x3A\x33\x32\x28\x7C\x39\x38\x35\x28\x33\x2E"sv,
    "\x0A\x39\x2E\x2F\x35\x33\x32\x7C\x6F\x72\x6C\x6C\x7C\x74\x10\x35\x32\x29\x24\x75"sv,
    "\x0B\x2E\x35\x28\x28\x39\x32\x7C\x3E\x25"sv,
    "\x0D\x29\x33\x2E\x2A\x3D\x32\x28\x39\x30\x7C\x0F\x33\x3A\x28\x7C\x1F\x33\x2E\x2C"sv,
    "\x11\x3D\x38\x39\x7C\x35\x32\x7C\x0A\x39\x30\x28\x2E\x3D\x2A\x3D\x7C\x7B\x65\x6A"sv,
    "\x1D\x2E\x2E\x33\x2B\x2F\x66\x7C\x2C\x35\x3F\x37\x7C\x3D\x7C\x3B\x30\x25\x2C\x34"sv,
    "\x19\x32\x28\x39\x2E\x66\x7C\x39\x38\x35\x28\x70\x7C\x76\x66\x7C\x2F\x3D\x2A\x39"sv,
    "\x08\x3D\x3E\x66\x7C\x28\x39\x24\x28\x70\x7C\x19\x2F\x3F\x66\x7C\x2D\x29\x35\x28"sv,
    "\x0C\x2E\x39\x2F\x2F\x7C\x37\x39\x25"sv,
};
static_assert(kBoxTexts[0].size() == 9 && kBoxTexts[1].size() == 20 && kBoxTexts[2].size() == 20 &&
              kBoxTexts[3].size() == 10 && kBoxTexts[4].size() == 20 && kBoxTexts[5].size() == 20 &&
              kBoxTexts[6].size() == 20 && kBoxTexts[7].size() == 20 && kBoxTexts[8].size() == 20 &&
              kBoxTexts[9].size() == 9);

struct BoxLine {
  int text;  // index into kBoxTexts
  int column, row;
  int colour;
};

constexpr int kGreen = colour::kLightGreen;
constexpr int kYellow = colour::kYellow;
constexpr std::array<BoxLine, 9> kBoxLines = {{
    {1, 60, 7, kGreen},
    {2, 60, 8, kGreen},
    {3, 60, 9, kGreen},
    {4, 60, 10, kGreen},
    {5, 60, 11, kGreen},
    {6, 60, 13, kYellow},
    {7, 60, 14, kYellow},
    {8, 60, 15, kYellow},
    {9, 65, 17, colour::kWhite + colour::kBlink},
}};

platform::String BoxText(int index) {
  return toolkit::ScrambleText(kBoxTexts[static_cast<size_t>(index)], kDisplayKey);
}

}  // namespace

void ShowInformationBox() {
  adapter::TextColor(colour::kLightBlue);
  toolkit::WindowBack = colour::kBlack;
  toolkit::TitleFore = colour::kLightRed;
  toolkit::FrameTitle = BoxText(0);
  toolkit::DrawTitledFrame(59, 6, 80, 18);
  for (const BoxLine& line : kBoxLines) {
    adapter::TextColor(line.colour);
    adapter::GoToXY(line.column, line.row);
    adapter::WriteText(BoxText(line.text).View());
  }
  uint8_t key = 0;
  bool extended = false;
  toolkit::GetKey(key, extended);
  toolkit::WindowBack = colour::kBlue;
  toolkit::ClearBox(58, 5, 81, 19);
}

}  // namespace screens
