#!/bin/sh
# An export that writes one file per object, at SMALL and LARGE objects
# (default 4,000 and 16,000): a 3D Studio scene of one-triangle meshes,
# each a root node of the key framer with one key
# (tests/fixtures/make_3ds_files.py --one-key N), to LightWave (an object
# file each, and the scene), against binary STL of the same file (one
# file). Every file written is held until the set is put in place, so a
# cost per held file that grows with the files held before it shows here
# as growth beyond 4. Prints wall and CPU
# seconds (the best of RUNS, default 3), peak KB and files written, then
# the growth of the CPU seconds from SMALL to LARGE (the target: at most 5)
# and the export as a multiple of the STL export; a build past the target
# ends in "SLOW".
#   bench/many_files_growth.sh BUILD_DIR [WORK_DIR]
#   BASE_BUILD=../main/build/release RUNS=1 bench/many_files_growth.sh build/release
# With BASE_BUILD another build's vx runs in turn, and each row says
# whether it wrote the same files; a run stops after LIMIT seconds
# (default 600).
set -eu
. "$(dirname "$0")/bench_common.sh"

small="${SMALL:-4000}"
large="${LARGE:-16000}"
: >results.txt
for n in "$small" "$large"; do
  [ -f "onekey$n.3ds" ] || /usr/bin/python3 "$here/../tests/fixtures/make_3ds_files.py" --one-key "$n" "onekey$n.3ds"
done
echo "label build wall-s cpu-s KB [same files]"
for n in "$small" "$large"; do
  time_case "stl-$n" "onekey$n.3ds" -o=stl -out-stl-binary-output=on
  time_case "lw-$n" "onekey$n.3ds" -o=lw
  echo "  lw-$n: $(find out-this -type f | wc -l) files"
done
echo
peer_table stl "$small" "$large" lw
for build in $(builds); do
  for name in lw; do
    echo "$(cpu_of "$name-$large" "$build") $(cpu_of "$name-$small" "$build")" |
      awk -v b="$build" -v n="$name" '{ if ($2 > 0 && $1 / $2 > 5) printf "%s %s grows %.1fx: SLOW\n", b, n, $1 / $2 }'
  done
done
