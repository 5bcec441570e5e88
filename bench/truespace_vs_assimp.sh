#!/bin/sh
# trueSpace import against assimp on the same machine in the same run: a
# generated binary .cob of 1,000,000 triangles translated to STL by vx and
# by "assimp export". Wall time (the best of RUNS runs, 3 by default) and
# peak memory come from /usr/bin/time -v.
#   bench/truespace_vs_assimp.sh BUILD_DIR [WORK_DIR]
set -eu
. "$(dirname "$0")/bench_common.sh"

/usr/bin/python3 "$here/make_truespace_cob.py" grid.cob --triangles 1000000
ls -l grid.cob

v="$(measure vx "$vx" -quiet=on -i=true -o=stl -od=vx_out grid.cob)"
a="$(measure assimp assimp export grid.cob assimp_grid.stl)"
compare "1,000,000-triangle .cob to STL:" "$v" "$a"
