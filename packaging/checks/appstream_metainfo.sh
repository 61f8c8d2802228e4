#!/usr/bin/env bash
# The AppStream metainfo passes appstreamcli validate (offline) without an
# error or a warning, and its newest release is the project's version.
#   appstream_metainfo.sh FILE VERSION
set -uo pipefail
file=$1
version=$2
command -v appstreamcli >/dev/null || { echo "appstreamcli is missing (scripts/setup.sh installs it)"; exit 1; }
status=0
out=$(appstreamcli validate --no-net --no-color "$file" 2>&1)
rc=$?
printf '%s\n' "$out"
if [ $rc -ne 0 ] || grep -qE '^[EW]: ' <<<"$out"; then
  echo "FAIL: $file has errors or warnings"
  status=1
fi
# The first <release> is the newest.
newest=$(grep -o '<release [^>]*version="[^"]*"' "$file" | head -1 | sed 's/.*version="\([^"]*\)"/\1/')
if [ "$newest" != "$version" ]; then
  echo "FAIL: the newest release is '$newest', the project's version $version"
  status=1
fi
exit $status
