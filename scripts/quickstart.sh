#!/usr/bin/env bash
# Installs what is missing, builds the optimised ZANTRO program (the program alone: the test
# suite is built by scripts/test.sh) and solves a bundled example model, by default
# examples/lp.zan; another example's file name may be given instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" optimised zantro
run="$root/build/example-run"
mkdir -p "$run"
cd "$run"
"$root/build/src/frontend/zantro" "$root/examples/${1:-lp.zan}"
