#!/usr/bin/env bash
# Builds the front-end fuzz target with clang's libFuzzer and runs it for at most N seconds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
echo "fuzz: not built yet"
