#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the main job need.
# Only missing packages are installed; apt's lists are refreshed once.
set -euo pipefail

# The tests' outside programs: snmpd and snmp (Net-SNMP's agent and tools),
# python3 (the job-header scrambling cross-checks), ghostscript.
PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  clang lld libclang-rt-14-dev libfuzzer-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsnmp-dev snmpd snmp
  libjpeg62-turbo-dev libxml2-dev libssl-dev
  ghostscript python3
  netbase
)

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
