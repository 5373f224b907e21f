#!/usr/bin/env bash
# Every end-to-end case of triplout run again with --large in front of its
# arguments: data within the classic limits give the same console, standard
# error, status and files, byte for byte, batch runs and dialogues alike.
# The cases that stop at a classic limit are left out: --large goes past it
# (their own cases, tri_large_*, show how).
#
# Usage: tri_large.sh BIN_DIR SOURCE_DIR
set -u
bin=$1 root=$2
cases=$root/tests/e2e/cases
fail=0 n=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for c in "$cases"/*/; do
  c=${c%/}
  name=$(basename "$c")
  [ "$(tr -d ' \n' < "$c/prog")" = triplout ] || continue
  case "$name" in
    tri_large_*|tri_stop_couplets|tri_stop_name_cards|tri_stop_sample_number|tri_stop_species_cards|tri_stop_species_number) continue ;;
  esac
  cp -R "$c" "$work/$name"
  { echo --large; [ -f "$c/args" ] && cat "$c/args"; } > "$work/$name/args"
  bash "$root/tests/e2e/run_case.sh" "$work/$name" "$bin" > "$work/$name.log" 2>&1 ||
    { echo "with --large:"; cat "$work/$name.log"; fail=1; }
  n=$((n + 1))
done
echo "$n cases run again with --large"
[ "$n" -gt 20 ] || { echo "too few triplout cases found"; fail=1; }
exit $fail
