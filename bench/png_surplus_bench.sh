#!/usr/bin/env bash
# The time dornavex takes over a hostile PNG sheet: a 145x273 picture (256
# glyphs of 8x16) whose compressed pixels go on past its rows, 15 MB of them
# that inflate to 15 GB. The reader refuses such a file after inflating its
# rows; libpng alone would inflate all of it.
#
#   bench/png_surplus_bench.sh [BUILD_DIR]      default build
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$work/surplus.png" <<'PY'
import struct, sys, zlib

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

width, height = 145, 273
rows = bytes(height * (1 + (width * 2 + 7) // 8))
deflater = zlib.compressobj(9)
stream = deflater.compress(rows) + deflater.flush(zlib.Z_SYNC_FLUSH)
megabyte = bytes(1 << 20)
stream += deflater.compress(megabyte) + deflater.flush(zlib.Z_SYNC_FLUSH)
piece = deflater.compress(megabyte) + deflater.flush(zlib.Z_SYNC_FLUSH)
pieces = (15 << 20) // len(piece)
stream += piece * pieces + b"\x03\x00" + struct.pack(">I", zlib.adler32(megabyte * 2, zlib.adler32(rows)))
header = struct.pack(">IIBBBBB", width, height, 2, 3, 0, 0, 0)
palette = bytes([128, 128, 128, 255, 255, 255, 0, 0, 0])
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", palette) + chunk(b"IDAT", stream) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY

size="$(stat -c %s "$work/surplus.png")"
best=""
for _ in 1 2 3 4 5; do
  start="$(date +%s%N)"
  status=0
  TULKA_DISPLAY=headless "$build/dornavex" "$work/surplus.png" "$work/out.fnt" >"$work/out.txt" 2>&1 || status=$?
  took=$(( ($(date +%s%N) - start) / 1000000 ))
  if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best="$took"; fi
done
echo "surplus.png: $size bytes, exit $status, fastest of 5: $best ms"
grep -v "^$" "$work/out.txt" | tail -1
