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
echo "limits hold"
