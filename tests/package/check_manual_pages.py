#!/usr/bin/env python3
"""Checks the manual pages: groff and man find nothing to warn about, and every
switch and option the programs take is in its program's page.

The switches are gathered from where the programs take them: the words of the
usage that each program writes, and the words the sources compare their
arguments with (the editor's SwitchGiven calls and its list of its own
switches, the converter's option names and its words that ask for help).

Usage: check_manual_pages.py SOURCE_DIR BUILD_DIR
Exits 1 with a line for each fault; 77 (skipped) when groff or man is missing.
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys

# A switch is a slash or dashes and a name; '?' is the help switch.
SLASH_SWITCH = re.compile(r"(?<![\w/])(/[!A-Za-z0-9?]+)")
DASH_OPTION = re.compile(r"(?<![\w-])(--?[a-z][a-z-]*)")


def run(command, env=None):
    return subprocess.run(command, capture_output=True, text=True, env=env, check=False)


def warnings_of(page):
    """groff's and man's complaints about a page, as lines."""
    lines = []
    groff = run(["groff", "-ww", "-z", "-b", "-man", "-t", str(page)])
    lines += [f"groff: {line}" for line in groff.stderr.splitlines()]
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    man = run(["man", "--warnings", "-E", "UTF-8", "-l", str(page)], env)
    lines += [f"man: {line}" for line in man.stderr.splitlines()]
    if groff.returncode != 0 or man.returncode != 0:
        lines.append(f"exit codes: groff {groff.returncode}, man {man.returncode}")
    return lines


def page_text(page):
    """The page as plain ASCII text, with its switches as typed."""
    rendered = run(["groff", "-man", "-t", "-Tascii", "-P-cbou", str(page)])
    return rendered.stdout


def usage_of(program, *arguments):
    env = dict(os.environ, TULKA_DISPLAY="plain", HOME="/nonexistent")
    env.pop("XDG_STATE_HOME", None)
    result = run([str(program), *arguments], env)
    return result.stdout


def source_words(folder, pattern):
    words = set()
    for path in sorted(pathlib.Path(folder).glob("*.cpp")):
        words.update(re.findall(pattern, path.read_text(encoding="utf-8")))
    return words


def editor_switches(source, build):
    usage = usage_of(build / "tulka", "/?")
    switches = set(SLASH_SWITCH.findall(usage))
    code = source / "editor"
    switches |= source_words(code, r'SwitchGiven\("([^"]+)"\)')
    switches |= source_words(code, r'"(/[!A-Za-z0-9?]+)"')
    switches |= source_words(code, r'"(--?[a-z][a-z-]*)"')
    return switches | {"--version"}


def converter_options(source, build):
    usage = usage_of(build / "dornavex", "--help")
    options = set(DASH_OPTION.findall(usage))
    options |= source_words(source / "converter", r'"(--?[a-z][a-z-]*|/\?)"')
    return options | {"--version"}


def missing_from(text, words):
    """The words that the page's text does not hold as words of their own."""
    missing = []
    for word in sorted(words):
        if not re.search(r"(?<![\w/-])" + re.escape(word) + r"(?![\w-])", text):
            missing.append(word)
    return missing


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    for tool in ("groff", "man"):
        if shutil.which(tool) is None:
            print(f"skipped: no {tool} (scripts/setup installs groff and man-db)")
            return 77
    source, build = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    pages = {"tulka": (build / "man/tulka.1", editor_switches(source, build)),
             "dornavex": (build / "man/dornavex.1", converter_options(source, build))}
    faults = []
    for program, (page, switches) in pages.items():
        if len(switches) < 3:
            faults.append(f"{program}: found only {sorted(switches)} as its switches")
        faults += [f"{page.name}: {line}" for line in warnings_of(page)]
        text = page_text(page)
        faults += [f"{page.name}: no {word}, which {program} takes" for word in missing_from(text, switches)]
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
