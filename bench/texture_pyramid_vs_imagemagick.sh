#!/bin/sh
# A 4096 x 4096 RGB TIFF loaded with its whole MIP pyramid by the toolkit
# (bench_texture_pyramid --load-once) and by ImageMagick (reading it and
# making the 12 box halvings in one process), in turn on the same machine,
# several rounds. Prints wall time and peak memory (/usr/bin/time -v) of
# each run, the medians and the ratios.
#   bench/texture_pyramid_vs_imagemagick.sh [bench program] [rounds]
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
prog="${1:-$here/../build/release/bench/bench_texture_pyramid}"
rounds="${2:-3}"
convert=/usr/bin/convert
for tool in /usr/bin/time "$convert"; do
  [ -x "$tool" ] || { echo "texture_pyramid: $tool is missing" >&2; exit 1; }
done
[ -x "$prog" ] || { echo "texture_pyramid: no program at $prog" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$convert" -size 4096x4096 -seed 28 plasma:fractal -depth 8 -type TrueColor -compress none "$work/big.tif"

measure() {
  /usr/bin/time -v "$@" >/dev/null 2>"$work/time.log"
  awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]}
              /Maximum resident set size/ {kb = $2} END {printf "%.3f %d\n", s, kb}' "$work/time.log"
}

halvings=""
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do halvings="$halvings -resize 50%"; done

: >"$work/vx.txt"
: >"$work/im.txt"
r=1
while [ "$r" -le "$rounds" ]; do
  measure "$prog" --load-once "$work/big.tif" >>"$work/vx.txt"
  # shellcheck disable=SC2086
  measure "$convert" "$work/big.tif" -filter box $halvings null: >>"$work/im.txt"
  r=$((r + 1))
done

median() { sort -n -k"$2" "$1" | awk -v c="$2" '{v[NR] = $c} END {print v[int((NR + 1) / 2)]}'; }
echo "toolkit   runs (s, KB):"; sed 's/^/  /' "$work/vx.txt"
echo "ImageMagick runs (s, KB):"; sed 's/^/  /' "$work/im.txt"
vt=$(median "$work/vx.txt" 1); vm=$(median "$work/vx.txt" 2)
it=$(median "$work/im.txt" 1); im=$(median "$work/im.txt" 2)
echo "median time: toolkit ${vt}s, ImageMagick ${it}s, ImageMagick/toolkit $(awk -v a="$it" -v b="$vt" 'BEGIN {printf "%.1f", a / b}')x"
echo "median peak: toolkit ${vm} KB, ImageMagick ${im} KB, toolkit/ImageMagick $(awk -v a="$vm" -v b="$im" 'BEGIN {printf "%.2f", a / b}')"
