#!/usr/bin/env bash
# Builds the fuzz targets and runs each a few seconds on its corpus
# (scripts/fuzz.sh runs them longer by hand), then builds everything under
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests, whose
# summary closes the output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build/test
bash scripts/fuzz.sh --seconds "${ZARVO_FUZZ_SECONDS:-6}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARVO_SANITIZE=ON -DZARVO_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
