#!/bin/sh
# Ray-traced frames of the sphere-grid scenes (10k, 100k, 1M triangles, a
# mirror floor, 640 x 480, anti-aliasing off) by vx's ray tracer and by
# POV-Ray (`povray -D`), one run each under /usr/bin/time -v: wall time and
# peak memory of each, and their ratios.
#
#   bench/raytrace_vs_povray.sh [bench_raytrace] [workers] [triangle counts]
#
# bench_raytrace is build/release/bench/bench_raytrace (make demo, or a
# release tree with -DVX_BENCH=ON); workers 8 by default (1, 2, 4 ... show
# how the frame scales). It writes each scene as POV-Ray mesh2 itself
# (VX_RT_POV_DIR). Needs povray and GNU time (scripts/install-deps.sh --bench).
# The vx side is the benchmark process: scene made in memory, data built,
# frame traced, rows handed to the output device.
set -eu
bin="${1:-build/release/bench/bench_raytrace}"
workers="${2:-8}"
sizes="${3:-10000 100000 1000000}"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

field() {  # field NAME FILE: the value of a line of /usr/bin/time -v
  sed -n "s/^[[:space:]]*$1: //p" "$2"
}
seconds() {  # h:mm:ss or m:ss.ss to seconds
  echo "$1" | awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }'
}

printf '%-9s %10s %10s %8s %12s %12s %8s\n' triangles "vx s" "povray s" faster "vx KB" "povray KB" memory
for n in $sizes; do
  VX_RT_POV_DIR="$dir" "$bin" --benchmark_filter="BM_RT_Build/$n\$" --benchmark_min_time=0.001 >/dev/null 2>&1
  /usr/bin/time -v "$bin" --benchmark_filter="BM_RT_Frame/$n/$workers/" --benchmark_min_time=0.001 \
    >/dev/null 2>"$dir/vx.time"
  /usr/bin/time -v povray -D +W640 +H480 -A +WT"$workers" +I"$dir/scene_$n.pov" +O"$dir/out.png" \
    >/dev/null 2>"$dir/pov.time"
  vx_s=$(seconds "$(field 'Elapsed (wall clock) time (h:mm:ss or m:ss)' "$dir/vx.time")")
  pov_s=$(seconds "$(field 'Elapsed (wall clock) time (h:mm:ss or m:ss)' "$dir/pov.time")")
  vx_kb=$(field 'Maximum resident set size (kbytes)' "$dir/vx.time")
  pov_kb=$(field 'Maximum resident set size (kbytes)' "$dir/pov.time")
  printf '%-9s %10s %10s %8s %12s %12s %8s\n' "$n" "$vx_s" "$pov_s" \
    "$(awk "BEGIN { printf \"%.2fx\", $pov_s / $vx_s }")" "$vx_kb" "$pov_kb" \
    "$(awk "BEGIN { printf \"%.2f\", $vx_kb / $pov_kb }")"
done
