#pragma once
// The probe: a small program, run on a pseudo-terminal by PtyRun, that draws
// through the console (a banner, every code as a cell) and shows each key it
// reads as a line "key N: AA SS" on row 8 (0-based), the key before on row 7.
// Some keys make it act: q ends it, e raises a run-time error, o and u shape
// the cursor, g rings the bell, w stops reading for a while and ends, b busies
// itself for ever, s crashes, f draws without end.

#include <cstdint>
#include <string>

#include "tests/support/pty_run.h"
#include "tests/support/vterm_emulator.h"

namespace testing_support {

constexpr int kTableRow = 2;  // rows 2-5 (0-based): all 256 codes, 64 a row
constexpr int kTableColumn = 8;

// A launch of the probe.
Launch Probe();
// Whether the probe's banner is on the screen, at its place in a terminal
// larger than the screen.
bool ProbeReady(const Emulator& screen, int column = 0, int row = 0);
// The line the probe shows for its count-th key.
std::string KeyLine(int count, uint8_t ascii, uint8_t scan);
// The terminal as the shell had it: modes, normal screen, cursor, colours,
// cursor keys, and no input left over.
void ExpectTerminalGivenBack(PtyRun& run, const Ending& ending);

}  // namespace testing_support
