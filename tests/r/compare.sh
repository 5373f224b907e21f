#!/bin/bash
# dichotab() of the R package against the programs: each case's table is
# written by write.csv into a fresh folder, condensed by build/condense with
# its defaults and classified by build/dichotab --export with the same
# options; the codes, orders, divisions, indicators, two-way table and
# listing (but for the two file names its dialogue echoes) must be those of
# the R result, and synoptic()'s and diagnostic()'s rows, formatted as the
# files format them, those of synoptic.csv and diagnostic.csv (at the default
# settings, and for some cases at a --synoptic-level too). A table past the
# classic size limits, read from a data file of 10000 samples, is compared
# with the program's run of that file, with --large and without.
#   bash tests/r/compare.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/dichotab-rcmp.XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! bash "$src/r/install.sh" "$work/lib" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "compare.sh: the R package did not install" >&2
  exit 1
fi
Rscript "$src/tests/r/compare.R" "$build" "$src" "$work"
