#!/usr/bin/env bash
# Batch runs against interactive runs: each case gives the options of a batch
# run and, written out by hand from the order of the dialogue, the keyboard
# answers that a user would type for the same run. Both runs go in fresh
# directories on the same data; their consoles, listings, ordering files and
# exit statuses must be byte-identical.
#
# The dialogue asks, in this order (one line each; [..] only when the answer
# before it was 1 or a number of cut levels):
#   Return, Return (start-up screens), data file, listing,
#   omit species? [numbers one to a line, then -1], omit samples? [same],
#   number of cut levels [the levels on one line], minimum group size,
#   maximum indicators, maximum species in the table, maximum level,
#   diagrams?, ordering file? [its name], level weights? [the values],
#   indicator potentials? [the values], species barred as indicators? [same],
#   Return (closing wait).
#
# Usage: cli_equivalence.sh BIN_DIR SOURCE_DIR
set -u
bin=$1 root=$2
fail=0

# case NAME DATA-FILE KEYS OPTION...   (KEYS in printf notation, after the names)
case_() {
  local name=$1 dat=$2 keys=$3
  shift 3
  local a b
  a=$(mktemp -d) b=$(mktemp -d)
  cp "$root/$dat" "$a/d.dat"
  cp "$root/$dat" "$b/d.dat"
  printf "\n\nd.dat\nd.lis\n$keys" > "$a/.keys"
  (cd "$a" && "$bin/dichotab" < .keys > .console 2> .stderr)
  echo $? > "$a/.status"
  (cd "$b" && "$bin/dichotab" "$@" d.dat d.lis < /dev/null > .console 2> .stderr)
  echo $? > "$b/.status"
  rm -f "$a/.keys"
  local bad=0
  for f in .console .stderr .status d.lis d.ord; do
    if [ -e "$a/$f" ] || [ -e "$b/$f" ]; then
      cmp -s "$a/$f" "$b/$f" || { echo "$name: $f differs"; diff "$a/$f" "$b/$f" | head -10; bad=1; }
    fi
  done
  [ -s "$b/d.lis" ] || { echo "$name: no listing"; bad=1; }
  if [ -n "${E2E_SAVE:-}" ]; then
    mkdir -p "$E2E_SAVE/equivalence.$name"
    cp -R "$b/." "$E2E_SAVE/equivalence.$name/"
  fi
  rm -rf "$a" "$b"
  [ $bad -eq 0 ] && echo "$name: same" || fail=1
}

R='\n'   # one Return

# Return throughout.
case_ defaults examples/dune.dat "$R$R$R$R$R$R$R$R$R$R$R$R$R"
# Every single-number question typed with its default: the typed path.
case_ typed_defaults examples/dune.dat "$R$R${R}5\n7\n100\n6\n$R$R$R$R$R$R" \
  --min-group 5 --max-indicators=7 --max-table 100 --max-level=6
# Other values, diagrams.
case_ numbers_diagrams examples/dune.dat "$R$R${R}3\n4\n20\n3\n1\n$R$R$R$R$R" \
  --max-level 3 --diagrams --max-table 20 --min-group 3 --max-indicators 4
# Omission lists with ranges (a-b is a, -b), one number to a line, -1 added.
case_ omission_ranges examples/dune.dat "1\n3\n5\n-7\n-1\n1\n2\n-4\n9\n-1\n$R$R$R$R$R$R$R$R${R}1\n1\n12\n-14\n-1\n$R" \
  --omit-species 3,5-7 --omit-samples 2-4,9 --no-indicators 1,12-14
# "--n" still abbreviates --no-indicators beside --names.
case_ omission_abbreviated examples/dune.dat "1\n3\n5\n-7\n-1\n1\n2\n-4\n9\n-1\n$R$R$R$R$R$R$R$R${R}1\n1\n12\n-14\n-1\n$R" \
  --omit-species 3,5-7 --omit-samples 2-4,9 --n 1,12-14
# Numbers the dialogue refuses by the data: samples above 20, 0, a sequence
# without a start; a barred species above the species count; a sequence that
# does not go up. They are answered as typed numbers are.
case_ omission_data_limits examples/dune.dat "1\n-5\n4\n-2\n-1\n1\n25\n0\n-3\n7\n-25\n-1\n$R$R$R$R$R$R$R$R${R}1\n45\n-1\n$R" \
  --omit-species=-5,4-2 --omit-samples 25,0,-3,7-25 --no-indicators 45
# Empty omission lists still take the typed path: 1, then -1 at once.
case_ omission_empty examples/dune.dat "1\n-1\n1\n-1\n$R$R$R$R$R$R$R$R${R}1\n-1\n$R" \
  --omit-species= --omit-samples "" --no-indicators ""
# Blanks around the items of a list, as typed after a comma: the dialogue's
# reads skip them. A range may end at the most negative number, which the
# dialogue answers as it answers that number typed.
case_ blanks_in_lists examples/dune.dat "${R}1\n3\n5\n-7\n8\n-2147483648\n-1\n3\n0 1.5 4\n$R$R${R}0\n$R$R$R$R$R$R" \
  --omit-samples " 3 , 5 - 7,8-2147483648" --cut-levels "0, 1.5 ,4" --max-level 0
# Custom cut levels as typed (a sign, an exponent, a point), with weights and
# potentials, one per level.
case_ cut_levels examples/dune.dat "${R}1\n1\n-1\n4\n0 1.5 3e0 +6\n$R$R$R$R$R${R}1\n1 2 2 3\n1\n1 0 0 1\n$R$R" \
  --omit-samples 1 --cut-levels 0,1.5,3e0,+6 --level-weights 1,2,2,3 --indicator-potentials 1,0,0,1
# Levels at the limits of their stored thousandfold.
case_ levels_at_limits examples/dune.dat "$R${R}2\n-2147483.5 2147483.5\n$R$R${R}0\n$R$R$R$R$R$R" \
  --cut-levels -2147483.5,2147483.5 --max-level 0
# The default cut levels, weights and potentials typed out.
case_ typed_default_levels examples/dune.dat "$R${R}5\n0 2 5 10 20\n$R$R$R$R$R${R}1\n1 1 1 1 1\n1\n1 1 1 1 1\n$R$R" \
  --cut-levels 0,2,5,10,20 --level-weights 1,1,1,1,1 --indicator-potentials 1,1,1,1,1
# One cut level, equal neighbours, weights against the default levels.
case_ one_level examples/dune.dat "$R${R}1\n2.5\n$R$R$R$R$R$R$R$R$R$R" --cut-levels 2.5
case_ equal_levels examples/dune.dat "$R${R}3\n1 1 4\n$R$R$R$R$R${R}1\n0 5 1000000\n$R$R$R" \
  --cut-levels 1,1,4 --level-weights 0,5,1000000
case_ default_levels_weights examples/dune.dat "$R$R$R$R$R$R$R$R${R}1\n2 1 1 1 2\n$R$R$R" --level-weights 2,1,1,1,2
# "--l" still abbreviates --level-weights beside --large.
case_ weights_abbreviated examples/dune.dat "$R$R$R$R$R$R$R$R${R}1\n2 1 1 1 2\n$R$R$R" --l 2,1,1,1,2
# The ordering file, with diagrams.
case_ ordering examples/dune.dat "$R$R$R$R$R$R${R}1\n1\nd.ord\n$R$R$R$R" --ordering d.ord --diagrams
# Runs that end early: no division wanted (level 0; group size above the
# number of samples), and a stop on bad data (status 1).
case_ max_level_zero examples/dune.dat "$R$R$R$R$R${R}0\n$R$R$R$R$R$R" --max-level 0
case_ min_group_large examples/dune.dat "$R$R${R}25\n$R$R$R$R$R$R$R$R$R" --min-group 25
case_ abort_stop tests/e2e/cases/intake_abort_crlf/in/bad.dat "$R$R$R$R$R$R$R$R$R$R$R$R$R" --max-level 2

# A data file that is a named pipe is read once, as the interactive run reads
# it: the check before the run does not open it.
a=$(mktemp -d) b=$(mktemp -d)
mkfifo "$a/d.dat"
cp "$root/examples/dune.dat" "$b/d.dat"
# The writer opens the pipe under its own time limit and holds none of the
# test's output, so that a run that never reads it cannot hang the test.
(timeout 60 sh -c 'cat "$1" > "$2"' sh "$root/examples/dune.dat" "$a/d.dat" < /dev/null > /dev/null 2>&1 &)
(cd "$a" && timeout 60 "$bin/dichotab" d.dat d.lis < /dev/null > .console 2>&1; echo $? > .status)
(cd "$b" && "$bin/dichotab" d.dat d.lis < /dev/null > .console 2>&1; echo $? > .status)
if cmp -s "$a/d.lis" "$b/d.lis" && cmp -s "$a/.console" "$b/.console" && cmp -s "$a/.status" "$b/.status"; then
  echo "pipe: same"
else
  echo "pipe: the run on a named pipe differs"; cat "$a/.console" | tail -5; fail=1
fi
rm -rf "$a" "$b"
exit $fail
