#!/usr/bin/env bash
# Configures and builds into a build directory:
#   build.sh [DIR] [cmake options...] [--target NAME...]
# Without --target every target is built.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
options=()
targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = --target ]; then
    targets+=(--target "${2:?--target wants a target name}")
    shift 2
  else
    options+=("$1")
    shift
  fi
done
# Ninja for a new tree: it starts a target's compiles before the libraries
# it links are archived, and spends less between compiles than make does. A
# tree configured before keeps its generator.
generator=()
[ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
