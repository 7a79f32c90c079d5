#!/usr/bin/env python3
"""The editor on a real Linux console: qemu (TCG, VGA, no display) boots the
Debian kernel that scripts/fetch-test-kernel keeps, with an initramfs made here
from busybox-static, the built editor, a font probe and kbd's setfont. The
editor runs on tty1 as its controlling terminal; keys are typed on the VM's
keyboard through QMP, so they travel the keyboard driver, the VT and the
terminal back-end's decoder. After each step the console's font is read back
from the kernel and compared with the emulated adapter's, and qemu's picture of
the VGA text screen with the headless screen.png of the same keys: for the
editor's own 8x16 font, and for Debian console fonts of 14 lines and of 512
glyphs, whose Unicode table the console keeps as setfont leaves it.

Exit status 77 (skipped, with a line that says why) only where qemu cannot run
or the kernel cannot be had."""

import argparse
import collections
import gzip
import json
import os
import re
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SKIPPED = 77
FONT_FILE_TIME = 1704164645  # 2024-01-02 03:04:05 UTC


def skip(reason):
    print("SKIPPED: " + reason)
    sys.exit(SKIPPED)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# --- the initramfs --------------------------------------------------------

def newc_archive(entries):
    """A cpio archive in the kernel's newc format; entries are (path, mode, bytes)."""
    out = bytearray()

    def pad():
        out.extend(b"\0" * (-len(out) % 4))

    for number, (path, mode, data) in enumerate(entries + [("TRAILER!!!", 0, b"")], start=1):
        name = path.encode() + b"\0"
        fields = [number, mode, 0, 0, 1, FONT_FILE_TIME, len(data), 0, 0, 0, 0, len(name), 0]
        out += b"070701" + b"".join(b"%08X" % field for field in fields) + name
        pad()
        out += data
        pad()
    return bytes(out)


def shared_libraries(program):
    listing = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
    return re.findall(r"(/\S+\.so[.\d]*)", listing)


# The libraries the editor loads when it first reads a picture or a
# compressed font (ldd does not list them), found where the loader finds them.
LOADED_AT_RUN_TIME = ("libpng16.so.16", "libz.so.1")


def loaded_libraries():
    cache = subprocess.run(["/sbin/ldconfig", "-p"], capture_output=True, text=True).stdout
    paths = []
    for name in LOADED_AT_RUN_TIME:
        found = re.search(r"^\s*" + re.escape(name) + r" \(libc6,x86-64\) => (\S+)$", cache, re.MULTILINE)
        if found:
            paths += [found.group(1)] + shared_libraries(found.group(1))
    return paths


INIT = """#!/bin/busybox sh
/bin/busybox mkdir -p /proc /sys /dev /tmp /state /root
/bin/busybox mount -t proc proc /proc
/bin/busybox mount -t sysfs sysfs /sys
/bin/busybox mount -t devtmpfs devtmpfs /dev
/bin/busybox --install -s /bin
export PATH=/bin HOME=/root TERM=linux TZ=UTC
stty -echo -onlcr
echo GUEST-READY
while IFS= read -r line; do eval "$line"; done
"""


CONSOLE_FONTS = "/usr/share/consolefonts"
# An 8x14 font of 256 glyphs and an 8x16 font of 512, both with a Unicode table.
FONT_14 = "Lat15-Terminus14.psf.gz"
FONT_512 = "latarcyrheb-sun16.psf.gz"


def make_initramfs(path, build, probe):
    entries = {}

    def add_dirs(target):
        parts = target.strip("/").split("/")[:-1]
        for i in range(1, len(parts) + 1):
            entries.setdefault("/".join(parts[:i]), (0o040755, b""))

    def add(target, data, mode=0o100755):
        add_dirs(target)
        entries[target.strip("/")] = (mode, data)

    def add_file(source, target=None):
        with open(source, "rb") as f:
            add(target or source, f.read())

    add("init", INIT.encode())
    add_file("/bin/busybox")
    add_file(os.path.join(build, "tulka"), "opt/tulka/tulka")
    add_file(os.path.join(build, "tulka.dat"), "opt/tulka/tulka.dat")
    add_file(os.path.join(build, "tulka.dat"), "opt/tulka/start.fnt")
    add_file(probe, "bin/console_font_probe")
    for font in (FONT_14, FONT_512):
        add_file(os.path.join(CONSOLE_FONTS, font), "opt/fonts/" + font)
    add_file(shutil.which("setfont"), "opt/kbd/setfont")
    for program in (os.path.join(build, "tulka"), shutil.which("setfont")):
        for library in shared_libraries(program):
            add_file(os.path.realpath(library), library)
    for library in loaded_libraries():
        add_file(os.path.realpath(library), library)
    with open(path, "wb") as f:
        f.write(newc_archive([(name, mode, data) for name, (mode, data) in sorted(entries.items())]))


# --- pictures -------------------------------------------------------------

def read_png(path):
    """Width, height and rows of (r, g, b) of a PNG with 8-bit RGB or a palette."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", path + " is no PNG")
    at, idat, palette = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    check(interlace == 0 and (colour == 2 and depth == 8 or colour == 3), "unexpected PNG form")
    bits = depth * (3 if colour == 2 else 1)
    stride = (width * bits + 7) // 8
    step = max(1, bits // 8)
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up, corner = previous[i], previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        previous = line
        if colour == 2:
            rows.append([tuple(line[3 * x:3 * x + 3]) for x in range(width)])
        else:
            per_byte = 8 // depth
            indices = [(line[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & ((1 << depth) - 1) for x in range(width)]
            rows.append([palette[i] for i in indices])
    return width, height, rows


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    check(fields[0] == b"P6" and fields[3] == b"255", "unexpected screendump form")
    width, height, pixels = int(fields[1]), int(fields[2]), fields[4]
    return width, height, [[tuple(pixels[3 * (y * width + x):3 * (y * width + x) + 3]) for x in range(width)]
                           for y in range(height)]


def dump_cells(folder):
    """The bytes and attributes of the headless dump's 80 x 25 cells."""
    with open(os.path.join(folder, "screen.txt"), encoding="utf-8") as f:
        text = f.read().split("\n")[:25]
    with open(os.path.join(folder, "attrs.txt")) as f:
        attrs = [[int(a, 16) for a in line.split()] for line in f.read().split("\n")[:25]]
    cells = []
    for row in range(25):
        line = []
        for column, character in enumerate(text[row]):
            try:
                byte = character.encode("cp866")[0]
            except UnicodeEncodeError:
                byte = None  # a DOS graphic of 01h-1Fh or 7Fh
            line.append((byte, attrs[row][column]))
        cells.append(line)
    return cells


LONGEST_STAMP = len("Created : 00/00/0000 at 00:00:00.")


def stamp_cells(folder):
    """The cells of the file's time stamp, which shows the guest's clock. Its
    numbers are written without leading zeros, so the guest's stamp may be
    longer than the headless run's (5:58:10 against 5:58:9): the blanks after
    the headless stamp, as far as the longest stamp reaches, are its cells too."""
    cells = set()
    with open(os.path.join(folder, "screen.txt"), encoding="utf-8") as f:
        for row, line in enumerate(f.read().split("\n")[:25]):
            stamp = re.search(r"Created : \S+ at \S+", line)
            if stamp:
                end = stamp.end()
                while end < min(len(line), stamp.start() + LONGEST_STAMP) and line[end] == " ":
                    end += 1
                cells.update((column, row) for column in range(stamp.start(), end))
    return cells


def screen_differences(shot, expected, folder, cell_height=16, glyph_count=256):
    """Cells where qemu's picture differs from the headless picture. Masked: the
    hardware cursor's cell (it blinks), the file's time stamp (the guest's
    clock), and the ninth column of B0h-BFh, which qemu copies from the eighth
    where a VGA copies it only for C0h-DFh. Blinking cells may be in either phase.
    The console has as many rows of the font's height as its 400 scan lines
    hold (28 of 14 lines), the screen's 25 in their middle, where the terminal
    back-end centres them; the headless picture draws 8-line cells twice
    (200-line text). With 512 glyphs the font's half takes the colour's
    intensity bit (the kernel leaves eight foreground colours, and qemu shows
    the bit as intensity), so colours are compared without it."""
    width, height, pixels = colour_indices(shot)
    ewidth, eheight, epixels = colour_indices(expected)
    repeat = 2 if cell_height == 8 else 1
    check(eheight == 25 * cell_height * repeat and ewidth == 720 and width in (640, 720) and
          height % cell_height == 0 and height // cell_height >= 25,
          "screendump %dx%d, headless picture %dx%d, cells of %d lines" % (width, height, ewidth, eheight, cell_height))
    origin = (height // cell_height - 25) // 2
    colour = (lambda index: index & 7) if glyph_count == 512 else (lambda index: index)
    cell_width = width // 80
    cells = dump_cells(folder)
    with open(os.path.join(folder, "cursor.txt")) as f:
        cursor = f.read().split()
    masked = set()
    if cursor[0] == "visible":
        masked.add((int(cursor[3]), int(cursor[4])))
    masked |= stamp_cells(folder)
    wrong = []
    for row in range(25):
        for column in range(80):
            if (column, row) in masked:
                continue
            byte, attribute = cells[row][column]
            columns = range(8 if byte is not None and 0xB0 <= byte <= 0xBF or cell_width == 8 else 9)
            ok_on = ok_off = True
            for line in range(cell_height):
                y = (origin + row) * cell_height + line
                expected_y = (row * cell_height + line) * repeat
                for x in columns:
                    got = colour(pixels[y][column * cell_width + x])
                    ok_on = ok_on and got == colour(epixels[expected_y][column * 9 + x])
                    ok_off = ok_off and got == (attribute >> 4) & 7
            if not (ok_on or (attribute & 0x80 and ok_off)):
                wrong.append((column, row))
    return wrong


VGA_PALETTE = [(0, 0, 0), (0, 0, 0xAA), (0, 0xAA, 0), (0, 0xAA, 0xAA), (0xAA, 0, 0), (0xAA, 0, 0xAA), (0xAA, 0x55, 0),
               (0xAA, 0xAA, 0xAA), (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
               (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]


def colour_indices(picture):
    """A picture's pixels as VGA colour numbers: qemu widens the DAC's six bits
    by a shift (AAh shows as A8h), so colours are told apart by the nearest one."""
    width, height, pixels = picture
    nearest = {}
    rows = []
    for line in pixels:
        row = []
        for pixel in line:
            if pixel not in nearest:
                nearest[pixel] = min(range(16), key=lambda i: sum((a - b) ** 2 for a, b in zip(pixel, VGA_PALETTE[i])))
            row.append(nearest[pixel])
        rows.append(row)
    return width, height, rows


# --- fonts ----------------------------------------------------------------

ConsoleFont = collections.namedtuple("ConsoleFont", "width height glyphs map")


def parse_probe(output):
    """The console's font (glyphs of 32 rows) and Unicode map {code point: position}."""
    lines = output.strip().split("\n")
    header = lines[0].split()
    check(header[0] == "FONT" and header[1] != "error", "the probe says: " + lines[0])
    width, height, count = map(int, header[1:4])
    glyphs = [bytes.fromhex(line.strip()) for line in lines[1:1 + count]]
    check(len(glyphs) == count, "the probe's answer is cut short")
    rest = lines[1 + count:]
    check(rest and rest[0].split()[0] == "MAP" and rest[0].split()[1] != "error",
          "the probe says: " + (rest[0] if rest else "nothing of the map"))
    entries = [line.split() for line in rest[1:1 + int(rest[0].split()[1])]]
    check(len(entries) == int(rest[0].split()[1]), "the probe's map is cut short")
    return ConsoleFont(width, height, glyphs, {int(code_point, 16): int(position, 16) for code_point, position in entries})


def adapter_glyphs(font_bin, height=16):
    """The headless font.bin (the glyphs packed at their height) at the console's 32 rows a glyph."""
    return [font_bin[height * i:height * (i + 1)] + bytes(32 - height) for i in range(len(font_bin) // height)]


def parse_psf(data):
    """Glyphs (16 rows each) and the Unicode table {position: {code points}} of a PSF1 or PSF2 font."""
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        offset, table_on = 4, bool(mode & 2)
        size = height
    else:
        check(data[:4] == b"\x72\xb5\x4a\x86", "setfont wrote no PSF font")
        _, offset, flags, count, size, height, width = struct.unpack("<7I", data[4:32])
        table_on = bool(flags & 1)
    glyphs = [data[offset + i * size:offset + (i + 1) * size] for i in range(count)]
    table, at = {}, offset + count * size
    if table_on and data[:2] == b"\x36\x04":
        for position in range(count):
            while True:
                (value,) = struct.unpack("<H", data[at:at + 2])
                at += 2
                if value == 0xFFFF:
                    break
                table.setdefault(position, set()).add(value)
    elif table_on:
        for position in range(count):
            end = data.index(b"\xff", at)
            table[position] = {ord(c) for c in data[at:end].split(b"\xfe")[0].decode("utf-8")}
            at = end + 1
    return height, glyphs, table


# --- the machine ----------------------------------------------------------

KEY_CODES = {"<Enter>": ["ret"], "<Esc>": ["esc"], "<Space>": ["spc"], "<Right>": ["right"], "<Left>": ["left"],
             "<Up>": ["up"], "<Down>": ["down"], "<Tab>": ["tab"], "<PgDn>": ["pgdn"], "<PgUp>": ["pgup"]}


def keys_of(script):
    return re.findall(r"<[A-Za-z]+>", script)


class Guest:
    def __init__(self, qemu, kernel, initramfs, folder):
        self.qmp_path = os.path.join(folder, "qmp.sock")
        self.folder = folder
        self.process = subprocess.Popen(
            [qemu, "-machine", "pc", "-accel", "tcg", "-m", "512", "-vga", "std", "-display", "none", "-nic", "none",
             "-serial", "stdio", "-monitor", "none", "-qmp", "unix:%s,server=on,wait=off" % self.qmp_path,
             "-kernel", kernel, "-initrd", initramfs, "-no-reboot",
             "-append", "console=ttyS0 rdinit=/init quiet loglevel=1 panic=-1"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.buffer = b""
        self.commands = 0
        self.read_until(b"GUEST-READY\n", 240)
        self.qmp = socket.socket(socket.AF_UNIX)
        self.qmp.connect(self.qmp_path)
        self.qmp_file = self.qmp.makefile("rwb")
        self.qmp_file.readline()
        self.ask("qmp_capabilities")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()

    def read_until(self, marker, timeout):
        deadline = time.monotonic() + timeout
        while marker not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or self.process.poll() is not None:
                raise Failure("the guest did not say %r; it said:\n%s" % (marker, self.buffer[-2000:].decode(errors="replace")))
            ready, _, _ = select.select([self.process.stdout], [], [], left)
            if ready:
                self.buffer += os.read(self.process.stdout.fileno(), 65536)
        before, _, self.buffer = self.buffer.partition(marker)
        return before

    def run(self, command, timeout=60):
        """Runs a shell command on the serial console: its output and exit status."""
        self.commands += 1
        token = "END-%d" % self.commands
        self.process.stdin.write(("%s; echo %s $?\n" % (command, token)).encode())
        self.process.stdin.flush()
        output = self.read_until(token.encode() + b" ", timeout)
        status = int(self.read_until(b"\n", timeout))
        return output.decode(errors="replace").replace("\r", ""), status

    def ask(self, command, **arguments):
        message = {"execute": command}
        if arguments:
            message["arguments"] = arguments
        self.qmp_file.write(json.dumps(message).encode() + b"\n")
        self.qmp_file.flush()
        while True:
            answer = json.loads(self.qmp_file.readline())
            if "return" in answer:
                return answer["return"]
            check("error" not in answer, "QMP %s: %s" % (command, answer.get("error")))

    def type(self, script):
        for key in keys_of(script):
            self.ask("send-key", keys=[{"type": "qcode", "data": code} for code in KEY_CODES[key]])
            time.sleep(0.3)

    def font(self):
        output, status = self.run("console_font_probe /dev/tty1")
        check(status == 0, "the probe failed: " + output)
        return parse_probe(output)

    def screen_bytes(self):
        """The console's rows and columns of font positions (their low byte), from /dev/vcsa1."""
        output, status = self.run("hexdump -v -e '1/1 \"%02x\"' /dev/vcsa1")
        check(status == 0, "reading /dev/vcsa1: " + output)
        data = bytes.fromhex(output.strip())
        rows, columns = data[0], data[1]
        cells = data[4::2]
        return [cells[row * columns:(row + 1) * columns] for row in range(rows)]

    def screendump(self):
        path = os.path.join(self.folder, "shot.ppm")
        self.ask("screendump", filename=path)
        return read_ppm(path)


class EditedFont:
    """The font file a run edits: its name in the editor's folder, the file it
    is copied from on the guest and on the host (None: the editor's own
    default font file), and its shape."""

    def __init__(self, name, source=None):
        self.name = name
        self.guest_source = "/opt/fonts/" + source if source else "/opt/tulka/start.fnt"
        self.host_source = os.path.join(CONSOLE_FONTS, source) if source else None
        self.height, self.count = 16, 256
        if source:
            with open(self.host_source, "rb") as f:
                self.height, glyphs, _ = parse_psf(gzip.decompress(f.read()))
            self.count = len(glyphs)


NATIVE = EditedFont("T.FNT")


class Test:
    def __init__(self, args, folder):
        self.args = args
        self.folder = folder
        self.failures = []
        self.steps = 0

    def fail(self, what):
        print("FAILED: " + what, flush=True)
        self.failures.append(what)

    def headless(self, keys, name, font=NATIVE, switches="/S /N"):
        """The snapshot of a headless run of the editor on the same keys and switches."""
        work = os.path.join(self.folder, name)
        os.makedirs(os.path.join(work, "state"))
        edited = os.path.join(work, font.name)
        shutil.copy(font.host_source or os.path.join(self.args.build, "tulka.dat"), edited)
        # The time stamp the guest's copy is given, so that both screens show it.
        os.utime(edited, (FONT_FILE_TIME, FONT_FILE_TIME))
        env = dict(os.environ, TULKA_DISPLAY="headless", TULKA_KEYS=keys, TULKA_SNAPSHOT=os.path.join(work, "snap"),
                   TULKA_STATE_DIR=os.path.join(work, "state"), TZ="UTC")
        subprocess.run([os.path.join(self.args.build, "tulka"), font.name] + switches.split(), cwd=work, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        snap = os.path.join(work, "snap")
        with open(os.path.join(snap, "font.bin"), "rb") as f:
            return snap, f.read()

    def expect_state(self, guest, keys, what, font=NATIVE, switches="/S /N"):
        """Polls the guest until its font and picture are the headless run's."""
        self.steps += 1
        snap, font_bin = self.headless(keys, "step-%d" % self.steps, font, switches)
        expected_font = adapter_glyphs(font_bin, font.height)
        expected_picture = read_png(os.path.join(snap, "screen.png"))
        # The guest is emulated: on a loaded machine of two cores a step can
        # take it a minute. The bound only ends a wait for what never comes.
        deadline = time.monotonic() + 120
        while True:
            width, height, glyphs, _ = guest.font()
            font_right = (width, height, len(glyphs)) == (8, font.height, font.count) and glyphs == expected_font
            wrong = (screen_differences(guest.screendump(), expected_picture, snap, font.height, font.count)
                     if font_right else None)
            if font_right and not wrong:
                print("ok: " + what, flush=True)
                return
            if time.monotonic() > deadline:
                if not font_right:
                    self.fail("%s: the console's font (%dx%d, %d glyphs) is not the adapter's" %
                                         (what, width, height, len(glyphs)))
                else:
                    shutil.copy(os.path.join(guest.folder, "shot.ppm"), os.path.join(snap, "qemu.ppm"))
                    self.fail("%s: %d cells differ from the headless picture, first %s (see %s)" %
                                         (what, len(wrong), wrong[:5], snap))
                return
            time.sleep(1)

    def expect_screen_bytes(self, guest, keys, what):
        """The console's cells hold the font positions of the adapter's: each
        byte the headless text names, where a blank of the text is 20h or 00h
        (the text dump writes byte 00h as U+0020, code page 866 having no
        character for it). The character table's first cell (row 20, column 9)
        is code 00h in the adapter, so it is 00h on the console as well."""
        snap, _ = self.headless(keys, "bytes-%d" % self.steps)
        expected = dump_cells(snap)
        shown = guest.screen_bytes()
        top, left = (len(shown) - 25) // 2, (len(shown[0]) - 80) // 2
        stamp = stamp_cells(snap)
        wrong = [(column, row) for row in range(25) for column in range(80)
                 if expected[row][column][0] is not None and (column, row) not in stamp and
                 shown[top + row][left + column] not in ({0x20, 0x00} if expected[row][column][0] == 0x20
                                                         else {expected[row][column][0]})]
        if wrong:
            self.fail("%s: %d cells hold other font positions than the adapter's, first %s" % (what, len(wrong), wrong[:5]))
        elif shown[top + 19][left + 8] != 0x00:
            self.fail("%s: the table's cell of code 00h holds %02Xh" % (what, shown[top + 19][left + 8]))
        else:
            print("ok: the console's cells hold the adapter's font positions in " + what, flush=True)

    def wait_for_end(self, guest):
        output, status = guest.run("while pidof tulka >/dev/null; do sleep 0.2; done", timeout=120)
        check(status == 0, output)

    def expect_font(self, guest, glyphs, what):
        if guest.font().glyphs == glyphs:
            print("ok: " + what, flush=True)
        else:
            self.fail(what)

    def start_editor(self, guest, switches="/S /N", font=NATIVE):
        guest.run("cd /opt/tulka && cp %s %s && touch -d '2024-01-02 03:04:05' %s" %
                  (font.guest_source, font.name, font.name))
        guest.run("(TULKA_STATE_DIR=/state setsid -c ./tulka %s %s </dev/tty1 >/dev/tty1 2>&1 &)" % (font.name, switches))

    def edit(self, guest, font, steps):
        """Edits the font on the console, step by step as the headless run of
        the same keys, and saves it: the edited font stays on the console with
        the map setfont loads for the saved file."""
        self.start_editor(guest, font=font)
        keys = ""
        for step, what in steps:
            guest.type(step)
            keys += step
            self.expect_state(guest, keys, "%s: %s" % (font.name, what), font)
        _, edited = self.headless(keys, "edited-" + font.name, font)
        guest.type("<Enter>")
        self.wait_for_end(guest)
        self.expect_font(guest, adapter_glyphs(edited, font.height), font.name + ": the edited font stays on the console")
        self.expect_as_setfont_leaves(guest, "/opt/tulka/" + font.name, font.name + " after the closing question")

    def expect_as_setfont_leaves(self, guest, path, what):
        """The console's font and map are what setfont leaves for the file
        (loaded after the check, on the same console)."""
        ours = guest.font()
        output, status = guest.run("/opt/kbd/setfont -C /dev/tty1 " + path)
        if status != 0:
            self.fail("setfont %s: %s" % (path, output))
            return
        theirs = guest.font()
        if ours[:3] != theirs[:3]:
            self.fail("%s: the console's font (%dx%d, %d glyphs) is not the one setfont loads (%dx%d, %d glyphs)" %
                      (what, ours.width, ours.height, len(ours.glyphs), theirs.width, theirs.height,
                       len(theirs.glyphs)))
        elif ours.map != theirs.map:
            differing = sorted(set(ours.map.items()) ^ set(theirs.map.items()))
            self.fail("%s: the console's map (%d entries) is not setfont's (%d entries), first of the difference %s" %
                      (what, len(ours.map), len(theirs.map), ["U+%04X at %d" % entry for entry in differing[:5]]))
        else:
            print("ok: the font and map are what setfont leaves " + what, flush=True)

    def run(self, guest):
        boot_font = guest.font()
        boot = boot_font.glyphs
        check(len(boot) in (256, 512), "the boot console has no font the kernel hands over")

        # Editing: each step's font and picture are the headless run's.
        self.start_editor(guest)
        keys = ""
        for step, what in [("", "the character table in the edited font"),
                           ("<Enter>", "the glyph editor"),
                           ("<Space><Right><Space><Enter>", "a kept glyph shows at once"),
                           ("<Esc>", "the closing question")]:
            guest.type(step)
            keys += step
            self.expect_state(guest, keys, what)
            if what == "the glyph editor":
                self.expect_screen_bytes(guest, keys, what)
        _, edited = self.headless(keys, "edited")
        edited_glyphs = adapter_glyphs(edited)

        # Saving ends the run with the edited font installed: it stays on the
        # console with its map, as setfont would leave it.
        guest.type("<Enter>")
        self.wait_for_end(guest)
        self.expect_font(guest, edited_glyphs, "the edited font stays on the console")
        self.expect_setfont_reads(guest, edited, "after the closing question")

        # /DEFAULT gives back the console's own font, /SET installs a file's.
        self.run_in_console(guest, "./tulka /DEFAULT", 6)
        self.expect_font(guest, boot, "/DEFAULT gives back the boot font")
        self.run_in_console(guest, "./tulka T.FNT /SET", 0)
        self.expect_font(guest, edited_glyphs, "/SET installs the saved font")
        self.expect_setfont_reads(guest, edited, "after /SET")
        self.run_in_console(guest, "./tulka /DEFAULT", 6)
        self.expect_font(guest, boot, "/DEFAULT again gives back the boot font")

        # Ends that leave nothing installed give the console its font back.
        for signal_name, what in [("TERM", "a break (SIGTERM)"), ("SEGV", "a crash (SIGSEGV)")]:
            self.start_editor(guest, "/S /N")
            self.expect_state(guest, "", "the table before " + what)
            guest.run("kill -%s $(pidof tulka)" % signal_name)
            self.wait_for_end(guest)
            self.expect_font(guest, boot, what + " gives back the boot font")

        # Debian's console fonts of 14 lines and of 512 glyphs, edited on the
        # console (the second half shown with PgDn, one of its glyphs kept).
        self.edit(guest, EditedFont("F14.psf.gz", FONT_14),
                  [("", "the character table in the 14-line font"),
                   ("<Enter>", "the glyph editor of 14 lines"),
                   ("<Space><Right><Space><Enter>", "a kept glyph shows at once"),
                   ("<Esc>", "the closing question")])
        self.edit(guest, EditedFont("F512.psf.gz", FONT_512),
                  [("", "the character table in the 512-glyph font"),
                   ("<PgDn>", "the table's second half"),
                   ("<Enter>", "the glyph editor on a glyph of the second half"),
                   ("<Space><Right><Space><Enter>", "a kept glyph of the second half shows at once"),
                   ("<Esc>", "the closing question")])

        # /SET of a font file leaves it on the console as setfont does.
        for source in (FONT_14, FONT_512):
            guest.run("cp /opt/fonts/%s /opt/tulka/S.psf.gz" % source)
            self.run_in_console(guest, "./tulka S.psf.gz /SET", 0)
            self.expect_as_setfont_leaves(guest, "/opt/tulka/S.psf.gz", "after /SET of " + source)

        self.default_font_at_the_end(guest, boot_font)

    def default_font_at_the_end(self, guest, boot_font):
        """"No, load the default font" at the closing question, and /D: on the
        console the default font is the console's own, so the run gives back
        the font and map the console had before the first run that left a font
        installed (the boot font), not the default font file's glyphs; the
        emulated adapter's state keeps the default font file's glyphs."""
        for switches, steps, what in [
                ("/N", [("", "the table"), ("<Esc>", "the question whether to set the font"),
                        ("<Down><Enter>", "the default font loaded, the last question")],
                 '"No, load the default font"'),
                ("/D /N", [("", "the table"), ("<Esc>", "the default font loaded, the last question")], "/D")]:
            # A font left installed first: the run takes the console with it
            # on, and the state folder keeps the boot font.
            self.run_in_console(guest, "./tulka S.psf.gz /SET", 0)
            self.start_editor(guest, switches)
            keys = ""
            for step, shown in steps:
                guest.type(step)
                keys += step
                self.expect_state(guest, keys, "%s: %s" % (what, shown), switches=switches)
            _, adapter_font = self.headless(keys, "default-" + switches.split()[0][1:], switches=switches)
            guest.type("<Down><Enter>")
            self.wait_for_end(guest)
            console = guest.font()
            if console.glyphs != boot_font.glyphs:
                self.fail("%s: the console is left without its boot font (%dx%d, %d glyphs)" %
                          (what, console.width, console.height, len(console.glyphs)))
            elif console.map != boot_font.map:
                self.fail("%s: the console's map (%d entries) is not its boot map (%d entries)" %
                          (what, len(console.map), len(boot_font.map)))
            else:
                print("ok: %s gives back the console's boot font and map" % what, flush=True)
            output, status = guest.run("hexdump -v -e '1/1 \"%02x\"' /state/installed-font.bin")
            if status != 0 or bytes.fromhex(output.strip()) != adapter_font:
                self.fail("%s: the adapter's state does not keep the default font" % what)

    def run_in_console(self, guest, command, expected_status):
        output, status = guest.run("cd /opt/tulka && TULKA_STATE_DIR=/state setsid -c %s </dev/tty1 >/dev/tty1 2>&1"
                                   % command)
        if status != expected_status:
            self.fail("%s ended with %d, not %d" % (command, status, expected_status))

    def expect_setfont_reads(self, guest, font_bin, what):
        output, status = guest.run("/opt/kbd/setfont -C /dev/tty1 -O /tmp/out.psf && hexdump -v -e '1/1 \"%02x\"' /tmp/out.psf")
        if status != 0:
            self.fail("setfont -O %s: %s" % (what, output))
            return
        height, glyphs, table = parse_psf(bytes.fromhex(output.strip()))
        wanted = [font_bin[16 * i:16 * i + 16] for i in range(256)]
        if height != 16 or glyphs[:256] != wanted:
            self.fail("setfont reads another font " + what)
            return
        # The map: code page 866's code points at their bytes.
        for position, code_point in [(0x80, 0x410), (0xB0, 0x2591), (0xDB, 0x2588), (0x01, 0x263A), (0x41, 0x41)]:
            if code_point not in table.get(position, set()):
                self.fail("setfont %s: U+%04X is not at %02Xh" % (what, code_point, position))
        print("ok: setfont reads back the font and its map " + what)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--probe", required=True)
    args = parser.parse_args()
    args.build, args.source, args.probe = map(os.path.abspath, (args.build, args.source, args.probe))

    qemu = shutil.which("qemu-system-x86_64")
    if qemu is None:
        skip("qemu-system-x86_64 is not installed (scripts/setup installs qemu-system-x86)")
    if not os.path.exists("/bin/busybox") or shared_libraries("/bin/busybox"):
        skip("no static busybox (scripts/setup installs busybox-static)")
    if shutil.which("setfont") is None:
        skip("kbd's setfont is not installed")
    fetch = subprocess.run([os.path.join(args.source, "scripts", "fetch-test-kernel")], capture_output=True, text=True)
    if fetch.returncode != 0:
        skip("the Debian kernel cannot be had: " + (fetch.stderr.strip().splitlines() or ["?"])[-1])
    kernel = fetch.stdout.strip().splitlines()[-1]

    folder = tempfile.mkdtemp(prefix="tulka-qemu-")
    guest = None
    try:
        initramfs = os.path.join(folder, "initramfs.cpio")
        make_initramfs(initramfs, args.build, args.probe)
        started = time.monotonic()
        try:
            guest = Guest(qemu, kernel, initramfs, folder)
        except Failure as failure:
            if "-accel" in str(failure) or (guest is None and not os.path.exists(os.path.join(folder, "qmp.sock"))):
                skip("qemu cannot run here: " + str(failure)[:300])
            raise
        print("booted in %.1f s" % (time.monotonic() - started), flush=True)
        test = Test(args, folder)
        test.run(guest)
        if not test.failures:
            shutil.rmtree(folder)
        return 1 if test.failures else 0
    except Failure as failure:
        print("FAILED: " + str(failure))
        return 1
    finally:
        if guest is not None:
            guest.close()


if __name__ == "__main__":
    sys.exit(main())
