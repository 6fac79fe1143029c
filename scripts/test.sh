#!/usr/bin/env bash
# Installs what is missing, builds ZANTRO and runs the whole test suite, then the fuzzer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)"
bash "$root/scripts/fuzz.sh" "${ZAN_FUZZ_SECONDS:-60}"
