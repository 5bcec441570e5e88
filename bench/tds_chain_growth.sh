#!/bin/sh
# 3D Studio key-framer hierarchies: N one-triangle meshes whose nodes form
# one parent chain N levels deep, against the same nodes without parents,
# translated to binary STL. Prints wall and CPU (user + system) seconds
# and peak memory of each, the best of RUNS runs (default 3), and how many
# times the chain's wall time is the flat one's: with attaching costing
# the same under a chain as at the top, it stays near 1. Then, one run
# each, the chain of DEEP nodes (default 32,800, deeper than a 16-bit
# depth) through every writer in FORMATS, on a 1 MB stack.
#   bench/tds_chain_growth.sh BUILD_DIR [WORK_DIR]
#   SIZES="5000 10000" RUNS=1 FORMATS="stl wave" bench/tds_chain_growth.sh build/release
# Every writer at 4,000 and 16,000 nodes, chained and flat: writer_chain_growth.sh.
set -eu
. "$(dirname "$0")/bench_common.sh"

sizes="${SIZES:-5000 10000 20000 33000}"
deep="${DEEP:-32800}"
formats="${FORMATS-stl wave 3ds xof vrml lw flt soft lm_bdf slp rw}"

run() {  # file: prints "wall cpu kilobytes", each the best of $runs runs, or why and when it failed
  best_wall=""
  best_cpu=""
  peak=0
  i=0
  while [ "$i" -lt "$runs" ]; do
    failed=""
    /usr/bin/time -v "$vx" -quiet=on -o=stl -out-stl-binary-output=on -od=out "$1" >/dev/null 2>time.txt ||
      failed="$(sed -n 's/.*Exit status: //p; s/.*Command terminated by signal /signal-/p' time.txt | head -1)"
    wall="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.txt | awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')"
    user="$(sed -n 's/.*User time (seconds): //p' time.txt)"
    system="$(sed -n 's/.*System time (seconds): //p' time.txt)"
    cpu="$(echo "$user $system" | awk '{ print $1 + $2 }')"
    if [ -n "$failed" ]; then
      echo "failed $failed after $wall s wall, $cpu s cpu"
      return
    fi
    kb="$(sed -n 's/.*Maximum resident set size (kbytes): //p' time.txt)"
    best_wall="$(echo "$best_wall $wall" | awk '{ if (NF == 1 || $2 < $1) print $NF; else print $1 }')"
    best_cpu="$(echo "$best_cpu $cpu" | awk '{ if (NF == 1 || $2 < $1) print $NF; else print $1 }')"
    [ "$kb" -gt "$peak" ] && peak="$kb"
    i=$((i + 1))
  done
  echo "$best_wall $best_cpu $peak"
}

echo "nodes   chain wall s  cpu s      KB   flat wall s  cpu s      KB   chain / flat"
for n in $sizes; do
  [ -f "chain$n.3ds" ] || /usr/bin/python3 "$here/../tests/fixtures/make_3ds_files.py" --chain "$n" "chain$n.3ds"
  [ -f "flat$n.3ds" ] || /usr/bin/python3 "$here/../tests/fixtures/make_3ds_files.py" --flat "$n" "flat$n.3ds"
  chain="$(run "chain$n.3ds")"
  flat="$(run "flat$n.3ds")"
  case "$chain" in failed*)
    echo "$n $flat" | awk '{ printf "%6d %29s %12.2f %6.2f %8d\n", $1, "-", $2, $3, $4 }'
    echo "        the chain $chain"
    continue
    ;;
  esac
  echo "$n $chain $flat" | awk '{ printf "%6d %12.2f %6.2f %8d %12.2f %6.2f %8d %10.2fx\n", $1, $2, $3, $4, $5, $6, $7, $2 / $5 }'
done

[ -n "$formats" ] || exit 0
echo
echo "A chain of $deep nodes, on a 1 MB stack:"
[ -f "chain$deep.3ds" ] || /usr/bin/python3 "$here/../tests/fixtures/make_3ds_files.py" --chain "$deep" "chain$deep.3ds"
for format in $formats; do
  rm -rf deep && mkdir deep
  status=0
  /usr/bin/time -v prlimit --stack=1048576 "$vx" -quiet=on -o="$format" -od=deep "chain$deep.3ds" >/dev/null 2>time.txt ||
    status=$?
  wall="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.txt | awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')"
  cpu="$(sed -n 's/.*User time (seconds): //p; s/.*System time (seconds): //p' time.txt | awk '{ s += $1 } END { print s }')"
  kb="$(sed -n 's/.*Maximum resident set size (kbytes): //p' time.txt)"
  signal="$(sed -n 's/.*Command terminated by signal //p' time.txt)"
  bytes="$(du -sb deep | cut -f1)"
  echo "$format $wall $cpu $kb $bytes ${signal:+signal-}${signal:-$status}" |
    awk '{ printf "  %-7s %8.2f s wall %8.2f s cpu %8d KB %12d bytes written, status %s\n", $1, $2, $3, $4, $5, $6 }'
done
rm -rf deep
