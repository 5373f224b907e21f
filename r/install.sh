#!/bin/bash
# Builds and installs the R package dichotab from this tree:
#   bash r/install.sh [LIBDIR]
# The package is put together in a temporary folder: its R code from r/, and
# the suite's C++ sources (format/, common/, dichotab/ and condense/, without
# the programs' main files) copied into its src/ beside the glue, with a
# Makevars that builds them as the suite does (C++20, no fused
# multiply-add). R CMD build makes the source tarball, which stays in the
# current folder when DICHOTAB_KEEP_TARBALL is set; R CMD INSTALL installs it
# into LIBDIR when given, else into R's default library.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
lib=${1:-}
keep=${DICHOTAB_KEEP_TARBALL:-}
[[ -n $keep ]] && keep=$(cd "$keep" && pwd)
if [[ -n $lib ]]; then
  mkdir -p "$lib"
  lib=$(cd "$lib" && pwd)
fi
for tool in R; do
  command -v "$tool" >/dev/null || { echo "install.sh: $tool not found (apt-get install r-base-dev r-cran-rcpp)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/dichotab-r.XXXXXX")
trap 'rm -rf "$work"' EXIT
pkg=$work/dichotab
mkdir -p "$pkg"
cp -R "$here/DESCRIPTION" "$here/NAMESPACE" "$here/LICENSE" "$here/R" "$here/man" "$here/src" \
  "$pkg/"
[[ -d $here/tests ]] && cp -R "$here/tests" "$pkg/"

# The library's sources, in folders as in the tree, so that their includes
# ("format/fio.h") resolve from src/.
for dir in format common dichotab condense; do
  (cd "$root" && find "$dir" -type f \( -name '*.cpp' -o -name '*.h' \) ! -name main.cpp) |
    while read -r f; do
      mkdir -p "$pkg/src/$(dirname "$f")"
      cp "$root/$f" "$pkg/src/$f"
    done
done

# The suite's objects go into an archive, from which the link takes only
# what the glue's run needs (not the programs' command-line helpers).
objects=$(cd "$pkg/src" && find . -mindepth 2 -name '*.cpp' | sed 's|^\./||; s|\.cpp$|.o|' | sort |
  tr '\n' ' ')
cat >"$pkg/src/Makevars" <<MAKEVARS
# Written by r/install.sh. The flags that make every build compute the same
# bytes as the suite's programs: no fused multiply-add (R builds without
# -ffast-math, as the suite does).
CXX_STD = CXX20
PKG_CPPFLAGS = -I. -include r_streams.h
PKG_CXXFLAGS = -ffp-contract=off
SUITE_OBJECTS = $objects
OBJECTS = dichotab_r.o
PKG_LIBS = suite.a

\$(SHLIB): suite.a

suite.a: \$(SUITE_OBJECTS)
	\$(AR) rcs suite.a \$(SUITE_OBJECTS)
MAKEVARS

cd "$work"
export MAKEFLAGS=${MAKEFLAGS:--j$(nproc)}
R CMD build --no-manual --no-build-vignettes dichotab
tarball=$(ls dichotab_*.tar.gz)
[[ -n $keep ]] && cp "$tarball" "$keep/"
if [[ -n $lib ]]; then
  R CMD INSTALL --library="$lib" "$tarball"
else
  R CMD INSTALL "$tarball"
fi
