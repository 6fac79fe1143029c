#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (address, leak and undefined-behaviour
# sanitizers) and runs each for at most N seconds (default 60) on the project's own models.
#   scripts/fuzz.sh [seconds] [target...]     targets: fuzz_frontend, fuzz_build, fuzz_solve
#                                             (default all three)
# A finding stops the run with a non-zero status; its input is kept as build-fuzz/crash-*,
# leak-* or timeout-*, and can be replayed with build-fuzz/tests/fuzz/<target> <file> (for
# fuzz_build and fuzz_solve with ZAN_FUZZ_SHOW_MODEL=1 set, which prints the model the bytes
# stand for).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=(fuzz_frontend fuzz_build fuzz_solve); fi
build="$root/build-fuzz"
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi   # as in build.sh: warnings are errors in CI
san="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize=fuzzer-no-link"
# Light optimisation and line tables only: the fuzz build stays small next to the checked one.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Fuzz \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS_FUZZ="-O1 -gline-tables-only $san" \
  -DCMAKE_CXX_FLAGS_FUZZ="-O1 -gline-tables-only $san" \
  -DZAN_TESTS=OFF -DZAN_FUZZ=ON -DZAN_WERROR=$werror >/dev/null
cmake --build "$build" --target "${targets[@]}" -j "$(nproc)"

# The targets run at the same time, one process each: libFuzzer uses one core, so on a machine
# with two or more a target gets as many executions as when it runs alone. A fuzzer still
# running when the script ends (an interrupt: background jobs ignore it) is stopped.
pids=()
# The files every run writes go to a scratch directory below this one, removed on every way out.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zantro-fuzz.XXXXXX")
trap 'if [ ${#pids[@]} -gt 0 ]; then kill "${pids[@]}" 2>/dev/null || true; wait; fi; rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM

for target in "${targets[@]}"; do
  corpus="$build/corpus-$target"
  mkdir -p "$corpus"
  case "$target" in
    # model texts: starts from the project's own models, mutates with the language's words
    fuzz_frontend) seeds=("$root/tests/fuzz/corpus" "$root/tests/models")
                   extra=(-dict="$root/tests/fuzz/zantro.dict" -max_len=4096) ;;
    # bytes that choose a model: starts from the inputs of faults it found (a change of its
    # model writer gives them other models, which are as good a start); fuzz_solve shares them
    *) seeds=("$root/tests/fuzz/corpus-build"); extra=(-max_len=512 -len_control=0) ;;
  esac
  # -close_fd_mask=3 keeps the model messages of every input off the log.
  TMPDIR="$scratch" ASAN_OPTIONS=detect_leaks=1 \
    "$build/tests/fuzz/$target" "$corpus" "${seeds[@]}" "${extra[@]}" \
    -artifact_prefix="$build/" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -close_fd_mask=3 -print_final_stats=1 >"$scratch/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for k in "${!targets[@]}"; do
  target=${targets[$k]}
  status=0
  wait "${pids[$k]}" || status=$?
  echo "== $target"
  if [ "$status" -eq 0 ]; then
    tail -n 12 "$scratch/$target.log"
    echo "fuzz: $target found no crash, hang or leak in ${seconds} s"
  else
    tail -n 60 "$scratch/$target.log"
    echo "fuzz: $target stopped with status $status (its input is kept in $build/)"
    failed=1
  fi
done
exit "$failed"
