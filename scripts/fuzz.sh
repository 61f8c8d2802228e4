#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz and runs each for a while:
#   fuzz.sh [SECONDS] [TARGET...]
#   fuzz.sh --build-only        builds every target and runs none
# SECONDS (default 60) is each target's time; without TARGET all of them run.
# The tree is build-fuzz (clang, -DFLOWTOOL_FUZZ=ON), and only the fuzz
# targets and what they link are built. Each target starts from a copy of its
# seed corpus (tests/fuzz/corpus/TARGET) in build-fuzz/fuzz-runs/TARGET, which
# is also where the log, the inputs it finds and any crashing input go: the
# source tree is never written to.
# Prints one line per target:
#   TARGET: N runs in S s, no finding
# or the finding with the input that shows it, and exits non-zero when any
# target crashed, leaked, ran out of time or memory, or drew a sanitizer
# report.
set -uo pipefail
cd "$(dirname "$0")/.."

build_only=false
if [ "${1:-}" = --build-only ]; then
  build_only=true
  shift
fi
seconds=${1:-60}
shift || true
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz.sh: SECONDS must be a whole number above 0, not '$seconds'" >&2
  exit 2
fi
all=(fuzz_coefficient fuzz_settings_store fuzz_sim_meter_request fuzz_write_echo fuzz_cli_invocation)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
for target in "${targets[@]}"; do
  if ! [[ " ${all[*]} " == *" $target "* ]]; then
    echo "fuzz.sh: unknown target '$target' (${all[*]})" >&2
    exit 2
  fi
done

dir=build-fuzz
# Ninja for a new tree, as scripts/build.sh.
generator=()
[ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
if ! CC=clang CXX=clang++ cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFLOWTOOL_FUZZ=ON -DFLOWTOOL_PACKAGE_CHECKS=OFF >/dev/null; then
  echo "fuzz.sh: configuring $dir failed" >&2
  exit 1
fi
build_targets=()
for target in "${targets[@]}"; do build_targets+=(--target "$target"); done
if ! cmake --build "$dir" -j"$(nproc)" "${build_targets[@]}"; then
  echo "fuzz.sh: building the fuzz targets failed" >&2
  exit 1
fi
$build_only && exit 0

# Any report ends the run and counts as a finding: AddressSanitizer halts at
# the first error and LeakSanitizer checks at exit; UndefinedBehaviorSanitizer
# does not recover (the code is compiled with -fno-sanitize-recover).
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=report_objects=1

status=0
for target in "${targets[@]}"; do
  run=$dir/fuzz-runs/$target
  rm -rf "$run"
  mkdir -p "$run/corpus" "$run/tmp"
  cp tests/fuzz/corpus/"$target"/* "$run/corpus/"
  log=$run/fuzz.log
  started=$(date +%s)
  TMPDIR=$PWD/$run/tmp "$dir/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$run/" "$run/corpus" >"$log" 2>&1
  rc=$?
  elapsed=$(($(date +%s) - started))
  runs=$(sed -nE 's/^Done ([0-9]+) runs in ([0-9]+) second.*/\1/p' "$log" | tail -n 1)
  # The target's own account of a broken property comes first, then the
  # sanitizers' and libFuzzer's.
  report=$(grep -a -m 1 -E "^$target: " "$log" ||
    grep -a -m 1 -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log")
  artifact=$(ls "$run"/crash-* "$run"/leak-* "$run"/timeout-* "$run"/oom-* 2>/dev/null | head -n 1)
  if [ $rc -eq 0 ] && [ -n "$runs" ] && [ -z "$report" ] && [ -z "$artifact" ]; then
    echo "$target: $runs runs in $elapsed s, no finding"
  else
    echo "$target: FINDING after $elapsed s: ${report:-exit status $rc}${artifact:+ (input $artifact)}; log $log"
    status=1
  fi
done
exit $status
