#pragma once
// Runs the character table screen in this process on a new font file in a
// scratch folder, with the adapter's own font as the font being edited, or a
// font of any size installed in the adapter as the editor installs it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fontfile/bitmap_font.h"
#include "tests/support/program_run.h"

namespace testing_support {

class TableScreenTest : public ::testing::Test {
 protected:
  // file_name: the font file's name as typed, in the scratch folder.
  explicit TableScreenTest(std::string file_name) : file_name_(std::move(file_name)) {}

  void SetUp() override;
  void TearDown() override;

  // The font being edited from now on, in a PSF file opened as the editor
  // opens a font, so that the saves write it back as PSF; the runs load it
  // into the adapter as the editor installs it.
  void UseFont(fontfile::BitmapFont font);

  // A fresh machine with the key script, the sample text's defaults, the
  // prepared screen, then the screen; before_screen runs on the fresh machine
  // first. The exit code the run ended with, or -1 when the screen returned.
  int RunTableScreen(const std::string& keys, void (*before_screen)() = nullptr);

  std::filesystem::path FilePath() const { return box_.Path(file_name_); }

 private:
  std::string file_name_;
  bool installs_font_ = false;
  Sandbox box_;
};

// A font of 8 dots whose every glyph and line differ: line y of glyph c is
// c + 37 y + 1 (mod 256), its second half (of 512) that inverted.
fontfile::BitmapFont PatternedFont(int height, int count);

// A font of /usr/share/consolefonts ("alt-8x14.psf.gz"), read as the editor
// reads it; an empty font (no glyphs) when it is not installed or not read.
fontfile::BitmapFont ConsoleFont(const std::string& name);

}  // namespace testing_support
