#!/bin/sh
# trueSpace import against assimp on the same machine in the same run: a
# generated binary .cob of 1,000,000 triangles translated to STL by vx and
# by "assimp export". Wall time (the best of RUNS runs, 3 by default) and
# peak memory come from /usr/bin/time -v.
#   bench/truespace_vs_assimp.sh BUILD_DIR [WORK_DIR]
set -eu
build="$(cd "${1:?optimised build tree}" && pwd)"
vx="$build/translator/frontend/vx"
here="$(cd "$(dirname "$0")" && pwd)"
work="${2:-$(mktemp -d)}"
mkdir -p "$work/conf"
: >"$work/conf/setup.ini"
: >"$work/conf/envvar.ini"
cd "$work"

runs="${RUNS:-3}"

measure() {  # label, command...: prints "label seconds kilobytes", the best of $runs runs
  label="$1"
  shift
  best=""
  peak=0
  i=0
  while [ "$i" -lt "$runs" ]; do
    /usr/bin/time -v "$@" >/dev/null 2>time.txt || { cat time.txt; exit 1; }
    secs="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.txt | awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')"
    kb="$(sed -n 's/.*Maximum resident set size (kbytes): //p' time.txt)"
    best="$(echo "$best $secs" | awk '{ if (NF == 1 || $2 < $1) print $NF; else print $1 }')"
    [ "$kb" -gt "$peak" ] && peak="$kb"
    i=$((i + 1))
  done
  echo "$label $best $peak"
}

compare() {  # title, vx line, assimp line
  echo "$1"
  echo "$2" "$3" | awk '{ printf "  vx     %6.2f s %8d KB\n  assimp %6.2f s %8d KB\n  vx is %.1fx faster, uses %.0f%% of assimp'\''s peak memory\n", $2, $3, $5, $6, $5 / $2, 100 * $3 / $6 }'
}

/usr/bin/python3 "$here/make_truespace_cob.py" grid.cob --triangles 1000000
ls -l grid.cob

export LM_SEARCHPATH_DEFAULT="$work/conf"
v="$(measure vx "$vx" -quiet=on -i=true -o=stl -od=vx_out grid.cob)"
a="$(measure assimp assimp export grid.cob assimp_grid.stl)"
compare "1,000,000-triangle .cob to STL:" "$v" "$a"
