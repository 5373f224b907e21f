#!/usr/bin/env bash
# Builds everything three times and runs every test in each build: g++ at -O2,
# clang++ at -O0 with AddressSanitizer and UndefinedBehaviorSanitizer (a finding
# fails its test), and g++ at -O2 with both sanitizers. Then the bytes that the
# end-to-end runs wrote in the builds are compared: they must be identical.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
out=${TEST_OUT:-$root/build-tests}
jobs=$(nproc)
status=0
export DEBIAN_FRONTEND=noninteractive   # packages installed below ask nothing

build_and_test() {   # NAME COMPILER BUILD-TYPE SANITIZE [TESTS-LEFT-OUT]
  local name=$1 cxx=$2 type=$3 san=$4 skip=${5:-}
  echo "== $name: configure and build"
  cmake -S "$root" -B "$out/$name" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE="$type" \
        -DSANITIZE="$san" > "$out/$name.configure.log" ||
    { cat "$out/$name.configure.log"; return 1; }
  cmake --build "$out/$name" -j "$jobs" || return 1
  echo "== $name: tests"
  rm -rf "$out/e2e-$name"
  E2E_SAVE="$out/e2e-$name" ctest --test-dir "$out/$name" -j "$jobs" --output-on-failure \
    --timeout 600 ${skip:+-E "$skip"}
}

# The sanitizer build needs clang++ with its runtime; a machine without them
# gets them from the distribution's packages.
if ! command -v clang++ > /dev/null; then
  echo "== installing clang"
  (apt-get update -qq && apt-get install -y -qq clang libclang-rt-dev) > /dev/null
fi

# The manual pages are checked with groff.
if ! command -v groff > /dev/null || ! command -v man > /dev/null; then
  echo "== installing groff"
  (apt-get update -qq && apt-get install -y -qq groff man-db) > /dev/null
fi

# The R package is built and tested with Debian's R, Rcpp and testthat.
if ! command -v Rscript > /dev/null || ! Rscript -e 'library(Rcpp); library(testthat)' > /dev/null 2>&1; then
  echo "== installing the R package's packages"
  (apt-get update -qq && apt-get install -y -qq r-base-dev r-cran-rcpp r-cran-testthat) > /dev/null
fi

# The export checks render every picture with rsvg-convert.
if ! command -v rsvg-convert > /dev/null; then
  echo "== installing librsvg2-bin"
  (apt-get update -qq && apt-get install -y -qq librsvg2-bin) > /dev/null
fi

# The Python module is built and tested with Debian's Python and its pybind11.
if ! /usr/bin/python3 -c "import setuptools, pybind11, numpy, pandas, pytest" 2> /dev/null ||
   ! /usr/bin/python3 -m pip --version > /dev/null 2>&1; then
  echo "== installing the Python module's packages"
  (apt-get update -qq && apt-get install -y -qq python3 pybind11-dev python3-pybind11 python3-pandas \
     python3-pytest python3-pip) > /dev/null
fi

# The report page is checked in Debian's chromium through chromedriver and selenium.
if [ ! -x /usr/bin/chromium ] || [ ! -x /usr/bin/chromedriver ] ||
   ! /usr/bin/python3 -c "import selenium" 2> /dev/null; then
  echo "== installing chromium"
  (apt-get update -qq && apt-get install -y -qq chromium chromium-driver python3-selenium) > /dev/null
fi

mkdir -p "$out"
build_and_test gcc g++ RelWithDebInfo OFF || status=1
build_and_test san clang++ Debug ON || status=1
# The optimiser's view of the same code under the sanitizers differs between
# the compilers: g++ -O2 with them too (the bindings, built by R and pip with
# their own flags, are tested once above).
build_and_test gsan g++ RelWithDebInfo ON '^(r|python)\.' || status=1

echo "== end-to-end outputs: g++ -O2 against clang++ -O0 and g++ -O2 with sanitizers"
if diff -r "$out/e2e-gcc" "$out/e2e-san" && diff -r "$out/e2e-gcc" "$out/e2e-gsan"; then
  echo "identical"
else
  echo "the builds wrote different bytes"
  status=1
fi
exit $status
