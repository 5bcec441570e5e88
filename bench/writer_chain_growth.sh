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

time_one() {  # input, arguments...: prints "wall cpu bytes" of one run, or "failed WHY"
  input="$1"
  shift
  rm -rf out && mkdir out
  status=0
  pin /usr/bin/time -v timeout "$limit" "$vx" -quiet=on -od=out "$@" "$input" >/dev/null 2>time.txt || status=$?
  if [ "$status" -ne 0 ]; then
    [ "$status" -eq 124 ] && echo "failed over-${limit}s" || echo "failed status-$status"
  else
    wall="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.txt | awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')"
    cpu="$(sed -n 's/.*User time (seconds): //p; s/.*System time (seconds): //p' time.txt | awk '{ s += $1 } END { print s }')"
    echo "$wall $cpu $(du -sb out | cut -f1)"
  fi
  rm -rf out
}

for n in "$small" "$large"; do
  [ -f "chain$n.3ds" ] || /usr/bin/python3 "$here/../tests/fixtures/make_3ds_files.py" --chain "$n" "chain$n.3ds"
  [ -f "flat$n.3ds" ] || /usr/bin/python3 "$here/../tests/fixtures/make_3ds_files.py" --flat "$n" "flat$n.3ds"
done

echo "seconds: wall / cpu, each the best of $runs runs; ratios of cpu seconds"
printf '%-11s %11s %11s %11s %11s %12s %12s %7s %7s\n' writer "chain$small" "flat$small" "chain$large" "flat$large" \
  "bytes chain" "bytes flat" "growth" "c/flat"
writers_table | while read -r label args; do
  case " $wanted " in *" $label "*) ;; *) continue ;; esac
  # The four inputs in turn, run after run, so that a busy spell of the
  # machine weighs on all of them alike.
  : >runs.txt
  i=0
  while [ "$i" -lt "$runs" ]; do
    for input in "chain$small" "flat$small" "chain$large" "flat$large"; do
      grep -q "^$input failed" runs.txt && continue
      # shellcheck disable=SC2086 # the writer's arguments are words
      echo "$input $(time_one "$input.3ds" $args)" >>runs.txt
    done
    i=$((i + 1))
  done
  awk -v label="$label" -v small="$small" -v large="$large" '
    $2 == "failed" { failed[$1] = $3; next }
    {
      if (!($1 in wall) || $2 < wall[$1]) wall[$1] = $2
      if (!($1 in cpu) || $3 < cpu[$1]) cpu[$1] = $3
      bytes[$1] = $4
    }
    function shown(k) { return k in failed ? failed[k] : wall[k] "/" cpu[k] }
    END {
      cs = "chain" small; fs = "flat" small; cl = "chain" large; fl = "flat" large
      growth = "-"; ratio = "-"; verdict = "SLOW"
      if (!(cs in failed) && !(fs in failed) && !(cl in failed) && !(fl in failed) && cpu[cs] > 0 && cpu[fs] > 0 && cpu[fl] > 0) {
        g = cpu[cl] / cpu[cs]; if (cpu[fl] / cpu[fs] > g) g = cpu[fl] / cpu[fs]
        r = cpu[cl] / cpu[fl]
        growth = sprintf("%.2fx", g); ratio = sprintf("%.2fx", r)
        verdict = (g > 4.5 || r > 1.5) ? "SLOW" : ""
      }
      printf "%-11s %11s %11s %11s %11s %12s %12s %7s %7s %s\n", label, shown(cs), shown(fs), shown(cl), shown(fl), \
        bytes[cl], bytes[fl], growth, ratio, verdict
    }' runs.txt
done
