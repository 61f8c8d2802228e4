#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running, testing and
# packaging need (Ninja, which scripts/build.sh builds with; Qt Charts for
# the window's trend, with the OpenGL development files its CMake package
# looks for; clang and its runtime libraries for the fuzz targets,
# dpkg-dev for the package's dependencies, the rest for the packaging
# checks, python3 for reading the icon's pixels at build time and for the
# test that reads a poll log back with its csv module; a font with Cyrillic
# letters for the commissioning report's PDF, and poppler-utils to read that
# PDF back in its tests), and any further
# packages named as arguments (scripts/bench.sh adds the tools it compares
# with and what its start-up benchmark watches the display with).
# Only what is missing is installed; sudo is used only when not root.
set -euo pipefail

packages=(
  cmake g++ make ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev libmodbus-dev
  qt6-translations-l10n
  nlohmann-json3-dev
  xvfb xauth python3
  clang libclang-rt-14-dev
  dpkg-dev desktop-file-utils appstream lintian mandoc groff-base man-db
  fonts-dejavu-core poppler-utils
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
