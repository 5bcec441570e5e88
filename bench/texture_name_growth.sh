#!/bin/sh
# Texture names of "./" and "../" parts: an OBJ of one triangle whose
# material's map_Kd is "t" followed by K times "./" (or "../") and "x.png",
# a file that is nowhere, translated to OBJ (the name is searched for on
# reading and again on writing, in every folder of the search lists and of
# PATH, and again ignoring case). For K = SMALL and LARGE (default 250 and
# 1,000) prints wall and CPU seconds and peak KB (the best of RUNS, default
# 3) and how the CPU seconds grow (at most 4 is linear; a search that does
# not grow with the name stays near 1, the program's start).
#   bench/texture_name_growth.sh BUILD_DIR [WORK_DIR]
# BASE_BUILD and LIMIT as in one_key_tracks_growth.sh.
set -eu
. "$(dirname "$0")/bench_common.sh"

small="${SMALL:-250}"
large="${LARGE:-1000}"
for k in "$small" "$large"; do
  for kind in dots climbs; do
    part="./"
    [ "$kind" = climbs ] && part="../"
    name="t$(awk -v k="$k" -v p="$part" 'BEGIN { for (i = 0; i < k; i++) printf "%s", p }')x.png"
    printf 'newmtl m\nKd 1 1 1\nmap_Kd %s\n' "$name" >"$kind$k.mtl"
    printf 'mtllib %s%d.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\n' "$kind" "$k" >"$kind$k.obj"
  done
done
: >results.txt
echo "label build wall-s cpu-s KB [same files]"
for k in "$small" "$large"; do
  time_case "dots-$k" "dots$k.obj" -o=wave
  time_case "climbs-$k" "climbs$k.obj" -o=wave
done
echo
growth_table "$small" "$large" dots climbs
