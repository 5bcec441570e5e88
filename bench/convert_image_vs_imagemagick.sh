#!/bin/sh
# TIFF to Targa conversion of 1024², 2048² and 4096² RGB images by the
# toolkit (bench_convert_image --convert-once) and by ImageMagick's
# convert, in turn on the same machine: at the same size, and scaled to
# half the side (a triangle filter for both). Prints the median wall time
# and peak memory (/usr/bin/time -v) of each, so that growth with the
# image and the flat memory of same-size copies show.
#   bench/convert_image_vs_imagemagick.sh [bench program] [rounds]
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
prog="${1:-$here/../build/release/bench/bench_convert_image}"
rounds="${2:-3}"
convert=/usr/bin/convert
for tool in /usr/bin/time "$convert"; do
  [ -x "$tool" ] || { echo "convert_image: $tool is missing" >&2; exit 1; }
done
[ -x "$prog" ] || { echo "convert_image: no program at $prog" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

measure() {
  /usr/bin/time -v "$@" >/dev/null 2>"$work/time.log"
  awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]}
              /Maximum resident set size/ {kb = $2} END {printf "%.3f %d\n", s, kb}' "$work/time.log"
}
median() { sort -n -k"$2" "$1" | awk -v c="$2" '{v[NR] = $c} END {print v[int((NR + 1) / 2)]}'; }

printf '%-6s %-8s %12s %12s %14s %14s\n' side mode "toolkit s" "IM s" "toolkit KB" "IM KB"
for side in 1024 2048 4096; do
  src="$work/src$side.tif"
  "$convert" -size "${side}x${side}" -seed 28 plasma:fractal -depth 8 -type TrueColor -compress none \
    -define tiff:rows-per-strip=16 "$src"
  half=$((side / 2))
  for mode in same scaled; do
    : >"$work/vx.txt"
    : >"$work/im.txt"
    r=1
    while [ "$r" -le "$rounds" ]; do
      if [ "$mode" = same ]; then
        measure "$prog" --convert-once "$src" "$work" 1 1 >>"$work/vx.txt"
        measure "$convert" "$src" "$work/im.tga" >>"$work/im.txt"
      else
        measure "$prog" --convert-once "$src" "$work" "$half" "$half" >>"$work/vx.txt"
        measure "$convert" "$src" -filter Triangle -resize "${half}x${half}!" "$work/im.tga" >>"$work/im.txt"
      fi
      r=$((r + 1))
    done
    printf '%-6s %-8s %12s %12s %14s %14s\n' "$side" "$mode" "$(median "$work/vx.txt" 1)" \
      "$(median "$work/im.txt" 1)" "$(median "$work/vx.txt" 2)" "$(median "$work/im.txt" 2)"
  done
done
