#!/usr/bin/env bash
# Builds the front-end fuzz target with clang's libFuzzer (address and undefined-behaviour
# sanitizers) and runs it for at most N seconds (default 60) on the project's model files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build="$root/build-fuzz"
san="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize=fuzzer-no-link"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$san" -DCMAKE_CXX_FLAGS="$san" \
  -DZAN_TESTS=OFF -DZAN_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_frontend -j "$(nproc)"

corpus="$build/corpus"
mkdir -p "$corpus"
cp "$root"/tests/models/*.zan "$root"/examples/*.zan "$corpus"/ 2>/dev/null || true
# -close_fd_mask=3 keeps the model messages of every input off the log.
ASAN_OPTIONS=detect_leaks=0 "$build/tests/fuzz/fuzz_frontend" "$corpus" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
  -close_fd_mask=3 -print_final_stats=1 2>&1 | tail -n 12
echo "fuzz: no crash or hang in ${seconds} s"
