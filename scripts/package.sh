#!/usr/bin/env bash
# Builds the Debian package.
#
#   scripts/package.sh
#       installs what is missing, configures and builds a Release tree in
#       build-package/ (the program and its tools, no tests) and writes the
#       .deb there: apt install ./build-package/*.deb
#   scripts/package.sh --from DIR [--output OUT]
#       packages the already built tree DIR (the test command's plain pass
#       does this) into OUT (default DIR); nothing is installed or built.
#
# Prints the path of the .deb as the last line.
set -euo pipefail
cd "$(dirname "$0")/.."

from=""
output=""
while [ $# -gt 0 ]; do
  case $1 in
    --from) from=${2:?--from wants a build directory}; shift 2 ;;
    --output) output=${2:?--output wants a directory}; shift 2 ;;
    -h | --help) sed -n '2,13s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "package.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done

if [ -z "$from" ]; then
  scripts/setup.sh
  from=build-package
  # Debian's build flags: -O2, stack protector, fortified functions,
  # read-only relocations bound at start-up (what lintian's hardening checks
  # ask for). The Release type adds only NDEBUG: its usual -O3 would override
  # Debian's -O2 (and makes GCC 12 warn falsely about string copies).
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  ldflags=$(dpkg-buildflags --get LDFLAGS)
  scripts/build.sh "$from" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    "-DCMAKE_CXX_FLAGS=$cxxflags" -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
    "-DCMAKE_EXE_LINKER_FLAGS=$ldflags"
fi
[ -f "$from/CPackConfig.cmake" ] || { echo "package.sh: $from is not a configured build tree" >&2; exit 2; }
output=$(realpath -m "${output:-$from}")
mkdir -p "$output"

# One .deb in the output directory, so that ./build-package/*.deb names it.
rm -f "$output"/*.deb
cpack --config "$from/CPackConfig.cmake" -G DEB -B "$output" >"$output/cpack.log" 2>&1 || {
  cat "$output/cpack.log" >&2
  echo "package.sh: cpack failed" >&2
  exit 1
}
debs=("$output"/*.deb)
[ -f "${debs[0]}" ] || { echo "package.sh: cpack wrote no .deb into $output" >&2; exit 1; }
echo "${debs[0]}"
