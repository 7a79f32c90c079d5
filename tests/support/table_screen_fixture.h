#pragma once
// Runs the character table screen in this process on a new font file in a
// scratch folder, with the adapter's own font as the font being edited.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/program_run.h"

namespace testing_support {

class TableScreenTest : public ::testing::Test {
 protected:
  // file_name: the font file's name as typed, in the scratch folder.
  explicit TableScreenTest(std::string file_name) : file_name_(std::move(file_name)) {}

  void SetUp() override;
  void TearDown() override;

  // A fresh machine with the key script, the sample text's defaults, the
  // prepared screen, then the screen; before_screen runs on the fresh machine
  // first. The exit code the run ended with, or -1 when the screen returned.
  int RunTableScreen(const std::string& keys, void (*before_screen)() = nullptr);

  std::filesystem::path FilePath() const { return box_.Path(file_name_); }

 private:
  std::string file_name_;
  Sandbox box_;
};

}  // namespace testing_support
