#!/usr/bin/env bash
# Times whole dichotab runs on generated data at the program's limits and
# prints, for each run, the wall time, the peak memory and how the run ended.
#
#   bash bench/dichotab/run.sh [BUILD-DIR]
#
# BUILD-DIR (default: build-bench at the top of the tree) is configured as a
# Release build and the programs are built there first.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j "$(nproc)" --target dichotab dichotab_gen > /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The keyboard script: the default answer everywhere except one cut level (0),
# which keeps the pseudospecies within their limits, and the maximum level.
keys() {   # keys DATA LISTING MAXLEV
  printf '\n\n%s\n%s\n\n\n1\n0\n\n\n\n%s\n\n\n\n\n\n\n' "$1" "$2" "$3"
}

printf '%-34s %8s %9s  %s\n' "data set (samples species couplets)" "wall s" "peak MB" "end of the run"
run() {   # run NAME NSAM NSPE NCOUP MAXLEV
  local name=$1 dat=$1.dat lis=$1-$5.lis
  [ -f "$work/$dat" ] || "$build/bench/dichotab/dichotab_gen" "$work/$dat" "$2" "$3" "$4"
  keys "$dat" "$lis" "$5" > "$work/keys"
  (cd "$work" && /usr/bin/time -f '%e %M' -o "$work/time" "$build/dichotab" < keys > console)
  read -r wall kb < "$work/time"
  local end=other
  if grep -q 'INSUFFICIENT ARRAY SPACE' "$work/$lis"; then end="array-space stop";
  elif grep -q 'ORDER OF SAMPLES' "$work/$lis"; then end="two-way table";
  fi
  printf '%-34s %8s %9.1f  %s (maximum level %s, listing %s bytes)\n' \
    "$name ($2 $3 $4)" "$wall" "$(awk "BEGIN { print $kb / 1024 }")" "$end" "$5" \
    "$(wc -c < "$work/$lis")"
}

# Raw data of 2 x 150000 + 9999 = 309999 words: exactly half the data array.
# The species set-up then stops: its level data would overrun the
# pseudospecies data not yet read.
run limit 9999 9999 150000 6
run limit 9999 9999 150000 15
# One couplet fewer (309997 words): the largest data set of this shape whose
# level data fit. With maximum level 15 the species' attribute lists (three
# attributes for up to 3333 groups) no longer fit in the upper half.
run largest 9999 9999 149999 6
run largest 9999 9999 149999 15
# Data sets that reach the table with maximum level 15: the full raw data over
# fewer species, and all 9999 species with two couplets a sample.
run fewer-species 9999 1000 149999 15
run sparse 9999 9999 20000 15
