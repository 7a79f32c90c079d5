#pragma once
// The files an editing run can leave: a key script whose every cycle changes
// one glyph and saves, and the file as it stands after each of those saves,
// so that a test can tell which save a file on disk is, or that it is none.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace reliability {

// Cycles of: edit the selected glyph (Enter), invert it (Tab), keep it
// (Enter), save ("*"), select the next glyph ("M", which moves like the
// Right arrow). Five characters a cycle, so that a script of many thousand
// saves fits in one environment variable. The selection starts at code 128
// and wraps within its row of 64.
std::string InvertAndSaveKeys(int cycles);

// The file after the given number of cycles of InvertAndSaveKeys, starting
// from original (a full-form file: the editor's entry save rewrites it
// unchanged).
std::string SavedState(const std::string& original, int saves);
// The files after 0, 1, ... cycles.
std::vector<std::string> SavedStates(const std::string& original, int cycles);

// Which of the states the bytes are, if any.
std::optional<size_t> StateIndex(const std::vector<std::string>& states, const std::string& bytes);

// A full-form native file (4854 bytes with the header).
bool IsWholeNativeFile(const std::string& bytes);

// The temporary files of unfinished saves in a folder (".NAME.tulka-XXXXXX").
std::vector<std::string> TemporaryFiles(const std::filesystem::path& folder);

// Counts the completed saves in a headless run's tones.txt: each save sounds
// 100 Hz and 1000 Hz before its write and 1000 Hz and 100 Hz after it. The
// file holds the write of every save whose tones after the write began.
int SavesWritten(const std::string& tones);

}  // namespace reliability
