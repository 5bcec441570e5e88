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

# Side by side with another build: BASE_BUILD names its tree (a build of
# main, say); time_case then runs its vx in turn with this one's.
base_vx=""
if [ -n "${BASE_BUILD:-}" ]; then base_vx="$(cd "$BASE_BUILD" && pwd)/translator/frontend/vx"; fi
limit="${LIMIT:-600}"

# One run of command... (stopped after $limit seconds): "wall cpu
# kilobytes", cpu being user + system seconds, or "failed WHY".
time_run() {
  status=0
  /usr/bin/time -v timeout "$limit" "$@" >/dev/null 2>time.txt || status=$?
  if [ "$status" -ne 0 ]; then
    [ "$status" -eq 124 ] && echo "failed over-${limit}s" || echo "failed status-$status"
    return
  fi
  wall="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.txt | awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')"
  cpu="$(sed -n 's/.*User time (seconds): //p; s/.*System time (seconds): //p' time.txt | awk '{ s += $1 } END { print s }')"
  kb="$(sed -n 's/.*Maximum resident set size (kbytes): //p' time.txt)"
  echo "$wall $cpu $kb"
}

# Whether two output folders hold the same files, byte for byte but for
# dates and times and the lines that name the output's own path.
same_outputs() {
  python3 - "$1" "$2" <<'PY'
import os, re, sys
moment = re.compile(rb"\d\d/\d\d/\d{4} \d\d:\d\d(:\d\d)?")
path_line = re.compile(rb"^.* file: .*$", re.MULTILINE)
def files(top):
    out = {}
    for folder, _, names in os.walk(top):
        for n in names:
            p = os.path.join(folder, n)
            with open(p, "rb") as f:
                data = moment.sub(b"T", f.read())
            if b"\0" not in data[:4096]:
                data = path_line.sub(b"", data)
            out[os.path.relpath(p, top)] = data
    return out
print("same" if files(sys.argv[1]) == files(sys.argv[2]) else "DIFFERENT")
PY
}

# label input arguments...: vx -quiet=on -od=out arguments input (a fresh
# folder each time), RUNS times, with the base build's vx in turn when
# there is one. Appends
# "label build wall cpu kilobytes" to results.txt, the best wall and CPU
# seconds of the runs and their peak memory ("label build failed WHY" when
# one failed), and prints it; for the base build also whether it wrote what
# this build wrote.
time_case() {
  label="$1"
  input="$2"
  shift 2
  : >case.txt
  i=0
  while [ "$i" -lt "$runs" ]; do
    for build in this base; do
      program="$vx"
      [ "$build" = base ] && program="$base_vx"
      [ -n "$program" ] || continue
      grep -q "^$build failed" case.txt && continue
      # One folder name for both: outputs may name their own folder.
      rm -rf out "out-$build" && mkdir out
      echo "$build $(time_run "$program" -quiet=on -od=out "$@" "$input")" >>case.txt
      mv out "out-$build"
    done
    i=$((i + 1))
  done
  for build in this base; do
    grep -q "^$build " case.txt || continue
    row="$(awk -v b="$build" '$1 == b && $2 == "failed" { print "failed", $3; exit }
      $1 == b { if (!w || $2 < w) w = $2; if (!c || $3 < c) c = $3; if ($4 > k) k = $4 }
      END { if (w) print w, c, k }' case.txt | head -1)"
    line="$label $build $row"
    case "$row" in failed*) ;; *)
      if [ "$build" = base ] && [ -d out-this ] && [ -d out-base ]; then line="$line $(same_outputs out-this out-base)"; fi ;;
    esac
    echo "$line" >>results.txt
    echo "$line"
  done
}

# The CPU seconds of a label and build in results.txt.
cpu_of() { awk -v l="$1" -v b="$2" '$1 == l && $2 == b && $3 != "failed" { print $4 }' results.txt | tail -1; }

# ratio A B: A / B to two places, or "-".
ratio() { echo "$1 $2" | awk '{ if (NF == 2 && $2 > 0) printf "%.2fx", $1 / $2; else print "-" }'; }

# The builds timed: this one, and the base build when there is one.
builds() { if [ -n "$base_vx" ]; then echo "this base"; else echo "this"; fi; }

# growth_table SMALL LARGE case...: for each build and case (labelled
# case-SMALL and case-LARGE in results.txt), the CPU seconds at LARGE as a
# multiple of those at SMALL.
growth_table() {
  small="$1"
  large="$2"
  shift 2
  echo "build  case         cpu $large / $small"
  for build in $(builds); do
    for name in "$@"; do
      echo "$build $name $(ratio "$(cpu_of "$name-$large" "$build")" "$(cpu_of "$name-$small" "$build")")" |
        awk '{ printf "%-6s %-12s %16s\n", $1, $2, $3 }'
    done
  done
}

# peer_table PEER SMALL LARGE case...: the same, with each case's CPU
# seconds as a multiple of the PEER case's at both sizes before.
peer_table() {
  peer="$1"
  small="$2"
  large="$3"
  shift 3
  echo "build  case     cpu / $peer ($small)   cpu / $peer ($large)   $large / $small"
  for build in $(builds); do
    for name in "$peer" "$@"; do
      echo "$build $name $(ratio "$(cpu_of "$name-$small" "$build")" "$(cpu_of "$peer-$small" "$build")") \
$(ratio "$(cpu_of "$name-$large" "$build")" "$(cpu_of "$peer-$large" "$build")") \
$(ratio "$(cpu_of "$name-$large" "$build")" "$(cpu_of "$name-$small" "$build")")" |
        awk '{ printf "%-6s %-6s %18s %20s %14s\n", $1, $2, $3, $4, $5 }'
    done
  done
}
