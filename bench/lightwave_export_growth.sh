#!/bin/sh
# How LightWave export grows with the mesh: OBJ grids of 250,000, 500,000
# and 1,000,000 quads in eight groups (make_wavefront_obj.py) translated
# with -o=lw (each group one instance, split into objects of at most 64,999
# points). No Debian program writes LightWave, so there is no peer: the
# time and peak memory per million quads show whether the growth stays
# linear.
#   bench/lightwave_export_growth.sh BUILD_DIR [WORK_DIR]
set -eu
. "$(dirname "$0")/bench_common.sh"

for quads in 250000 500000 1000000; do
  [ -f "grid$quads.obj" ] || /usr/bin/python3 "$here/make_wavefront_obj.py" "grid$quads.obj" --quads "$quads" >/dev/null
  rm -rf out && mkdir out
  /usr/bin/time -v "$vx" -quiet=on -o=lw -od=out "grid$quads.obj" >/dev/null 2>time.txt || {
    cat time.txt
    exit 1
  }
  secs="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.txt | awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')"
  kb="$(sed -n 's/.*Maximum resident set size (kbytes): //p' time.txt)"
  files="$(ls out | wc -l)"
  echo "$quads $secs $kb $files" | awk '{ printf "  %8d quads %6.2f s %8d KB %4d files  %5.2f s and %6.0f KB per million quads\n", $1, $2, $3, $4, $2 * 1e6 / $1, $3 * 1e6 / $1 }'
done
