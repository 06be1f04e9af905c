#!/usr/bin/env bash
# Sets up the machine, builds everything and passes every test, in three
# trees:
#   build-asan     clang: every test under AddressSanitizer and
#                  UndefinedBehaviorSanitizer, and a short run of each fuzz
#                  target (the libraries carry libFuzzer's coverage), the
#                  targets side by side (scripts/fuzz.sh: seeds in
#                  fuzz/corpus/<target>/, a target's own libFuzzer flags such
#                  as -max_len in fuzz/corpus/<target>.options);
#   build-tsan     clang: every test of the threaded libraries (the monitor's
#                  status, port and query tests, devquery's sessions) under
#                  ThreadSanitizer;
#   build-release  GCC, -O3: every target but the tests (the main job is
#                  built with GCC); the benchmarks, each run once.
# With CI set (CI sets CI=true), a test whose outside program (snmpd,
# python3, ...) is missing or does not work fails instead of skipping.
#
# KP_TEST_NORMAL=1 also builds and tests the plain optimised tree (build/).
# KP_FUZZ_SECONDS: seconds per fuzz target (default 3); the fuzz step runs as
# many targets at once as there are processors.
# KP_TSAN_PROGRAMS: the test programs run under ThreadSanitizer.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh

jobs=$(nproc)
fuzz_seconds=${KP_FUZZ_SECONDS:-3}
tsan_programs=${KP_TSAN_PROGRAMS:-jobmon_status_tests jobmon_port_tests jobmon_query_tests devquery_session_tests}

# Wall-clock seconds of each step, printed again at the end.
timings=()
step_start=0
step() {
  step_end
  step_name=$1
  step_start=$SECONDS
  echo "== $step_name"
}
step_end() {
  if ((step_start)); then timings+=("$(printf '%5ds  %s' $((SECONDS - step_start)) "$step_name")"); fi
  step_start=0
}
SECONDS=1

# Both sanitizer trees: clang, line tables only (enough for the sanitizers'
# stack traces), lld, precompiled standard headers, and the test programs'
# own sources unoptimised (the code under test keeps -O2).
clang_tree=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG"
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
  -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld
  -DKP_PCH=ON -DKP_TESTS_O0=ON -DKP_BENCH=OFF)

if [ "${KP_TEST_NORMAL:-0}" = 1 ]; then
  step "build (plain optimised tree)"
  bash scripts/build.sh build
  step "tests (plain optimised tree)"
  (cd build && ctest -j"$jobs" --output-on-failure --timeout 300 --no-tests=error)
fi

step "build: AddressSanitizer, UndefinedBehaviorSanitizer and the fuzz targets"
bash scripts/build.sh build-asan "${clang_tree[@]}" -DKP_SANITIZE=ON -DKP_FUZZ=ON

step "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest -j"$jobs" --output-on-failure --timeout 600 --no-tests=error)

step "fuzz targets (${fuzz_seconds}s each, $jobs at once)"
KP_FUZZ_SECONDS=$fuzz_seconds KP_FUZZ_JOBS=$jobs bash scripts/fuzz.sh build-asan

step "build: ThreadSanitizer (the threaded libraries' tests)"
read -r -a tsan_targets <<< "$tsan_programs"
bash scripts/build.sh build-tsan "${clang_tree[@]}" -DKP_TSAN=ON -- "${tsan_targets[@]}"

step "tests under ThreadSanitizer"
# Every test of those programs, selected by the label each test carries;
# a selection that matches no test fails.
tsan_labels="^($(printf '%s|' "${tsan_targets[@]}" | sed 's/|$//'))\$"
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest -j"$jobs" --output-on-failure --timeout 600 --no-tests=error -L "$tsan_labels")

# Every target but the tests: the main job builds kphost and what it loads
# with GCC, so GCC's warnings (errors here) are checked on all of it.
step "build: deliverables, kphost and benchmarks (GCC, Release)"
bash scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DKP_TESTS=OFF -DKP_BENCH=ON -DKP_PCH=ON

step "benchmarks (each once)"
ran=0
for bench in build-release/bench/bench_*; do
  [ -x "$bench" ] || continue
  echo "-- $(basename "$bench")"
  out="build-release/$(basename "$bench").out"
  KP_SOURCE_DIR="$here" "$bench" --benchmark_min_time=0.001 > "$out"
  count=$(grep -c '^BM_' "$out" || true)
  echo "   $count benchmarks run"
  if ((count == 0)); then
    echo "$(basename "$bench") ran no benchmark" >&2
    exit 1
  fi
  ran=$((ran + 1))
done
if ((ran == 0)); then
  echo "no benchmark was built" >&2
  exit 1
fi
step_end

echo "== time per step"
printf '%s\n' "${timings[@]}"
echo "all tests passed"
