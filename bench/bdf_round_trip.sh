#!/bin/sh
# Time and peak memory of vx taking a binary STL through a Lumora binary
# scene file and back (STL -> .bdf, .bdf -> STL), beside the direct STL ->
# STL translation, at 10^4, 10^5 and 10^6 triangles (make_stl.py grids).
# Prints one line per size and step: triangles, step, wall seconds, peak
# kilobytes, output bytes (the best of RUNS runs, /usr/bin/time -v).
#   bench/bdf_round_trip.sh [BUILD_DIR [WORK_DIR]]   (default build/release)
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
set -- "${1:-$here/../build/release}" "${2:-}"
[ -n "$2" ] || set -- "$1"
. "$here/bench_common.sh"
trap 'rm -rf "$work"' EXIT
echo "triangles step seconds peak_kb output_bytes"
for n in 10000 100000 1000000; do
  python3 "$here/make_stl.py" "grid$n.stl" "$n"
  line="$(measure stl "$vx" -o=stl -out-stl-binary-output=on -od=direct "grid$n.stl")"
  echo "$n stl->stl ${line#stl } $(wc -c <"direct/grid$n.stl")"
  line="$(measure bdf "$vx" -o=lm_bdf -od=bdf "grid$n.stl")"
  echo "$n stl->bdf ${line#bdf } $(wc -c <"bdf/grid$n.bdf")"
  line="$(measure back "$vx" -i=lm_bdf -o=stl -out-stl-binary-output=on -od=back "bdf/grid$n.bdf")"
  echo "$n bdf->stl ${line#back } $(wc -c <"back/grid$n.stl")"
  rm -rf direct bdf back "grid$n.stl"
done
