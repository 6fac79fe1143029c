#!/usr/bin/env bash
# Configures and builds ZANTRO in build/ (Ninja, tests included).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
cmake -S "$root" -B "$root/build" -G Ninja -DZAN_WERROR=$werror >/dev/null
cmake --build "$root/build" -j "$(nproc)"
