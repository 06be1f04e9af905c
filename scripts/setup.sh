#!/usr/bin/env bash
# setup.sh [--main-job]: installs the Debian packages the build, the tests
# and the main job need; with --main-job only those that building and
# running kphost needs (GCC, CMake, Ninja and the libraries the build links).
# Only missing packages are installed; apt's lists are refreshed once.
set -euo pipefail

MAIN_JOB_PACKAGES=(
  build-essential cmake ninja-build ccache
  libsnmp-dev libssl-dev libfreetype-dev libjpeg62-turbo-dev libxml2-dev
)
# The tests' outside programs: snmpd and snmp (Net-SNMP's agent and tools),
# python3 (the job-header scrambling cross-checks, and its configparser as a
# second reader of the favorites export files), ghostscript (PCL XL
# streams that calibrate the test-side reader, and the pages of the
# PostScript jobs of kphost print --core ps), libjpeg-turbo-progs (djpeg,
# a second decoder of the JPEG blocks in those streams), and the DejaVu
# fonts that the engine's TrueType font tests read; libgs-dev, the Ghostscript
# library the render benchmark runs in process as the peer it compares with;
# python3-fonttools with the DejaVu and Liberation fonts, the independent
# reader of the fonts the render plug-in downloads; liblcms2-dev and
# liblcms2-utils (transicc), the independent colour management the render
# plug-in's colour transforms are compared with; imagemagick, netpbm and
# python3-pil, which write the .bmp fixtures of the stand-in GDI and decode
# their reference pixels (compat/testdata/bmp/make_fixtures.sh); libpng-dev,
# which decodes the pages Ghostscript renders of the watermark drawing's
# PostScript; libxml2-utils (xmllint), which validates the render plug-in's
# job tickets against their schema (render/job/testdata/qpif_ticket.rng).
PACKAGES=(
  "${MAIN_JOB_PACKAGES[@]}" pkg-config
  clang lld libclang-rt-14-dev libfuzzer-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  snmpd snmp
  ghostscript libgs-dev libjpeg-turbo-progs python3 fonts-dejavu-core python3-fonttools fonts-liberation2
  liblcms2-dev liblcms2-utils
  imagemagick netpbm python3-pil libpng-dev
  libxml2-utils
  icu-devtools
  netbase locales
)
# The C library locales that the time-stamp tests format dates in (the
# stand-in users' locales); generated from the locales package's sources.
LOCALES=(de_DE en_US)

case "${1:-}" in
  "") ;;
  --main-job) PACKAGES=("${MAIN_JOB_PACKAGES[@]}"); LOCALES=() ;;
  *) echo "setup.sh: unknown option $1 (usage: setup.sh [--main-job])" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  echo "installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

for l in "${LOCALES[@]}"; do
  if ! locale -a 2>/dev/null | grep -qx "${l}.utf8"; then
    SUDO=""
    if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
    echo "generating the locale ${l}.UTF-8"
    $SUDO localedef -i "$l" -f UTF-8 "${l}.UTF-8"
  fi
done
