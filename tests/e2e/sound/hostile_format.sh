#!/usr/bin/env bash
# A data file whose format card ends with a group that repeats a move 99999
# times 99999 times, and transfers nothing: both programs must read it as the
# same file with the plain format, at once, and write the same bytes
# everywhere except where they echo the format card.
set -u
bin_dir=$1
here=$(cd "$(dirname "$0")" && pwd)
data=$here/../cases/drv_dune_defaults/in/dune.dat
plain='(I3,10(I4,F3.0))              '
hostile='(I3,10(I4,F3.0),99999(99999X))'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
say() { echo "hostile format: $*"; fail=1; }

# run PROG DIR KEYS: both data files, in DIR/plain and DIR/hostile.
run() {
  local prog=$1 name=$2 keys=$3
  for v in plain hostile; do
    local d=$work/$name/$v
    mkdir -p "$d"
    if [ $v = plain ]; then cp "$data" "$d/dune.dat"; else
      sed "2s/^.\{30\}/$hostile/" "$data" > "$d/dune.dat"
    fi
    printf "$keys" > "$d/.keys"
    (cd "$d" && timeout 60 "$bin_dir/$prog" < .keys > .console 2> .stderr)
    echo $? > "$d/.status"
    rm "$d/.keys" "$d/dune.dat"
  done
  local h=$work/$name/hostile
  # The echoed format card is the one difference allowed.
  for f in $(cd "$h" && ls -A); do
    if ! cmp -s <(sed "s/$hostile/$plain/" "$h/$f") "$work/$name/plain/$f"; then
      say "$name: $f differs"
      diff <(cat "$work/$name/plain/$f") "$h/$f" | head -10
    fi
  done
  [ "$(cat "$h/.status")" = 0 ] || say "$name: status $(cat "$h/.status")"
  [ "$(ls -A "$h" | wc -l)" = "$(ls -A "$work/$name/plain" | wc -l)" ] || say "$name: other files written"
}

run dichotab dichotab '\n\ndune.dat\ndune.lis\n\n\n\n\n\n\n\n\n1\ndune.ord\n\n\n\n\n\n\n'
run triplout triplout '\ndune.dat\ndune.db\n\n\n'
[ $fail = 0 ] && echo "hostile format: both programs read it as the plain format"
exit $fail
