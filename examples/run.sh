#!/usr/bin/env bash
# Builds the three programs and runs dichotab on the bundled dune meadow data with the default
# answers, in a fresh temporary directory (the listing is always created new);
# prints the console, then the results listing.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$root/build" -j "$(nproc)" --target dichotab triplout condense > /dev/null
run=$(mktemp -d)
cp "$root/examples/dune.dat" "$run/"
(cd "$run" && "$root/build/dichotab" < "$root/examples/dune.keys")
echo
echo "==== results listing: $run/dune.lis ===="
cat "$run/dune.lis"
