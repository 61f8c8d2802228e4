#!/usr/bin/env bash
# Installs what is missing, builds (optimised) and runs the benchmarks.
# Results are written down in bench/RESULTS.md.
set -euo pipefail
cd "$(dirname "$0")/.."
# mbpoll: the yardstick of the CLI poll benchmark; libxdamage-dev: the
# start-up benchmark sees a window's first drawing through the X server.
scripts/setup.sh mbpoll libxdamage-dev
# -O2: GCC 12's -O3 warns falsely about string copies.
scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
build-bench/bench/bench_requests
build-bench/bench/bench_cli
build-bench/bench/bench_corrupted_poll
# flowtool-cli's quick commands, and what Qt GUI loaded at start would add.
build-bench/bench/bench_cli_startup 101 flowtool-cli=build-bench/src/cli/flowtool-cli \
  flowtool-cli+gui=build-bench/src/cli/flowtool-cli

# Start-up of the installed program against a bare Qt Widgets window, on a
# virtual display: the package is built and installed first.
deb=$(scripts/package.sh | tail -n 1)
if [ "$(id -u)" -eq 0 ]; then
  apt-get install -y --reinstall "$deb" >/dev/null
else
  sudo apt-get install -y --reinstall "$deb" >/dev/null
fi
xvfb-run -a -s "-screen 0 1600x1000x24" build-bench/bench/bench_startup 21 \
  bare=build-bench/bench/bare_window flowtool=/usr/bin/flowtool

# The long run against a faulty meter takes some 21 minutes at 20000 passes;
# `build-bench/bench/bench_soak PASSES` runs a shorter one.
build-bench/bench/bench_soak
