#!/bin/bash
# Runs the fuzz harnesses of a fuzz build (make fuzz) one after another,
# each for SECONDS of its own, and prints per harness the executions, the
# coverage reached and the findings.
#
#   fuzz.sh BUILD_DIR SECONDS [HARNESS...]     (default: every harness built)
#
# Per harness <h>: the fuzzer grows its working corpus in BUILD_DIR/corpus/<h>
# (kept from run to run) from the seeds in tests/fuzz/corpus/<h>, uses
# tests/fuzz/harnesses/fuzz_<h>.dict when there is one, and saves each input
# that crashes, leaks, hangs (over 10 s) or needs more than 2 GiB to
# BUILD_DIR/findings/<h>/. After a finding the fuzzer starts again until the
# harness's time is used up. Its output is in BUILD_DIR/logs/<h>.log.
# The exit status is 1 when anything was found.
set -u
build="${1:?usage: fuzz.sh BUILD_DIR SECONDS [HARNESS...]}"
seconds="${2:?usage: fuzz.sh BUILD_DIR SECONDS [HARNESS...]}"
shift 2
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$build" && pwd)"

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for exe in "$build"/fuzzers/fuzz_*; do
    [ -x "$exe" ] && harnesses+=("${exe##*/fuzz_}")
  done
fi
if [ ${#harnesses[@]} -eq 0 ]; then
  echo "fuzz: no harnesses in $build/fuzzers" >&2
  exit 1
fi

# CPU seconds (user + system) of the finished children of this shell;
# `times` runs in this shell, not in a command substitution's.
cpu_file="$(mktemp)"
trap 'rm -f "$cpu_file" "$cpu_file.sum"' EXIT
child_cpu() {
  times >"$cpu_file"
  sed -n 2p "$cpu_file" | awk '{
    t = 0
    for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); t += p[1] * 60 + p[2] }
    printf "%.0f\n", t }' >"$cpu_file.sum"
}

summary=()
any_found=0
for h in "${harnesses[@]}"; do
  exe="$build/fuzzers/fuzz_$h"
  if [ ! -x "$exe" ]; then
    echo "fuzz: no harness $h ($exe)" >&2
    exit 1
  fi
  corpus="$build/corpus/$h"
  findings="$build/findings/$h"
  log="$build/logs/$h.log"
  mkdir -p "$corpus" "$findings" "$build/logs"
  : >"$log"
  seeds=()
  [ -d "$root/tests/fuzz/corpus/$h" ] && seeds=("$root/tests/fuzz/corpus/$h")
  dict=()
  [ -f "$root/tests/fuzz/harnesses/fuzz_$h.dict" ] && dict=("-dict=$root/tests/fuzz/harnesses/fuzz_$h.dict")
  stamp="$build/logs/$h.start"
  touch "$stamp"
  before=$(find "$findings" -type f | wc -l)
  child_cpu
  cpu_before=$(cat "$cpu_file.sum")
  echo "== fuzz_$h: $seconds s (log: $log)"
  start=$(date +%s)
  while :; do
    left=$((seconds - ($(date +%s) - start)))
    [ "$left" -le 0 ] && break
    run_start=$(date +%s)
    # Reports of the inputs (vx's own messages) are not shown: stdout and
    # stderr of the harness are closed; libFuzzer's own lines still come.
    "$exe" -max_total_time="$left" -rss_limit_mb=2048 -timeout=10 -close_fd_mask=3 -print_final_stats=1 \
      -artifact_prefix="$findings/" "${dict[@]}" "$corpus" "${seeds[@]}" >>"$log" 2>&1
    status=$?
    [ $status -eq 0 ] && break
    # A fault: keep going with what time is left, unless the fuzzer cannot
    # even start.
    if [ $(($(date +%s) - run_start)) -lt 2 ] && ! grep -q "^==.*ERROR\|^SUMMARY\|Test unit written" "$log"; then
      echo "fuzz: fuzz_$h did not start; see $log" >&2
      tail -5 "$log" >&2
      exit 1
    fi
  done
  wall=$(($(date +%s) - start))
  child_cpu
  cpu=$(($(cat "$cpu_file.sum") - cpu_before))
  execs=$(awk '/stat::number_of_executed_units/ { n += $2 } END { print n + 0 }' "$log")
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1)
  cov=$(echo "$last" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
  ft=$(echo "$last" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
  rss=$(awk '/stat::peak_rss_mb/ { if ($2 > m) m = $2 } END { print m + 0 }' "$log")
  units=$(find "$corpus" -type f | wc -l)
  found=$(($(find "$findings" -type f | wc -l) - before))
  [ "$found" -gt 0 ] && any_found=1
  per_second=$((execs / (wall > 0 ? wall : 1)))
  per_cpu_second=$((execs / (cpu > 0 ? cpu : 1)))
  summary+=("$(printf '%-10s %6ss %6ss %11s %8s %8s %7s %7s %7s %6sMB %8s' "$h" "$wall" "$cpu" "$execs" "$per_second" \
    "$per_cpu_second" "${cov:-?}" "${ft:-?}" "$units" "$rss" "$found")")
  if [ "$found" -gt 0 ]; then
    echo "   new findings in $findings:"
    find "$findings" -type f -newer "$stamp" | sort | sed 's/^/     /' | head -20
  fi
done

echo
printf '%-10s %7s %7s %11s %8s %8s %7s %7s %7s %8s %8s\n' harness wall cpu executions exec/s exec/cpu-s edges features \
  corpus "peak rss" findings
for line in "${summary[@]}"; do echo "$line"; done
echo
echo "exec/s counts per second of the run, exec/cpu-s per second of CPU time the fuzzer had (on a busy"
echo "machine the fuzzers share the CPUs). Edges and features are libFuzzer's coverage counters (cov, ft)"
echo "at the end of the run; corpus is the fuzzer's grown corpus in build/fuzz/corpus/<harness>."
if [ $any_found -ne 0 ]; then
  echo "Findings are in $build/findings/<harness>/; replay one with $build/fuzzers/fuzz_<harness> FILE."
  exit 1
fi
echo "No findings."
