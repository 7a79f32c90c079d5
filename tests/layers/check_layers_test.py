#!/usr/bin/env python3
"""scripts/check-layers on a copy of the layers: the copy as it is passes, a
file planted into it with an include that breaks the rule makes the check fail
and name that file, and one with an include the rule allows leaves it passing.

Usage: check_layers_test.py SOURCE_ROOT
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile

# (folder of the copy, the one line of a file planted there, whether the check
# must refuse it)
CASES = [
    ("toolkit", '#include "screens/character_table.h"', True),
    ("platform/machine", '#include "adapter/text_console.h"', True),
    ("fontfile", '#include "editor/start_up.h"', True),
    ("editor", '#include "converter/font_converter.h"', True),
    ("converter", '#include "editor/closing_dialogue.h"', True),
    ("screens", "#include <SDL.h>", True),
    ("screens", "#include <SDL2/SDL_video.h>", True),
    ("fontfile", "#include <png.h>", True),
    ("toolkit", "#include <unistd.h>", True),
    ("adapter", "  #  include <termios.h>", True),
    ("editor", "#include <sys/stat.h>", True),
    ("adapter", '#include "mouse.h"', True),
    # platform/'s rooms, one refused include from each rank: up a rank, and
    # across to a room that stands beside it.
    ("platform/codepage", '#include "platform/dos/dos_error.h"', True),
    ("platform/compression", '#include "platform/codepage/cp866.h"', True),
    ("platform/dos", '#include "platform/machine/installed_font.h"', True),
    ("platform/machine", '#include "platform/display/display.h"', True),
    ("platform/display", '#include "platform/console/linux_console.h"', True),
    ("platform/console", '#include "platform/terminal/terminal_charset.h"', True),
    ("platform/terminal", '#include "platform/window/display_window.h"', True),
    ("platform/window", '#include "platform/install/install_platform.h"', True),
    ("platform/install", '#include "adapter/text_console.h"', True),
    # A file in platform/ outside its ranked rooms, and an include of one.
    ("platform", '#include "platform/dos/program.h"', True),
    ("platform/extra", '#include "platform/dos/program.h"', True),
    ("platform/dos", '#include "platform/extra/extra.h"', True),
    # Allowed: down a layer, within one, system headers in platform/, the
    # standard library anywhere, and an include that is only a comment.
    ("editor", '#include "screens/character_table.h"', False),
    ("screens", '#include "screens/editor_state.h"', False),
    ("converter", '#include "fontfile/font_file.h"', False),
    ("platform/dos", "#include <sys/stat.h>", False),
    ("platform/window", "#include <SDL.h>", False),
    ("platform/dos", '#include "platform/codepage/cp866.h"', False),
    ("platform/machine", '#include "platform/dos/program.h"', False),
    ("platform/display", '#include "platform/machine/vga.h"', False),
    ("platform/console", '#include "platform/display/display.h"', False),
    ("platform/terminal", '#include "platform/console/linux_console.h"', False),
    ("platform/window", '#include "platform/display/display_backend.h"', False),
    ("platform/install", '#include "platform/terminal/display_terminal.h"', False),
    ("adapter", '#include "platform/install/install_platform.h"', False),
    ("toolkit", "#include <vector>", False),
    ("toolkit", "// #include <unistd.h>", False),
]

LAYERS = ["platform", "adapter", "toolkit", "fontfile", "screens", "editor", "converter"]


def run_check(checker, root):
    result = subprocess.run([sys.executable, str(checker), str(root)], capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def main():
    source = pathlib.Path(sys.argv[1])
    checker = source / "scripts" / "check-layers"
    failures = []
    with tempfile.TemporaryDirectory(prefix="check_layers_test.") as scratch:
        root = pathlib.Path(scratch)
        for layer in LAYERS:
            shutil.copytree(source / layer, root / layer)
        code, output = run_check(checker, root)
        if code != 0:
            failures.append(f"the unchanged copy fails:\n{output}")
        for folder, planted, refused in CASES:
            name = f"{folder}/planted_include.cpp"
            planted_folder = root / folder
            made = not planted_folder.exists()
            planted_folder.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(planted + "\n", encoding="utf-8")
            code, output = run_check(checker, root)
            (root / name).unlink()
            if made:
                planted_folder.rmdir()
            if refused and (code != 1 or name not in output):
                failures.append(f"{name} with {planted!r}: not refused (exit {code}) {output}")
            if not refused and code != 0:
                failures.append(f"{name} with {planted!r}: refused\n{output}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
