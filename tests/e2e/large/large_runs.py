#!/usr/bin/env python3
"""Runs of dichotab --large against classic runs, in fresh directories.

    large_runs.py BIN_DIR SOURCE_DIR

1. Data just past each classic limit (10000 samples, species number 10000, raw
   data of 310000 words, the species set-up's room) stop without --large with
   the stop that the limit gives, and run to the two-way table with it.
2. Where every bound fits the classic fields, --large writes every byte of the
   classic run: listing, ordering file, console, standard error and status.
3. A classic-size table whose sample numbers are shifted by 100000 and species
   numbers by 50000 classifies with --large exactly as the unshifted table
   does without it (both listings read back), and the widened fields carry
   the shifted numbers.
   Species data longer than the half of the data array that the first pass
   sized (the array grows for them) classify as with a longer half.
4. A table of 10000 samples written twice: every sample ends in the group of
   its twin.
5. Memory running out (ulimit -v, plain build only) ends with the fatal report.
"""
import os
import re
import subprocess
import sys
import tempfile

BIN, ROOT = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
DICHOTAB = os.path.join(BIN, "dichotab")
GEN = [sys.executable, os.path.join(ROOT, "tests", "e2e", "large", "gen.py")]
DUNE = os.path.join(ROOT, "examples", "dune.dat")
if not os.path.exists(DUNE):
    DUNE = os.path.join(ROOT, "..", "shared", "data", "dune.dat")
failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what)


def gen(path, *args):
    subprocess.run(GEN + [path] + [str(a) for a in args], check=True)


def run(workdir, args, data="d.dat", listing="d.lis"):
    """Runs dichotab in workdir; returns (status, console, stderr, files)."""
    p = subprocess.run([DICHOTAB] + args + [data, listing], cwd=workdir, stdin=subprocess.DEVNULL,
                       capture_output=True)
    files = {}
    for name in sorted(os.listdir(workdir)):
        if name != data:
            with open(os.path.join(workdir, name), "rb") as f:
                files[name] = f.read()
    return p.returncode, p.stdout, p.stderr, files


def fresh(data_src):
    d = tempfile.mkdtemp(prefix="large-")
    os.symlink(os.path.abspath(data_src), os.path.join(d, "d.dat"))
    return d


def text(b):
    return b.decode("latin-1")


# ---- 1. Just past each classic limit -------------------------------------------
def limits(tmp):
    stop_samples = " ***ABORT*** LARGEST SAMPLE NUMBER IS****BUT SHOULD NOT EXCEED9999"
    stop_species = " ***ABORT*** LARGEST SPECIES NUMBER IS****BUT SHOULD NOT EXCEED9999"
    no_space = " ** STOP **  INSUFFICIENT ARRAY SPACE TO CONTINUE"
    cases = [
        ("10000 samples", ["samples.dat", 10000, 200, 5], [], stop_samples),
        # Species 9991..10000 in every sample.
        ("species number 10000", ["species.dat", 300, 10, 5, "--shift-species", 9990], [], stop_species),
        # 2000 samples of 77 couplets: 2 x 154000 + 2000 = 310000 words.
        ("raw data of 310000 words", ["raw.dat", 2000, 500, 77], [], no_space),
        # Every couplet at all five levels: 100 samples of 619 couplets give
        # 309500 entries and 100 run ends, within half the array, but the set-up
        # needs a key per entry and one per species (1999) in the same half.
        ("the species set-up's room", ["room.dat", 100, 1999, 619, "--window", 0],
         ["--cut-levels", "0,0,0,0,0"], no_space),
    ]
    for name, g, opts, stop in cases:
        path = os.path.join(tmp, g[0])
        gen(path, *g[1:])
        st, con, err, files = run(fresh(path), opts)
        lis = text(files.get("d.lis", b"")).splitlines()
        if st != 1 or not lis or lis[-1] != stop:
            fail("%s: classic run: status %d, last line %r" % (name, st, lis[-1] if lis else None))
        if stop not in text(con).splitlines():
            fail("%s: classic run: the stop is not on the console" % name)
        st, con, err, files = run(fresh(path), ["--large"] + opts)
        lis = text(files.get("d.lis", b""))
        if st != 0 or "ORDER OF SAMPLES" not in lis or "INSUFFICIENT" in lis or "ABORT" in lis:
            fail("%s: --large run: status %d, err %r" % (name, st, err[:200]))
        # The table's first species row follows its five blank records.
        elif not re.search(r"\n\n\n\n\n\n[ 0-9\n]+\n\n +\d+ \S{4} \S{4}  [-1-9]+", lis):
            fail("%s: --large run: no two-way table" % name)


# ---- 2. Byte-identical where the bounds fit ---------------------------------------
def identical():
    cases = [
        [],
        ["--cut-levels", "0,1,3,6", "--min-group", "3", "--max-indicators", "4", "--max-table", "12",
         "--max-level", "4", "--level-weights", "1,2,2,3"],
        ["--ordering", "d.ord", "--omit-species", "3,5-7", "--omit-samples", "2", "--no-indicators", "4"],
        ["--diagrams", "--max-level", "12"],
        ["--groups", "5", "--max-level", "12", "--ordering", "d.ord", "--diagrams"],
    ]
    for opts in cases:
        a = run(fresh(DUNE), opts)
        b = run(fresh(DUNE), ["--large"] + opts)
        if a != b:
            names = ("status", "console", "stderr", "files")
            which = [names[k] for k in range(4) if a[k] != b[k]]
            fail("dune %s: --large differs in %s" % (" ".join(opts), ", ".join(which)))
        if a[0] != 0:
            fail("dune %s: status %d" % (" ".join(opts), a[0]))


# ---- 3. Shifted numbers -----------------------------------------------------------
def section(lis, start, end):
    i = lis.index(start)
    return lis[i:lis.index(end, i)]


def orders(lis, heading):
    """The (number, name) entries of an order listing."""
    block = section(lis, heading, "\n\n\n\n")
    return [(int(n), nm) for n, nm in re.findall(r"(\d+) (\S{4} ?\S{4})", block.split("\n", 1)[1])]


def ordering_codes(ordf):
    """Name -> (number, code, path) of every item of the ordering file."""
    got = {}
    for line in ordf.splitlines():
        m = re.match(r"^ *(\d+) (\S{4} ?\S{4}) *(\d+)   (\S+)", line)
        if m:
            got[m.group(2)] = (int(m.group(1)), int(m.group(3)), m.group(4))
    return got


def shifted(tmp):
    plain, moved = os.path.join(tmp, "plain.dat"), os.path.join(tmp, "moved.dat")
    gen(plain, 400, 120, 8, "--seed", 7)
    gen(moved, 400, 120, 8, "--seed", 7, "--shift-samples", 100000, "--shift-species", 50000)
    opts = ["--ordering", "d.ord", "--max-level", "5"]
    st_a, _, _, fa = run(fresh(plain), opts)
    st_b, _, _, fb = run(fresh(moved), ["--large"] + opts)
    if st_a != 0 or st_b != 0:
        fail("shifted: statuses %d and %d" % (st_a, st_b))
        return
    la, lb = text(fa["d.lis"]), text(fb["d.lis"])
    # Every division: its header, eigenvalue, indicators, groups, names and
    # preferentials; the widened fields differ only in their blanks.
    squash = lambda s: re.sub(r"[ \t]+", " ", s)
    da = squash(section(la, " DIVISION", "ORDER OF SPECIES"))
    db = squash(section(lb, " DIVISION", "ORDER OF SPECIES"))
    if da != db:
        fail("shifted: the divisions differ")
    if len(re.findall(r"EIGENVALUE", da)) < 10:
        fail("shifted: too few divisions to compare")
    for heading, shift in (("ORDER OF SPECIES INCLUDING RARER ONES", 50000), ("ORDER OF SAMPLES", 100000)):
        oa, ob = orders(la, heading), orders(lb, heading)
        if [(n + shift, nm) for n, nm in oa] != ob or not oa:
            fail("shifted: %s differs" % heading)
    ca, cb = ordering_codes(text(fa["d.ord"])), ordering_codes(text(fb["d.ord"]))
    samples_a = {k: v for k, v in ca.items() if k.startswith("s0")}
    if not samples_a or len(ca) != len(cb):
        fail("shifted: the ordering files hold %d and %d items" % (len(ca), len(cb)))
    for name, (n, code, path) in ca.items():
        shift = 100000 if name.startswith("s0") else 50000
        if cb.get(name) != (n + shift, code, path):
            fail("shifted: ordering file: %s is %r, not %r" % (name, cb.get(name), (n + shift, code, path)))
            break
    # The table: species rows carry the shifted numbers, and the first block's
    # sample numbers, read down their six lines, are the first 50 samples of
    # the sample order.
    ta, tb = la[la.index("ORDER OF SAMPLES"):], lb[lb.index("ORDER OF SAMPLES"):]
    rows_a = re.findall(r"\n +(\d+) (\S{4} \S{4})  ([-1-9]+)  ", ta)
    rows_b = re.findall(r"\n +(\d+) (\S{4} \S{4})  ([-1-9]+)  ", tb)
    if not rows_a or [(str(int(n) + 50000), nm, c) for n, nm, c in rows_a] != rows_b:
        fail("shifted: the table's species rows differ")
    # Species numbers of 5 digits put the sample columns after 18 columns.
    head = re.search(r"\n\n\n\n\n\n((?: {18}[ 0-9]+\n)+)\n", tb)
    first = [n for n, _ in orders(lb, "ORDER OF SAMPLES")[:50]]
    if not head:
        fail("shifted: no sample numbers above the table")
    else:
        lines = [l[18:] for l in head.group(1).splitlines()]
        numbers = [int("".join(l[j] if j < len(l) else " " for l in lines).strip() or 0)
                   for j in range(50)]
        if len(lines) != 6 or numbers != first:
            fail("shifted: the table's sample numbers: %d lines, %r" % (len(lines), numbers[:5]))


# ---- 3b. The species data past the half the first pass sized ---------------------
def growth(tmp):
    # Nearly every species is in one or two samples, and so takes three
    # attributes of every group above its samples: at maximum level 10 the
    # species data come to about twice the half of the data array that the
    # first pass sizes, which grows for them. Species numbers shifted by
    # 700000 size the half beyond them from the start (the highest species
    # number is part of its length): both runs classify alike.
    plain, moved = os.path.join(tmp, "rare.dat"), os.path.join(tmp, "rare-moved.dat")
    gen(plain, 5000, 20000, 4, "--window", 4)
    gen(moved, 5000, 20000, 4, "--window", 4, "--shift-species", 700000)
    opts = ["--large", "--max-level", "10"]
    st_a, _, _, fa = run(fresh(plain), opts)
    st_b, _, _, fb = run(fresh(moved), opts)
    if st_a != 0 or st_b != 0:
        fail("growth: statuses %d and %d" % (st_a, st_b))
        return
    la, lb = text(fa["d.lis"]), text(fb["d.lis"])
    squash = lambda s: re.sub(r"[ \t]+", "", s)
    if squash(section(la, " DIVISION", "ORDER OF SPECIES")) != squash(section(lb, " DIVISION", "ORDER OF SPECIES")):
        fail("growth: the divisions differ")
    rows_a = re.findall(r"\n +(\d+) (\S{4} \S{4})  ([-1-9]+)  ", la[la.index("ORDER OF SAMPLES"):])
    rows_b = re.findall(r"\n +(\d+) (\S{4} \S{4})  ([-1-9]+)  ", lb[lb.index("ORDER OF SAMPLES"):])
    if not rows_a or [(str(int(n) + 700000), nm, c) for n, nm, c in rows_a] != rows_b:
        fail("growth: the tables differ")


# ---- 4. Twins -------------------------------------------------------------------
def twins(tmp):
    path = os.path.join(tmp, "twice.dat")
    gen(path, 10000, 150, 6, "--twice", "--seed", 3)
    st, _, err, files = run(fresh(path), ["--large", "--ordering", "d.ord"])
    if st != 0:
        fail("twins: status %d %r" % (st, err[:200]))
        return
    ordf = text(files["d.ord"])
    samples = ordf[:ordf.index("SPECIES CLASSIFICATION")]
    code = {}
    for line in samples.splitlines():
        m = re.match(r"^ *(\d+) \S{8} *(\d+)   ", line)
        if m:
            code[int(m.group(1))] = int(m.group(2))
    if len(code) != 20000:
        fail("twins: %d samples in the ordering file" % len(code))
    apart = [k for k in range(1, 10001) if code.get(k) != code.get(k + 10000)]
    if apart:
        fail("twins: %d samples apart from their twins, first %d" % (len(apart), apart[0]))
    if len(set(code.values())) < 8:
        fail("twins: too few groups (%d) to show anything" % len(set(code.values())))


# ---- 5. Out of memory -------------------------------------------------------------
def out_of_memory():
    cache = open(os.path.join(BIN, "CMakeCache.txt")).read()
    if re.search(r"^SANITIZE:BOOL=ON", cache, re.M):
        print("out of memory: skipped under the sanitizers")
        return
    d = fresh(DUNE)
    # Species 10^7 named in the omission list: tables of hundreds of MB each.
    p = subprocess.run(["bash", "-c", 'ulimit -v 400000; exec "$0" --large --omit-species 10000000 d.dat d.lis',
                        DICHOTAB], cwd=d, stdin=subprocess.DEVNULL, capture_output=True)
    err = text(p.stderr)
    if p.returncode != -6 and p.returncode != 134:
        fail("out of memory: status %d" % p.returncode)
    if not err.startswith("malloc failure: out of free space\n"):
        fail("out of memory: report %r" % err[:200])
    if sorted(os.listdir(d)) != ["d.dat"]:
        fail("out of memory: files left: %r" % os.listdir(d))


def main():
    with tempfile.TemporaryDirectory() as tmp:
        limits(tmp)
        identical()
        shifted(tmp)
        growth(tmp)
        twins(tmp)
        out_of_memory()
    if failures:
        print("%d failures" % len(failures))
        sys.exit(1)
    print("large runs: all cases pass")


main()
