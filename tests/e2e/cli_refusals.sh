#!/usr/bin/env bash
# Command lines that must be refused: each case is the program, its arguments
# and the one line it must write on standard error. A refusal exits with
# status 2, writes nothing on standard output, and creates or changes no file.
# Every case runs in a fresh directory holding the data file d.dat, two files
# that exist already, old.lis and SAMPLES.DAT, a named pipe, pipe, and files
# that are not condensed data files (see below).
#
# Usage: cli_refusals.sh BIN_DIR SOURCE_DIR
set -u
bin=$1 root=$2
fail=0

# refused 'STDERR LINE' PROG ARG...
refused() {
  local want=$1 prog=$2
  shift 2
  local d
  d=$(mktemp -d)
  cp "$root/examples/dune.dat" "$d/d.dat"
  echo keep > "$d/old.lis"
  echo keep > "$d/SAMPLES.DAT"
  mkfifo "$d/pipe"
  printf '"","Callvulg"\n"18",0.55\n' > "$d/mite.csv"
  : > "$d/empty.dat"
  printf 'kind,number,name,original\nplot,1,1,Plot one\n' > "$d/bad.csv"
  printf 'kind,number,name,original\nsample,1,1,a\nsample,1,1,b\n' > "$d/twice.csv"
  printf 'kind,number,name,original\nsample,1,1,"a\n' > "$d/open.csv"
  printf 'T\n%s\n' "$(printf 'x%.0s' $(seq 1 100))" > "$d/long.dat"
  printf 'T\na\tb   \r\n' > "$d/tab.dat"
  { sed -n 1p "$d/d.dat"; printf '%16s%-52s10\n' '' '(I3,10(I4,F3.0))'; sed -n '3,$p' "$d/d.dat"; } > "$d/col17.dat"
  local before
  before=$(cd "$d" && find . | sort && cat old.lis SAMPLES.DAT)
  (cd "$d" && "$bin/$prog" "$@" < /dev/null > .out 2> .err)
  local rc=$? bad=0
  local after
  after=$(cd "$d" && find . ! -name .out ! -name .err | sort && cat old.lis SAMPLES.DAT)
  [ $rc -eq 2 ] || { echo "$prog $*: exit status $rc, not 2"; bad=1; }
  [ -s "$d/.out" ] && { echo "$prog $*: wrote on standard output"; bad=1; }
  [ "$(cat "$d/.err")" = "$want" ] || { echo "$prog $*: stderr '$(cat "$d/.err")', not '$want'"; bad=1; }
  [ "$(wc -l < "$d/.err")" -eq 1 ] || { echo "$prog $*: not one line"; bad=1; }
  [ "$before" = "$after" ] || { echo "$prog $*: files created or changed"; bad=1; }
  rm -rf "$d"
  [ $bad -eq 0 ] || fail=1
}

D=dichotab
# Single numbers: digits only, within the question's limits.
refused "dichotab: --min-group: 1 is outside 2 to 10000" $D --min-group 1 d.dat new.lis
refused "dichotab: --min-group: 10001 is outside 2 to 10000" $D --min-group=10001 d.dat new.lis
refused "dichotab: --min-group: -3 is not a whole number of digits only" $D --min-group -3 d.dat new.lis
refused "dichotab: --min-group: +5 is not a whole number of digits only" $D --min-group=+5 d.dat new.lis
refused "dichotab: --min-group: an empty value is not a whole number of digits only" $D --min-group= d.dat new.lis
refused "dichotab: --max-indicators: 16 is outside 0 to 15" $D d.dat new.lis --max-indicators 16
refused "dichotab: --max-table: 1001 is outside 0 to 1000" $D d.dat --max-table 1001 new.lis
refused "dichotab: --max-level: 99999999999999999999 is outside 0 to 15" $D --max-level 99999999999999999999 d.dat new.lis
refused "dichotab: --groups: 1 is outside 2 to 9999" $D --groups 1 d.dat new.lis
refused "dichotab: --groups: 10000 is outside 2 to 9999" $D --groups=10000 d.dat new.lis
refused "dichotab: --groups: -4 is not a whole number of digits only" $D --groups -4 d.dat new.lis
refused "dichotab: --heterogeneity: variance is not inertia, whittaker or eigenvalue" $D --groups 4 --heterogeneity variance d.dat new.lis
refused "dichotab: --heterogeneity: only with --groups" $D --heterogeneity whittaker d.dat new.lis
refused "dichotab: --groups: only with the files DATA and LISTING" $D --groups 4
refused "dichotab: --large: only with the files DATA and LISTING" $D --large
refused "dichotab: pipe: not a regular file, which a large run reads twice" $D --large pipe new.lis
# Cut levels: 1 to 9 numbers, not decreasing, thousandfold within 32 bits.
refused "dichotab: --cut-levels: 2 is below the level before it (levels may not decrease)" $D --cut-levels 0,5,2 d.dat new.lis
refused "dichotab: --cut-levels: 10 values is outside 1 to 9" $D --cut-levels 1,2,3,4,5,6,7,8,9,10 d.dat new.lis
refused "dichotab: --cut-levels: 0 values is outside 1 to 9" $D --cut-levels "" d.dat new.lis
refused "dichotab: --cut-levels: 2147484 is outside -2147483.5 to 2147483.5" $D --cut-levels 0,2147484 d.dat new.lis
refused "dichotab: --cut-levels: -3e6 is outside -2147483.5 to 2147483.5" $D --cut-levels -3e6 d.dat new.lis
refused "dichotab: --cut-levels: 2147483.75 is outside -2147483.5 to 2147483.5" $D --cut-levels 2147483.75 d.dat new.lis
refused "dichotab: --cut-levels: x is not a number" $D --cut-levels 1,x d.dat new.lis
refused "dichotab: --cut-levels: an empty item is not a number" $D --cut-levels 1,,2 d.dat new.lis
refused "dichotab: --cut-levels: 2*3 is not a number" $D --cut-levels 2*3 d.dat new.lis
# Values per cut level: as many as the cut levels (5 for the default ones).
refused "dichotab: --level-weights: 3 values given, 5 needed (one per cut level)" $D --level-weights 1,2,3 d.dat new.lis
refused "dichotab: --level-weights: 3 values given, 2 needed (one per cut level)" $D --level-weights 1,1,1 --cut-levels 0,1 d.dat new.lis
refused "dichotab: --level-weights: 1000001 is outside 0 to 1000000" $D --level-weights 1,1,1,1,1000001 d.dat new.lis
refused "dichotab: --indicator-potentials: 2 is outside 0 to 1" $D --indicator-potentials 1,0,2,1,1 d.dat new.lis
refused "dichotab: --indicator-potentials: 1.0 is not a whole number" $D --indicator-potentials 1.0,1,1,1,1 d.dat new.lis
refused "dichotab: --indicator-potentials: 1 value given, 5 needed (one per cut level)" $D --indicator-potentials 1 d.dat new.lis
# Omission lists: whole numbers or ranges; -1 would end the list early.
refused "dichotab: --omit-samples: -1 would end the list (-1 is added at its end)" $D --omit-samples 3,-1 d.dat new.lis
refused "dichotab: --omit-samples: 4-1 would end the list (-1 is added at its end)" $D --omit-samples 4-1 d.dat new.lis
refused "dichotab: --omit-species: a is not a whole number" $D --omit-species a d.dat new.lis
refused "dichotab: --no-indicators: 4-x is not a number or a range a-b" $D --no-indicators 4-x d.dat new.lis
refused "dichotab: --omit-samples: 99999999999 is not a whole number" $D --omit-samples 99999999999 d.dat new.lis
# Options and file arguments.
refused "dichotab: --bogus: unknown option" $D --bogus d.dat new.lis
refused "dichotab: -x: unknown option" $D -x d.dat new.lis
refused "dichotab: -x: unknown option" $D -qx d.dat new.lis
refused "dichotab: -x: unknown option" $D --diagrams -xq d.dat new.lis
refused "dichotab: --max: ambiguous option" $D --max 3 d.dat new.lis
refused "dichotab: --diagrams: takes no value" $D --diagrams=1 d.dat new.lis
refused "dichotab: --diagrams: takes no value" $D --diag=1 d.dat new.lis
refused "dichotab: --diagrams: takes no value" $D --d=x d.dat new.lis
refused "dichotab: --diagn: ambiguous option" $D --diagn 1 d.dat new.lis
# --h and --he name --help as they did before --heterogeneity; --het does not.
refused "dichotab: --help: takes no value" $D --he=1
refused "dichotab: --heterogeneity: needs a value" $D --het
for short in --h --he; do
  if ! "$bin/$D" $short 2>&1 | cmp -s - <("$bin/$D" --help); then
    echo "$D $short: not the help text"
    fail=1
  fi
done
refused "dichotab: --version: takes no value" $D --vers=
refused "dichotab: --ordering: needs a value" $D d.dat new.lis --ordering
refused "dichotab: --ordering: an empty file name" $D --ordering= d.dat new.lis
refused "dichotab: --min-group: only with the files DATA and LISTING" $D --min-group 5
refused "dichotab: --quiet: only with the files DATA and LISTING" $D -q
refused "dichotab: d.dat: the listing is missing (DATA LISTING)" $D d.dat
refused "dichotab: x: one file too many (DATA LISTING)" $D d.dat new.lis x
# The synoptic table's settings: within their limits, and only with an export
# (an interactive run's too).
refused "dichotab: --synoptic-level: 0 is outside 1 to 15" $D --export ex --synoptic-level 0 d.dat new.lis
refused "dichotab: --synoptic-level: 16 is outside 1 to 15" $D --export ex --synoptic-level=16 d.dat new.lis
refused "dichotab: --synoptic-level: -1 is not a whole number of digits only" $D --export ex --synoptic-level=-1
refused "dichotab: --synoptic-level: 2.5 is not a whole number of digits only" $D --export ex --synoptic-level 2.5 d.dat new.lis
refused "dichotab: --diagnostic-phi: 100.01 is outside 0 to 100" $D --export ex --diagnostic-phi 100.01 d.dat new.lis
refused "dichotab: --diagnostic-phi: -5 is outside 0 to 100" $D --export ex --diagnostic-phi=-5 d.dat new.lis
refused "dichotab: --diagnostic-phi: 25%  is not a number" $D --export ex --diagnostic-phi "25% " d.dat new.lis
refused "dichotab: --diagnostic-phi: an empty value is not a number" $D --export ex --diagnostic-phi= d.dat new.lis
refused "dichotab: --diagnostic-p: 1.5 is outside 0 to 1" $D --export ex --diagnostic-p 1.5 d.dat new.lis
refused "dichotab: --diagnostic-p: 1e999 is outside 0 to 1" $D --export ex --diagnostic-p 1e999 d.dat new.lis
refused "dichotab: --diagnostic-p: inf is not a number" $D --export ex --diagnostic-p inf d.dat new.lis
refused "dichotab: --diagnostic-p: 0x1p-4 is not a number" $D --export ex --diagnostic-p 0x1p-4 d.dat new.lis
refused "dichotab: --diagnostic-p: needs a value" $D --export ex d.dat new.lis --diagnostic-p
refused "dichotab: --synoptic-level: only with --export DIR" $D --synoptic-level 2 d.dat new.lis
refused "dichotab: --diagnostic-p: only with --export DIR" $D --diagnostic-p 0.01
# The report page: a new file, not the listing; the key file one of condense's.
refused "dichotab: old.lis: File exists" $D --report old.lis d.dat new.lis
refused "dichotab: new.lis: the same file as the listing" $D --report new.lis d.dat new.lis
refused "dichotab: old.lis: File exists" $D --export nd2/sub --report old.lis d.dat new.lis
refused "dichotab: ex: named as the export folder and as the report" $D --report ex --export ex d.dat new.lis
refused "dichotab: --report: needs a value" $D d.dat new.lis --report
refused "dichotab: --no-indicators: needs a value" $D d.dat new.lis --n
refused "dichotab: --names: needs a value" $D d.dat new.lis --report r.html --na
refused "dichotab: --report: an empty file name" $D --report= d.dat new.lis
refused "dichotab: --report: only with the files DATA and LISTING" $D --report r.html
refused "dichotab: --names: only with --report FILE" $D --names k.csv d.dat new.lis
refused "dichotab: --names: an empty file name" $D --report r.html --names= d.dat new.lis
refused "dichotab: missing.csv: No such file or directory" $D --report r.html --names missing.csv d.dat new.lis
refused "dichotab: d.dat: not a key file of condense (its header is kind,number,name,original)" $D --report r.html --names d.dat d.dat new.lis
refused "dichotab: bad.csv: record 2: kind plot is neither sample nor species" $D --report r.html --names bad.csv d.dat new.lis
refused "dichotab: twice.csv: record 3: sample 1 is listed twice" $D --report r.html --names twice.csv d.dat new.lis
refused "dichotab: open.csv: line 2: a quoted field is not closed" $D --report r.html --names open.csv d.dat new.lis
# Files: the data file opens, the listing and the ordering file are new.
refused "dichotab: missing.dat: No such file or directory" $D missing.dat new.lis
refused "dichotab: .: Is a directory" $D . new.lis
refused "dichotab: old.lis: File exists" $D d.dat old.lis
refused "dichotab: nodir/new.lis: No such file or directory" $D d.dat nodir/new.lis
refused "dichotab: d.dat/new.lis: Not a directory" $D d.dat d.dat/new.lis
refused "dichotab: old.lis: File exists" $D --ordering old.lis d.dat new.lis
refused "dichotab: new.lis: the same file as the listing" $D --ordering new.lis d.dat new.lis
refused "dichotab: ./new.lis: the same file as the listing" $D --ordering ./new.lis d.dat new.lis
refused "dichotab: new.lis: the same file as the listing" $D --ordering new.lis d.dat /proc/self/cwd/new.lis
refused "dichotab: LISTING: an empty file name" $D d.dat ""
refused "dichotab: new.lis/: named as the export folder and as the listing" $D --export new.lis/ d.dat ./new.lis
refused "dichotab: o.ord: named as the export folder and as the ordering file" $D --export o.ord --ordering o.ord d.dat new.lis
refused "dichotab: DATA: an empty file name" $D "" new.lis
refused "dichotab: -x: No such file or directory" $D -- -x new.lis
# Export folders: none is left when the run is refused after making them.
refused "dichotab: nd: File exists" $D -q --export nd/sub d.dat nd
refused "dichotab: nd: File exists" $D -q --export nd/sub --ordering nd d.dat new.lis
# Files that are not condensed data files: card 2 holds no format (columns 1
# to 30 for dichotab, 30 columns from the first non-blank of 1 to 20 for
# triplout), quoted as read, trailing blanks dropped, at most 80 characters.
not_cdf="not a condensed data file"
see="; condense(1) writes one from a table"
refused "dichotab: mite.csv: $not_cdf (card 2 is not a format: \"\"18\",0.55\")$see" $D mite.csv new.lis
refused "dichotab: mite.csv: $not_cdf (card 2 is not a format: \"\"18\",0.55\")$see" $D --export ex mite.csv new.lis
refused "dichotab: empty.dat: $not_cdf (no card 2, which holds the format of the data)$see" $D empty.dat new.lis
refused "dichotab: long.dat: $not_cdf (card 2 is not a format: \"$(printf 'x%.0s' $(seq 1 80))...\")$see" $D long.dat new.lis
refused "dichotab: tab.dat: $not_cdf (card 2 is not a format: \"a?b\")$see" $D tab.dat new.lis
refused "dichotab: col17.dat: $not_cdf (card 2 is not a format: \"$(printf '%16s%-52s10' '' '(I3,10(I4,F3.0))')\")$see" $D col17.dat new.lis

T=triplout
refused "triplout: --bogus: unknown option" $T --bogus d.dat
refused "triplout: --quiet: takes no value" $T --quiet=1 d.dat
refused "triplout: --help: takes no value" $T --h=1
refused "triplout: -x: unknown option" $T -x d.dat
refused "triplout: -x: unknown option" $T --quiet -xq d.dat
refused "triplout: --quiet: only with the file INPUT" $T -q
refused "triplout: missing.dat: No such file or directory" $T missing.dat out.txt
refused "triplout: SAMPLES.DAT: File exists" $T d.dat
refused "triplout: old.lis: File exists" $T d.dat old.lis
refused "triplout: nodir/out.txt: No such file or directory" $T d.dat nodir/out.txt
refused "triplout: x: one file too many (INPUT [OUTPUT])" $T d.dat out.txt x
refused "triplout: INPUT: an empty file name" $T ""
refused "triplout: pipe: a pipe, which cannot be read twice" $T pipe out.txt
refused "triplout: OUTPUT: an empty file name" $T d.dat ""
refused "triplout: mite.csv: $not_cdf (card 2 is not a format: \"\"18\",0.55\")$see" $T mite.csv
refused "triplout: empty.dat: $not_cdf (no card 2, which holds the format of the data)$see" $T empty.dat out.txt
refused "triplout: long.dat: $not_cdf (card 2 is not a format: \"$(printf 'x%.0s' $(seq 1 80))...\")$see" $T long.dat

# triplout finds the format from column 17 where dichotab refuses it; the run
# is that of the same file with the format in column 1.
d=$(mktemp -d)
{ sed -n 1p "$root/examples/dune.dat"; printf '%16s%-52s10\n' '' '(I3,10(I4,F3.0))'
  sed -n '3,$p' "$root/examples/dune.dat"; } > "$d/col17.dat"
{ sed -n 1p "$root/examples/dune.dat"; printf '%-68s10\n' '(I3,10(I4,F3.0))'
  sed -n '3,$p' "$root/examples/dune.dat"; } > "$d/col1.dat"
(cd "$d" && "$bin/triplout" -q col17.dat a.db && "$bin/triplout" -q col1.dat b.db) < /dev/null 2> "$d/.err" ||
  { echo "triplout col17.dat: refused"; fail=1; }
cmp -s "$d/a.db" "$d/b.db" && [ ! -s "$d/.err" ] || { echo "triplout col17.dat: not the run of col1.dat"; fail=1; }
rm -rf "$d"
[ $fail -eq 0 ] && echo "every refusal as expected"
exit $fail
