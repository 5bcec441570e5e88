#!/bin/sh
# How DXF import grows with the drawing: a polygon mesh of N x N vertices
# and a block of 10,000 3DFACEs inserted C times, each at three sizes,
# translated to binary STL. Prints seconds and peak memory per size and the
# time per million polygons, which stays level when the growth is linear.
#   bench/dxf_growth.sh BUILD_DIR [WORK_DIR]
set -eu
. "$(dirname "$0")/bench_common.sh"

run() {  # file, polygons: prints one line
  /usr/bin/time -v "$vx" -quiet=on -o=stl -out-stl-binary-output=on -od=out "$1" >/dev/null 2>time.txt || {
    cat time.txt
    exit 1
  }
  secs="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.txt | awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')"
  kb="$(sed -n 's/.*Maximum resident set size (kbytes): //p' time.txt)"
  echo "$1 $2 $secs $kb" | awk '{ printf "  %-18s %9d polygons %6.2f s %8d KB  %5.2f s per million polygons\n", $1, $2, $3, $4, $3 * 1e6 / $2 }'
}

echo "Polygon mesh of N x N vertices:"
for n in 250 500 1000; do
  [ -f "mesh$n.dxf" ] || /usr/bin/python3 "$here/make_dxf_bench.py" mesh "mesh$n.dxf" "$n"
  run "mesh$n.dxf" $(((n - 1) * (n - 1)))
done
echo "A block of 10,000 3DFACEs inserted C times:"
for c in 25 50 100; do
  [ -f "inserts$c.dxf" ] || /usr/bin/python3 "$here/make_dxf_bench.py" inserts "inserts$c.dxf" 10000 "$c"
  run "inserts$c.dxf" $((10000 * c))
done
