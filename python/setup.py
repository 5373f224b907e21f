"""Builds the extension dichotab._core from the library sources of the
repository this folder belongs to (format/, common/, dichotab/ and
condense/, without the programs' main), so that the module classifies
with the same code, and the same bytes, as the programs.

    /usr/bin/python3 -m pip install --no-build-isolation [--target DIR] ./python
"""

import os
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

HERE = Path(__file__).resolve().parent
# The repository's top folder; DICHOTAB_SOURCE_ROOT names it for a copy of
# this folder built elsewhere (the tests build one in their build folder).
ROOT = Path(os.environ.get("DICHOTAB_SOURCE_ROOT", HERE.parent)).resolve()


def library_sources():
    """Every .cpp of the libraries, apart from the programs' main, copied with
    the headers into build/src (setuptools takes sources by paths relative
    to this folder only); a file is copied again only when it changed."""
    if not (ROOT / "format").is_dir():
        raise SystemExit(f"the library sources are not found in {ROOT}: install from a checkout "
                         "of the repository (pip install ./python from its top folder)")
    out = []
    for lib in ("format", "common", "dichotab", "condense"):
        for p in sorted((ROOT / lib).rglob("*")):
            if p.suffix not in (".cpp", ".h") or p.name == "main.cpp":
                continue
            rel = p.relative_to(ROOT)
            dest = COPY / rel
            data = p.read_bytes()
            if not dest.is_file() or dest.read_bytes() != data:
                dest.parent.mkdir(parents=True, exist_ok=True)
                dest.write_bytes(data)
            if p.suffix == ".cpp":
                out.append(str(dest.relative_to(HERE)))
    return out


COPY = HERE / "build" / "src"

# The library's files compiled side by side (NPY_NUM_BUILD_JOBS sets how many).
ParallelCompile("NPY_NUM_BUILD_JOBS", default=0).install()

ext = Pybind11Extension(
    "dichotab._core",
    ["src/core.cpp"] + library_sources(),
    include_dirs=[str(COPY)],
    cxx_std=20,
    # Every build computes the same bytes as the programs: single precision as
    # written, no contraction into FMA, no fast-math.
    extra_compile_args=["-ffp-contract=off", "-fno-fast-math", "-O2",
                        "-Wall", "-Wextra", "-Wdouble-promotion", "-Wshadow"],
)

setup(
    ext_modules=[ext],
    cmdclass={"build_ext": build_ext},
    zip_safe=False,
)
