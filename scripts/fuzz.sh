#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for FUZZ_SECONDS (default 60), all at once.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     (FUZZ_BUILD: the build folder, build-fuzz by default)
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-${FUZZ_SECONDS:-60}}
shift || true
BUILD=${FUZZ_BUILD:-build-fuzz}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in fuzz/fuzz_*.cpp; do targets+=("$(basename "$t" .cpp)"); done
fi
CC=clang CXX=clang++ cmake -S . -B $BUILD -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVED4_FUZZ=ON \
  -DVED4_BUILD_TESTS=OFF -DVED4_BUILD_BENCH=OFF >/dev/null
# Only the fuzz targets and what they link: the program and the tools are not fuzzed.
cmake --build $BUILD -j "${JOBS:-4}" --target "${targets[@]}"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:suppressions=$PWD/scripts/ubsan-suppressions.txt}
pids=()
for t in "${targets[@]}"; do
  corpus=$BUILD/corpus/$t
  mkdir -p "$corpus" "$BUILD/crashes/$t"
  seeds=fuzz/seeds/${t#fuzz_}
  [ -d "$seeds" ] || seeds=""
  "$BUILD/fuzz/$t" -max_total_time="$SECONDS_EACH" -print_final_stats=1 -artifact_prefix="$BUILD/crashes/$t/" \
    "$corpus" $seeds >"$BUILD/$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then result=clean; else result=FOUND; status=1; fi
  # The last count is the fuzzer's own: a target that forks (the voice's trial) leaves its
  # children's lines in the log too, and their faults in crashes/ (the parent's status decides).
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$BUILD/$t.log" | grep -o '[0-9]*$' | tail -1 || echo "?")
  echo "$t: $result, $runs executions (log $BUILD/$t.log)"
done
exit $status
