#!/bin/bash
# The R package's own tests (testthat), on the package as r/install.sh
# builds and installs it; then an interrupt of a run working in C++.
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

# SIGINT once the script is ready: the run returns cancelled and R goes on,
# in condense's reading and in the classification.
interrupt() {   # WHERE
  local out=$work/interrupt.$1.out status=0 delay
  R_LIBS="$work/lib${R_LIBS:+:$R_LIBS}" Rscript "$src/tests/r/interrupt.R" "$1" >"$out" 2>&1 &
  local pid=$!
  for _ in $(seq 1 3000); do
    grep -q '^ready' "$out" && break
    sleep 0.02
  done
  delay=$(sed -n 's/^ready \([0-9.]*\).*/\1/p' "$out")
  sleep "${delay:-0}"
  kill -INT "$pid"
  wait "$pid" || status=$?
  local want='^stage: interrupted'
  [[ $1 == run ]] && want='^stage: interrupted (in the run)'
  if [[ $status != 0 ]] || ! grep -q "$want" "$out" || ! grep -q '^condition: interrupt' "$out" ||
     ! grep -q '^alive' "$out"; then
    cat "$out"
    echo "package.sh: the run interrupted in $1 did not return to R (status $status)" >&2
    return 1
  fi
  echo "interrupt in $1: the run returned cancelled and R went on"
}
# A machine busy with other work can still let a run end before the signal
# comes: each moment is tried up to three times.
for where in condense run; do
  for try in 1 2 3; do
    interrupt "$where" && break
    [ "$try" = 3 ] && exit 1
  done
done
