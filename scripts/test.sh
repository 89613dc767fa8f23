#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: in a
# Release build with warnings as errors, and in a build with
# AddressSanitizer and UndefinedBehaviourSanitizer. In between, each fuzz
# target runs for 30 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUILLANE_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# Every fuzz target for a short while, so that they keep building and running.
bash scripts/fuzz.sh 30

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUILLANE_WERROR=ON \
      -DQUILLANE_SANITIZE=ON -DQUILLANE_BENCHMARKS=OFF
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
