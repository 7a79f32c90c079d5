#!/usr/bin/env bash
# Every PSF font Debian installs (console-setup-linux, kbd, console-data,
# console-cyrillic, fonts-terminus, fonts-spleen), PSF to PSF, one process a
# font: dornavex FONT OUT.psf side by side with kbd's psfxtable -i FONT -o OUT,
# which also reads the font with its table and writes it again. The fonts are
# inflated into a scratch folder first, so neither program pays for gzip.
# Prints the wall time of each over ROUNDS rounds and the median ratio.
#
#   bench/corpus_bench.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$(cd "${1:-$source_dir/build}" && pwd)"
rounds="${2:-5}"
command -v psfxtable >/dev/null || { echo "no psfxtable (package kbd)" >&2; exit 2; }

work="$(mktemp -d "${BENCH_DIR:-$build_dir}/corpus-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp "$build_dir/dornavex" "$work/dornavex"
mkdir "$work/fonts"
for font in /usr/share/consolefonts/*.psf* /usr/share/console-cyrillic/*.psf*; do
  [[ -e "$font" ]] || continue
  name="$(basename "$font" .gz)"
  zcat -f "$font" >"$work/fonts/$name"
done
# The fonts both programs take: kbd refuses one with a stray byte after its
# table, dornavex one of 32x64.
fonts=()
for font in "$work"/fonts/*; do
  if "$work/dornavex" "$font" "$work/out.psf" >/dev/null && psfxtable -i "$font" -o "$work/out.psf" 2>/dev/null; then
    fonts+=("$font")
  fi
done

milliseconds() {
  local start end
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
run_dornavex() { for font in "${fonts[@]}"; do "$work/dornavex" "$font" "$work/out.psf" >/dev/null; done; }
run_psfxtable() { for font in "${fonts[@]}"; do psfxtable -i "$font" -o "$work/out.psf"; done; }

echo "${#fonts[@]} fonts"
printf '%-6s %12s %13s %7s\n' round dornavex_ms psfxtable_ms ratio
ratios=()
for ((round = 1; round <= rounds; round++)); do
  ours=$(milliseconds run_dornavex)
  theirs=$(milliseconds run_psfxtable)
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.3f", a / b }')
  ratios+=("$ratio")
  printf '%-6s %12s %13s %7s\n' "$round" "$ours" "$theirs" "$ratio"
done
echo "median ratio dornavex/psfxtable: $(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END { print r[int((NR + 1) / 2)] }')"
