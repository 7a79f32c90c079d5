#!/usr/bin/env bash
# Whole-process cost of one dornavex conversion of a 4096-byte font against cp
# of the same file: each round times ITERATIONS runs of both, in alternating
# order, and the figure is the median over the rounds of dornavex's time per
# run divided by cp's. Exits 1 when that median exceeds LIMIT.
#
#   bench/convert_bench.sh [BUILD_DIR] [ITERATIONS] [ROUNDS]
#
# The files live in a scratch folder under BUILD_DIR (BENCH_DIR overrides it),
# so the disk is the one the fonts are kept on, not a memory file system.
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$(cd "${1:-$source_dir/build}" && pwd)"
iterations="${2:-1000}"
rounds="${3:-9}"
limit="${LIMIT:-1.5}"
cp_program="$(command -v cp)"

[[ -x "$build_dir/dornavex" ]] || { echo "no $build_dir/dornavex; build it first" >&2; exit 2; }

work="$(mktemp -d "${BENCH_DIR:-$build_dir}/convert-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
# A copy of the program, so that a rebuild during the run cannot disturb it.
dornavex="$work/dornavex"
cp "$build_dir/dornavex" "$dornavex"
font="$work/font.dos"
head -c 4096 "$source_dir/data/rom_font.bin" >"$font"
[[ $(stat -c %s "$font") -eq 4096 ]] || { echo "data/rom_font.bin is not a 4096-byte font" >&2; exit 2; }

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
"$dornavex" "$font" "$work/out.fnt" >/dev/null || { echo "dornavex failed" >&2; exit 2; }
"$cp_program" "$font" "$work/out.cp"

ratios=()
printf '%-6s %14s %10s %7s\n' round dornavex_us cp_us ratio
for ((round = 1; round <= rounds; round++)); do
  if ((round % 2)); then
    converter_us=$(time_runs "$dornavex" "$font" "$work/out.fnt")
    cp_us=$(time_runs "$cp_program" "$font" "$work/out.cp")
  else
    cp_us=$(time_runs "$cp_program" "$font" "$work/out.cp")
    converter_us=$(time_runs "$dornavex" "$font" "$work/out.fnt")
  fi
  ratio=$(awk -v a="$converter_us" -v b="$cp_us" 'BEGIN { printf "%.3f", a / b }')
  ratios+=("$ratio")
  printf '%-6s %14s %10s %7s\n' "$round" "$converter_us" "$cp_us" "$ratio"
done

[[ $(stat -c %s "$work/out.fnt") -eq 4144 ]] || { echo "dornavex did not write a 4144-byte file" >&2; exit 2; }

median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END { print r[int((NR + 1) / 2)] }')
echo "median ratio dornavex/cp: $median (limit $limit)"
awk -v m="$median" -v l="$limit" 'BEGIN { exit !(m <= l) }'
