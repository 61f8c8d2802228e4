#!/usr/bin/env bash
# The .deb, built by scripts/package.sh from a built tree: its control
# fields, every file at its path with its mode, lintian, and the programs
# run from the package unpacked into a temporary root.
#   deb.sh --tree DIR --work DIR --package NAME --version V --app-id ID
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

tree="" work="" package="" version="" app_id=""
while [ $# -gt 0 ]; do
  case $1 in
    --tree) tree=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --package) package=$2; shift 2 ;;
    --version) version=$2; shift 2 ;;
    --app-id) app_id=$2; shift 2 ;;
    *) echo "deb.sh: unknown argument '$1'"; exit 2 ;;
  esac
done
for tool in cpack dpkg-deb dpkg-shlibdeps lintian appstreamcli man; do
  command -v $tool >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)"; exit 1; }
done

status=0
fail() {
  echo "FAIL: $*"
  status=1
}

rm -rf "$work"
mkdir -p "$work"
deb=$("$here/../../scripts/package.sh" --from "$tree" --output "$work/deb" | tail -n 1)
[ -f "$deb" ] || { echo "FAIL: scripts/package.sh made no .deb"; exit 1; }
echo "package: $deb ($(stat -c %s "$deb") bytes)"

# --- Control fields ---
expect_field() {
  local value
  value=$(dpkg-deb -f "$deb" "$1")
  [ "$value" = "$2" ] || fail "$1 is '$value', not '$2'"
}
expect_field Package "$package"
expect_field Version "$version"
expect_field Architecture "$(dpkg --print-architecture)"
dpkg-deb -f "$deb" Maintainer | grep -qE '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' || fail "Maintainer is not 'Name <address>'"
[ -n "$(dpkg-deb -f "$deb" Section)" ] || fail "no Section"
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 2 ] || fail "no extended Description"
# Computed by dpkg-shlibdeps from what the programs link.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libmodbus5 libqt6core6 libqt6widgets6 libqt6serialport6; do
  grep -qE "(^|, )${library//+/\\+}( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done

# --- Contents: every file at its path, with its mode and owner ---
contents=$(dpkg-deb --contents "$deb")
expect_file() {
  local mode=$1 path=$2
  grep -qE "^$mode root/root +[0-9]+ [0-9-]+ [0-9:]+ \./${path//./\\.}\$" <<<"$contents" ||
    fail "no $mode root/root ./$path in the package"
}
programs=(flowtool flowtool-cli flowtool-sim-meter)
for program in "${programs[@]}"; do
  expect_file -rwxr-xr-x "usr/bin/$program"
  expect_file -rw-r--r-- "usr/share/man/man1/$program.1.gz"
done
expect_file -rw-r--r-- "usr/share/applications/$app_id.desktop"
expect_file -rw-r--r-- "usr/share/metainfo/$app_id.metainfo.xml"
for size in 32 48 64 128 256; do
  expect_file -rw-r--r-- "usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
done
expect_file -rw-r--r-- "usr/share/doc/$package/copyright"
expect_file -rw-r--r-- "usr/share/doc/$package/changelog.gz"
# Nothing outside /usr, no build-tree or static-library leftovers.
if grep -vE ' \./(usr/.*)?$' <<<"$contents" | grep -q .; then
  fail "files outside /usr:"
  grep -vE ' \./(usr/.*)?$' <<<"$contents"
fi

# --- lintian: no error, and no warning but those listed as left on purpose ---
mapfile -t allowed < <(grep -vE '^\s*(#|$)' "$here/lintian-warnings-left.txt" | awk '{print $1}')
suppress=()
[ ${#allowed[@]} -gt 0 ] && suppress=(--suppress-tags "$(IFS=,; echo "${allowed[*]}")")
echo "lintian:"
# lintian warns on standard error when it runs as root (as CI does); that is
# not a tag and does not fail the check.
lintian --fail-on error,warning --display-info "${suppress[@]}" "$deb" ||
  fail "lintian reports errors or warnings (those left on purpose: lintian-warnings-left.txt)"

# --- Unpacked into a temporary root ---
root=$work/root
dpkg-deb -x "$deb" "$root"
out=$("$root/usr/bin/flowtool-sim-meter" --help 2>&1) || fail "flowtool-sim-meter --help exits $?"
head -n 1 <<<"$out" | grep -q '^Usage:' || fail "flowtool-sim-meter --help prints no usage: $(head -n 1 <<<"$out")"
out=$("$root/usr/bin/flowtool-cli" --version 2>&1) || fail "flowtool-cli --version exits $?"
grep -qF "$version" <<<"$out" || fail "flowtool-cli --version prints '$out', not $version"
# The metainfo with its desktop entry, as software centres read them.
appstreamcli validate-tree --no-net --no-color "$root" || fail "appstreamcli validate-tree"
# The menu entry's icon, in every size.
icon=$(sed -n 's/^Icon=//p' "$root/usr/share/applications/$app_id.desktop")
for size in 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
  [ -f "$png" ] || fail "Icon=$icon has no ${size}x${size} PNG"
done
# man finds every page where the package put it.
for program in "${programs[@]}"; do
  found=$(MANPATH=$root/usr/share/man man -w "$program" 2>/dev/null)
  [ "$found" = "$root/usr/share/man/man1/$program.1.gz" ] || fail "man -w $program finds '$found'"
done

[ $status -eq 0 ] && echo "ok: $deb"
exit $status
