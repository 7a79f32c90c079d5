#!/usr/bin/env bash
# Whole-process cost of opening a font and drawing the first screen in the
# headless back-end: tulka on Debian's Lat2-Terminus16.psf.gz (read whole,
# inflated, its table given to the adapter) against tulka on the same glyphs
# as a native file. The key script is empty, so each run draws the character
# table screen and ends at its first key (as a break, exit code 255). Each
# round times ITERATIONS runs of both, the two in alternating order; the
# figures are the medians over the rounds of the time per run, and the ratio
# of the two.
#
#   bench/open_font_bench.sh [BUILD_DIR] [ITERATIONS] [ROUNDS] [FONT]
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$(cd "${1:-$source_dir/build}" && pwd)"
iterations="${2:-200}"
rounds="${3:-7}"
font="${4:-/usr/share/consolefonts/Lat2-Terminus16.psf.gz}"

[[ -x "$build_dir/tulka" && -x "$build_dir/dornavex" ]] || { echo "build tulka and dornavex first" >&2; exit 2; }
[[ -e "$font" ]] || { echo "no $font (package console-setup-linux)" >&2; exit 77; }

work="$(mktemp -d "${BENCH_DIR:-$build_dir}/open-font-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp "$build_dir/tulka" "$work/tulka"
cp "$build_dir/tulka.dat" "$work/"
cp "$font" "$work/font.psf.gz"
"$build_dir/dornavex" "$work/font.psf.gz" "$work/font.fnt" >/dev/null

export TULKA_DISPLAY=headless TULKA_KEYS= TULKA_STATE_DIR="$work/state"
unset TULKA_DUMP DISPLAY WAYLAND_DISPLAY

# Seconds for ITERATIONS runs on one file.
time_runs() {
  local file="$1" start end
  start=$(date +%s.%N)
  for ((i = 0; i < iterations; ++i)); do
    (cd "$work" && ./tulka "$file" >/dev/null 2>&1) || [[ $? -eq 255 ]]
  done
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

psf_times=() native_times=()
for ((round = 0; round < rounds; ++round)); do
  if ((round % 2 == 0)); then
    psf_times+=("$(time_runs font.psf.gz)"); native_times+=("$(time_runs font.fnt)")
  else
    native_times+=("$(time_runs font.fnt)"); psf_times+=("$(time_runs font.psf.gz)")
  fi
done
psf=$(printf '%s\n' "${psf_times[@]}" | median)
native=$(printf '%s\n' "${native_times[@]}" | median)
printf 'open and first screen, ms a run (median of %d rounds of %d runs)\n' "$rounds" "$iterations"
printf '  %-28s %8.3f\n' "$(basename "$font")" "$(echo "1000 * $psf / $iterations" | bc -l)"
printf '  %-28s %8.3f\n' "the same glyphs, native file" "$(echo "1000 * $native / $iterations" | bc -l)"
printf '  ratio                        %8.3f\n' "$(echo "$psf / $native" | bc -l)"
