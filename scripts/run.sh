#!/usr/bin/env bash
# The main job: installs what building kphost needs (when missing), builds
# kphost in build/ with what it loads at run time (the stand-in platform, the
# user-interface and render plug-ins, the language monitor) and no test
# program or benchmark, then prints the sample page on a printer DC through
# the plug-ins into
# build/kphost-print.prn (KP_PRINT_OUT names another file) and lists the job,
# with the arguments given (e.g. --set FEATURE=OPTION, --pages N).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
echo "run.sh: setting up, building kphost in build/ (a first build: about 14 minutes on 2 cores), then running kphost print"
bash scripts/setup.sh --main-job
bash scripts/build.sh build -DKP_TESTS=OFF -DKP_BENCH=OFF -- kphost
exec build/host/kphost print --root "${KP_SYSTEM_ROOT:-$here/build/system}" --data "$here/data" --out "${KP_PRINT_OUT:-$here/build/kphost-print.prn}" --show "$@"
