#!/usr/bin/env bash
# Round trips through the real programs, checked by an independent reading of
# every file written: a wide table through condense, the condensed data file
# read back field by field, through dichotab's raw-data listing and through
# triplout; triplout's database file back through condense --layout database.
# Usage: roundtrip.sh BUILD-DIR
set -eu
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
cd "$run"
python3 "$here/roundtrip.py" make
"$bin/condense" rt.csv rt.dat 2> rt.err
"$bin/condense" rt1.csv rt1.dat 2> rt1.err
"$bin/condense" rt2.csv rt2.dat 2> rt2.err
printf '\n\nrt.dat\nrt.lis\n' > keys
for i in $(seq 60); do echo >> keys; done
"$bin/dichotab" < keys > dichotab.console 2>&1 || true
printf 'rt.dat\nrt.tab\n\n\n\n\n' | "$bin/triplout" > tri.console
printf 'rt1.dat\nrt1.tab\n\n\n\n\n' | "$bin/triplout" > tri1.console
"$bin/condense" --layout database rt1.tab back.dat 2> back.err
python3 "$here/roundtrip.py" check

# Limits: beyond dichotab's 9999 a warning, beyond 200000 a refusal.
python3 "$here/roundtrip.py" big
"$bin/condense" --layout long big.csv big.dat 2> big.err
grep -qx 'condense: warning: 10000 samples and 1 species: dichotab takes at most 9999 of each (triplout 200000)' big.err
[ "$(head -2 big.dat | tail -1 | cut -c1-17)" = "(I6,10(I2,F3.0)) " ]
set +e
"$bin/condense" --layout long huge.csv huge.dat 2> huge.err
rc=$?
set -e
[ $rc -eq 1 ] && [ ! -e huge.dat ] && [ ! -e huge.dat.names.csv ]
grep -qx 'condense: huge.csv: 1 samples and 200001 species, more than 200000' huge.err
# dichotab's raw data array: a warning past 309999 words, none at it; dichotab
# itself reports the same length and stops.
python3 "$here/roundtrip.py" edge
"$bin/condense" --layout long edge0.csv edge0.dat 2> edge0.err
"$bin/condense" --layout long edge1.csv edge1.dat 2> edge1.err
[ ! -s edge0.err ]
grep -qx 'condense: warning: 150001 occurrences need 310001 words of raw data: dichotab holds 309999 (triplout has no such limit)' edge1.err
"$bin/dichotab" edge1.dat edge1.lis < /dev/null > edge1.console 2>&1 || true
grep -qx ' LENGTH OF RAW DATA ARRAY310001' edge1.lis
grep -qx ' \*\* STOP \*\*  INSUFFICIENT ARRAY SPACE TO CONTINUE' edge1.console
echo "limits hold"

# Names that triplout reads as one (a blank and "_" are one character there,
# trailing blanks count as "_", a blank sample name is No_Name_): condense
# makes them unique its way, so that triplout converts the file without a
# stop or a RECODED name, and every sample and species keeps a name of its
# own in the database file.
python3 "$here/roundtrip.py" alike
"$bin/condense" alike.csv alike.dat 2> alike.err
printf 'alike.dat\nalike.tab\n\n\n\n\n' | "$bin/triplout" > alike.console
! grep -q 'RECODED\|Too many repeats' alike.console
python3 "$here/roundtrip.py" alike-check
echo "names hold"

# The options of the first column: one of them, and only for the wide layout.
printf '"",a\n1,1\n' > opt.csv
while IFS='|' read -r args msg; do
  set +e
  # shellcheck disable=SC2086
  "$bin/condense" $args opt.csv opt.dat 2> opt.err
  rc=$?
  set -e
  [ $rc -eq 2 ] && [ ! -e opt.dat ] && [ "$(head -1 opt.err)" = "condense: $msg" ] ||
    { echo "condense $args: status $rc, $(head -1 opt.err)"; exit 1; }
done <<'END'
--names-column --no-names-column|--names-column and --no-names-column: give one of them
--layout long --names-column|--names-column: only for --layout wide
--layout database --no-names-column|--no-names-column: only for --layout wide
END

# A help text that cannot be written is no success.
set +e
"$bin/condense" --help > /dev/full 2> help.err
rc=$?
set -e
[ $rc -eq 2 ] && grep -qx 'condense: standard output: No space left on device' help.err
