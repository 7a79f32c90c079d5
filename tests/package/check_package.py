#!/usr/bin/env python3
"""Builds the Debian package and checks it as a user would meet it.

cpack -G DEB makes tulka_VERSION_ARCH.deb into a scratch folder; lintian
reports neither an error nor a warning on it; desktop-file-validate takes its
desktop entry; the package holds every file it should; extracted with dpkg-deb
into a scratch root, both programs answer --version and do their work from
there (the converter reads a gzipped console font and writes a PNG sheet, so
both libraries loaded at run time are found; the editor starts a new font from
the packaged default font); the packaged bash completion completes the
switches; and, run as root, dpkg installs the package into a root of its own
and removes it, leaving no file behind. When the test runs as root, the
programs, lintian and the completion run as nobody.

Usage: check_package.py BUILD_DIR VERSION
Exits 1 with a line for each fault; 77 (skipped) when a tool is missing.
"""
import os
import pathlib
import pwd
import shutil
import subprocess
import sys
import tempfile

TOOLS = {"cpack": "cmake", "lintian": "lintian", "desktop-file-validate": "desktop-file-utils",
         "dpkg-deb": "dpkg", "dpkg-shlibdeps": "dpkg-dev", "setpriv": "util-linux", "bash": "bash"}
COMPLETION_FRAMEWORK = pathlib.Path("/usr/share/bash-completion/bash_completion")
FILES = ["usr/bin/tulka", "usr/bin/dornavex", "usr/share/tulka/tulka.dat",
         "usr/share/man/man1/tulka.1.gz", "usr/share/man/man1/dornavex.1.gz",
         "usr/share/applications/tulka.desktop", "usr/share/bash-completion/completions/tulka",
         "usr/share/bash-completion/completions/dornavex", "usr/share/doc/tulka/copyright",
         "usr/share/doc/tulka/changelog.gz"]
NATIVE_GLYPHS_END = 48 + 4096
CONSOLE_FONT = pathlib.Path("/usr/share/consolefonts/Lat2-Terminus16.psf.gz")

faults = []


def fault(line):
    faults.append(line)
    print(line)


def as_user():
    """The command prefix that runs a command as nobody when this runs as root."""
    if os.geteuid() != 0:
        return []
    return ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]


def run(command, cwd=None, env=None):
    return subprocess.run(command, capture_output=True, text=True, cwd=cwd, env=env, check=False)


def user_environment(home):
    env = {"PATH": "/usr/bin:/bin", "HOME": str(home), "LC_ALL": "C.UTF-8"}
    return env


def give_to_user(path):
    """Lets nobody write in a scratch folder when the test runs as root."""
    if os.geteuid() == 0:
        entry = pwd.getpwnam("nobody")
        os.chown(path, entry.pw_uid, entry.pw_gid)


def build_package(build, out):
    result = run(["cpack", "-G", "DEB", "-B", str(out), "--config", str(build / "CPackConfig.cmake")])
    packages = sorted(out.glob("*.deb"))
    if result.returncode != 0 or len(packages) != 1:
        fault(f"cpack failed ({result.returncode}): {result.stdout[-2000:]}{result.stderr[-2000:]}")
        return None
    return packages[0]


def check_name_and_fields(package, version):
    architecture = run(["dpkg", "--print-architecture"]).stdout.strip()
    if package.name != f"tulka_{version}_{architecture}.deb":
        fault(f"package named {package.name}, not tulka_{version}_{architecture}.deb")
    fields = run(["dpkg-deb", "--field", str(package), "Depends", "Recommends"]).stdout
    for wanted in ("libc6", "libpng16-16", "zlib1g", "Recommends: libsdl2-2.0-0"):
        if wanted not in fields:
            fault(f"the control file has no {wanted}: {fields}")


def check_lintian(package):
    result = run([*as_user(), "lintian", "--fail-on", "error,warning", str(package)])
    reported = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:")]
    if result.returncode != 0 or reported:
        fault(f"lintian ({result.returncode}): {result.stdout}{result.stderr}")


def check_files(root):
    for name in FILES:
        if not (root / name).exists():
            fault(f"the package has no /{name}")
    result = run(["desktop-file-validate", str(root / "usr/share/applications/tulka.desktop")])
    if result.returncode != 0 or result.stdout.strip():
        fault(f"desktop-file-validate: {result.stdout}{result.stderr}")


def check_programs(root, version, scratch):
    home = scratch / "home"
    home.mkdir()
    give_to_user(home)
    env = user_environment(home)
    for program in ("tulka", "dornavex"):
        result = run([*as_user(), str(root / "usr/bin" / program), "--version"], env=env)
        if result.returncode != 0 or result.stdout != f"{program} {version}\n":
            fault(f"{program} --version gave {result.returncode}: {result.stdout!r} {result.stderr!r}")
    dornavex = str(root / "usr/bin/dornavex")
    if CONSOLE_FONT.exists():
        for source, target in ((str(CONSOLE_FONT), "font.png"), ("font.png", "font.psf.gz")):
            result = run([*as_user(), dornavex, source, target], cwd=home, env=env)
            if result.returncode != 0 or not (home / target).exists():
                fault(f"dornavex {source} {target} gave {result.returncode}: {result.stdout}{result.stderr}")
    editor_env = dict(env, TULKA_DISPLAY="headless", TULKA_KEYS="<Esc><Enter>")
    result = run([*as_user(), str(root / "usr/bin/tulka"), "NEW.FNT", "/S", "/N"], cwd=home, env=editor_env)
    # The native header and the glyphs; the new file's comment is its own.
    glyphs = (root / "usr/share/tulka/tulka.dat").read_bytes()[:NATIVE_GLYPHS_END]
    made = home / "NEW.FNT"
    if result.returncode != 0 or not made.exists() or made.read_bytes()[:NATIVE_GLYPHS_END] != glyphs:
        fault(f"tulka NEW.FNT gave {result.returncode} and no copy of the default font: "
              f"{result.stdout[-1000:]}{result.stderr}")


def completions(root, line):
    """What the packaged completion offers for the last word of a command line."""
    words = line.split(" ")
    script = (f"source {COMPLETION_FRAMEWORK}; source {root}/usr/share/bash-completion/completions/{words[0]}; "
              f"COMP_WORDS=({' '.join(repr(word) for word in words)}); COMP_CWORD={len(words) - 1}; "
              f"COMP_LINE={line!r}; COMP_POINT=${{#COMP_LINE}}; _{words[0]}; printf '%s\\n' \"${{COMPREPLY[@]}}\"")
    result = run([*as_user(), "bash", "-c", script], cwd="/", env={"PATH": "/usr/bin:/bin"})
    return set(result.stdout.split())


def check_completion(root):
    if not COMPLETION_FRAMEWORK.exists():
        print("no bash-completion: the completion is not tried (scripts/setup installs it)")
        return
    for line, wanted in (("tulka F.FNT /DE", {"/DEFAULT"}), ("tulka F.FNT /", {"/SET", "/!SET", "/Join", "/N"}),
                         ("dornavex --co", {"--codepage"}), ("dornavex a b --codepage K", {"KOI8-R"}),
                         ("dornavex --h", {"--height", "--help"})):
        offered = completions(root, line)
        if not wanted <= offered:
            fault(f"completing {line!r} offers {sorted(offered)}, not {sorted(wanted)}")


def check_install_and_removal(package, scratch):
    """dpkg installs the package into an empty root of its own and removes it wholly."""
    if os.geteuid() != 0:
        print("not root: dpkg --root is not tried")
        return
    root = scratch / "dpkg-root"
    (root / "var/lib/dpkg/updates").mkdir(parents=True)
    (root / "var/lib/dpkg/info").mkdir()
    (root / "var/lib/dpkg/status").touch()
    dpkg = ["dpkg", f"--root={root}", "--force-depends", "--force-script-chrootless", "--log=/dev/null"]
    result = run([*dpkg, "--install", str(package)])
    if result.returncode != 0 or not (root / "usr/bin/tulka").exists():
        fault(f"dpkg --install: {result.returncode} {result.stdout}{result.stderr}")
        return
    result = run([*dpkg, "--purge", "tulka"])
    left = [str(path.relative_to(root)) for path in root.rglob("*") if not path.is_dir()
            and not str(path.relative_to(root)).startswith("var/lib/dpkg")]
    if result.returncode != 0 or left:
        fault(f"dpkg --purge: {result.returncode} {result.stderr}; left behind: {left}")


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    for tool, debian_package in TOOLS.items():
        if shutil.which(tool) is None:
            print(f"skipped: no {tool} (scripts/setup installs {debian_package})")
            return 77
    build, version = pathlib.Path(sys.argv[1]), sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="tulka-package-") as name:
        scratch = pathlib.Path(name)
        scratch.chmod(0o755)
        package = build_package(build, scratch / "out")
        if package is None:
            return 1
        package.parent.chmod(0o755)
        package.chmod(0o644)
        check_name_and_fields(package, version)
        check_lintian(package)
        root = scratch / "root"
        result = run(["dpkg-deb", "-x", str(package), str(root)])
        if result.returncode != 0:
            fault(f"dpkg-deb -x: {result.stderr}")
            return 1
        check_files(root)
        check_programs(root, version, scratch)
        check_completion(root)
        check_install_and_removal(package, scratch)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
