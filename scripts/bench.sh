#!/usr/bin/env bash
# Installs what is missing, builds (optimised) and runs the benchmarks.
# Results are written down in bench/RESULTS.md.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh mbpoll  # the yardstick of the CLI poll benchmark
scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release
build-bench/bench/bench_requests
build-bench/bench/bench_cli
build-bench/bench/bench_corrupted_poll
# The long run against a faulty meter takes some 45 minutes at 20000 passes;
# `build-bench/bench/bench_soak PASSES` runs a shorter one.
build-bench/bench/bench_soak
