#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviourSanitizer, and runs each for SECONDS (default 30):
#   scripts/fuzz.sh [SECONDS]
# Each target keeps its corpus in build-fuzz/corpus/TARGET; a crash leaves
# its input in build-fuzz/crashes/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}

bash scripts/setup.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLANE_FUZZ=ON \
  -DQUILLANE_SANITIZE=ON -DBUILD_TESTING=OFF -DQUILLANE_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_load_picture fuzz_velarix fuzz_numbers

mkdir -p build-fuzz/crashes
status=0
for target in fuzz_load_picture fuzz_velarix fuzz_numbers; do
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  seeds=()
  [ "$target" = fuzz_load_picture ] && seeds=(tests/data/formats tests/fuzz/regressions)
  echo "== $target for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 build-fuzz/bin/$target "$corpus" "${seeds[@]}" \
      -max_total_time="$seconds" -timeout=30 -rss_limit_mb=6144 -max_len=1048576 \
      -artifact_prefix=build-fuzz/crashes/"$target"- -print_final_stats=1 2>build-fuzz/$target.log; then
    status=1
    tail -40 build-fuzz/$target.log
  fi
  grep -E '^stat::number_of_executed_units|^stat::new_units_added' build-fuzz/$target.log || true
done
exit $status
