#!/usr/bin/env bash
# fuzz.sh <build tree>: a short run of every fuzz target the tree holds
# (<tree>/fuzz/fuzz_*), several at once. Run from anywhere; the seeds are
# read from this checkout's fuzz/corpus/.
#
# For the target fuzz_x:
#   <tree>/corpus/fuzz_x/    the corpus it grows, kept from run to run;
#   <tree>/fuzz-artifacts/fuzz_x-*  the input of a failure;
#   fuzz/corpus/fuzz_x/      its seeds (read only), when present;
#   fuzz/corpus/fuzz_x.options  more libFuzzer flags, when present: flags
#                            separated by blanks or line breaks, '#' to the
#                            end of a line is a comment. A target whose input
#                            may be long names its -max_len there (libFuzzer
#                            otherwise guesses it from the longest seed).
#
# KP_FUZZ_SECONDS  seconds each target runs (default 3);
# KP_FUZZ_JOBS     targets run at once (default: the number of processors).
# The targets get KP_SOURCE_DIR, this checkout's top folder.
# Each target's output is printed in one piece when it ends: its last
# statistics when it passed, all of it when it failed. The script fails when
# any target fails (a crash, a failed check, a leak, a slow input) or when
# none was built.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: fuzz.sh <build tree>" >&2
  exit 2
fi
tree=$(cd "$1" && pwd)
# Targets that read the sample model find the source tree here.
export KP_SOURCE_DIR="$here"
seconds=${KP_FUZZ_SECONDS:-3}
jobs=${KP_FUZZ_JOBS:-$(nproc)}
((jobs >= 1)) || jobs=1
mkdir -p "$tree/fuzz-artifacts"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Runs one target; its output goes to $logs/<name>.log.
run_target() {
  local target=$1 name
  name=$(basename "$target")
  local corpus="$tree/corpus/$name" seeds=() flags=() line words
  mkdir -p "$corpus"
  [ -d "$here/fuzz/corpus/$name" ] && seeds=("$here/fuzz/corpus/$name")
  if [ -f "$here/fuzz/corpus/$name.options" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
      read -r -a words <<< "${line%%#*}"
      flags+=("${words[@]}")
    done < "$here/fuzz/corpus/$name.options"
  fi
  echo "-- $name ${flags[*]}"
  # One process per target (no -jobs/-fork): the processes are counted here.
  "$target" -max_total_time="$seconds" -print_final_stats=0 -artifact_prefix="$tree/fuzz-artifacts/$name-" \
    "${flags[@]}" "$corpus" "${seeds[@]}"
}

declare -A names=()  # pid -> target name
failed=()
ran=0

# Waits for one target to end and prints its output.
reap() {
  local pid status=0
  wait -n -p pid || status=$?
  local name=${names[$pid]}
  unset "names[$pid]"
  if ((status == 0)); then
    head -n 1 "$logs/$name.log"
    grep -E '^(#[0-9]+[[:space:]]|Done )' "$logs/$name.log" | tail -n 2 || true
  else
    cat "$logs/$name.log"
    echo "-- $name failed (exit status $status)"
    failed+=("$name")
  fi
}

for target in "$tree"/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target")
  while ((${#names[@]} >= jobs)); do reap; done
  run_target "$target" > "$logs/$name.log" 2>&1 &
  names[$!]=$name
  ran=$((ran + 1))
done
while ((${#names[@]} > 0)); do reap; done

if ((ran == 0)); then
  echo "no fuzz target was built in $tree" >&2
  exit 1
fi
if ((${#failed[@]})); then
  echo "fuzz targets failed: ${failed[*]}" >&2
  exit 1
fi
echo "$ran fuzz targets ran ${seconds}s each, $jobs at a time"
