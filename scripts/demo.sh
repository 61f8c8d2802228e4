#!/usr/bin/env bash
# Installs what is missing, builds, starts the simulated meter on a
# pseudo-terminal and the tool with the meter's port already chosen. The
# tool's settings live in a demo-only store under .demo/, never in the
# operator's own. The simulated meter stops when the tool ends.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Only the program and the simulated meter: the tests and benchmarks are
# built by scripts/test.sh, in the same tree with the same options (line
# tables only, -g1), so that neither recompiles what the other built.
scripts/build.sh build -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  --target flowtool --target sim_meter

demo=$PWD/.demo
mkdir -p "$demo/config/Korvant"
port=$demo/meter
store="$demo/config/Korvant/KLS Ondrix.conf"

build/tools/sim_meter/sim_meter --link "$port" --baud 19200 >/dev/null &
meter=$!
trap 'kill "$meter" 2>/dev/null; wait "$meter" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -L "$port" ] && break
  sleep 0.1
done
[ -L "$port" ] || { echo "the simulated meter did not start" >&2; exit 1; }

# Choose the meter's port; on the first run also open the log view.
if [ -f "$store" ] && grep -q '^-comport-=' "$store"; then
  sed -i "s|^-comport-=.*|-comport-=$port|" "$store"
elif [ -f "$store" ]; then
  sed -i "/^\[General\]/a -comport-=$port" "$store"
else
  printf '[General]\n-comport-=%s\n-logviewmode-=true\n' "$port" >"$store"
fi

echo "Simulated meter on $port (slave 1, 19200 baud). Press Подключить to connect."
XDG_CONFIG_HOME=$demo/config build/src/flowtool
