#!/usr/bin/env python3
"""Checks --version of both built programs: one line, the name and the version
CMakeLists.txt gives, exit code 0, nothing on standard error; exit code 1 when
the line cannot be written; and a file named --version still reached as
./--version, by the converter and by the editor.

Usage: check_version.py BUILD_DIR VERSION
Exits 1 with a line for each fault.
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

faults = []


def check(condition, line):
    if not condition:
        faults.append(line)
        print(line)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    build, version = pathlib.Path(sys.argv[1]), sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="tulka-version-") as name:
        scratch = pathlib.Path(name)
        env = dict(os.environ, TULKA_DISPLAY="plain", TULKA_STATE_DIR=str(scratch / "state"))
        for program in ("tulka", "dornavex"):
            path = str(build / program)
            result = subprocess.run([path, "--version"], capture_output=True, text=True, env=env, check=False)
            check(result.returncode == 0 and result.stdout == f"{program} {version}\n" and not result.stderr,
                  f"{program} --version: {result.returncode} {result.stdout!r} {result.stderr!r}")
            with open("/dev/full", "w", encoding="ascii") as full:
                code = subprocess.run([path, "--version"], stdout=full, env=env, check=False).returncode
            check(code == 1, f"{program} --version to a full device: exit code {code}, not 1")
        # A font file named --version, as a user may have one.
        shutil.copy(build / "tulka.dat", scratch / "--version")
        converted = subprocess.run([str(build / "dornavex"), "./--version", "font.bin"], cwd=scratch,
                                   capture_output=True, text=True, env=env, check=False)
        out = scratch / "font.bin"
        check(converted.returncode == 0 and out.exists() and out.stat().st_size == 4096,
              f"dornavex ./--version font.bin: {converted.returncode} {converted.stdout!r}")
        installed = subprocess.run([str(build / "tulka"), "./--version", "/SET"], cwd=scratch,
                                   capture_output=True, text=True, env=env, check=False)
        check(installed.returncode == 0 and f"tulka {version}" not in installed.stdout,
              f"tulka ./--version /SET: {installed.returncode} {installed.stdout!r} {installed.stderr!r}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
