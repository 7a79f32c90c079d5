/*
 * Predicts the font file after a number of invert-and-save cycles and reads back what a run left
 * behind. The expected bytes are computed from the original alone, so they can be compared with a
 * file on disk, while the tone log separately tells how many saves were written.
 */
#include "tests/reliability/saved_states.h"

#include <algorithm>
#include <sstream>

#include "fontfile/font_types.h"
#include "tests/support/font_fixtures.h"

namespace reliability {
namespace {

constexpr int kFirstCode = 128;
constexpr int kRowLength = 64;
constexpr size_t kGlyphHeight = 16;

}  // namespace

std::string InvertAndSaveKeys(int cycles) {
  std::string keys;
  for (int i = 0; i < cycles; ++i) keys += "\r\t\r*M";
  return keys;
}

// Save i inverts the glyph of code 128 + i % 64: a glyph is inverted when it
// was inverted an odd number of times.
std::string SavedState(const std::string& original, int saves) {
  std::string file = original;
  // Stopping at saves matters: with 0 saves, column 0 would give -1 / 64 + 1 = 1 inversion.
  for (int column = 0; column < kRowLength && column < saves; ++column) {
    // After 65 saves column 0 has 64 / 64 + 1 = 2 inversions and stays as it was; column 1 has 63
    // / 64 + 1 = 1 and is flipped.
    const int inversions = (saves - 1 - column) / kRowLength + 1;
    if (inversions % 2 == 0) continue;
    const size_t first = fontfile::kHeaderBytes + static_cast<size_t>(kFirstCode + column) * kGlyphHeight;
    for (size_t at = first; at < first + kGlyphHeight; ++at) file[at] = static_cast<char>(~file[at]);
  }
  return file;
}

std::vector<std::string> SavedStates(const std::string& original, int cycles) {
  std::vector<std::string> states;
  for (int saves = 0; saves <= cycles; ++saves) states.push_back(SavedState(original, saves));
  return states;
}

// States repeat after 128 saves, so the first match gives the save count only modulo 128.
std::optional<size_t> StateIndex(const std::vector<std::string>& states, const std::string& bytes) {
  const auto found = std::find(states.begin(), states.end(), bytes);
  if (found == states.end()) return std::nullopt;
  return static_cast<size_t>(found - states.begin());
}

bool IsWholeNativeFile(const std::string& bytes) {
  return bytes.size() == static_cast<size_t>(fontfile::kFullFormBytes) &&
         bytes.compare(0, fontfile::kHeaderBytes, testing_support::HeaderBytes()) == 0;
}

std::vector<std::string> TemporaryFiles(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.front() == '.' && name.find(".tulka-") != std::string::npos) names.push_back(name);
  }
  // Directory order is unspecified; sorting makes results comparable.
  std::sort(names.begin(), names.end());
  return names;
}

int SavesWritten(const std::string& tones) {
  std::vector<std::string> pitches;
  std::istringstream lines(tones);
  std::string line;
  while (std::getline(lines, line)) {
    if (line != "BELL") pitches.push_back(line.substr(0, line.find(' ')));
  }
  const int groups = static_cast<int>(pitches.size() / 4);
  // Seven tones give 7 / 4 = 1 full group and a remainder of 3, so 2 saves; a remainder of 1 or 2
  // does not prove the write finished.
  const bool last_written = pitches.size() % 4 == 3;  // its write done, its third tone begun
  return groups + (last_written ? 1 : 0);
}

}  // namespace reliability
