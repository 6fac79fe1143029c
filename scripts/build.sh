#!/usr/bin/env bash
# Configures and builds ZANTRO.
#   scripts/build.sh [optimised] [target...]   optimised program and tests in build/
#   scripts/build.sh checked [target...]       the checked build of the test suite in
#                                              build-checked/ (array bounds assertions and the
#                                              undefined-behaviour sanitizer)
# Without a target everything is built; with targets (zantro, say) only those and what they
# need. With CI=true set, warnings are errors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
case "${1:-optimised}" in
  optimised) dir="$root/build"; type=RelWithDebInfo ;;
  checked) dir="$root/build-checked"; type=Checked ;;
  *) echo "usage: $0 [optimised|checked] [target...]" >&2; exit 1 ;;
esac
shift || true
targets=()
if [ $# -gt 0 ]; then targets=(--target "$@"); fi
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=$type -DZAN_WERROR=$werror >/dev/null
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
