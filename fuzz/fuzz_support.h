#pragma once
// What the fuzz targets share: a scratch folder on a memory file system, the
// headless machine the programs' code expects, and a run of code inside the
// program frame (platform::RunProgram) with the fuzzer's own signal handlers
// kept in place, so that a crash is reported by the sanitizer and not taken
// over by the programs' crash handlers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzing {

// A folder made once per process, removed at its end.
const std::string& ScratchDir();
std::string ScratchPath(const std::string& name);

void WriteWholeFile(const std::string& path, const uint8_t* data, size_t size);
void WriteWholeFile(const std::string& path, const std::string& bytes);
// The file's bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
bool FileExists(const std::string& path);

// Runs main as the program's main with these parameters (after the program's
// name) and gives the exit code.
int RunAsProgram(const std::vector<std::string>& parameters, void (*main)());

// Aborts with the message when the condition does not hold: a finding.
void Require(bool condition, const char* what);

}  // namespace fuzzing
