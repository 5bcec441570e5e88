#!/bin/sh
# Every writer of vx on deep hierarchies: N one-triangle meshes whose
# 3D Studio key-framer nodes form one parent chain N levels deep, and the
# same N nodes without parents (tests/fixtures/make_3ds_files.py --chain N,
# --flat N), translated by each writer at the two sizes SMALL and LARGE
# (default 4,000 and 16,000). Prints, for each writer, wall seconds and
# CPU seconds (user + system) of each run (the best of RUNS runs, default
# 3), the bytes written at LARGE, chained and flat, and two ratios of CPU
# seconds (which a loaded machine disturbs less than wall time): LARGE /
# SMALL, the worse of chained and flat (linear growth gives 4 at the
# default sizes; the target is at most 4.5), and chain / flat at LARGE
# (the target is at most 1.5). A row missing a target ends in "SLOW".
#   bench/writer_chain_growth.sh BUILD_DIR [WORK_DIR]
#   WRITERS="3ds lw" RUNS=1 SMALL=2000 LARGE=8000 bench/writer_chain_growth.sh build/release
# CPUS="6,7" pins every run (taskset); a run stops after LIMIT seconds
# (default 120) and its row says so. The time includes reading the .3ds
# file, which every writer shares: see the "stl-binary" row.
set -eu
. "$(dirname "$0")/bench_common.sh"

small="${SMALL:-4000}"
large="${LARGE:-16000}"
limit="${LIMIT:-120}"
cpus="${CPUS:-}"

# label and the writer's arguments, one writer a line
writers_table() {
  cat <<'EOF'
3ds -o=3ds
lw -o=lw
xof-text -o=xof -out-xof-binary-output=off
xof-binary -o=xof -out-xof-binary-output=on
vrml1 -o=vrml -out-vrml-file-version=1
vrml2 -o=vrml -out-vrml-file-version=2
flt -o=flt
rw -o=rw
wave -o=wave
stl-ascii -o=stl -out-stl-binary-output=off
stl-binary -o=stl -out-stl-binary-output=on
slp -o=slp
soft -o=soft
lm_bdf -o=lm_bdf
EOF
}
wanted="${WRITERS:-$(writers_table | cut -d' ' -f1 | tr '\n' ' ')}"

pin() { if [ -n "$cpus" ]; then taskset -c "$cpus" "$@"; else "$@"; fi; }

time_one() {  # input, arguments...: prints "wall cpu bytes", each time the best of $runs runs, or why it failed
  input="$1"
  shift
  best_wall=""
  best_cpu=""
  bytes=0
  i=0
  while [ "$i" -lt "$runs" ]; do
    rm -rf out && mkdir out
    status=0
    pin /usr/bin/time -v timeout "$limit" "$vx" -quiet=on -od=out "$@" "$input" >/dev/null 2>time.txt || status=$?
    if [ "$status" -ne 0 ]; then
      [ "$status" -eq 124 ] && echo "over-${limit}s" || echo "status-$status"
      rm -rf out
      return
    fi
    wall="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.txt | awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')"
    cpu="$(sed -n 's/.*User time (seconds): //p; s/.*System time (seconds): //p' time.txt | awk '{ s += $1 } END { print s }')"
    bytes="$(du -sb out | cut -f1)"
    best_wall="$(echo "$best_wall $wall" | awk '{ if (NF == 1 || $2 < $1) print $NF; else print $1 }')"
    best_cpu="$(echo "$best_cpu $cpu" | awk '{ if (NF == 1 || $2 < $1) print $NF; else print $1 }')"
    i=$((i + 1))
  done
  rm -rf out
  echo "$best_wall $best_cpu $bytes"
}

for n in "$small" "$large"; do
  [ -f "chain$n.3ds" ] || /usr/bin/python3 "$here/../tests/fixtures/make_3ds_files.py" --chain "$n" "chain$n.3ds"
  [ -f "flat$n.3ds" ] || /usr/bin/python3 "$here/../tests/fixtures/make_3ds_files.py" --flat "$n" "flat$n.3ds"
done

echo "seconds: wall / cpu; ratios of cpu seconds"
printf '%-11s %11s %11s %11s %11s %12s %12s %7s %7s\n' writer "chain$small" "flat$small" "chain$large" "flat$large" \
  "bytes chain" "bytes flat" "growth" "c/flat"
writers_table | while read -r label args; do
  case " $wanted " in *" $label "*) ;; *) continue ;; esac
  # shellcheck disable=SC2086 # the writer's arguments are words
  cs="$(time_one "chain$small.3ds" $args)"
  # shellcheck disable=SC2086
  fs="$(time_one "flat$small.3ds" $args)"
  # shellcheck disable=SC2086
  cl="$(time_one "chain$large.3ds" $args)"
  # shellcheck disable=SC2086
  fl="$(time_one "flat$large.3ds" $args)"
  echo "$label|$cs|$fs|$cl|$fl" | awk -F'|' '
    function num(s) { return s ~ /^[0-9.]+$/ }
    function shown(s, parts) { split(s, parts, " "); return num(parts[2]) ? parts[1] "/" parts[2] : parts[1] }
    {
      split($2, cs, " "); split($3, fs, " "); split($4, cl, " "); split($5, fl, " ")
      growth = "-"; ratio = "-"; verdict = "SLOW"
      if (num(cs[2]) && num(fs[2]) && num(cl[2]) && num(fl[2]) && cs[2] > 0 && fs[2] > 0 && fl[2] > 0) {
        g = cl[2] / cs[2]; if (fl[2] / fs[2] > g) g = fl[2] / fs[2]
        r = cl[2] / fl[2]
        growth = sprintf("%.2fx", g); ratio = sprintf("%.2fx", r)
        verdict = (g > 4.5 || r > 1.5) ? "SLOW" : ""
      }
      printf "%-11s %11s %11s %11s %11s %12s %12s %7s %7s %s\n", $1, shown($2), shown($3), shown($4), shown($5), \
        cl[3], fl[3], growth, ratio, verdict
    }'
done
