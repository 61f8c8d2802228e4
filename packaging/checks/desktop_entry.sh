#!/usr/bin/env bash
# The desktop entry passes desktop-file-validate without a message: no
# error, no warning, and no hint either (a hint such as "no registered main
# category" means a menu that files the entry where nobody looks).
#   desktop_entry.sh FILE
set -uo pipefail
file=$1
command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate is missing (scripts/setup.sh installs it)"; exit 1; }
out=$(desktop-file-validate "$file" 2>&1)
rc=$?
[ -n "$out" ] && printf '%s\n' "$out"
if [ $rc -ne 0 ] || [ -n "$out" ]; then
  echo "FAIL: $file does not validate"
  exit 1
fi
echo "ok: $file"
