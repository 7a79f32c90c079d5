#pragma once
// The per-user folder for what outlives a run: the font left installed in the
// emulated adapter, and the safety copy of a file rewritten in place whose own
// folder cannot hold one.

#include <string>

namespace platform {

// TULKA_STATE_DIR, else $XDG_STATE_HOME/tulka, else $HOME/.local/state/tulka
// (only absolute XDG_STATE_HOME and HOME count); empty when none is set.
std::string StateDirectory();

// Makes the folder where it is missing (each new part with mode 0700) and
// checks it: a folder, owned by this user. Empty when it can be used, else a
// line that says why not.
std::string PrepareStateDirectory();

}  // namespace platform
