#pragma once
// What a full-screen back-end provides: take over the screen, show the
// adapter, wait for keys, wait out a delay, and give the screen back.

#include <memory>

#include "platform/machine/vga.h"

namespace platform {

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  // Takes over the screen (raw mode, alternate screen, a window).
  virtual void Begin(const Vga& vga) = 0;
  // Shows the adapter's present state.
  virtual void Present(const Vga& vga) = 0;
  // Blocks until at least one key is in the keyboard buffer (PushKey). The end
  // of the key source is a break from the keyboard: RunError(255).
  virtual void WaitForKeys(const Vga& vga) = 0;
  // Waits out a delay while keeping the screen alive.
  virtual void Delay(const Vga& vga, int milliseconds) = 0;
  // Gives the screen back. Called once, also after a run-time error; outside
  // line mode the rows the run left are written out as lines afterwards.
  virtual void End(const Vga& vga) = 0;
};

std::unique_ptr<DisplayBackend> MakeHeadlessBackend();
std::unique_ptr<DisplayBackend> MakePlainBackend();

// The terminal and window back-ends stand in rooms above this one
// (terminal/display_terminal.h, window/display_window.h): a program installs
// the factory of each it uses at start. A factory gives null where its
// back-end cannot start here (no display server, no terminal); without one,
// runs fall back to the next back-end and last to plain.
using BackendFactory = std::unique_ptr<DisplayBackend> (*)();
void InstallTerminalBackend(BackendFactory factory);
// The window back-end and the speaker's sound live in a library of their own
// (tulka_window) that only the editor links: SDL's libraries take longer to
// load than a whole conversion takes.
void InstallWindowBackend(BackendFactory factory);

}  // namespace platform
