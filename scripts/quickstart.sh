#!/usr/bin/env bash
# Installs what is missing, builds ZANTRO and solves the bundled example model.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
run="$root/build/example-run"
mkdir -p "$run"
cd "$run"
"$root/build/src/frontend/zantro" "$root/examples/${1:-lp.zan}"
