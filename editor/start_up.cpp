#include "editor/start_up.h"

#include <string_view>

#include "adapter/char_generator.h"
#include "adapter/cursor_colours.h"
#include "adapter/mouse.h"
#include "adapter/text_console.h"
#include "editor/closing_dialogue.h"
#include "fontfile/default_font.h"
#include "fontfile/font_file.h"
#include "fontfile/join.h"
#include "platform/dos/dir_search.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/program.h"
#include "platform/machine/font_meaning.h"
#include "screens/character_table.h"
#include "screens/editor_state.h"
#include "screens/sample_text.h"
#include "toolkit/exit_diagnostics.h"
#include "toolkit/strings.h"

namespace editor {
namespace {

using adapter::WriteLine;
using toolkit::SwitchGiven;
using toolkit::UpperCase;

bool SetFontOnLoad = false;
// Recorded from the command line; nothing consults it, as in the original.
bool FirstHalfOnly = false;

constexpr int kSetFirstExit = 5;
constexpr int kDefaultExit = 6;

constexpr std::string_view kUsage[] = {
    "Quorvantel Software presents: Text Mode Font Editor (TM). Ver. 3.00",
    "",
    "Usage :",
    "   VELMORIN [FileName [/SET] | [/!SET]] | [/DEFAULT] [/1] [EditOpt],",
    "Where:",
    "    FileName  - A name of a file with font you want to edit,",
    "                if the file doesn't exist, it 'll be created,",
    "                and the default font 'll be stored in it.",
    "    /SET      - Use this switch to set font, stored in file, and",
    "                do not open editor window to this font.",
    "    /!SET     - loads font from file and do not sets it  (using default font).",
    "    /DEFAULT  - switch restores default font.",
    "    /1        - switch allows editing of first part of ASCII Table.(Default)",
    " EditOpt - One of the following editor options :",
    "    /D        - Set Default font on exit,",
    "    /S        - Set Edited font on exit,",
    "    /E        - Edit the comment,",
    "    /N        - Do Not edit the comment",
    "For joining files for 128 - symbols font (old versions) and 256-symbols",
    "font, type:",
    "   TULKA /Join 128-font 256-font  (Only TULKA file format.)",
    "In this case second part of ASCII  table, stored in <128-font>, will be",
    "placed on 2nd part of ASCII table, stored in 256-font.",
};
constexpr std::string_view kCredits = "Quorvantel Software, 1994-1996. All rights reserved.";

[[noreturn]] void ShowUsage() {
  for (std::string_view line : kUsage) WriteLine(line);
  adapter::WriteText(kCredits);
  platform::Halt(0);
}

// "--help" and "-h" ask for the usage screen the way Linux users ask for it;
// they are not taken as the name of a new font file.
bool AsksForHelp() {
  const platform::String first = platform::ParamStr(1);
  return first == "--help" || first == "-h";
}

// A first word that is one of the editor's own switches names no file: it is
// not created as one.
bool FirstWordIsASwitch() {
  const platform::String first = UpperCase(platform::ParamStr(1).View());
  for (std::string_view own : {"/S", "/D", "/N", "/E", "/1", "/!SET"}) {
    if (first == own) return true;
  }
  return false;
}

bool FileExists(const std::string& name) { return platform::FindFirst(name, platform::attribute::kAnyEntry); }

// The exit code for a font the editor does not edit.
constexpr int kNotEditableExit = 1;

// Each position's single code points from the font's Unicode table (the
// sequences have no one position to stand for).
platform::GlyphMeanings MeaningsOf(const fontfile::BitmapFont& font) {
  platform::GlyphMeanings meanings(font.names.size());
  for (size_t glyph = 0; glyph < font.names.size(); ++glyph) {
    for (const fontfile::UnicodeName& name : font.names[glyph]) {
      if (name.size() == 1) meanings[glyph].push_back(name[0]);
    }
  }
  return meanings;
}

void InstallFont(const fontfile::BitmapFont& font) {
  adapter::LoadAdapterFont(font.bits, font.height);
  if (font.has_table) adapter::SetAdapterFontMeanings(MeaningsOf(font));
}

void LoadExistingFile() {
  using screens::CommentBlock;
  using screens::FontFile;
  using screens::FontImage;
  const fontfile::FontFileRead read = fontfile::ReadFontFile(FontFile, FontImage, CommentBlock);
  if (read.result == fontfile::FontFileRead::Result::kUnknown) {
    WriteLine("Cannot recognize file !");
    platform::Halt(0);
  }
  if (read.result == fontfile::FontFileRead::Result::kRefused) {
    WriteLine(read.refusal);
    platform::Halt(kNotEditableExit);
  }
  if (SetFontOnLoad) InstallFont(FontImage);
  adapter::MouseSetTextCursor();
  if (SwitchGiven("/SET")) platform::Halt(0);
}

void StartFromDefaultFont() {
  fontfile::LoadDefaultFont();
  screens::FontImage = fontfile::FontOfImage(fontfile::DefaultFontImage);
}

// The sample text's defaults, the prepared screen, then the character table
// until the user leaves it.
void StartEditor() {
  screens::SetSampleTextDefaults();
  screens::PrepareCharacterTableScreen();
  screens::CharacterTableScreen();
}

}  // namespace

void StartUp() {
  toolkit::QuietExit = true;
  adapter::TextColor(adapter::colour::kLightGray);
  SetFontOnLoad = !SwitchGiven("/!SET");
  adapter::TextBackground(adapter::colour::kBlack);
  if (platform::ParamCount() >= 1) WriteLine("Text mode font editor (TM), Quorvantel Software.");
  adapter::NoSound();
  adapter::SelectDisplayPage();
  if (UpperCase(platform::ParamStr(1).View()) == "/SET") {
    WriteLine(" SET must be a second parameter, First is a filename !!!");
    platform::Halt(kSetFirstExit);
  }
  if (SwitchGiven("/?") || AsksForHelp()) ShowUsage();
  FirstHalfOnly = SwitchGiven("/1");
  if (SwitchGiven("/DEFAULT")) {
    adapter::RestoreBuiltInFont();
    toolkit::QuietExit = true;
    platform::Halt(kDefaultExit);
  }
  if (SwitchGiven("/Join")) fontfile::JoinFontFiles(platform::ParamPath(2), platform::ParamPath(3));
  if (platform::ParamCount() < 1 || FirstWordIsASwitch()) {
    WriteLine("Please, specify the name of the file in the command line.");
    platform::Halt(0);
  }
  screens::FontFile.name = UpperCase(platform::ParamStr(1).View());
  screens::FontFile.path = platform::ParamPath(1);
  if (FileExists(screens::FontFile.path)) {
    LoadExistingFile();
  } else {
    StartFromDefaultFont();
  }
  StartEditor();
  RunClosingDialogue();
}

}  // namespace editor
