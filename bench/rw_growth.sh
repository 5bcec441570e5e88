#!/bin/sh
# How RenderWare export grows with the scene: an OBJ grid of N quads (two
# triangles each, texture coordinates and normals, eight groups) written
# with -o=rw at 10k, 100k and 1M triangles. Prints seconds and peak memory
# per size and the time per million triangles, which stays level when the
# growth is linear (the scene's scale is computed once per export).
#   bench/rw_growth.sh BUILD_DIR [WORK_DIR]
set -eu
. "$(dirname "$0")/bench_common.sh"

for triangles in 10000 100000 1000000; do
  quads=$((triangles / 2))
  [ -f "grid$triangles.obj" ] || /usr/bin/python3 "$here/make_wavefront_obj.py" --quads "$quads" "grid$triangles.obj" >/dev/null
  line="$(measure "grid$triangles.obj" "$vx" -quiet=on -o=rw -od=out "grid$triangles.obj")"
  echo "$line $triangles" | awk '{ printf "  %-18s %8d triangles %6.2f s %8d KB  %5.2f s per million triangles\n", $1, $4, $2, $3, $2 * 1e6 / $4 }'
done
