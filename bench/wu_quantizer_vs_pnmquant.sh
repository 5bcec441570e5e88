#!/bin/sh
# 256-colour quantisation of ImageMagick plasma pictures (seed 1) by the
# toolkit (bench_wu_quantizer --quantise-once) and by netpbm's pnmquant, in
# turn on the same machine. Prints the median wall time and peak memory
# (/usr/bin/time -v) of each and both results' PSNR (pnmpsnr, Y Cb Cr).
#   bench/wu_quantizer_vs_pnmquant.sh [bench program] [rounds] [sides]
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
prog="${1:-$here/../build/release/bench/bench_wu_quantizer}"
rounds="${2:-3}"
sides="${3:-512 2048}"
for tool in /usr/bin/time convert pnmquant pnmpsnr; do
  command -v "$tool" >/dev/null || { echo "wu_quantizer: $tool is missing" >&2; exit 1; }
done
[ -x "$prog" ] || { echo "wu_quantizer: no program at $prog" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

measure() {
  out="$1"
  shift
  /usr/bin/time -v "$@" >"$out" 2>"$work/time.log"
  awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]}
              /Maximum resident set size/ {kb = $2} END {printf "%.3f %d\n", s, kb}' "$work/time.log"
}
median() { sort -n -k"$2" "$1" | awk -v c="$2" '{v[NR] = $c} END {print v[int((NR + 1) / 2)]}'; }

printf '%-6s %10s %10s %12s %12s %-20s %-20s\n' side "toolkit s" "pnmq s" "toolkit KB" "pnmq KB" "toolkit PSNR" "pnmquant PSNR"
for side in $sides; do
  src="$work/plasma$side.ppm"
  convert -seed 1 -size "${side}x${side}" plasma: -depth 8 "$src"
  : >"$work/vx.txt"
  : >"$work/pq.txt"
  r=1
  while [ "$r" -le "$rounds" ]; do
    measure /dev/null "$prog" --quantise-once "$src" "$work/vx.ppm" >>"$work/vx.txt"
    measure "$work/pq.ppm" pnmquant 256 "$src" >>"$work/pq.txt"
    r=$((r + 1))
  done
  printf '%-6s %10s %10s %12s %12s %-20s %-20s\n' "$side" "$(median "$work/vx.txt" 1)" "$(median "$work/pq.txt" 1)" \
    "$(median "$work/vx.txt" 2)" "$(median "$work/pq.txt" 2)" \
    "$(pnmpsnr -machine "$src" "$work/vx.ppm" 2>/dev/null | tr ' ' /)" \
    "$(pnmpsnr -machine "$src" "$work/pq.ppm" 2>/dev/null | tr ' ' /)"
done
