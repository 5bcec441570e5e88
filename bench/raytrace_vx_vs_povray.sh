#!/bin/sh
# Ray-traced frames through the vx program and through POV-Ray: sphere
# grids on a mirror floor (bench/make_raytrace_grid.py), 640 x 480,
# anti-aliasing off, one run each under /usr/bin/time -v. The vx time is
# the whole run (script read, data built, frame traced, TIFF written); the
# script alone (no show) is timed too, and what remains is the frame.
#
#   bench/raytrace_vx_vs_povray.sh [vx] [povray threads] [hierarchy 0|1] [triangle counts] [worker counts]
#
# With worker counts (say "1 2 4 8"), a second table follows: vx alone on
# each count of workers (option maxprocessors), wall and CPU seconds.
#
# vx is build/release/translator/frontend/vx by default (a release tree);
# the number of vx workers is what its thread services offer (at most 8,
# the script may lower it with option maxprocessors). Needs povray and GNU
# time (scripts/install-deps.sh --bench).
set -eu
vx="${1:-build/release/translator/frontend/vx}"
# The runs change into the work folder: the program is named from here.
vx=$(realpath "$vx")
threads="${2:-8}"
hierarchy="${3:-0}"
sizes="${4:-10000 100000 1000000}"
workers="${5:-}"
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

field() {  # field NAME FILE: the value of a line of /usr/bin/time -v
  sed -n "s/^[[:space:]]*$1: //p" "$2"
}
seconds() {  # h:mm:ss or m:ss.ss to seconds
  echo "$1" | awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }'
}
wall() { seconds "$(field 'Elapsed (wall clock) time (h:mm:ss or m:ss)' "$1")"; }
peak() { field 'Maximum resident set size (kbytes)' "$1"; }
# CPU seconds (user + system): steadier than wall time on a shared machine.
cpu() { awk "BEGIN { print $(field 'User time (seconds)' "$1") + $(field 'System time (seconds)' "$1") }"; }

printf '%-9s %8s %8s %8s %10s %8s %9s %9s %10s %10s %7s\n' triangles "vx s" "script s" "frame s" "povray s" faster \
  "vx cpu" "pov cpu" "vx KB" "povray KB" memory
for n in $sizes; do
  python3 "$here/make_raytrace_grid.py" "$dir" "$n" "$hierarchy" 0
  (cd "$dir" && /usr/bin/time -v "$vx" -i=lm_scr -o=stl grid.scr >/dev/null 2>"$dir/script.time") || true
  python3 "$here/make_raytrace_grid.py" "$dir" "$n" "$hierarchy" 1
  (cd "$dir" && /usr/bin/time -v "$vx" -i=lm_scr -o=stl grid.scr >/dev/null 2>"$dir/vx.time") || true
  (cd "$dir" && /usr/bin/time -v povray -D +W640 +H480 -A +WT"$threads" +Igrid.pov +Oout.png \
    >/dev/null 2>"$dir/pov.time")
  vx_s=$(wall "$dir/vx.time")
  script_s=$(wall "$dir/script.time")
  pov_s=$(wall "$dir/pov.time")
  printf '%-9s %8s %8s %8s %10s %8s %9s %9s %10s %10s %7s\n' "$n" "$vx_s" "$script_s" \
    "$(awk "BEGIN { printf \"%.2f\", $vx_s - $script_s }")" "$pov_s" \
    "$(awk "BEGIN { printf \"%.2fx\", $pov_s / $vx_s }")" "$(cpu "$dir/vx.time")" "$(cpu "$dir/pov.time")" \
    "$(peak "$dir/vx.time")" "$(peak "$dir/pov.time")" \
    "$(awk "BEGIN { printf \"%.2f\", $(peak "$dir/vx.time") / $(peak "$dir/pov.time") }")"
done

[ -n "$workers" ] || exit 0
echo
printf '%-9s' "triangles"
for w in $workers; do printf ' %15s' "$w workers"; done
printf '\n'
for n in $sizes; do
  python3 "$here/make_raytrace_grid.py" "$dir" "$n" "$hierarchy" 1
  printf '%-9s' "$n"
  for w in $workers; do
    sed "s/^option (resolution = (640, 480));\$/&\noption (maxprocessors = $w);/" "$dir/grid.scr" >"$dir/workers.scr"
    (cd "$dir" && /usr/bin/time -v "$vx" -i=lm_scr -o=stl workers.scr >/dev/null 2>"$dir/w.time") || true
    printf ' %15s' "$(wall "$dir/w.time") / $(cpu "$dir/w.time")"
  done
  printf '\n'
done
echo "(wall s / CPU s)"
