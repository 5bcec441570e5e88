#!/bin/sh
# The translation benchmark: a generated binary STL of 1,000,000 triangles
# (bench/make_stl.py) translated to Wavefront OBJ by vx and by assimp, on
# the same machine in the same run, several rounds in turn. Prints the wall
# time and peak memory (/usr/bin/time -v) of each run, the medians and the
# ratios.
#   bench/translate_stl.sh [vx program] [triangles] [rounds]
# The vx program defaults to build/release/translator/frontend/vx. vx runs
# twice per round: with its start-up defaults (no weld: every facet keeps
# its own three vertices) and with -in-stl-weld-vertices=on, which shares
# vertices as assimp's OBJ does.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
vx="${1:-$here/../build/release/translator/frontend/vx}"
triangles="${2:-1000000}"
rounds="${3:-5}"
for tool in /usr/bin/time assimp python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "translate_stl: $tool is missing" >&2; exit 1; }
done
[ -x "$vx" ] || { echo "translate_stl: no vx program at $vx" >&2; exit 1; }
vx="$(cd "$(dirname "$vx")" && pwd)/$(basename "$vx")"  # the runs happen in another directory

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$here/make_stl.py" "$work/part.stl" "$triangles" >/dev/null
mkdir -p "$work/vx" "$work/vxweld"

# One run: prints "seconds peak_kilobytes".
measure() {
  log="$work/time.log"
  /usr/bin/time -v "$@" >/dev/null 2>"$log" || { echo "translate_stl: failed: $*" >&2; cat "$log" >&2; exit 1; }
  wall="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log")"
  peak="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")"
  seconds="$(echo "$wall" | awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')"
  echo "$seconds $peak"
}

: >"$work/vx.txt"; : >"$work/vxweld.txt"; : >"$work/assimp.txt"
i=1
while [ "$i" -le "$rounds" ]; do
  a="$(cd "$work" && measure assimp export part.stl assimp.obj)"
  v="$(cd "$work" && measure "$vx" -o=wave -od=vx part.stl)"
  w="$(cd "$work" && measure "$vx" -o=wave -od=vxweld -in-stl-weld-vertices=on part.stl)"
  echo "round $i: assimp $a   vx $v   vx with weld $w   (seconds, peak KiB)"
  echo "$a" >>"$work/assimp.txt"; echo "$v" >>"$work/vx.txt"; echo "$w" >>"$work/vxweld.txt"
  i=$((i + 1))
done

median() { sort -n -k"$2" "$1" | awk -v k="$2" '{ v[NR] = $k } END { print v[int((NR + 1) / 2)] }'; }
at="$(median "$work/assimp.txt" 1)"; am="$(median "$work/assimp.txt" 2)"
vt="$(median "$work/vx.txt" 1)"; vm="$(median "$work/vx.txt" 2)"
wt="$(median "$work/vxweld.txt" 1)"; wm="$(median "$work/vxweld.txt" 2)"
echo
echo "$triangles triangles, binary STL to OBJ, medians of $rounds rounds:"
echo "  assimp export      ${at} s  ${am} KiB  ($(grep -c '^v ' "$work/assimp.obj") vertices)"
echo "  vx                 ${vt} s  ${vm} KiB  ($(grep -c '^v ' "$work/vx/part.obj") vertices)"
echo "  vx, vertices welded ${wt} s  ${wm} KiB  ($(grep -c '^v ' "$work/vxweld/part.obj") vertices)"
awk -v a="$at" -v v="$vt" -v w="$wt" -v am="$am" -v vm="$vm" -v wm="$wm" 'BEGIN {
  printf "  speed: vx %.2fx, welded %.2fx faster than assimp (target 3x)\n", a / v, a / w
  printf "  peak memory: vx %.2f, welded %.2f of assimp'"'"'s (target at most 0.5)\n", vm / am, wm / am }'
