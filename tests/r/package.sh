#!/bin/bash
# The R package's own tests (testthat), on the package as r/install.sh
# builds and installs it.
#   bash tests/r/package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
src=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/dichotab-rpkg.XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! bash "$src/r/install.sh" "$work/lib" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "package.sh: the R package did not install" >&2
  exit 1
fi
cd "$src/r/tests"
R_LIBS="$work/lib${R_LIBS:+:$R_LIBS}" Rscript -e \
  'testthat::test_dir("testthat", package = "dichotab", load_package = "installed", stop_on_failure = TRUE)'
