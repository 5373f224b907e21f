#!/usr/bin/env bash
# Installs the build into a fresh prefix and uses the installed tree: every
# file in its place, the manual pages readable by man, and the installed
# programs run on the installed example, in batch and from the keyboard
# script, with the same listing.
# Usage: install_check.sh BUILD_DIR
set -u
build=$1
prefix=$(mktemp -d)
run=$(mktemp -d)
trap 'rm -rf "$prefix" "$run"' EXIT
fail=0
say() { echo "$*"; fail=1; }

cmake --install "$build" --prefix "$prefix" > /dev/null || { echo "install failed"; exit 1; }
doc=$prefix/share/doc/dichotab
for f in bin/dichotab bin/triplout bin/condense \
         share/man/man1/dichotab.1 share/man/man1/triplout.1 share/man/man1/condense.1 \
         share/doc/dichotab/README.md share/doc/dichotab/FORMAT.md \
         share/doc/dichotab/examples/dune.dat share/doc/dichotab/examples/dune.keys; do
  [ -f "$prefix/$f" ] || say "not installed: $f"
done
[ -x "$prefix/bin/dichotab" ] && [ -x "$prefix/bin/triplout" ] && [ -x "$prefix/bin/condense" ] ||
  say "programs not executable"

for p in dichotab triplout condense; do
  [ "$("$prefix/bin/$p" --version)" = "$p 1.2" ] || say "$p --version"
  MANPATH=$prefix/share/man man -w "$p" > /dev/null 2>&1 || say "man does not find $p"
  [ -n "$(MANWIDTH=80 man -l "$prefix/share/man/man1/$p.1" 2> /dev/null | grep 'EXIT STATUS')" ] ||
    say "$p.1 does not render"
done

mkdir "$run/batch" "$run/keys"
cp "$doc/examples/dune.dat" "$run/batch/"
cp "$doc/examples/dune.dat" "$run/keys/"
(cd "$run/batch" && "$prefix/bin/dichotab" -q dune.dat dune.lis) || say "batch run: status $?"
(cd "$run/keys" && "$prefix/bin/dichotab" < "$doc/examples/dune.keys" > /dev/null) ||
  say "keyboard run: status $?"
cmp -s "$run/batch/dune.lis" "$run/keys/dune.lis" || say "the two listings differ"
grep -q 'ORDER OF SAMPLES' "$run/batch/dune.lis" || say "the listing is not complete"
(cd "$run/batch" && "$prefix/bin/triplout" -q dune.dat) || say "triplout: status $?"
[ "$(wc -l < "$run/batch/SAMPLES.DAT")" -gt 100 ] || say "triplout wrote too little"
[ $fail -eq 0 ] && echo "installed tree works"
exit $fail
