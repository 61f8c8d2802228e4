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
#
# The builds take the most time. While a pass's tests run, which mostly wait
# on the simulated meter's line, the next tree is built in the background at
# the lowest priority; its output is held back and shown in its own section,
# so that the output reads as if everything ran in turn.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh || exit 1

passed=0
failed=0
skipped=0

# The background build, ended with this script.
background=""
trap '[ -n "$background" ] && kill -- -"$background" 2>/dev/null' EXIT

# build_in_background LOG COMMAND...: starts COMMAND as a process group of its
# own at the lowest priority, with its output in LOG.
build_in_background() {
  local log=$1
  shift
  setsid -w nice -n 19 "$@" >"$log" 2>&1 </dev/null &
  background=$!
}

# finish_background LOG: waits for the background build, shows its output and
# returns its exit status. Once the tests are done, the build is given back
# the normal priority (when allowed to), so that it is not left behind other
# work on a shared machine.
finish_background() {
  local status
  renice -n 0 -g "$background" >/dev/null 2>&1
  wait "$background"
  status=$?
  background=""
  cat "$1"
  rm -f "$1"
  return $status
}

# run_tests DIR: runs DIR's tests; adds the pass's results to the counts.
run_tests() {
  local dir=$1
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

# build_failed DIR: counts a failed build as one failed test.
build_failed() {
  echo "the build in $1 failed"
  failed=$((failed + 1))
}

asan_log=$(mktemp)
fuzz_build_log=$(mktemp)

echo "== plain build =="
# Line tables only (-g1): backtraces keep their files and lines, and the two
# builds, the larger part of the command's time, take about a fifth less.
scripts/build.sh build -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
plain_status=$?
# The sanitizer pass runs no benchmark: it leaves them out.
build_in_background "$asan_log" scripts/build.sh build-asan -DFLOWTOOL_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DFLOWTOOL_PACKAGE_CHECKS=OFF \
  -DFLOWTOOL_BENCHMARKS=OFF
if [ $plain_status -eq 0 ]; then run_tests build; else build_failed build; fi

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
finish_background "$asan_log"
asan_status=$?
build_in_background "$fuzz_build_log" scripts/fuzz.sh --build-only
if [ $asan_status -eq 0 ]; then run_tests build-asan; else build_failed build-asan; fi

echo "== fuzzing, 10 seconds a target =="
finish_background "$fuzz_build_log"
# A failed build is reported by the run below, which builds again.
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
