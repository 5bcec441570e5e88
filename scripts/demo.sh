#!/bin/sh
# Runs the demo against an optimised build tree ($1): makes the small
# bundled sample scene (tests/fixtures/make_sample_scene.py), translates it
# with vx into Wavefront OBJ/MTL, into ASCII and binary STL and into a 3D
# Studio scene, reads the OBJ back into binary STL, takes the OBJ scene
# through a Lumora binary scene file (.bdf) and back to OBJ, and says where
# the files are. Everything goes
# to <build>/demo.
set -eu
build="${1:-build/release}"
root="$(cd "$(dirname "$0")/.." && pwd)"
vx="$(cd "$build" && pwd)/translator/frontend/vx"
demo="$(cd "$build" && pwd)/demo"

rm -rf "$demo"
mkdir -p "$demo/conf" "$demo/scene" "$demo/output"
python3 "$root/tests/fixtures/make_sample_scene.py" "$demo/scene"

# Option files, in the command line's syntax, found along LM_SEARCHPATH_DEFAULT.
cat >"$demo/conf/setup.ini" <<'INI'
# vx settings read at start-up
-in-stl-report-statistics = on
-in-stl-weld-vertices = on
-in-stl-vertices-threshold = 0.0001
-in-stl-compute-normals = on
-in-stl-smoothing-angle = 30
-out-line-ending = lf
INI
cat >"$demo/conf/envvar.ini" <<'INI'
; where vx looks for input files
setenv LM_SEARCHPATH_OBJECTS = "scene"
INI

echo "== The sample scene: $demo/scene"
ls -l "$demo/scene" | sed -n '2,$p'
echo
echo "== Option files in $demo/conf"
sed 's/^/    /' "$demo/conf/setup.ini" "$demo/conf/envvar.ini"

translate() {
  echo
  echo "\$ vx $*"
  (cd "$demo" && LM_SEARCHPATH_DEFAULT="$demo/conf" "$vx" "$@" </dev/null)
}

translate -o = wave -od = output/obj sample.stl
# One solid for the whole scene: admesh reads only the first solid of a file.
translate -o = stl -out-stl-output-single-entity = on -od = output/stl sample.stl
translate -o = stl -out-stl-binary-output = on -od = output/binary silo_binary.stl
# And back: the OBJ just written, read by the Wavefront importer, into one
# binary solid (a block per object is vx's own form, which others don't read).
translate -o = stl -out-stl-binary-output = on -out-stl-output-single-entity = on -od = output/from_obj \
  output/obj/sample.obj
# The OBJ with its materials into a 3D Studio scene.
translate -o = 3ds -od = output/3ds output/obj/sample.obj
# The OBJ scene saved as a Lumora binary scene file, and that file read back
# into OBJ: the same objects, polygons and materials.
translate -o = lm_bdf -od = output/bdf output/obj/sample.obj
translate -i = lm_bdf -o = wave -od = output/from_bdf output/bdf/sample.bdf

echo
echo "== The translated files (in $demo/output):"
(cd "$demo/output" && find . -type f | sort | while read -r f; do
  printf '    %-28s %8s bytes\n' "${f#./}" "$(wc -c <"$f" | tr -d ' ')"
done)
echo
echo "Open output/obj/sample.obj in any OBJ viewer, or check them with"
echo "    assimp info $demo/output/obj/sample.obj"
echo "    admesh $demo/output/stl/sample.stl"
echo "    admesh $demo/output/from_obj/sample.stl"
echo "    assimp info $demo/output/from_bdf/sample.obj"
echo "    3dsdump -s $demo/output/3ds/sample.3ds"
