#!/bin/sh
# LightWave import against osgconv (openscenegraph) on the same machine in
# the same run: a generated LWOB of 1,000,000 quads (a 256 x 256 grid of
# vertices listed over and over, 16-bit indices) translated by vx to binary
# STL and by osgconv to its own binary format. Wall time (the best of RUNS
# runs, 3 by default) and peak memory come from /usr/bin/time -v.
#   bench/lightwave_vs_osgconv.sh BUILD_DIR [WORK_DIR]
set -eu
. "$(dirname "$0")/bench_common.sh"

/usr/bin/python3 "$here/make_lightwave_lwob.py" big.lwo --quads 1000000
ls -l big.lwo

v="$(measure vx "$vx" -quiet=on -i=lw -o=stl -out-stl-binary-output=on -od=vx_out big.lwo)"
o="$(measure osgconv osgconv big.lwo big.osgb)"
compare "1,000,000-quad LWOB to binary STL (osgconv: to .osgb):" "$v" "$o"
