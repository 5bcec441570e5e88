#!/bin/sh
# Time and peak memory of vx translating generated Lumscript files to STL:
# a strip of 10^4, 10^5 and 10^6 triangles as indexed polygons, written with
# commas and with blanks. Prints one line per script: form, polygons, wall
# seconds, peak kilobytes (/usr/bin/time -v).
#   bench/lumscript_time.sh [vx program]
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
vx="${1:-$here/../build/release/translator/frontend/vx}"
for tool in /usr/bin/time python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "lumscript_time: $tool is missing" >&2; exit 1; }
done
[ -x "$vx" ] || { echo "lumscript_time: no vx program at $vx" >&2; exit 1; }
vx="$(cd "$(dirname "$vx")" && pwd)/$(basename "$vx")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
: >"$work/setup.ini"; : >"$work/envvar.ini"
cat >"$work/make.py" <<'PY'
import sys
form, n, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
nv = n + 2
with open(path, "w") as f:
    f.write("define object strip {\n indexedpolygons(numpolygons = %d, numindices = %d, numvertices = %d,\n" % (n, 3 * n, nv))
    if form == "blank":
        f.write(" vertices\n")
        f.writelines(" %d %d 0\n" % (i // 2, i % 2) for i in range(nv))
        f.write(" indices\n")
        f.write(",\n".join(" 3 %d %d %d" % (i + 1, i + 2, i + 3) for i in range(n)))
    else:
        f.write(" vertices = (\n")
        f.write(",\n".join(" (%d, %d, 0)" % (i // 2, i % 2) for i in range(nv)))
        f.write("),\n indices = (\n")
        f.write(",\n".join(" 3, (%d, %d, %d)" % (i + 1, i + 2, i + 3) for i in range(n)))
        f.write(")")
    f.write(");\n}\nadd instance(s1, strip);\nattach(childinstance = s1);\n")
PY
echo "form polygons seconds peak_kb"
for form in comma blank; do
  for n in 10000 100000 1000000; do
    script="$work/$form$n.scr"
    python3 "$work/make.py" "$form" "$n" "$script"
    log="$work/time.log"
    (cd "$work" && /usr/bin/time -v "$vx" -i=lm_scr -o=stl -out-stl-binary-output = on "$script" >/dev/null 2>"$log") ||
      { cat "$log" >&2; exit 1; }
    wall="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log")"
    peak="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")"
    seconds="$(echo "$wall" | awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')"
    echo "$form $n $seconds $peak"
  done
done
