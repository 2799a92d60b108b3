#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz and runs them on the corpora in
# fuzz/corpus/<name>, several at once.
#
#   scripts/fuzz.sh [--seconds N] [--jobs J] [name ...]
#   scripts/fuzz.sh --regressions [name ...]
#
# Each target runs N seconds (default 10) after replaying its whole corpus;
# names are the corpus folders (point_file, automation, ...), all by default.
# New inputs go to build/fuzz/corpus/<name>; a finding is written to
# build/fuzz/findings/<name>/ and makes the script fail. To keep a finding
# as a regression case, copy it into fuzz/corpus/<name>/ once it is mended,
# or into fuzz/regressions/<name>/ when it takes too long for the corpus
# that the test command replays; --regressions replays those, each once.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=10
jobs=4
regressions=0
names=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --regressions) regressions=1; shift ;;
    *) names+=("$1"); shift ;;
  esac
done
if [ ${#names[@]} -eq 0 ]; then
  if [ "$regressions" = 1 ]; then names=($(ls fuzz/regressions)); else names=($(ls fuzz/corpus)); fi
fi

# Absolute paths: the automation target works inside a folder of its own.
build="$PWD/build/fuzz"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVO_FUZZ=ON \
  -DZARVO_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzzers

export ZCOM_REGISTRY="$build/registry"
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1"
# The budgets of the control measure the machine's memory; the fuzzers
# give them less, so a refusal comes before libFuzzer's limits.
export ZARVO_MEMORY_BUDGET_MB="${ZARVO_MEMORY_BUDGET_MB:-512}"
# Every thread of a parallel loop bumps the same coverage counters and
# comparison tables, which makes such a loop in the instrumented build many
# times slower on eight threads than on one; the time bound of a call
# stands for one thread.
export ZARVO_THREADS="${ZARVO_THREADS:-1}"

if [ "$regressions" = 1 ]; then
  for name in "${names[@]}"; do
    "$build/bin/fuzz_$name" -timeout=120 -rss_limit_mb=2560 -malloc_limit_mb=2048 "$PWD/fuzz/regressions/$name"/*
  done
  exit 0
fi

run_one() {
  local name="$1" seconds="$2" build="$3"
  local findings="$build/findings/$name" corpus="$build/corpus/$name"
  mkdir -p "$findings" "$corpus"
  if "$build/bin/fuzz_$name" "$corpus" "$PWD/fuzz/corpus/$name" -max_total_time="$seconds" -timeout=120 \
       -rss_limit_mb=2560 -malloc_limit_mb=2048 -max_len=8192 -artifact_prefix="$findings/" \
       -print_final_stats=1 >"$build/findings/$name.log" 2>&1; then
    echo "$name: $(grep -E '^stat::number_of_executed_units' "$build/findings/$name.log" | awk '{print $2}') runs in ${seconds} s"
  else
    echo "$name: FINDING, see $build/findings/$name.log" >&2
    tail -n 40 "$build/findings/$name.log" >&2
    return 1
  fi
}
export -f run_one
printf '%s\n' "${names[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$build"

