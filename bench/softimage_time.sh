#!/bin/sh
# Time and peak memory of vx reading a Softimage model file against reading
# the same grid as a Wavefront OBJ, and of assimp converting that OBJ: the
# make_wavefront_obj.py grids of 250,000, 500,000 and 1,000,000 quads, also
# written as binary ".hrc" by make_softimage_mesh.py (dk_tool.py's writer);
# every input translated to binary STL. Then the writer: each OBJ written
# as ".hrc" (-o=soft) and as OBJ (-o=wave). One line per run: quads, what,
# best wall seconds, the CPU seconds (user + system) of that run, peak
# kilobytes (/usr/bin/time -v), best of $RUNS runs.
#   bench/softimage_time.sh BUILD_DIR [WORK_DIR]
set -eu
. "$(dirname "$0")/bench_common.sh"
command -v assimp >/dev/null 2>&1 || { echo "softimage_time: assimp is missing" >&2; exit 1; }

measure_cpu() {  # label, command...: "label wall cpu kilobytes", the run of least wall time
  label="$1"
  shift
  best=""
  cpu=""
  peak=0
  i=0
  while [ "$i" -lt "$runs" ]; do
    /usr/bin/time -v "$@" >/dev/null 2>time.txt || { cat time.txt; exit 1; }
    secs="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.txt | awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')"
    used="$(sed -n 's/.*\(User\|System\) time (seconds): //p' time.txt | awk '{ s += $1 } END { print s }')"
    kb="$(sed -n 's/.*Maximum resident set size (kbytes): //p' time.txt)"
    if [ -z "$best" ] || [ "$(echo "$secs $best" | awk '{ print ($1 < $2) }')" = 1 ]; then
      best="$secs"
      cpu="$used"
    fi
    [ "$kb" -gt "$peak" ] && peak="$kb"
    i=$((i + 1))
  done
  echo "$label $best $cpu $peak"
}

echo "quads input wall_s cpu_s peak_kb"
for quads in ${QUADS:-250000 500000 1000000}; do
  python3 "$here/make_wavefront_obj.py" "g$quads.obj" --quads "$quads" >/dev/null
  python3 "$here/../tests/fixtures/softimage/make_softimage_mesh.py" "g$quads.obj" "g$quads.hrc"
  measure_cpu "$quads hrc(vx)" "$vx" -o=stl -out-stl-binary-output = on -od=out "g$quads.hrc"
  measure_cpu "$quads obj(vx)" "$vx" -o=stl -out-stl-binary-output = on -od=out "g$quads.obj"
  [ -n "${NO_ASSIMP:-}" ] || measure_cpu "$quads obj(assimp)" assimp export "g$quads.obj" "out/a$quads.stl" -fstlb
  measure_cpu "$quads obj->soft(vx)" "$vx" -o=soft -od=out "g$quads.obj"
  measure_cpu "$quads obj->wave(vx)" "$vx" -o=wave -od=out "g$quads.obj"
  rm -rf out "g$quads.obj" "g$quads.mtl" "g$quads.hrc"
done
