#!/bin/sh
# How 3DMF import grows with References and attribute sets: N Containers of
# one TriMesh each in a table of contents, without and then with N
# References to them; and one Mesh of F faces whose even faces a
# FaceAttributeSetList excludes (one attribute set per odd face), against
# the same faces listed by Include. Binary files by
# tests/fixtures/3dmf/make_3dmf.py, translated to binary STL. Prints wall
# seconds (the best of RUNS, default 3) and peak memory; the time per item
# stays level when the growth is linear.
#   bench/3dmf_growth.sh BUILD_DIR [WORK_DIR]
set -eu
. "$(dirname "$0")/bench_common.sh"
make3dmf="$here/../tests/fixtures/3dmf/make_3dmf.py"

row() {  # file, count, noun
  line="$(measure "$1" "$vx" -quiet=on -i 3dmf -o=stl -out-stl-binary-output=on -od=out "$1")"
  echo "$line $2 $3" | awk '{ printf "  %-26s %8d %-10s %7.2f s %8d KB  %6.2f us per %s\n", $1, $4, $5, $2, $3, $2 * 1e6 / $4, $5 }'
}

echo "N Containers of one TriMesh, then N References to them:"
for n in 1000 4000 16000 64000; do
  [ -f "containers$n.3dmf" ] || /usr/bin/python3 "$make3dmf" --references "$n" 0 binary "containers$n.3dmf"
  [ -f "references$n.3dmf" ] || /usr/bin/python3 "$make3dmf" --references "$n" "$n" binary "references$n.3dmf"
  row "containers$n.3dmf" "$n" container
  row "references$n.3dmf" "$n" container
done
echo "One Mesh, every even face excluded, a set per odd face (and by Include):"
for f in 65536 262144 1048576; do
  for packing in exclude include; do
    [ -f "$packing$f.3dmf" ] || /usr/bin/python3 "$make3dmf" --face-sets "$f" "$packing" binary "$packing$f.3dmf"
    row "$packing$f.3dmf" "$f" face
  done
done
