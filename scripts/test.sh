#!/usr/bin/env bash
# Installs what is missing, builds the checked configuration (array bounds assertions and the
# undefined-behaviour sanitizer on) and runs the whole test suite in it, then the fuzzer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" checked
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-checked" --output-on-failure -j "$(nproc)"
bash "$root/scripts/fuzz.sh" "${ZAN_FUZZ_SECONDS:-60}"
