#!/bin/sh
# Time and peak memory of vx reading a Softimage model file against reading
# the same grid as a Wavefront OBJ, and of assimp converting that OBJ: the
# make_wavefront_obj.py grids of 250,000, 500,000 and 1,000,000 quads, also
# written as binary ".hrc" by make_softimage_mesh.py (dk_tool.py's writer);
# every input translated to binary STL. One line per input: quads, what,
# best wall seconds, peak kilobytes (/usr/bin/time -v), best of $RUNS runs.
#   bench/softimage_time.sh BUILD_DIR [WORK_DIR]
set -eu
. "$(dirname "$0")/bench_common.sh"
command -v assimp >/dev/null 2>&1 || { echo "softimage_time: assimp is missing" >&2; exit 1; }
echo "quads input seconds peak_kb"
for quads in ${QUADS:-250000 500000 1000000}; do
  python3 "$here/make_wavefront_obj.py" "g$quads.obj" --quads "$quads" >/dev/null
  python3 "$here/../tests/fixtures/softimage/make_softimage_mesh.py" "g$quads.obj" "g$quads.hrc"
  measure "$quads hrc(vx)" "$vx" -o=stl -out-stl-binary-output = on -od=out "g$quads.hrc"
  measure "$quads obj(vx)" "$vx" -o=stl -out-stl-binary-output = on -od=out "g$quads.obj"
  measure "$quads obj(assimp)" assimp export "g$quads.obj" "out/a$quads.stl" -fstlb
  rm -rf out "g$quads.obj" "g$quads.mtl" "g$quads.hrc"
done
