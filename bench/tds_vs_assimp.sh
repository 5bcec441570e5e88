#!/bin/sh
# The 3D Studio benchmark: a grid of 500,000 triangles written as OBJ and
# turned into a .3ds by assimp, then translated to binary STL by vx and by
# assimp, on the same machine in the same run, several rounds in turn.
# Prints the wall time and peak memory (/usr/bin/time -v) of each run, the
# medians and the ratios.
#   bench/tds_vs_assimp.sh [vx program] [grid side] [rounds]
# The vx program defaults to build/release/translator/frontend/vx; a grid
# side of 500 gives 500,000 triangles.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
vx="${1:-$here/../build/release/translator/frontend/vx}"
side="${2:-500}"
rounds="${3:-5}"
for tool in /usr/bin/time assimp python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "tds_vs_assimp: $tool is missing" >&2; exit 1; }
done
[ -x "$vx" ] || { echo "tds_vs_assimp: no vx program at $vx" >&2; exit 1; }
vx="$(cd "$(dirname "$vx")" && pwd)/$(basename "$vx")"  # the runs happen in another directory

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 - "$work/grid.obj" "$side" <<'PY'
import sys
path, n = sys.argv[1], int(sys.argv[2])
with open(path, "w") as f:
    for j in range(n + 1):
        for i in range(n + 1):
            f.write("v %d %d %.3f\n" % (i, j, ((i * j) % 7) * 0.1))
    for j in range(n):
        for i in range(n):
            a = j * (n + 1) + i + 1
            f.write("f %d %d %d\nf %d %d %d\n" % (a, a + 1, a + n + 2, a, a + n + 2, a + n + 1))
PY
(cd "$work" && assimp export grid.obj grid.3ds >/dev/null)
touch "$work/setup.ini" "$work/envvar.ini"
mkdir -p "$work/vx"

# One run: prints "seconds peak_kilobytes".
measure() {
  log="$work/time.log"
  /usr/bin/time -v "$@" >/dev/null 2>"$log" || { echo "tds_vs_assimp: failed: $*" >&2; cat "$log" >&2; exit 1; }
  wall="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log")"
  peak="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")"
  seconds="$(echo "$wall" | awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')"
  echo "$seconds $peak"
}

: >"$work/vx.txt"; : >"$work/assimp.txt"
i=1
while [ "$i" -le "$rounds" ]; do
  a="$(cd "$work" && measure assimp export grid.3ds assimp.stl -fstlb)"
  v="$(cd "$work" && measure "$vx" -o=stl -out-stl-binary-output=on -od=vx grid.3ds)"
  echo "round $i: assimp $a   vx $v   (seconds, peak KiB)"
  echo "$a" >>"$work/assimp.txt"; echo "$v" >>"$work/vx.txt"
  i=$((i + 1))
done

median() { sort -n -k"$2" "$1" | awk -v k="$2" '{ v[NR] = $k } END { print v[int((NR + 1) / 2)] }'; }
at="$(median "$work/assimp.txt" 1)"; am="$(median "$work/assimp.txt" 2)"
vt="$(median "$work/vx.txt" 1)"; vm="$(median "$work/vx.txt" 2)"
echo
echo "$((2 * side * side)) triangles, 3D Studio to binary STL, medians of $rounds rounds:"
echo "  assimp export  ${at} s  ${am} KiB"
echo "  vx             ${vt} s  ${vm} KiB"
awk -v a="$at" -v v="$vt" -v am="$am" -v vm="$vm" 'BEGIN {
  printf "  speed: vx %.2fx faster than assimp (target 5x)\n", a / v
  printf "  peak memory: vx %.2f of assimp'"'"'s (target at most 0.33)\n", vm / am }'
