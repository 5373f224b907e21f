#!/usr/bin/env bash
# The report page (--report): the runs that write it, then the page itself in
# Debian's chromium (check.py). The listing, the ordering file, the console
# and the export files are the same bytes with and without --report; a run
# that ends before the two-way table writes no page and says so. Exits 77
# (skipped) where chromium, chromedriver or selenium is missing.
#
# Usage: run.sh BUILD_DIR SOURCE_DIR
set -u
bin=$1 root=$2
fail=0
if [ ! -x /usr/bin/chromium ] || [ ! -x /usr/bin/chromedriver ] ||
   ! /usr/bin/python3 -c "import selenium" 2> /dev/null; then
  echo "skipped: the report checks need Debian's chromium, chromium-driver and python3-selenium"
  exit 77
fi
d=$(mktemp -d)
trap 'rm -rf "$d"' EXIT
D=$bin/dichotab
bad() { echo "FAIL: $*"; fail=1; }

# The bundled example, with and without the report.
for w in with without; do
  mkdir "$d/$w"
  cp "$root/examples/dune.dat" "$d/$w/"
done
(cd "$d/without" && "$D" dune.dat dune.lis --ordering dune.ord --export ex > out 2> err; echo $? > rc)
# The key file: the original names of the samples and of the species as
# condense writes them (a comma and a quote in one of them).
{
  echo "kind,number,name,original"
  tail -n +2 "$d/without/ex/samples.csv" | awk -F, '{ printf "sample,%s,%s,Plot %s of the dunes\n", $1, $2, $2 }'
  tail -n +2 "$d/without/ex/species.csv" | awk -F, '{ printf "species,%s,%s,\"%s, full \"\"name\"\"\"\n", $1, $2, $2 }'
} > "$d/key.csv"
(cd "$d/with" && "$D" dune.dat dune.lis --ordering dune.ord --export ex --report r.html --names ../key.csv \
   > out 2> err; echo $? > rc)
for f in dune.lis dune.ord out err rc; do
  cmp -s "$d/with/$f" "$d/without/$f" || bad "example: $f differs with --report"
done
diff -r "$d/with/ex" "$d/without/ex" > /dev/null || bad "example: the export differs with --report"
[ -f "$d/with/r.html" ] || bad "example: no report"
# The page holds no reference to another file or address.
grep -Eiq '(src|href)=|https?:|url\(|@import' "$d/with/r.html" && bad "example: the page refers to another file"
REPORT_SHOT=${REPORT_SHOT:-} /usr/bin/python3 "$root/tests/report/check.py" "$d/with/r.html" "$d/with/ex" \
  --key "$d/key.csv" || fail=1

# Without --export; an existing report is refused before the run.
mkdir "$d/alone" "$d/plain" && cp "$root/examples/dune.dat" "$d/alone/" && cp "$root/examples/dune.dat" "$d/plain/"
(cd "$d/alone" && "$D" -q dune.dat dune.lis --report r.html) || bad "report alone: status"
(cd "$d/plain" && "$D" -q dune.dat dune.lis) || bad "plain run: status"
cmp -s "$d/alone/dune.lis" "$d/plain/dune.lis" || bad "report alone: listing differs"
[ -s "$d/alone/r.html" ] || bad "report alone: no page"

# Samples and a species left out: the page holds only what was classified.
mkdir "$d/omit" && cp "$root/examples/dune.dat" "$d/omit/"
(cd "$d/omit" && "$D" -q dune.dat dune.lis --omit-samples 2-4,9 --omit-species 5 --export ex --report r.html) ||
  bad "omissions: status"
grep -q '<tr><th>Samples left out or without data</th><td>2-4, 9</td></tr>' "$d/omit/r.html" ||
  bad "omissions: the samples left out"
/usr/bin/python3 "$root/tests/report/check.py" "$d/omit/r.html" "$d/omit/ex" || fail=1

# A two-way table without species: the page says so, with no error.
mkdir "$d/empty" && cp "$root/examples/dune.dat" "$d/empty/"
(cd "$d/empty" && "$D" -q dune.dat dune.lis --max-table 0 --export ex --report r.html) || bad "no species: status"
/usr/bin/python3 "$root/tests/report/check.py" "$d/empty/r.html" "$d/empty/ex" --no-table || fail=1

# A run that ends before the two-way table: no page, one line on stderr.
mkdir "$d/none" && cp "$root/examples/dune.dat" "$d/none/"
(cd "$d/none" && "$D" -q dune.dat dune.lis --max-level 0 --report r.html 2> err; echo $? > rc)
[ "$(cat "$d/none/rc")" = 0 ] || bad "no table: status $(cat "$d/none/rc")"
[ ! -e "$d/none/r.html" ] || bad "no table: a page was written"
[ "$(cat "$d/none/err")" = "dichotab: r.html: no report written: the run ended before the two-way table" ] ||
  bad "no table: stderr '$(cat "$d/none/err")'"

# 9999 samples of a gradient, 100 species tabulated.
"$bin/bench/dichotab/dichotab_gen" "$d/big.dat" 9999 1900 79992 1 || bad "generator"
mkdir "$d/big-with" "$d/big-without"
(cd "$d/big-without" && "$D" -q ../big.dat big.lis --export ex) || bad "9999: status"
(cd "$d/big-with" && "$D" -q ../big.dat big.lis --export ex --report big.html) || bad "9999: status with --report"
cmp -s "$d/big-with/big.lis" "$d/big-without/big.lis" || bad "9999: listing differs with --report"
diff -r "$d/big-with/ex" "$d/big-without/ex" > /dev/null || bad "9999: the export differs with --report"
[ "$(head -1 "$d/big-with/ex/table.csv" | tr ',' '\n' | wc -l)" = 10002 ] || bad "9999: not 9999 samples"
[ "$(wc -l < "$d/big-with/ex/table.csv")" = 101 ] || bad "9999: not 100 species tabulated"
/usr/bin/python3 "$root/tests/report/check.py" "$d/big-with/big.html" "$d/big-with/ex" --big || fail=1

# The pages, for the comparison of the builds' bytes.
if [ -n "${E2E_SAVE:-}" ]; then
  mkdir -p "$E2E_SAVE/report_page"
  cp "$d/with/r.html" "$E2E_SAVE/report_page/example.html"
  cp "$d/omit/r.html" "$E2E_SAVE/report_page/omit.html"
  cp "$d/big-with/big.html" "$E2E_SAVE/report_page/big.html"
fi
[ $fail -eq 0 ] && echo "report: every check holds"
exit $fail
