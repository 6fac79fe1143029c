#!/usr/bin/env bash
# Installs the Debian packages ZANTRO builds and tests with. Safe to run again:
# packages already present are left alone and nothing is fetched.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  flex byacc
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest
  coinor-libclp-dev coinor-libcbc-dev coinor-libcgl-dev coinor-libosi-dev
  coinor-libcoinutils-dev coinor-libipopt-dev
  libmumps-seq-dev libmetis-dev liblapack-dev libblas-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
