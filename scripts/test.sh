#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, the packaging checks
# included (label package: the .deb is made from this pass's build tree);
# then builds and runs the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, without the packaging checks; then runs each
# libFuzzer target for 10 seconds (scripts/fuzz.sh 10, in build-fuzz).
# Each pass ends with CTest's summary; the last line sums both passes and the
# fuzz targets, each of which counts as one test:
#   N passed, N failed
# (", N skipped" follows when tests were skipped). A build that fails counts
# as one failed test. Exits non-zero when anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh || exit 1

passed=0
failed=0
skipped=0

# run_suite DIR [cmake options...]: builds DIR and runs its tests; adds the
# pass's results to the counts.
run_suite() {
  local dir=$1
  shift
  if ! scripts/build.sh "$dir" "$@"; then
    echo "the build in $dir failed"
    failed=$((failed + 1))
    return
  fi
  local log=$dir/ctest-summary.log
  # Three at a time on two cores: most tests spend their time waiting on the
  # simulated meter's line, not computing.
  (cd "$dir" && ctest --output-on-failure -j3 --timeout 300) | tee "$log"
  # "100% tests passed, 0 tests failed out of 40"; skipped tests count
  # among the passed there and are listed as "(Skipped)" below it.
  local summary total pass_failed pass_skipped
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$summary" ]; then
    echo "ctest in $dir printed no summary"
    failed=$((failed + 1))
    return
  fi
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
  pass_failed=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$summary")
  pass_skipped=$(grep -cE '\(Skipped\)$' "$log")
  passed=$((passed + total - pass_failed - pass_skipped))
  failed=$((failed + pass_failed))
  skipped=$((skipped + pass_skipped))
}

echo "== plain build =="
# Line tables only (-g1): backtraces keep their files and lines, and the two
# builds, the larger part of the command's time, take about a fifth less.
run_suite build -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
run_suite build-asan -DFLOWTOOL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DFLOWTOOL_PACKAGE_CHECKS=OFF

echo "== fuzzing, 10 seconds a target =="
fuzz_log=$(mktemp)
scripts/fuzz.sh 10 | tee "$fuzz_log"
fuzz_status=${PIPESTATUS[0]}
# "fuzz_x: N runs in S s, no finding" or "fuzz_x: FINDING ..."
fuzz_passed=$(grep -cE '^fuzz_[a-z_]+: .*, no finding$' "$fuzz_log")
fuzz_failed=$(grep -cE '^fuzz_[a-z_]+: FINDING' "$fuzz_log")
rm -f "$fuzz_log"
if [ "$fuzz_status" -ne 0 ] && [ "$fuzz_failed" -eq 0 ]; then
  echo "the fuzz build or run failed"
  fuzz_failed=1
fi
passed=$((passed + fuzz_passed))
failed=$((failed + fuzz_failed))

verdict="$passed passed, $failed failed"
[ $skipped -gt 0 ] && verdict+=", $skipped skipped"
echo "$verdict"
[ $failed -eq 0 ]
