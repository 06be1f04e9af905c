#!/usr/bin/env bash
# Sets up the machine, builds, and runs the main job of kphost.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh
bash scripts/build.sh build
exec build/host/kphost demo --root "${KP_SYSTEM_ROOT:-$here/build/system}" --data "$here/data" "$@"
