#pragma once
// Random key scripts for the editor's key soak. A model of which screen reads
// the next key (the character table, the glyph editor, the sample text entry,
// the information box, the help window, the go-to entry) lets each key be drawn from a weighted table that
// fits that screen, and keeps the character table from being left before the script says so: every key of the
// body is read, so the keys of a run can be counted. A run then either ends in the middle of some screen when
// its script is used up, or leaves the table and answers the closing dialogue with random keys.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/keyboard.h"

namespace reliability {

// kHelp is F1's list of keys, over the table or the glyph editor; kGoTo the
// table's G, its entry on the status line.
enum class Screen : uint8_t { kTable, kGlyphEditor, kSampleText, kInfoBox, kClosingDialogue, kHelp, kGoTo };
constexpr size_t kScreenCount = 7;

// Follows the bytes that keys give the editor (an extended key is a 0 and its
// code), as each screen reads them.
class EditorKeyModel {
 public:
  void Feed(platform::KeyPress key);
  Screen At() const { return screen_; }

 private:
  void Byte(uint8_t byte);
  void Command(uint8_t code);
  void GoToKey(uint8_t byte, bool extended);

  Screen screen_ = Screen::kTable;
  bool code_follows_ = false;  // a screen that reads commands has read a 0
  bool skip_next_ = false;     // the line input drops the byte after a 0
  int sample_line_ = 1;
  int sample_length_ = 0;
  Screen help_over_ = Screen::kTable;  // the screen the help window returns to
  std::string entry_;                  // what the go-to entry holds
};

struct SoakRun {
  std::vector<std::string> args;
  bool fresh_file = false;                  // the run starts with no font file
  std::string script;                       // TULKA_KEYS
  int read_keys = 0;                        // keys the editor surely reads
  bool answers_dialogue = false;            // else the script ends inside the table screen's reach
  std::array<int, kScreenCount> entered{};  // how often each screen was entered
};

// The run of the given seed: a body of min_keys to max_keys keys.
SoakRun MakeSoakRun(uint32_t seed, int min_keys, int max_keys);

// The script form of keys: <#N> for a character, <#0,N> for an extended key.
std::string ScriptOf(const std::vector<platform::KeyPress>& keys);

}  // namespace reliability
