#!/bin/sh
# DXF import against assimp on the same machine in the same run: a drawing
# of 500,000 3DFACEs written by ezdxf (ASCII, and its binary twin)
# translated to binary STL by vx and by "assimp export ... -fstlb" (assimp
# reads only the ASCII one). Wall time (the best of RUNS runs, 3 by
# default) and peak memory come from /usr/bin/time -v.
#   bench/dxf_vs_assimp.sh BUILD_DIR [WORK_DIR]
set -eu
. "$(dirname "$0")/bench_common.sh"

[ -f big.dxf ] && [ -f big_bin.dxf ] || /usr/bin/python3 "$here/make_dxf_bench.py" faces big.dxf 500000 big_bin.dxf
ls -l big.dxf big_bin.dxf

a="$(measure assimp assimp export big.dxf assimp_big.stl -fstlb)"
v1="$(measure vx "$vx" -quiet=on -o=stl -out-stl-binary-output=on -od=vx_out big.dxf)"
compare "500,000 3DFACEs, ASCII DXF to binary STL:" "$v1" "$a"
v2="$(measure vx "$vx" -quiet=on -o=stl -out-stl-binary-output=on -od=vx_out big_bin.dxf)"
compare "The same, binary DXF (assimp reading the ASCII one):" "$v2" "$a"
