#include "editor/closing_dialogue.h"

#include <string_view>

#include "adapter/cursor_colours.h"
#include "adapter/mouse.h"
#include "adapter/text_console.h"
#include "fontfile/default_font.h"
#include "fontfile/font_file.h"
#include "platform/codepage/cp866.h"
#include "platform/dos/program.h"
#include "screens/comment_editor.h"
#include "screens/editor_state.h"
#include "screens/file_stamp.h"
#include "toolkit/menu.h"
#include "toolkit/strings.h"
#include "toolkit/toolkit_settings.h"

namespace editor {
namespace {

using adapter::GoToXY;
using adapter::WriteText;
using namespace adapter::colour;

struct MenuColours {
  uint8_t window_back, item_fore, frame_fore, select_fore, select_back;
};

struct Question {
  std::string_view text;
  std::string_view first_item;
  std::string_view second_item;
  uint8_t x1, y1, x2, y2;
  MenuColours colours;
  int row;
};

constexpr Question kKeepFont = {"       Would You like to set font you've edited ???",
                                "Yes, set this font",
                                "No, load the default font",
                                25,
                                20,
                                55,
                                23,
                                {kBrown, kWhite, kCyan, kLightGreen, kBlue},
                                7};
constexpr Question kEditComment = {"           Would You like to add / edit comment???",
                                   "Yes, edit the comment",
                                   "No, do not edit the comment",
                                   20,
                                   20,
                                   60,
                                   23,
                                   {kBrown, kWhite, kCyan, kLightGreen, kBlue},
                                   17};
constexpr Question kUpdateFile = {"           Would You like to update the font file???",
                                  "Yes, save the font and the comment",
                                  "No, do not save the font and the comment",
                                  19,
                                  20,
                                  61,
                                  23,
                                  {kRed, kWhite, kYellow, kLightGreen, kBlue},
                                  17};

void SetMenu(const Question& question) {
  toolkit::WindowBack = question.colours.window_back;
  toolkit::ItemFore = question.colours.item_fore;
  toolkit::FrameFore = question.colours.frame_fore;
  toolkit::SelectFore = question.colours.select_fore;
  toolkit::SelectBack = question.colours.select_back;
  toolkit::MenuItems[1] = question.first_item;
  toolkit::MenuItems[2] = question.second_item;
}

void WriteQuestion(const Question& question) {
  GoToXY(10, question.row);
  adapter::TextColor(kWhite);
  adapter::TextBackground(kBlue);
  WriteText(question.text);
}

int Ask(const Question& question) {
  return toolkit::ChooseFromMenu(question.x1, question.y1, question.x2, question.y2, 2);
}

void ClearInWhiteOnBlue() {
  adapter::SetColours(kWhite, kBlue, kBlack);
  adapter::MouseHide();
  adapter::ClrScr();
}

// A default font that cannot be loaded leaves the edited font installed; the
// run goes on to the last question, so the work can still be saved, and ends
// with the load's run-time error after it.
fontfile::DefaultFontFailure default_font_failure;

void LoadDefaultFontOrDefer() { default_font_failure = fontfile::TryLoadDefaultFont(); }

// The edited font stays installed, or the default font is put back.
void DecideInstalledFont() {
  if (toolkit::SwitchGiven("/D")) {
    LoadDefaultFontOrDefer();
    return;
  }
  if (toolkit::SwitchGiven("/S")) return;
  // The default font file itself is being edited.
  if (screens::FontFile.name.View().find("TULKA.DAT") != std::string_view::npos) return;
  SetMenu(kKeepFont);
  WriteQuestion(kKeepFont);
  const int answer = Ask(kKeepFont);
  if (answer == 2 || answer == toolkit::kMenuEscape) LoadDefaultFontOrDefer();
}

void ShowHeading() {
  ClearInWhiteOnBlue();
  const platform::DosDateTime stamp = screens::FontFile.file.DateTime();
  GoToXY(3, 1);
  adapter::TextColor(kYellow);
  WriteText("File : ");
  adapter::WriteGlyphs(toolkit::UpperCase(screens::FontFile.name.View()).View());
  WriteText(". Created : ");
  screens::WriteFileStamp(stamp);
  screens::ShowComment();
}

// A font whose format holds no comment (PSF, a bare font) is not offered
// the comment editor: nothing would keep what was typed.
void DecideComment() {
  if (!fontfile::KeepsComment(screens::FontFile)) return;
  SetMenu(kEditComment);
  int answer = 0;
  if (!toolkit::SwitchGiven("/N") && !toolkit::SwitchGiven("/E")) {
    WriteQuestion(kEditComment);
    answer = Ask(kEditComment);
  }
  if (answer == 1 || toolkit::SwitchGiven("/E")) screens::EditComment();
}

void SaveWithTones() {
  adapter::Sound(100);
  adapter::Delay(100);
  adapter::Sound(1000);
  adapter::Delay(100);
  adapter::NoSound();
  fontfile::WriteFontFile(screens::FontFile, screens::FontImage, screens::CommentBlock);
  adapter::Sound(1000);
  adapter::Delay(100);
  adapter::Sound(100);
  adapter::Delay(100);
  adapter::NoSound();
}

void DecideUpdate() {
  ClearInWhiteOnBlue();
  WriteQuestion(kUpdateFile);
  screens::ShowComment();
  SetMenu(kUpdateFile);
  if (Ask(kUpdateFile) == 1) SaveWithTones();
}

void SayFarewell() {
  adapter::MouseHide();
  adapter::TextColor(kLightGray);
  adapter::SetCursorShape(7, 8);
  adapter::TextBackground(kBlack);
  adapter::ClrScr();
  WriteText("Thank You for using ");
  adapter::TextColor(kWhite);
  WriteText("Quorvantel Software's ");
  adapter::TextColor(kLightGray);
  adapter::WriteLine("software !");
}

// What was done to the file unasked (put back from a safety copy, kept whole
// in a copy), and where the saves of a file the user cannot write went.
void NameTheCopy() {
  const fontfile::FontFile& font_file = screens::FontFile;
  for (const std::string& note : font_file.notes) adapter::WriteLine(platform::Utf8ToCp866(note));
  if (font_file.kept_as.empty()) return;
  adapter::WriteLine("The font is kept in " + platform::Utf8ToCp866(font_file.kept_as) + "; " +
                     platform::Utf8ToCp866(font_file.path) + " cannot be written.");
}

}  // namespace

void RunClosingDialogue() {
  adapter::MouseHide();
  adapter::ClrScr();
  screens::PadCommentLines();
  DecideInstalledFont();
  ShowHeading();
  DecideComment();
  DecideUpdate();
  fontfile::CloseFontFile(screens::FontFile);
  if (const fontfile::DefaultFontFailure& failure = default_font_failure; failure.code != 0) {
    platform::RunError(failure.code, failure.what, failure.path);
  }
  SayFarewell();
  NameTheCopy();
  platform::Halt(0);
}

}  // namespace editor
