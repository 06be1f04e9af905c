#!/usr/bin/env bash
# Sets up the machine, builds everything and passes every test: every test
# under AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of
# each fuzz target.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh

jobs=$(nproc)
fuzz_seconds=${KP_FUZZ_SECONDS:-10}

# One sanitizer build runs every test (and compiles the benchmarks);
# KP_TEST_NORMAL=1 also builds and tests the plain optimised tree.
if [ "${KP_TEST_NORMAL:-0}" = 1 ]; then
  echo "== build"
  bash scripts/build.sh build
  echo "== tests"
  (cd build && ctest -j"$jobs" --output-on-failure --timeout 300)
fi

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
bash scripts/build.sh build-asan -DKP_SANITIZE=ON -DKP_BENCH=ON
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest -j"$jobs" --output-on-failure --timeout 600)

echo "== the poll threads under ThreadSanitizer"
# Only the monitor's status tests are built; one test prints a job while the
# poll threads run and ports open and close.
if [ ! -f build-tsan/build.ninja ]; then
  cmake -S "$here" -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKP_TSAN=ON -DKP_BENCH=OFF
fi
cmake --build build-tsan -j"$jobs" --target jobmon_status_tests
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ./jobmon/jobmon_status_tests --gtest_filter='PollThreadTest.JobPrintedWhilePollingAndPortsOpenAndClose')

echo "== fuzz targets (${fuzz_seconds}s each)"
bash scripts/build.sh build-fuzz -DKP_FUZZ=ON -DKP_TESTS=OFF -DKP_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  echo "-- $name"
  "$target" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$corpus" "${seeds[@]}" 2>&1 | tail -n 2
done
echo "all tests passed"
