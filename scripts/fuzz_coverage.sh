#!/bin/bash
# Line coverage of the readers by the fuzz corpora: builds the corpus
# replays with clang's source coverage (VX_FUZZ_COVERAGE) in BUILD_DIR,
# replays through each harness its seeds (tests/fuzz/corpus/<h>) and the
# corpus the fuzzer grew (FUZZ_BUILD_DIR/corpus/<h>, when there is one),
# and prints per harness the line coverage of the importers' and exporters'
# sources that it reached.
#
#   fuzz_coverage.sh BUILD_DIR FUZZ_BUILD_DIR [JOBS] [HARNESS...]
#
# Reports stay in BUILD_DIR/coverage/<h>.txt (per file) and <h>.lines.txt
# (every line with its count), for a look at what was never reached.
set -eu
build="${1:?usage: fuzz_coverage.sh BUILD_DIR FUZZ_BUILD_DIR [JOBS] [HARNESS...]}"
fuzz_build="${2:?usage: fuzz_coverage.sh BUILD_DIR FUZZ_BUILD_DIR [JOBS] [HARNESS...]}"
jobs="${3:-2}"
shift $(($# < 3 ? $# : 3))
root="$(cd "$(dirname "$0")/.." && pwd)"

# Debian's llvm names its tools with the version where no default exists.
tool() {
  for name in "$1" "$1-14" "$1-15" "$1-16"; do
    if command -v "$name" >/dev/null 2>&1; then
      echo "$name"
      return
    fi
  done
  echo "fuzz_coverage: $1 not found (install llvm)" >&2
  exit 1
}
profdata="$(tool llvm-profdata)"
cov="$(tool llvm-cov)"

cmake -G Ninja -S "$root" -B "$build" -Wno-dev -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE= -DVX_FUZZ_COVERAGE=ON -DVX_TESTS=OFF -DVX_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target vx_fuzz_replays
build="$(cd "$build" && pwd)"

exe="$build/fuzz-replay/fuzz_replay"
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  mapfile -t harnesses < <("$exe" --list)
fi

mkdir -p "$build/coverage"
# Only the translator's own sources are reported; the toolkit below it is
# reached by every harness alike.
ignore='^('"$root"'/(toolkit|tests)/|/usr/)'
for h in "${harnesses[@]}"; do
  inputs=("$root/tests/fuzz/corpus/$h")
  [ -d "$fuzz_build/corpus/$h" ] && [ -n "$(ls -A "$fuzz_build/corpus/$h")" ] && inputs+=("$fuzz_build/corpus/$h")
  rm -f "$build/coverage/$h".*.profraw
  LLVM_PROFILE_FILE="$build/coverage/$h.%p.profraw" "$exe" "$h" "${inputs[@]}" >"$build/coverage/$h.replay.log" 2>&1 || {
    echo "fuzz_coverage: the replay of $h failed; see $build/coverage/$h.replay.log" >&2
    exit 1
  }
  "$profdata" merge -sparse "$build/coverage/$h".*.profraw -o "$build/coverage/$h.profdata"
  "$cov" report "$exe" -instr-profile="$build/coverage/$h.profdata" -ignore-filename-regex="$ignore" \
    >"$build/coverage/$h.txt"
  "$cov" show "$exe" -instr-profile="$build/coverage/$h.profdata" -ignore-filename-regex="$ignore" \
    >"$build/coverage/$h.lines.txt"
  count=$(tail -1 "$build/coverage/$h.replay.log" | sed -n 's/replay: \([0-9]*\) inputs.*/\1/p')
  echo
  echo "== $h: ${count:-?} inputs; lines of the importers and exporters it reached"
  # llvm-cov names the files from their common folder (translator/) and
  # gives per file: regions, functions, lines, branches (count, missed,
  # cover). Files of readers the harness never entered are left out.
  awk 'NR > 2 && $1 ~ /^(importers|exporters)\// && $9 < $8 {
      printf "  %-44s %6d lines %6d missed %8s\n", $1, $8, $9, $10
      lines += $8; missed += $9
    } END { if (lines) printf "  %-44s %6d lines %6d missed %7.2f%%\n", "together", lines, missed,
                              100 * (lines - missed) / lines }' "$build/coverage/$h.txt"
done
