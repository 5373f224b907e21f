#!/usr/bin/env bash
# What --export costs on a large run: 9999 samples, 1000 species, maximum
# level 15. Prints the instruction counts (valgrind callgrind) of the same run
# without and with the export, their ratio, and the wall times.
#
#   bash bench/dichotab/export.sh [BUILD-DIR]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-bench}
mkdir -p "$build" && build=$(cd "$build" && pwd)   # the runs take place in another directory
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j 8 --target dichotab dichotab_gen > /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/dichotab/dichotab_gen" "$work/big.dat" 9999 1000 149999
keys() { printf '\n\nbig.dat\n%s\n\n\n1\n0\n\n\n\n15\n\n\n\n\n\n\n' "$1"; }

count() {   # count LISTING [ARGS...]: instructions of one run
  local lis=$1; shift
  keys "$lis" > "$work/keys"
  (cd "$work" && valgrind --tool=callgrind --callgrind-out-file=/dev/null \
     "$build/dichotab" "$@" < keys > /dev/null 2> vg.log)
  sed -n 's/.*refs: *//p' "$work/vg.log" | tr -d ,
}
wall() {    # wall LISTING [ARGS...]: seconds of one run
  local lis=$1; shift
  keys "$lis" > "$work/keys"
  (cd "$work" && /usr/bin/time -f %e -o time "$build/dichotab" "$@" < keys > /dev/null)
  cat "$work/time"
}
plain=$(count a.lis)
export=$(count b.lis --export out-a)
printf 'instructions without --export %14s\n' "$plain"
printf 'instructions with --export    %14s  (+%s%%)\n' "$export" \
  "$(awk "BEGIN { printf \"%.1f\", ($export - $plain) * 100 / $plain }")"
printf 'wall seconds without / with   %8s / %s\n' "$(wall c.lis)" "$(wall d.lis --export out-b)"
du -sh "$work/out-b" | awk '{ print "export files " $1 }'
