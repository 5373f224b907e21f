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

# Limits: beyond dichotab's 9999 samples or 309999 words of raw data, or
# triplout's 200000, one warning naming --large; beyond 10^7 a refusal (see
# the unit tests).
python3 "$here/roundtrip.py" big
"$bin/condense" --layout long big.csv big.dat 2> big.err
[ "$(cat big.err)" = "condense: warning: 10000 samples and 1 species, 10000 occurrences in 30000 words of raw data: past dichotab's 9999 samples, 9999 species or 309999 words; dichotab reads the file with --large" ]
[ "$(head -2 big.dat | tail -1 | cut -c1-17)" = "(I6,10(I2,F3.0)) " ]
"$bin/condense" --layout long huge.csv huge.dat 2> huge.err
[ "$(cat huge.err)" = "condense: warning: 1 samples and 200001 species, 200001 occurrences in 400003 words of raw data: past dichotab's 9999 samples, 9999 species or 309999 words and triplout's 200000 samples or species; dichotab and triplout read the file with --large" ]
[ "$(head -2 huge.dat | tail -1 | cut -c1-17)" = "(I2,10(I7,F3.0)) " ]
# dichotab's raw data array: a warning past 309999 words, none at it; dichotab
# itself reports the same length and stops.
python3 "$here/roundtrip.py" edge
"$bin/condense" --layout long edge0.csv edge0.dat 2> edge0.err
"$bin/condense" --layout long edge1.csv edge1.dat 2> edge1.err
[ ! -s edge0.err ]
[ "$(cat edge1.err)" = "condense: warning: 9999 samples and 9999 species, 150001 occurrences in 310001 words of raw data: past dichotab's 9999 samples, 9999 species or 309999 words; dichotab reads the file with --large" ]
"$bin/dichotab" edge1.dat edge1.lis < /dev/null > edge1.console 2>&1 || true
grep -qx ' LENGTH OF RAW DATA ARRAY310001' edge1.lis
grep -qx ' \*\* STOP \*\*  INSUFFICIENT ARRAY SPACE TO CONTINUE' edge1.console
# Past 200000 samples: the --large warning beside the others, and the data
# file through triplout, which stops at its classic limit and converts it
# whole with --large, every database line checked.
python3 "$here/roundtrip.py" past
"$bin/condense" past.csv past.dat 2> past.err
cmp past.err past.want
set +e
"$bin/triplout" past.dat classic.db > classic.console
rc=$?
set -e
[ $rc -eq 1 ] && grep -qx ' \*\*\* ERROR \*\*\*  Sample number200001exceeds200000' classic.console
[ "$(cat classic.db)" = "" ]
"$bin/triplout" --large past.dat past.db > past.console
python3 "$here/roundtrip.py" past-check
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
