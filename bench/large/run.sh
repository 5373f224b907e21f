#!/usr/bin/env bash
# Runs past the classic size limits: dichotab and triplout with --large on
# generated gradient data of 10^4 to 10^6 samples at 30 couplets a sample,
# and condense on long and wide tables of up to 30 million occurrences. For
# each run it prints the wall time (the median of REPS runs), the peak
# resident memory (the largest of them) and how the run ended; for the
# dichotab runs also the instruction count (valgrind's callgrind, the same on
# every machine) and, for the series, the slope of log(instructions) against
# log(couplets).
#
#   bash bench/large/run.sh [BUILD-DIR]
#
# BUILD-DIR (default: build-bench at the top of the tree) is configured as a
# Release build and the programs are built there first. The environment:
#   LARGE     the option that lifts the limits (default --large); LARGE= runs
#             the classic programs, which stop at the data sets past their limits
#   LARGEST=1 also counts the instructions of the 10^6 run (callgrind takes
#             it some minutes)
#   COUNT=0   no instruction counts at all
#   REPS      runs timed for each median (default 3)
#   SAMPLES, SPECIES  the sizes of the three data sets (default "10000 100000
#             1000000" and "2000 5000 20000"): with LARGE= and SAMPLES="1000
#             2000 4000" SPECIES="500 1000 2000" every run is a classic one
#   ONLY      the parts to run, of: dichotab triplout condense (default all)
#   WORK      the directory for the data (default: a new one under TMPDIR),
#             which needs some 1.1 GB of disk at most; every file is
#             removed as soon as its runs are done
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-bench}
mkdir -p "$build" && build=$(cd "$build" && pwd)
large=${LARGE---large}
largest=${LARGEST:-0}
count=${COUNT:-1}
reps=${REPS:-3}
only=${ONLY:-dichotab triplout condense}
if [ ! -x /usr/bin/time ]; then
  echo "run.sh: /usr/bin/time (Debian package time) is needed for the peak memory" >&2
  exit 2
fi
if [ "$count" != 0 ] && ! command -v valgrind > /dev/null; then
  echo "run.sh: valgrind is needed for the instruction counts (COUNT=0 runs without them)" >&2
  exit 2
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j 4 --target dichotab triplout condense large_gen large_table > /dev/null
gen=$build/bench/large/large_gen
table=$build/bench/large/large_table
if [ -n "${WORK:-}" ]; then mkdir -p "$WORK" && work=$(cd "$WORK" && pwd); keep=1
else work=$(mktemp -d "${TMPDIR:-/tmp}/large-bench.XXXXXX"); keep=0; fi
cleanup() { if [ "$keep" = 0 ]; then rm -rf "$work"; else rm -f "$work"/*.dat "$work"/*.lis "$work"/*.csv "$work"/*.tri "$work"/*.names.csv; fi; }
trap cleanup EXIT
echo "machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo);" \
     "option: ${large:-(none: classic runs)}; median of $reps runs"
want() { case " $only " in *" $1 "*) return 0;; *) return 1;; esac; }

# median FILE: the median of the numbers in FILE, one a line.
median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
commas() { echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }

# timed OUT CMD...: runs CMD (in $work) REPS times, removing OUT and its key
# file before each; sets wall (median seconds), mb (largest peak, MB of 1024
# KB) and rc (the status of the last run). Standard error goes to $work/err.
timed() {
  local out=$1; shift
  : > "$work/walls"; : > "$work/kbs"
  local k
  for ((k = 0; k < reps; ++k)); do
    rm -f "$work/$out" "$work/$out.names.csv"
    rc=0
    (cd "$work" && /usr/bin/time -f '%e %M' -o "$work/time" "$@" > /dev/null 2> "$work/err") || rc=$?
    local w kb
    read -r w kb < <(tail -n 1 "$work/time")   # after time's note of a failed status
    echo "$w" >> "$work/walls"; echo "$kb" >> "$work/kbs"
  done
  wall=$(median "$work/walls")
  mb=$(sort -g "$work/kbs" | tail -n 1 | awk '{ printf "%.1f", $1 / 1024 }')
}

# instructions CMD...: the instruction count of one run of CMD under
# callgrind (its output file removed first by the caller); sets ir. A run
# that ends at a signal (the fatal report's abort) is not reported by the
# shell: the subshell waits for it and ends with its status.
instructions() {
  (cd "$work" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" > /dev/null 2> cg.err
   exit $?) 2> /dev/null || true
  ir=$(sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$work/cg.err" | tail -n 1)
  [ -n "$ir" ] || ir=0
}

# first_err: the first line of the last run's standard error that is not blank.
first_err() { awk 'NF { $1 = $1; print; exit }' "$work/err"; }

# dichotab_end LISTING: how the dichotab run that wrote LISTING ended, from
# its status rc.
dichotab_end() {
  case $rc in
    0) if awk '/ORDER OF SAMPLES/ { on = 1; n = 0; next } on && NF && !/\|/ { ++n } END { exit !(n > 0) }' "$1"
       then echo "two-way table"; else echo "orders, no table"; fi ;;
    1) echo "stop: $(grep -m 1 -E 'ABORT|ERROR|BEWARE|INSUFFICIENT' "$1" | sed 's/^ *//; s/  */ /g')" ;;
    2) echo "refused: $(first_err)" ;;
    *) echo "status $rc: $(first_err)" ;;
  esac
}

# gendata NAME NSAM NSPE PER: the condensed data file NAME.dat.
gendata() {
  local t0 t1
  t0=$(date +%s.%N)
  "$gen" "$work/$1.dat" "$2" "$3" "$4"
  t1=$(date +%s.%N)
  printf '  %s.dat: %s samples, %s species, %s couplets a sample, %s MB, written in %.1f s\n' "$1" "$2" "$3" "$4" \
    "$(( $(stat -c %s "$work/$1.dat") / 1048576 ))" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')"
}

# dichotab_run LABEL DATA COUNT OPTIONS...: the timed runs and, with COUNT 1,
# the instruction count; prints one line and sets ir (0 when not counted)
# and done (1 when the runs finished with status 0).
dichotab_run() {
  local label=$1 dat=$2 cnt=$3 lis=${2%.dat}.lis; shift 3
  timed "$lis" "$build/dichotab" -q "$@" $large "$dat" "$lis"
  local end size
  end=$(dichotab_end "$work/$lis")
  [ "$rc" = 0 ] && done=1 || done=0
  size=$(commas "$(stat -c %s "$work/$lis" 2> /dev/null || echo 0)")
  ir=0
  if [ "$cnt" = 1 ] && [ "$count" != 0 ]; then
    rm -f "$work/$lis"
    instructions "$build/dichotab" -q "$@" $large "$dat" "$lis"
  fi
  rm -f "$work/$lis"
  printf '  %-36s %16s %8s %9s  %s (listing %s bytes)\n' "$label" \
    "$( [ "$ir" = 0 ] && echo - || commas "$ir")" "$wall" "$mb" "$end" "$size"
}
header() { printf '  %-36s %16s %8s %9s  %s\n' "$1" instructions "wall s" "peak MB" "end of the run"; }

read -r n1 n2 n3 <<< "${SAMPLES:-10000 100000 1000000}"
read -r s1 s2 s3 <<< "${SPECIES:-2000 5000 20000}"
if want dichotab || want triplout; then
  echo
  echo "data sets (large_gen):"
  gendata d1 "$n1" "$s1" 30
  gendata d2 "$n2" "$s2" 30
  gendata d3 "$n3" "$s3" 30
fi

if want dichotab; then
  echo
  echo "dichotab (targets: $n2 samples at most 6 s and 400 MB; $n3 at most 60 s and 2 GB):"
  header "run"
  dichotab_run "$n2 x $s2, default answers" d2.dat 1
  [ "$largest" = 1 ] && c3=1 || c3=0
  dichotab_run "$n3 x $s3, --max-table 0" d3.dat $c3 --max-table 0
  ir3=$ir; done3=$done
  echo
  echo "the series, --max-table 0 (target: slope at most 1.1):"
  header "run"
  dichotab_run "$n1 x $s1" d1.dat 1 --max-table 0
  ir1=$ir; done1=$done
  dichotab_run "$n2 x $s2" d2.dat 1 --max-table 0
  ir2=$ir; done2=$done
  echo "  $n3 x $s3: the run above"
  slope() {   # slope IR1 DONE1 NSAM1 IR2 DONE2 NSAM2: the couplets are 30 a sample
    if [ "$1" = 0 ] || [ "$4" = 0 ]; then echo "- (not counted)"
    elif [ "$2" != 1 ] || [ "$5" != 1 ]; then echo "- (a run did not finish)"
    else awk -v a="$1" -v b="$4" -v x="$3" -v y="$6" 'BEGIN { printf "%.3f", log(b / a) / log(y / x) }'; fi
  }
  echo "  slope of log(instructions) against log(couplets):"
  echo "    $n1 to $n2 samples: $(slope "$ir1" "$done1" "$n1" "$ir2" "$done2" "$n2")"
  echo "    $n2 to $n3 samples: $(slope "$ir2" "$done2" "$n2" "$ir3" "$done3" "$n3")"
  echo "    $n1 to $n3 samples: $(slope "$ir1" "$done1" "$n1" "$ir3" "$done3" "$n3")"
  [ "$largest" = 1 ] || echo "  (LARGEST=1 counts the $n3-sample run too)"
fi
rm -f "$work/d1.dat" "$work/d2.dat"

if want triplout; then
  echo
  echo "triplout:"
  printf '  %-36s %8s %9s  %s\n' "run" "wall s" "peak MB" "end of the run"
  timed d3.tri "$build/triplout" -q $large d3.dat d3.tri
  case $rc in
    0) end="finished, $(wc -l < "$work/d3.tri") lines of $(( $(stat -c %s "$work/d3.tri") / 1048576 )) MB" ;;
    *) end="status $rc: $(first_err)" ;;
  esac
  printf '  %-36s %8s %9s  %s\n' "$n3 x $s3 ($(( n3 * 30 )) couplets)" "$wall" "$mb" "$end"
fi
rm -f "$work/d3.dat" "$work/d3.tri"

# condense_run LABEL CSV UNITS OPTIONS...: one line, with the time per
# million UNITS (occurrences or cells).
condense_run() {
  local label=$1 csv=$2 units=$3 inmb; shift 3
  inmb=$(( $(stat -c %s "$work/$csv") / 1048576 ))
  timed t.dat "$build/condense" "$@" "$csv" t.dat
  local end
  case $rc in
    0) end="written, $(( $(stat -c %s "$work/t.dat") / 1048576 )) MB" ;;
    *) end="status $rc: $(grep -v warning "$work/err" | awk 'NF { $1 = $1; print; exit }')" ;;
  esac
  printf '  %-30s %8s %8s %9s %9s  %s\n' "$label" "$inmb" "$wall" \
    "$(awk -v w="$wall" -v n="$units" 'BEGIN { printf "%.3f", w * 1e6 / n }')" "$mb" "$end"
  rm -f "$work/$csv" "$work/t.dat" "$work/t.dat.names.csv"
}

if want condense; then
  echo
  echo "condense, long tables (sample, species, cover; 150 species a sample of 5000):"
  printf '  %-30s %8s %8s %9s %9s  %s\n' "rows" "input MB" "wall s" "s per 1M" "peak MB" "end of the run"
  echo "  (s per 1M: seconds per million rows)"
  for n in 20000 66667 200000; do
    "$table" long "$work/long.csv" $n 5000 150
    condense_run "$(( n * 150 ))" long.csv $(( n * 150 )) --layout long
  done
  echo
  echo "condense, wide tables (5000 species, 30 present in a row, 0 elsewhere):"
  printf '  %-30s %8s %8s %9s %9s  %s\n' "rows" "input MB" "wall s" "s per 1M" "peak MB" "end of the run"
  echo "  (s per 1M: seconds per million cells)"
  for n in 10000 30000 100000; do
    "$table" wide "$work/wide.csv" $n 5000 30
    condense_run "$n ($(( n * 30 )) present)" wide.csv $(( n * 5000 ))
  done
fi
