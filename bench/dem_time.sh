#!/bin/sh
# Time and peak memory of vx translating elevation models to binary STL:
# USGS DEMs written by GDAL and GTOPO30 grids written by the fixture script,
# 901, 1801 and 3601 samples a side, every sample kept. Prints one line per
# grid: kind, side, samples, wall seconds, peak kilobytes (/usr/bin/time -v).
#   bench/dem_time.sh [vx program]
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
vx="${1:-$here/../build/release/translator/frontend/vx}"
for tool in /usr/bin/time gdal_translate python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "dem_time: $tool is missing" >&2; exit 1; }
done
[ -x "$vx" ] || { echo "dem_time: no vx program at $vx" >&2; exit 1; }
vx="$(cd "$(dirname "$vx")" && pwd)/$(basename "$vx")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
: >"$work/setup.ini"; : >"$work/envvar.ini"
cp "$vx" "$work/vx"
echo "kind side samples seconds peak_kb"
for kind in usgs gtopo30; do
  for side in 901 1801 3601; do
    if [ "$kind" = usgs ]; then grid="$work/u$side.dem"; else grid="$work/G$side.DEM"; fi
    python3 "$here/../tests/fixtures/dem/make_dem_fixtures.py" "$kind" "$grid" "$side" "$side" 100
    log="$work/time.log"
    (cd "$work" && /usr/bin/time -v ./vx -i dem -in-dem-skip-factor = 1 -in-dem-add-default-camera = off \
      -o=stl -out-stl-binary-output = on -od=out "$grid" >/dev/null 2>"$log") || { cat "$log" >&2; exit 1; }
    wall="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log")"
    peak="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")"
    seconds="$(echo "$wall" | awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')"
    echo "$kind $side $((side * side)) $seconds $peak"
    rm -rf "$work/out" "$grid"
  done
done
