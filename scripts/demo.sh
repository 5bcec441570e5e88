#!/bin/sh
# Runs the demo against an optimised build tree ($1): vx starts, prints its
# usage text, then reads its option files and tries a translation.
set -eu
build="${1:-build/release}"
vx="$(cd "$build" && pwd)/translator/frontend/vx"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "== vx without arguments: the usage text"
"$vx" </dev/null

echo
echo "== vx with option files: setup.ini and envvar.ini in $work/conf"
mkdir -p "$work/conf" "$work/models"
cat >"$work/conf/setup.ini" <<'INI'
# vx settings read at start-up, in the command line's syntax
-o = dxf
-i = dxf
-weldvertices = 0.01
-out-line-ending = lf
INI
cat >"$work/conf/envvar.ini" <<'INI'
; where vx looks for input files
setenv LM_SEARCHPATH_OBJECTS = "models"
INI
printf '0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n' >"$work/models/sample.dxf"
sed 's/^/    /' "$work/conf/setup.ini" "$work/conf/envvar.ini"
echo "\$ vx sample.dxf"
status=0
(cd "$work" && LM_SEARCHPATH_DEFAULT="$work/conf" "$vx" sample.dxf </dev/null) || status=$?
echo "vx exit status: $status (the DXF importer and exporter come with later work)"
if [ -f "$work/errors.log" ]; then
  echo "== errors.log"
  cat "$work/errors.log"
fi
