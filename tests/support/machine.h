#pragma once
// A fresh emulated machine for unit tests that call the layers directly: the
// headless back-end with a key script, a mode 3 screen, an empty keyboard
// buffer, the console started and the toolkit settings back at zero.

#include <functional>
#include <string>
#include <vector>

#include "platform/machine/vga.h"

namespace testing_support {

// Resets the machine; keys is a TULKA_KEYS script for the reads that follow.
void FreshMachine(const std::string& keys = "");

// Runs body as a program's main with these command-line parameters (after
// the program's name) and gives the exit code. The exit action is whatever
// body installs.
int RunAsProgram(const std::vector<std::string>& parameters, void (*body)());

// The screen as text: row (1-based) of the emulated adapter, in UTF-8.
std::string ScreenRowText(int row);
// Characters from (column, row), 1-based, count cells, as code page 866 bytes.
std::string ScreenBytes(int column, int row, int count);
uint8_t AttributeAt(int column, int row);
uint8_t CharacterAt(int column, int row);

// Runs code that ends the program and gives its exit code; -1 if it returned.
int ExitCodeOf(const std::function<void()>& code);

}  // namespace testing_support
