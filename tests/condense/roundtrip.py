"""Fixtures and independent checks for roundtrip.sh (run in its directory)."""
import csv
import math
import re
import struct
import sys


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def code(text):
    # dichotab's abundance code: the single-precision value x 1000, half up
    return math.floor(f32(float(text)) * 1000.0 + 0.5)


SPECIES = ["Empetrum nigrum", "Vaccinium vitis-idaea", "Vaccinium vitis-idaea x", "Poa",
           "Pleurozium schreberi", "Dicranum fuscescens", "Dicranum polysetum", "Cladonia.arbuscula",
           "Cladonia.rangiferina", "Cladina stellaris", "Pohlia", "Betula pubescens",
           "Pinus sylvestris", "Festuca ovina"]


def make():
    # rt.csv: 25 samples, 14 species; values of up to three decimals, some in
    # exponent form; one sample without species; samples with more than ten.
    with open("rt.csv", "w", newline="") as f:
        w = csv.writer(f, quoting=csv.QUOTE_NONNUMERIC, lineterminator="\r\n")
        w.writerow([""] + SPECIES)
        for i in range(1, 26):
            row = []
            for j in range(1, 15):
                v = (i * 7 + j * 13) % 17
                if i == 5 or v < 5:
                    row.append("0" if v % 2 else "")
                elif v == 16:
                    row.append("%de-03" % (i * 37 + j))
                else:
                    row.append("%.3f" % ((i * j * 0.731) % 50 + v))
            f.write('"%s",' % ("Plot %d north" % i if i % 3 else str(i)) + ",".join(row) + "\r\n")
    # rt1.csv: values of one decimal below 10000, every sample and species
    # present, and one blank sample name and one blank species name.
    with open("rt1.csv", "w", newline="") as f:
        f.write(',"Poa annua","","Carex nigra","Salix herbacea"\n')
        rows = [["A1", "1.5", "", "12", "0.1"], ["", "", "3", "", "9999.9"],
                ["B", "0.5", "", "2.0", ""], ["C", "", "", "7", "1"]]
        for r in rows:
            f.write(",".join(r) + "\n")


    # rt2.csv: a table far larger than one piece of what is read at a time,
    # with quoted names holding delimiters, quotes and line ends, values far
    # below the smallest real (present, code 0) and CR-LF line ends.
    with open("rt2.csv", "w", newline="") as f:
        f.write('""' + "".join(',"Genus%d, sp. %d"' % (j, j * 3) for j in range(1, 31)) + "\r\n")
        for i in range(1, 3001):
            cells = []
            for j in range(1, 31):
                v = (i * 31 + j * 17) % 23
                cells.append("" if v < 12 else "0" if v == 12 else "1e-60" if v == 13 else "%d.%d" % (v, i % 10))
            nm = '"plot ""%d""\nrow %d"' % (i, i) if i % 7 == 0 else "P%d" % i
            f.write(nm + "," + ",".join(cells) + "\r\n")


def wide(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    spe = rows[0][1:]
    sam = [r[0] for r in rows[1:]]
    occ = []
    for i, r in enumerate(rows[1:], 1):
        for j, t in enumerate(r[1:], 1):
            if t.strip() and float(t) != 0:
                occ.append((i, j, t))
    return sam, spe, occ


def condensed(path):
    """Reads a condensed data file by its own format card."""
    lines = open(path).read().split("\n")
    assert lines[-1] == "", "the file ends with a line end"
    fmt = lines[1][:30].rstrip()
    m = re.fullmatch(r"\(I(\d+),10\(I(\d+),F(\d+)\.(\d)\)\)", fmt)
    assert m, fmt
    assert lines[1][68:70] == "10", lines[1]
    w1, w2, w3 = int(m[1]), int(m[2]), int(m[3])
    recs, k = [], 2
    while lines[k].strip():
        ln = lines[k]
        assert ln == ln.rstrip(), "trailing blanks"
        s = int(ln[:w1])
        n = (len(ln) - w1) // (w2 + w3)
        assert w1 + n * (w2 + w3) == len(ln) and n <= 10, ln
        for c in range(n):
            p = w1 + c * (w2 + w3)
            recs.append((s, int(ln[p:p + w2]), ln[p + w2:p + w2 + w3].strip()))
        if n == 0:
            recs.append((s, 0, None))
        k += 1
    return lines, k, recs


def names(lines, k, n):
    out = []
    for c in range((n + 9) // 10):
        card = lines[k + c].ljust(80)
        out += [card[8 * q:8 * q + 8].rstrip() for q in range(10)]
    return out[:n], k + (n + 9) // 10


def key(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    assert rows[0] == ["kind", "number", "name", "original"]
    got = {"sample": [], "species": []}
    for kind, num, nm, orig in rows[1:]:
        got[kind].append((nm, orig))
        assert int(num) == len(got[kind])
    return got


def check_condensed(stem, csvpath):
    sam, spe, occ = wide(csvpath)
    lines, k, recs = condensed(stem + ".dat")
    assert [r[0] for r in recs] == sorted(r[0] for r in recs), "records in sample order"
    assert sorted({r[0] for r in recs}) == list(range(1, len(sam) + 1)), "every sample has a record"
    got = [(s, j, code(t)) for s, j, t in recs if j]
    want = [(i, j, code(t)) for i, j, t in occ]
    assert got == want, (got[:5], want[:5])
    spe8, k = names(lines, k + 1, len(spe))
    sam8, k = names(lines, k, len(sam))
    assert lines[k:] == [""], lines[k:]
    kf = key(stem + ".dat.names.csv")
    assert kf["sample"] == list(zip(sam8, sam)), kf["sample"]
    assert kf["species"] == list(zip(spe8, spe)), kf["species"]
    assert len(set(n for n in spe8 if n)) == len([n for n in spe8 if n]), spe8
    return sam8, spe8, recs


def database(path):
    out = []
    for ln in open(path).read().split("\n"):
        if not ln.strip():
            continue
        assert len(ln) == 26 and ln[8] == " " and ln[18:20] == "  ", ln
        out.append((ln[:8], ln[9:18], ln[20:]))
    return out


def tri_name(nm, n, species):
    if not nm:
        return "No_Name__" if species else "No_Name_"
    nm = nm.ljust(8)
    if species:
        nm = nm[:4] + " " + nm[4:]
    return nm.replace(" ", "_")


def check():
    for err in ("rt.err", "rt1.err", "rt2.err", "back.err"):
        print(err, open(err).read().strip())
    sam8, spe8, recs = check_condensed("rt", "rt.csv")

    # dichotab's raw data: species number and code for every couplet, -1 after
    # every sample's records.
    raw = []
    for s in range(1, len(sam8) + 1):
        raw += [w for r in recs if r[0] == s and r[1] for w in (r[1], code(r[2]))] + [-1]
    lis = open("rt.lis").read().split("\n")
    at = next(i for i, ln in enumerate(lis) if ln.startswith(" LENGTH OF RAW DATA ARRAY"))
    assert int(lis[at].split()[-1]) == len(raw), (lis[at], len(raw))
    words, dots, i = [], False, at + 1
    while lis[i].strip():
        if set(lis[i].strip()) == {"."}:
            dots = True
        else:
            words += [int(w) for w in lis[i].split()]
        i += 1
    assert dots == (len(raw) > 140)
    assert words == raw[:70] + raw[max(70, len(raw) - 70):], (words[:20], raw[:20])

    # triplout: every occurrence, its abundance to one decimal.
    db = database("rt.tab")
    occ = [r for r in recs if r[1]]
    assert len(db) == len(occ), (len(db), len(occ))
    for (s, j, t), (a, b, v) in zip(occ, db):
        assert a == tri_name(sam8[s - 1], s, False), (a, sam8[s - 1])
        assert b == tri_name(spe8[j - 1], j, True), (b, spe8[j - 1])
        x = f32(float(t))
        assert v == "******" if x >= 9999.95 else abs(float(v) - x) <= 0.05 + 1e-6, (v, t)

    check_condensed("rt2", "rt2.csv")

    # triplout's output of rt1 back through condense: the same occurrences.
    sam1, spe1, recs1 = check_condensed("rt1", "rt1.csv")
    assert "" in sam1 and "" in spe1
    lines, k, back = condensed("back.dat")
    kb = key("back.dat.names.csv")
    bs = [n for n, _ in kb["sample"]]
    bp = [n for n, _ in kb["species"]]
    want = sorted((sam1[s - 1], spe1[j - 1], code(t)) for s, j, t in recs1 if j)
    got = sorted((bs[s - 1], bp[j - 1], code(t)) for s, j, t in back if j)
    assert got == want, (got, want)
    print("round trips agree")


def big():
    with open("big.csv", "w") as f:
        f.write("sample,species,cover\n")
        for i in range(10000):
            f.write("S%d,Poa,1\n" % i)
    with open("huge.csv", "w") as f:
        f.write("sample,species,cover\n")
        for i in range(200001):
            f.write("S,P%d,1\n" % i)


def edge():
    # 9999 samples of 15 species and one sample with 15 or 16 more: 2 words
    # for each of the 150000 or 150001 couplets and 1 for each sample make
    # 309999 (what dichotab holds) or 310001 words of raw data.
    for name, extra in (("edge0.csv", 15), ("edge1.csv", 16)):
        with open(name, "w") as f:
            f.write("sample,species,cover\n")
            for i in range(9999):
                for j in range(15):
                    f.write("S%d,P%d,1\n" % (i, (i + j) % 9999))
            for j in range(15, 15 + extra):
                f.write("S0,P%d,1\n" % j)


# Samples and species whose names triplout would take for the same name.
ALIKE_SAM = ["a b", "a_b", "a b_"] * 4 + [""] * 11 + ["No Name", "No_Name_", "No Name2"]
ALIKE_SPE = ["Abie alb", "Abie_alb", "Abie alb_", "Abie_alb_"] + [""] * 11 + ["Poa", "Poa_"]


def alike():
    with open("alike.csv", "w", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow([""] + ALIKE_SPE)
        for i, nm in enumerate(ALIKE_SAM):
            row = [""] * len(ALIKE_SPE)
            row[i % len(ALIKE_SPE)] = "1"
            w.writerow([nm] + row)


def alike_check():
    sam8, spe8, recs = check_condensed("alike", "alike.csv")
    db = database("alike.tab")
    assert len(db) == len(ALIKE_SAM), len(db)
    # Each sample has one occurrence: the database file names every sample
    # and every species apart, by the names condense wrote.
    assert len({a for a, b, v in db}) == len(ALIKE_SAM), sorted(a for a, b, v in db)
    assert len({b for a, b, v in db}) == len(ALIKE_SPE), sorted(b for a, b, v in db)
    for (s, j, t), (a, b, v) in zip(recs, db):
        assert a == tri_name(sam8[s - 1], s, False), (a, sam8[s - 1])
        assert b == tri_name(spe8[j - 1], j, True), (b, spe8[j - 1])


# Past triplout's 200000 samples: 200003 samples of 3 species, a sample name
# given twice; the warnings condense must give, worked out here.
PAST = 200003


def past():
    occ = 0
    with open("past.csv", "w") as f:
        f.write(",Poa annua,Carex,Juncus\n")
        for i in range(1, PAST + 1):
            cells = [("%d.%d" % (i % 7, i % 10)) if (i + j) % 3 else "" for j in range(3)]
            cells = [c if c not in ("0.0",) else "" for c in cells]
            occ += sum(1 for c in cells if c)
            f.write("%s,%s\n" % ("P%d" % (1 if i == 2 else i), ",".join(cells)))
    sam_with = sum(1 for i in range(1, PAST + 1)
                   if any((i + j) % 3 and "%d.%d" % (i % 7, i % 10) != "0.0" for j in range(3)))
    words = 2 * occ + sam_with
    with open("past.want", "w") as f:
        f.write("condense: warning: %d samples and 3 species, %d occurrences in %d words of raw data: "
                "past dichotab's 9999 samples, 9999 species or 309999 words and triplout's 200000 "
                "samples or species; dichotab and triplout read the file with --large\n" % (PAST, occ, words))
        f.write("condense: warning: 1 name made unique by a number at the end; "
                "past.dat.names.csv has the originals\n")


def past_check():
    sam8, spe8, recs = check_condensed("past", "past.csv")
    assert len(sam8) == PAST and len(set(sam8)) == PAST
    db = database("past.db")
    want = [(tri_name(sam8[s - 1], s, False), tri_name(spe8[j - 1], j, True), "%6.1f" % float(t))
            for s, j, t in recs if j]
    assert db == want, (db[:3], want[:3])
    con = open("past.console").read()
    assert "Highest sample number in data matrix is %6d\n" % PAST in con, con
    assert "Length of data array %8d\n" % len(want) in con, con
    print("past 200000 samples: %d lines agree" % len(db))


if __name__ == "__main__":
    {"make": make, "check": check, "big": big, "edge": edge, "alike": alike,
     "alike-check": alike_check, "past": past, "past-check": past_check}[sys.argv[1]]()
