#!/bin/sh
# The normals a reader computes, against the same run without them and
# against assimp: a height field of TRIANGLES triangles (default 1,000,000
# on 501,501 shared vertices) as a Wavefront OBJ of `v` and `f` lines only
# (bench/make_height_field.py), its quad variant, the triangles in
# smoothing groups ("s"), and the field as a 3D Studio file written by vx
# (its smoothing groups made from the normals), each translated to binary
# STL. Per input, in turn RUNS times (default 3) on the same CPUS (default
# 0,1): vx as it starts (normals computed), vx with the reader's normals
# off, and `assimp export`. Prints the best wall seconds and peak memory of
# each, the default run as a multiple of the run without normals (targets:
# at most 1.3x the time, 1.2x the memory) and how many times faster vx is
# than assimp with what share of its memory (targets: at least 8x, at most
# a third). A row missing a target ends in "MISSED".
#   bench/computed_normals.sh BUILD_DIR [WORK_DIR]
#   TRIANGLES=200000 RUNS=1 CPUS=6,7 bench/computed_normals.sh build/release
# With BASE_BUILD another build's vx writes the comparison meshes (a
# smooth field, a cube, the smoothing groups, a LightWave object, a 3D
# Studio file with smoothing groups, a trueSpace file, an STL with
# -in-stl-compute-normals) to OBJ, binary STL, 3D Studio and LightWave as
# this build's does, and each is said "same" or "DIFFERENT".
set -eu
. "$(dirname "$0")/bench_common.sh"

triangles="${TRIANGLES:-1000000}"
cpus="${CPUS:-0,1}"
pin() { if [ -n "$cpus" ]; then taskset -c "$cpus" "$@"; else "$@"; fi; }

# One run: "wall kilobytes", or exits with the program's messages.
one_run() {
  pin /usr/bin/time -v "$@" >/dev/null 2>time.txt || { cat time.txt; exit 1; }
  wall="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.txt | awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')"
  echo "$wall $(sed -n 's/.*Maximum resident set size (kbytes): //p' time.txt)"
}

t="$triangles"
[ -f "field$t.obj" ] || /usr/bin/python3 "$here/make_height_field.py" "field$t.obj" --triangles "$t"
[ -f "quads$t.obj" ] || /usr/bin/python3 "$here/make_height_field.py" "quads$t.obj" --quads "$((t / 2))"
[ -f "groups$t.obj" ] || /usr/bin/python3 "$here/make_height_field.py" "groups$t.obj" --triangles "$t" --groups 8
if [ ! -f "field$t.3ds" ]; then
  rm -rf made && mkdir made
  "$vx" -quiet=on -o=3ds -od=made "field$t.obj" >/dev/null 2>&1
  mv "made/field$t.3ds" .
fi

# label, input, the vx arguments that turn the reader's normals off
inputs_table() {
  cat <<EOF
obj-triangles field$t.obj -in-wave-compute-avg-normals=off
obj-quads quads$t.obj -in-wave-compute-avg-normals=off
obj-smoothing-groups groups$t.obj -in-wave-do-smoothing=off -in-wave-compute-avg-normals=off
3ds field$t.3ds -in-3ds-smooth=off
EOF
}

echo "$t triangles to binary STL on CPUs '$cpus'; wall s (best of $runs) and peak MiB"
printf '%-21s %13s %13s %13s %11s %11s %9s %9s\n' input "vx" "vx no-normals" "assimp" "time/no-n." \
  "mem/no-n." "x assimp" "mem share"
inputs_table | while read -r label input off; do
  : >runs.txt
  i=0
  while [ "$i" -lt "$runs" ]; do
    rm -rf out && mkdir out
    echo "vx $(one_run "$vx" -quiet=on -o=stl -out-stl-binary-output=on -od=out "$input")" >>runs.txt
    rm -rf out && mkdir out
    # shellcheck disable=SC2086 # the options are words
    echo "off $(one_run "$vx" -quiet=on -o=stl -out-stl-binary-output=on -od=out $off "$input")" >>runs.txt
    echo "assimp $(one_run assimp export "$input" out/assimp.stl -fstlb)" >>runs.txt
    i=$((i + 1))
  done
  awk -v label="$label" '
    { if (!($1 in wall) || $2 < wall[$1]) wall[$1] = $2; if ($3 > kb[$1]) kb[$1] = $3 }
    END {
      t = wall["vx"] / wall["off"]; m = kb["vx"] / kb["off"]
      x = wall["assimp"] / wall["vx"]; s = kb["vx"] / kb["assimp"]
      verdict = (t > 1.3 || m > 1.2 || x < 8 || s > 1 / 3) ? "MISSED" : ""
      printf "%-21s %6.2f %6.0f %6.2f %6.0f %6.2f %6.0f %10.2fx %10.2fx %8.1fx %9.2f %s\n", label, wall["vx"],
        kb["vx"] / 1024, wall["off"], kb["off"] / 1024, wall["assimp"], kb["assimp"] / 1024, t, m, x, s, verdict
    }' runs.txt
done

[ -n "$base_vx" ] || exit 0

# The comparison meshes, small: what the normals decide shows in every
# writer's file (OBJ normals, 3D Studio smoothing groups, LightWave
# surfaces, the split vertices of each).
echo
echo "comparison meshes, this build against $BASE_BUILD"
mkdir -p meshes
/usr/bin/python3 "$here/make_height_field.py" meshes/field.obj --triangles 20000
/usr/bin/python3 "$here/make_height_field.py" meshes/quads.obj --quads 10000
/usr/bin/python3 "$here/make_height_field.py" meshes/groups.obj --triangles 20000 --groups 4
cat >meshes/cube.obj <<'EOF'
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0 0 1
v 1 0 1
v 1 1 1
v 0 1 1
f 1 4 3
f 1 3 2
f 5 6 7
f 5 7 8
f 1 2 6
f 1 6 5
f 2 3 7
f 2 7 6
f 3 4 8
f 3 8 7
f 4 1 5
f 4 5 8
EOF
/usr/bin/python3 "$here/make_lightwave_lwob.py" meshes/grid.lwo --quads 20000 >/dev/null
/usr/bin/python3 "$here/make_truespace_cob.py" meshes/objects.cob --triangles 20000 >/dev/null
/usr/bin/python3 "$here/make_stl.py" meshes/grid.stl 20000 >/dev/null
rm -rf made && mkdir made
"$base_vx" -quiet=on -o=3ds -od=made meshes/groups.obj >/dev/null 2>&1
"$base_vx" -quiet=on -o=3ds -od=made meshes/cube.obj >/dev/null 2>&1
mv made/groups.3ds meshes/groups3ds.3ds
mv made/cube.3ds meshes/cube3ds.3ds
for mesh in field.obj quads.obj groups.obj cube.obj grid.lwo objects.cob grid.stl groups3ds.3ds cube3ds.3ds; do
  extra=""
  case "$mesh" in *.stl) extra="-in-stl-weld-vertices=on -in-stl-compute-normals=on" ;; esac
  for to in "wave" "stl -out-stl-binary-output=on" "3ds" "lw"; do
    for build in this base; do
      program="$vx"
      [ "$build" = base ] && program="$base_vx"
      rm -rf out && mkdir out
      # shellcheck disable=SC2086 # the options are words
      "$program" -quiet=on -od=out -o=$to $extra "meshes/$mesh" >/dev/null 2>&1 || echo "$build failed on $mesh -o=$to"
      rm -rf "out-$build" && mv out "out-$build"
    done
    printf '  %-14s %-34s %5s files %s\n' "$mesh" "-o=$to" "$(find out-this -type f | wc -l)" "$(same_outputs out-this out-base)"
  done
done
