#!/usr/bin/env bash
# Each man page renders without a warning: mandoc's lint (warnings and
# worse), groff with every warning on, and man --warnings as lintian runs it.
#   man_pages.sh PAGE...
set -uo pipefail
for tool in mandoc groff man; do
  command -v $tool >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)"; exit 1; }
done

# check NAME STREAMS COMMAND...: the command succeeds and prints nothing on
# the streams checked ("all", or "stderr" where standard output is the page).
check() {
  local name=$1 streams=$2 out
  shift 2
  if [ "$streams" = all ]; then
    out=$("$@" 2>&1)
  else
    out=$("$@" 2>&1 >/dev/null)
  fi
  if [ $? -ne 0 ] || [ -n "$out" ]; then
    [ -n "$out" ] && printf '%s\n' "$out"
    echo "FAIL: $page: $name"
    return 1
  fi
}

status=0
for page in "$@"; do
  page_status=0
  check "mandoc -T lint" all mandoc -T lint -W warning "$page" || page_status=1
  check "groff -ww" all groff -k -ww -z -Tutf8 -mandoc "$page" || page_status=1
  check "man --warnings" stderr env LC_ALL=C.UTF-8 MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$page" || page_status=1
  [ $page_status -eq 0 ] && echo "ok: $page" || status=1
done
exit $status
