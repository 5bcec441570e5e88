#!/bin/sh
# OpenFlight export against osgconv (openscenegraph) on the same machine in
# the same run: a generated OBJ of 500,000 quads translated to .flt by vx and
# by osgconv (best of RUNS runs, 3 by default; wall time and peak memory from
# /usr/bin/time -v), then vx alone at 125,000, 250,000 and 500,000 quads,
# where the time per million quads stays level when the growth is linear.
#   bench/openflight_vs_osgconv.sh BUILD_DIR [WORK_DIR]
set -eu
. "$(dirname "$0")/bench_common.sh"
make_quads() {  # count: quads<count>.obj
  [ -f "quads$1.obj" ] || {
    /usr/bin/python3 "$here/../tests/fixtures/openflight/make_flt_scene.py" "q$1" --quads "$1"
    mv "q$1/quads.obj" "quads$1.obj"
    rmdir "q$1"
  }
}

make_quads 500000
mkdir -p vx_out
v="$(measure vx "$vx" -quiet=on -o=flt -od=vx_out quads500000.obj)"
o="$(measure osgconv osgconv quads500000.obj quads.flt)"
compare "500,000-quad OBJ to OpenFlight (.flt):" "$v" "$o"

echo "vx alone:"
for n in 125000 250000 500000; do
  make_quads "$n"
  measure "$n" "$vx" -quiet=on -o=flt -od=vx_out "quads$n.obj" |
    awk '{ printf "  %7d quads %6.2f s %8d KB  %5.2f s per million quads\n", $1, $2, $3, $2 * 1e6 / $1 }'
done
