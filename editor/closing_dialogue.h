#pragma once
// The three questions after the character table screen, the final save, and
// the farewell. Ends the run with exit code 0.

namespace editor {

[[noreturn]] void RunClosingDialogue();

}  // namespace editor
