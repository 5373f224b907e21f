#!/usr/bin/env bash
# The Python module's tests and its comparison with the programs of a build:
#   run.sh BUILD_DIR SOURCE_DIR [SITE]
# builds the module from SOURCE_DIR with Debian's Python into
# BUILD_DIR/python/site (or takes the one installed in SITE), then runs the
# module's own tests (python/tests) and the comparison (tests/python) with
# the programs of BUILD_DIR.
set -eu
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
py=/usr/bin/python3
work=$build/python
if [ $# -ge 3 ]; then
  site=$(cd "$3" && pwd)
else
  site=$work/site
  # A copy of python/ of this build's own, so that builds testing at once
  # never share setuptools' build folder.
  rm -rf "$work/src" "$site"
  mkdir -p "$work/src"
  cp -R "$src/python" "$work/src/"
  rm -rf "$work/src/python/build" "$work/src/python/"*.egg-info
  DICHOTAB_SOURCE_ROOT=$src "$py" -m pip install --quiet --no-build-isolation --no-deps --no-index \
    --disable-pip-version-check --target "$site" "$work/src/python" > "$work/pip.log" 2>&1 ||
    { cat "$work/pip.log"; exit 1; }
fi
# Out of the source folders, so that the installed module is the one imported.
mkdir -p "$work"
cd "$work"
PYTHONPATH=$site DICHOTAB_BIN=$build "$py" -m pytest -q -p no:cacheprovider \
  "$src/python/tests" "$src/tests/python"
