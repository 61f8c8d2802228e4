#!/usr/bin/env bash
# Installs what is missing, builds and runs every test; then builds and runs
# the suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
# Exits non-zero when either pass fails; the sanitizer pass's summary is last.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh || exit 1

status=0
run_suite() {
  local dir=$1
  shift
  scripts/build.sh "$dir" "$@" || return 1
  (cd "$dir" && ctest --output-on-failure -j2 --timeout 300)
}

echo "== plain build =="
run_suite build || status=1
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
run_suite build-asan -DFLOWTOOL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug || status=1
exit $status
