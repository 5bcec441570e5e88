# Shared by the shell benchmarks, sourced after `set -eu` with the caller's
# arguments BUILD_DIR [WORK_DIR]: sets vx, here and work (with an empty
# start-up configuration, which vx is pointed at) and enters the work
# folder; measure and compare time vx against a peer.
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

compare() {  # title, vx line, peer line (named by its label)
  echo "$1"
  echo "$2" "$3" | awk '{ printf "  vx      %6.2f s %8d KB\n  %-7s %6.2f s %8d KB\n  vx is %.1fx faster, uses %.0f%% of %s'\''s peak memory\n", $2, $3, $4, $5, $6, $5 / $2, 100 * $3 / $6, $4 }'
}
export LM_SEARCHPATH_DEFAULT="$work/conf"
