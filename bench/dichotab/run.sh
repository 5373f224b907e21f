#!/usr/bin/env bash
# Whole dichotab runs on generated data at the program's limits. For the two
# target data sets it prints the instruction count (valgrind's callgrind: the
# same on every machine), the wall time, the peak memory, how the run ended and
# the functions that execute the most instructions; for the limit data sets
# the wall time, the peak memory and how the run ended.
#
#   bash bench/dichotab/run.sh [BUILD-DIR]
#
# BUILD-DIR (default: build-bench at the top of the tree) is configured as a
# Release build and the programs are built there first. Set TOP to change the
# number of functions listed (default 8).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-bench}
mkdir -p "$build" && build=$(cd "$build" && pwd)   # the runs take place in another directory
top=${TOP:-8}
if ! command -v valgrind > /dev/null; then
  echo "installing valgrind (Debian package) for the instruction counts" >&2
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y valgrind > /dev/null
  else sudo apt-get install -y valgrind > /dev/null; fi
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j 8 --target dichotab dichotab_gen > /dev/null
gen=$build/bench/dichotab/dichotab_gen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The keyboard script: default answers except the cut levels (CUTS: empty for
# the defaults 0 2 5 10 20, else the count and the levels, one a line) and the
# maximum level.
keys() {   # keys DATA LISTING CUTS MAXLEV
  printf '\n\n%s\n%s\n\n\n%b\n\n\n\n%s\n\n\n\n\n\n\n' "$1" "$2" "$3" "$4"
}

ending() {   # ending LISTING
  if grep -q 'INSUFFICIENT ARRAY SPACE' "$1"; then echo "array-space stop";
  elif grep -q 'ORDER OF SAMPLES' "$1"; then echo "two-way table";
  else echo other; fi
}

timed() {   # timed LISTING: runs dichotab in $work on $work/keys; sets wall, mb
  rm -f "$work/$1"
  # A run that ends at the array-space stop ends with status 1: that is one
  # of the endings measured, not a failure of the benchmark.
  (cd "$work" && /usr/bin/time -f '%e %M' -o "$work/time" "$build/dichotab" < keys > console) || true
  local kb
  read -r wall kb < <(tail -n 1 "$work/time")   # after time's note of the status
  mb=$(awk "BEGIN { printf \"%.1f\", $kb / 1024 }")
}

# target NAME DAT CUTS MAXLEV: instruction count and top functions.
target() {
  local lis=$1.lis
  keys "$2" "$lis" "$3" "$4" > "$work/keys"
  timed "$lis"
  rm -f "$work/$lis"
  (cd "$work" && valgrind --tool=callgrind --callgrind-out-file=cg.out "$build/dichotab" \
     < keys > /dev/null 2> cg.err) || true
  local ir
  ir=$(sed -n 's/.*Collected : *\([0-9]*\).*/\1/p; s/.*I *refs: *\([0-9,]*\).*/\1/p' "$work/cg.err" |
       tr -d , | tail -1)
  printf '%s: %s instructions, %s s, %s MB peak, %s (maximum level %s, listing %s bytes)\n' \
    "$1" "$(echo "$ir" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta')" "$wall" "$mb" "$(ending "$work/$lis")" \
    "$4" "$(wc -c < "$work/$lis")"
  callgrind_annotate "$work/cg.out" 2> /dev/null |
    awk -v top="$top" '/file:function/ { on = 1; next }
      on && n < top && match($0, /^ *[0-9,]+ +\( *[0-9.]+%\) +/) {
        head = substr($0, 1, RLENGTH); name = substr($0, RLENGTH + 1)
        split(head, f, "("); ir = f[1]; pc = "(" f[2]; gsub(/ /, "", ir); gsub(/ /, "", pc)
        sub(/ \[.*$/, "", name); sub(/^\?\?\?:/, "", name); sub(/^\.\/.*:/, "", name)
        gsub(/\(anonymous namespace\)::/, "", name); sub(/\(.*$/, "", name)
        printf "    %15s %-9s %s\n", ir, pc, name; ++n }'
}

# The two data sets of the speed target: 9999 samples along a gradient with
# eight couplets each over 1900 species, default cut levels, maximum level 10;
# and 9999 samples of 14 species drawn at random from 9999, one cut level at 1,
# maximum level 15 (it ends at the array-space stop of the species set-up).
"$gen" "$work/gradient.dat" 9999 1900 79992 1
"$gen" --random "$work/random.dat" 9999 9999 14
target gradient gradient.dat '' 10
target random random.dat '1\n1' 15
echo

printf '%-34s %8s %9s  %s\n' "data set (samples species couplets)" "wall s" "peak MB" "end of the run"
run() {   # run NAME NSAM NSPE NCOUP MAXLEV: one cut level (0)
  local name=$1 dat=$1.dat lis=$1-$5.lis
  [ -f "$work/$dat" ] || "$gen" "$work/$dat" "$2" "$3" "$4"
  keys "$dat" "$lis" '1\n0' "$5" > "$work/keys"
  timed "$lis"
  printf '%-34s %8s %9s  %s (maximum level %s, listing %s bytes)\n' \
    "$name ($2 $3 $4)" "$wall" "$mb" "$(ending "$work/$lis")" "$5" "$(wc -c < "$work/$lis")"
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
