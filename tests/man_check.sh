#!/usr/bin/env bash
# Renders every manual page with groff's man macros and all warnings on; any
# warning fails the test.
# Usage: man_check.sh SOURCE_DIR
set -u
fail=0
for page in "$1"/man/*.1; do
  out=$(groff -man -ww -z "$page" 2>&1)
  if [ -n "$out" ]; then
    echo "$(basename "$page"):"
    echo "$out"
    fail=1
  fi
done
exit $fail
