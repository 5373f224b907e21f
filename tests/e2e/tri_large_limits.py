#!/usr/bin/env python3
"""triplout just past each classic limit, with and without --large.

Each data set is made here: the highest sample number 200001, the highest
species number 200001, 40001 name cards, 1000 couplets a record (the count on
card 3), and a sample number of 1000000 that widens the console's sample
fields. Without --large every run stops at its limit as it always has (status
1, the limit's message, an empty database file); with --large it converts to
its end, and the database file and the console are worked out here from the
formats the program writes them by. Then two runs whose stores do not fit in
200 MB of address space end with the fatal report "malloc failure" (not in a
sanitizer build, whose runtime reserves memory of its own).

Usage: tri_large_limits.py BIN_DIR SANITIZE(ON/OFF)
"""
import os
import subprocess
import sys
import tempfile

BIN = os.path.join(os.path.abspath(sys.argv[1]), "triplout")
SANITIZED = sys.argv[2].upper() in ("ON", "1", "TRUE", "YES")
failures = []

BANNER = (" TRIPLOUT  condensed data to database format, by the triplout authors, December 2026\n\n"
          " Converts Halvern Condensed format to database format\n\n\n"
          " Type name of input file (Halvern format) ...\n"
          " Type name of output file (database format)\n"
          " or press <RETURN> for default = SAMPLES.DAT\n")
HOLD = "\n\n\n\n*** Program finished  ***\n\n\nPress <RETURN> to exit\n\n\n*************************\n"


def i_field(v, w):
    t = str(v)
    return "*" * w if len(t) > w else t.rjust(w)


def cards(names):
    """Name cards, ten names of 8 characters to a card."""
    return ["".join(n.ljust(8) for n in names[k:k + 10]) for k in range(0, len(names), 10)]


def data_file(fmt, count, records, species, samples, card3=None, extra=()):
    """A condensed data file: records are (sample, [(species, abundance text)])."""
    out = ["T", fmt.ljust(68) + ("%2d" % count if count else "")]
    if card3 is not None:
        out.append(str(card3))
    out += [r for r in records]
    out.append("")
    out += cards(species) + cards(samples) + list(extra)
    return "\n".join(out) + "\n"


def db_name(nm, species):
    nm = nm.ljust(8) if nm.strip() else "No Name "
    if species:
        nm = nm[:4] + " " + nm[4:]
    return nm.replace(" ", "_")


def run(d, args, limit_kb=None):
    pre = None
    if limit_kb:
        pre = lambda: __import__("resource").setrlimit(
            __import__("resource").RLIMIT_AS, (limit_kb * 1024, limit_kb * 1024))
    p = subprocess.run([BIN] + args, cwd=d, stdin=subprocess.DEVNULL, capture_output=True,
                       preexec_fn=pre)
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")


def check(what, cond, detail=""):
    if not cond:
        failures.append("%s: %s" % (what, detail))


def stopped_as_ever(what, d, message):
    """Without --large: status 1, the message, an empty database file."""
    rc, out, err = run(d, ["d.dat", "classic.db"])
    check(what + " (classic)", rc == 1, "status %d" % rc)
    check(what + " (classic)", message in out, "no %r in\n%s" % (message, out[-600:]))
    check(what + " (classic)", open(os.path.join(d, "classic.db")).read() == "", "database not empty")
    check(what + " (classic)", err == "", err)


def converted(what, d, middle, db_lines):
    """With --large: the whole console and the database file."""
    rc, out, err = run(d, ["--large", "d.dat", "large.db"])
    check(what + " (--large)", rc == 0, "status %d: %s" % (rc, err))
    want = (BANNER + middle + "\n\nLength of data array %s\n\n End of data\n" % i_field(len(db_lines), 8) + HOLD)
    check(what + " (--large) console", out == want, "\n--- got\n%s\n--- want\n%s" % (out[:3000], want[:3000]))
    got = open(os.path.join(d, "large.db")).read()
    check(what + " (--large) database", got == "".join(db_lines) + "\n", got[:500])
    check(what + " (--large)", err == "", err)


def case(name, text):
    d = tempfile.mkdtemp(prefix="tri_large_" + name + "_", dir=work)
    with open(os.path.join(d, "d.dat"), "w") as f:
        f.write(text)
    return d


work = tempfile.mkdtemp()

# The highest sample number 200001: samples 1, 2 and 200001, every one named.
sams = ["P%07d" % i for i in range(1, 200002)]
d = case("sample", data_file("(I6,I4,F4.1)", 1,
                             ["     1   1 1.5", "     2   2 2.0", "200001   1 3.2"],
                             ["Agrocap", "Poa tri"], sams))
stopped_as_ever("sample 200001", d,
                " *** ERROR ***  Sample number200001exceeds200000\n"
                " Program must be redimensioned and recompiled\n")
converted("sample 200001", d,
          " (I6,I4,F4.1)                  \n"
          " *** BEWARE *** Non-sequential sample numbers     2200001\n\n Press <RETURN> to continue\n\n"
          " Highest species number in data matrix is     2\n"
          " Highest sample number in data matrix is 200001\n",
          ["%s %s  %6.1f\n" % (db_name(s, False), db_name(p, True), a)
           for s, p, a in ((sams[0], "Agrocap", 1.5), (sams[1], "Poa tri", 2.0), (sams[200000], "Agrocap", 3.2))])

# The highest species number 200001, every species named.
spes = ["S%07d" % j for j in range(1, 200002)]
d = case("species", data_file("(I5,I7,F3.0)", 1, ["    1      1 1.", "    2 200001 4."], spes, ["Q1", "Q2"]))
stopped_as_ever("species 200001", d,
                " *** ERROR ***  Species number200001exceeds200000\n"
                " Program must be redimensioned and recompiled\n")
converted("species 200001", d,
          " (I5,I7,F3.0)                  \n\n"
          " Highest species number in data matrix is200001\n"
          " Highest sample number in data matrix is      2\n",
          ["Q1______ S000_0001     1.0\n", "Q2______ S020_0001     4.0\n"])

# 40001 name cards: the species and sample names, then blank cards; with
# --large the blank ones are shared out as they always are.
d = case("cards", data_file("(I5,I4,F3.0)", 1, ["    1   1 1.", "    2   3 2."], ["Agrocap", "Anthodo", "Festrub"],
                            ["Q1", "Q2"], extra=[""] * 39999))
stopped_as_ever("40001 name cards", d,
                " *** ERROR ***  More name cards than 40000\n"
                " Program must be redimensioned and recompiled\n")
converted("40001 name cards", d,
          " (I5,I4,F3.0)                  \n\n"
          " Highest species number in data matrix is     3\n"
          " Highest sample number in data matrix is      2\n",
          ["Q1______ Agro_cap_     1.0\n", "Q2______ Fest_rub_     2.0\n"])

# 1000 couplets a record, the count on card 3: the count's field is I4 with
# --large. Species 1 to 1000 in sample 1, abundance j % 10.
rec = "    1" + "".join("%5d%2d." % (j, j % 10) for j in range(1, 1001))
spn = ["Sp%d" % j for j in range(1, 1001)]
d = case("couplets", data_file("(I5,1000(I5,F3.0))", 0, [rec], spn, ["Q1"], card3=1000))
stopped_as_ever("1000 couplets", d,
                " *** ERROR ***  Number of couplets per record  1000 exceeds    64\n"
                " Program must be redimensioned and recompiled\n")
converted("1000 couplets", d,
          " (I5,1000(I5,F3.0))            \n\n"
          " Number of couplets per line is1000\n\n"
          " Highest species number in data matrix is  1000\n"
          " Highest sample number in data matrix is      1\n",
          ["Q1______ %s  %6.1f\n" % (db_name(s, True), j % 10) for j, s in enumerate(spn, 1)])

# A sample number of 1000001: the sample fields are 7 wide for the whole run
# (the warning, the highest sample); the 999998 samples without a name card
# are all No_Name_, and the recoding stops after nine digits and the 0.
d = case("wide", data_file("(I7,I4,F3.0)", 1, ["      1   1 1.", "1000001   1 1."], ["Agrocap"], ["Q1"]))
rc, out, err = run(d, ["--large", "d.dat", "large.db"])
want = (BANNER + " (I7,I4,F3.0)                  \n"
        " *** BEWARE *** Non-sequential sample numbers      1%s\n\n Press <RETURN> to continue\n\n" % i_field(1000001, 7) +
        " Highest species number in data matrix is     1\n"
        " Highest sample number in data matrix is 1000001\n\n"
        "RECODED No_Name_ as No_Name0\n" +
        "".join("RECODED No_Name_ as No_Name%d\n" % k for k in range(1, 10)) +
        "\n*** Too many repeats of sample name No_Name_ ***\n\n" + HOLD)
check("sample 1000001 (--large)", rc == 1, "status %d" % rc)
check("sample 1000001 (--large) console", out == want, "\n--- got\n%s\n--- want\n%s" % (out, want))
check("sample 1000001 (--large)", open(os.path.join(d, "large.db")).read() == "", "database not empty")

# Stores past the memory there is: a species number of 50000000 (the species
# names alone 450 MB), a count of 100000000 couplets (the record 800 MB).
if SANITIZED:
    print("out-of-memory runs skipped in the sanitizer build")
else:
    for what, text in (("species 50000000", data_file("(I5,I9,F3.0)", 1, ["    1 50000000 1."], ["Agrocap"], ["Q1"])),
                       ("100000000 couplets", data_file("(I5,I4,F3.0)", 0, ["    1   1 1."], ["Agrocap"], ["Q1"],
                                                        card3=100000000))):
        d = case("memory", text)
        rc, out, err = run(d, ["--large", "d.dat", "large.db"], limit_kb=200000)
        check(what + " in 200 MB", rc == -6, "status %d, %s" % (rc, err))
        check(what + " in 200 MB", err.startswith("malloc failure: out of free space\n"), err)
        check(what + " in 200 MB", "Program finished" not in out, out[-300:])

subprocess.run(["rm", "-rf", work])
for f in failures:
    print(f)
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
