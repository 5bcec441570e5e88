#!/bin/sh
# 3D Studio and LightWave export of key-framer nodes whose tracks hold one
# key each (tests/fixtures/make_3ds_files.py --one-key N: N one-triangle
# meshes, a node each with a position, a rotation and a scale key), with
# the scene's default resampling and key reduction, against binary STL
# export of the same file. Such a track cannot change over the animation
# range: its resampling evaluates no frame and its reduction makes only
# the keys it keeps. Prints wall and CPU seconds and peak KB of each run
# (the best of RUNS, default 3), the CPU seconds of each export as a
# multiple of the STL export's (the target: at most 3), and how each grows
# from SMALL to LARGE nodes (default 4,000 and 16,000: 4 is linear).
#   bench/one_key_tracks_growth.sh BUILD_DIR [WORK_DIR]
#   BASE_BUILD=../main/build/release RUNS=1 bench/one_key_tracks_growth.sh build/release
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
  time_case "3ds-$n" "onekey$n.3ds" -o=3ds
  time_case "lw-$n" "onekey$n.3ds" -o=lw -out-lw-enable-animation-data=on
done
echo
peer_table stl "$small" "$large" 3ds lw
