#!/usr/bin/env bash
# Whole-process cost of one dornavex conversion against cp of the same input
# file, for the converter's own direction (a 4096-byte font to native) and for
# each other format, there and back: each round times ITERATIONS runs of both
# for every case, the two in alternating order, and a case's figure is the
# median over the rounds of dornavex's time per run divided by cp's. Exits 1
# when a case's median exceeds LIMIT.
#
#   bench/convert_bench.sh [BUILD_DIR] [ITERATIONS] [ROUNDS] [CASE...]
#
# A case is FROM:TO, two file names in the scratch folder (font.dos, font.fnt,
# font.psf, font.psf2, font.psf.gz, font.bdf, font.png are made first, and
# Debian's fonts of other sizes are copied in where installed: font8x14.psf,
# font8x8.psf, font512.psf and font.cp; the output's name chooses its format);
# by default every case below.
#
# The files live in a scratch folder under BUILD_DIR (BENCH_DIR overrides it),
# so the disk is the one the fonts are kept on, not a memory file system.
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$(cd "${1:-$source_dir/build}" && pwd)"
iterations="${2:-1000}"
rounds="${3:-9}"
shift $(($# < 3 ? $# : 3))
limit="${LIMIT:-1.5}"
cp_program="$(command -v cp)"
default_cases=(font.dos:out.fnt
               font.fnt:out.psf font.psf:out.fnt font.fnt:out.psf2 font.psf2:out.fnt font.psf.gz:out.fnt
               font.fnt:out.bdf font.bdf:out.fnt font.fnt:out.png font.png:out.fnt
               font.fnt:out.hex font.fnt:out.h)
# Debian's console fonts of other heights and counts, and a code page file.
consolefonts=/usr/share/consolefonts
declare -A debian_fonts=([font8x14.psf]=Lat15-Fixed14.psf.gz [font8x8.psf]=Lat15-VGA8.psf.gz
                         [font512.psf]=Uni2-Fixed16.psf.gz [font.cp]=737.cp)
for made in font8x14.psf font8x8.psf font512.psf; do
  [[ -e "$consolefonts/${debian_fonts[$made]}" ]] && default_cases+=("$made:out-$made")
done
[[ -e "$consolefonts/737.cp" ]] && default_cases+=(font.cp:out-cp.psf)
cases=("${@:-${default_cases[@]}}")

[[ -x "$build_dir/dornavex" ]] || { echo "no $build_dir/dornavex; build it first" >&2; exit 2; }

work="$(mktemp -d "${BENCH_DIR:-$build_dir}/convert-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
# A copy of the program, so that a rebuild during the run cannot disturb it.
dornavex="$work/dornavex"
cp "$build_dir/dornavex" "$dornavex"
head -c 4096 "$source_dir/data/rom_font.bin" >"$work/font.dos"
[[ $(stat -c %s "$work/font.dos") -eq 4096 ]] || { echo "data/rom_font.bin is not a 4096-byte font" >&2; exit 2; }
# The inputs of every format, made by the converter itself; the native one
# carries the default font's comment.
cp "$source_dir/data/tulka.dat" "$work/font.fnt"
for made in font.psf font.psf2 font.bdf font.png; do
  "$dornavex" "$work/font.fnt" "$work/$made" >/dev/null || { echo "dornavex could not make $made" >&2; exit 2; }
done
gzip -9 -n -c "$work/font.psf" >"$work/font.psf.gz"
for made in "${!debian_fonts[@]}"; do
  [[ -e "$consolefonts/${debian_fonts[$made]}" ]] && zcat -f "$consolefonts/${debian_fonts[$made]}" >"$work/$made"
done

# Microseconds per run of the command, over the iterations; a run that fails
# ends the benchmark.
time_runs() {
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < iterations; i++)); do
    "$@" >/dev/null || { echo "failed: $*" >&2; return 1; }
  done
  end=$(date +%s%N)
  echo $(((end - start) / iterations / 1000))
}

# One run of each first, so that neither pays for a cold page cache.
for case in "${cases[@]}"; do
  "$dornavex" "$work/${case%%:*}" "$work/${case#*:}" >/dev/null || { echo "dornavex failed on $case" >&2; exit 2; }
  "$cp_program" "$work/${case%%:*}" "$work/out.cp"
done

# Each round times every case, so that a change of the machine's load falls
# on all cases alike.
declare -A ratios
printf '%-6s %-22s %12s %8s %7s\n' round case dornavex_us cp_us ratio
for ((round = 1; round <= rounds; round++)); do
  for case in "${cases[@]}"; do
    from="$work/${case%%:*}"
    to="$work/${case#*:}"
    if ((round % 2)); then
      converter_us=$(time_runs "$dornavex" "$from" "$to")
      cp_us=$(time_runs "$cp_program" "$from" "$work/out.cp")
    else
      cp_us=$(time_runs "$cp_program" "$from" "$work/out.cp")
      converter_us=$(time_runs "$dornavex" "$from" "$to")
    fi
    ratio=$(awk -v a="$converter_us" -v b="$cp_us" 'BEGIN { printf "%.3f", a / b }')
    ratios[$case]+="$ratio "
    printf '%-6s %-22s %12s %8s %7s\n' "$round" "$case" "$converter_us" "$cp_us" "$ratio"
  done
done

over=0
for case in "${cases[@]}"; do
  median=$(printf '%s\n' ${ratios[$case]} | sort -n | awk '{ r[NR] = $1 } END { print r[int((NR + 1) / 2)] }')
  echo "median ratio dornavex/cp for $case: $median (limit $limit)"
  awk -v m="$median" -v l="$limit" 'BEGIN { exit !(m <= l) }' || over=1
done

[[ $(stat -c %s "$work/out.fnt") -ge 4144 ]] || { echo "dornavex did not write a native file" >&2; exit 2; }
exit "$over"
