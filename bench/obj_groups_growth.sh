#!/bin/sh
# The OBJ split by group: OBJ files of N groups of one triangle each, no
# normals (so that the groups are copied out of the file's whole object,
# its normals averaged over all of it), to binary STL, at SMALL and LARGE
# groups (default 50,000 and 200,000), without materials and with a
# material that changes once near the start (a per-polygon surface list
# that names a surface only where it changes). Prints wall and CPU seconds
# and peak KB of each (the best of RUNS, default 3) and how the CPU seconds
# grow from SMALL to LARGE (4 is linear).
#   bench/obj_groups_growth.sh BUILD_DIR [WORK_DIR]
#   BASE_BUILD=../main/build/release SMALL=25000 LARGE=100000 bench/obj_groups_growth.sh build/release
# BASE_BUILD and LIMIT as in one_key_tracks_growth.sh.
set -eu
. "$(dirname "$0")/bench_common.sh"

small="${SMALL:-50000}"
large="${LARGE:-200000}"
printf 'newmtl first\nKd 1 0 0\nnewmtl rest\nKd 0 1 0\n' >groups.mtl
for n in "$small" "$large"; do
  [ -f "groups$n.obj" ] || awk -v n="$n" 'BEGIN {
    for (i = 0; i < n; i++) printf "v %d 0 0\nv %d.5 0 0\nv %d 0 0.5\n", i, i, i
    for (i = 0; i < n; i++) printf "g g%d\nf %d %d %d\n", i, 3 * i + 1, 3 * i + 2, 3 * i + 3 }' >"groups$n.obj"
  [ -f "materials$n.obj" ] || awk -v n="$n" 'BEGIN {
    print "mtllib groups.mtl"
    for (i = 0; i < n; i++) printf "v %d 0 0\nv %d.5 0 0\nv %d 0 0.5\n", i, i, i
    print "usemtl first"
    for (i = 0; i < n; i++) { if (i == 1) print "usemtl rest"; printf "g g%d\nf %d %d %d\n", i, 3 * i + 1, 3 * i + 2, 3 * i + 3 } }' >"materials$n.obj"
done
: >results.txt
echo "label build wall-s cpu-s KB [same files]"
for n in "$small" "$large"; do
  time_case "groups-$n" "groups$n.obj" -o=stl -out-stl-binary-output=on
  time_case "materials-$n" "materials$n.obj" -o=stl -out-stl-binary-output=on
done
echo
growth_table "$small" "$large" groups materials
