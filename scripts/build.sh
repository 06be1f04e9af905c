#!/usr/bin/env bash
# build.sh DIR [cmake options...] [-- targets...]: configures and builds one
# tree (every target, or only the targets named after --).
# KP_BUILD_JOBS: parallel compile jobs (default: the number of processors).
#
# The options are applied on every run: the tree is configured afresh
# whenever they differ from the ones it was last configured with (so an
# option dropped since then goes back to its default), and configured only
# by the build's own checks when they are the same.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
targets=()
while (($#)); do
  if [ "$1" = -- ]; then
    shift
    targets=("$@")
    break
  fi
  options+=("$1")
  shift
done

# The compiler cache hits across checkouts: paths below the checkout are
# hashed relative to it, and the build folder's own path is not hashed.
# Precompiled headers are cached too (their rules need these sloppinesses).
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

stamp="$dir/kp-configure-options"
wanted=$(printf '%s\n' "$here" "${options[@]}")
if [ ! -f "$dir/build.ninja" ] || [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$wanted" ]; then
  fresh=()
  [ -f "$dir/CMakeCache.txt" ] && fresh=(--fresh)
  cmake "${fresh[@]}" -S "$here" -B "$dir" "${options[@]}"
  printf '%s\n' "$wanted" > "$stamp"
fi
jobs=${KP_BUILD_JOBS:-$(nproc)}
if ((${#targets[@]})); then
  cmake --build "$dir" -j"$jobs" --target "${targets[@]}"
else
  cmake --build "$dir" -j"$jobs"
fi
