#!/usr/bin/env bash
# The long session at full length: 300 rounds (or ROUNDS) in the real window,
# headless, in the Release build and under the sanitizers (LeakSanitizer
# included). Run scripts/test.sh first to have both builds.
#   scripts/long_session.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-300}
for build in build build-sanitize; do
  echo "== $build"
  QUILLANE_SESSION_ROUNDS=$rounds ASAN_OPTIONS=detect_leaks=1 \
    "$build/bin/window_tests" --gtest_filter='LongSessionTest.*'
done
