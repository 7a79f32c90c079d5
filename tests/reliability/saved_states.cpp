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
  for (int i = 0; i < cycles; ++i) keys += "<Enter><Tab><Enter>*<Right>";
  return keys;
}

std::vector<std::string> SavedStates(const std::string& original, int cycles) {
  std::vector<std::string> states = {original};
  std::string file = original;
  for (int i = 0; i < cycles; ++i) {
    const size_t code = static_cast<size_t>(kFirstCode + i % kRowLength);
    const size_t first = fontfile::kHeaderBytes + code * kGlyphHeight;
    for (size_t at = first; at < first + kGlyphHeight; ++at) file[at] = static_cast<char>(~file[at]);
    states.push_back(file);
  }
  return states;
}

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
  const bool last_written = pitches.size() % 4 == 3;  // its write done, its third tone begun
  return groups + (last_written ? 1 : 0);
}

}  // namespace reliability
