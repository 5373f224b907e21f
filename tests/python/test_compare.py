"""dichotab.classify against the programs: the table's CSV text condensed by
condense and classified by dichotab --export in a fresh folder, with the same
options; the codes, the orders, the divisions, the indicators, the two-way
table and the listing (apart from the dialogue's two file names) must be
those of classify(), and synoptic() and diagnostic(), formatted as the files
format them, those of synoptic.csv and diagnostic.csv. A table past the
classic size limits is compared, with large and without, with the program's
run of the data file it was read from. DICHOTAB_BIN names the folder of the
programs."""

import csv
import io
import os
import re
import subprocess
import sys
from pathlib import Path

import numpy as np
import pandas as pd
import pytest

import dichotab
from dichotab import _core

BIN = Path(os.environ.get("DICHOTAB_BIN", "build"))
ROOT = Path(__file__).resolve().parents[2]


def read_condensed(path):
    """A condensed data file whose format card is (Iw1,n(Iw2,Fw3.d)), as a
    data frame of samples by species with its names."""
    lines = Path(path).read_text().split("\n")
    m = re.match(r"\(I(\d+),(\d+)\(I(\d+),F(\d+)\.(\d+)\)\)", lines[1])
    w1, n, w2, w3 = (int(m[k]) for k in (1, 2, 3, 4))
    cells, i = {}, 2
    while int(lines[i][:w1] or 0) != 0:
        rec, p = lines[i], w1
        s = int(rec[:w1])
        for _ in range(n):
            sp, v = rec[p:p + w2].strip(), rec[p + w2:p + w2 + w3].strip()
            p += w2 + w3
            if not sp or int(sp) == 0:
                break
            cells[(s, int(sp))] = float(v)
        i += 1
    nsam = max(k[0] for k in cells)
    nspe = max(k[1] for k in cells)
    names = [ln[j:j + 8].rstrip() for ln in lines[i + 1:] for j in range(0, 80, 8)]
    a = np.zeros((nsam, nspe))
    for (s, sp), v in cells.items():
        a[s - 1, sp - 1] = v
    return pd.DataFrame(a, index=names[nspe:nspe + nsam], columns=names[:nspe])


def generated(seed, nsam, nspe, kind="cover"):
    rng = np.random.default_rng(seed)
    if kind == "cover":
        a = rng.choice([0.5, 1, 2, 3, 5, 7.5, 12.5, 25, 37.5, 62.5, 87.5], size=(nsam, nspe))
    else:   # decimals of every kind: thirds, tiny values, large ones
        a = rng.choice([1 / 3, 2 / 3, 0.0001, 0.00012, 0.1 + 0.2, 1e5, 123456.0, 4.25, 17.0], size=(nsam, nspe))
    a[rng.random((nsam, nspe)) < 0.55] = 0
    half = nsam // 2
    a[:half, : nspe // 3] *= 3
    a[half:, nspe // 3:] *= 2
    return a


def names_table(seed):
    """Names condense abbreviates, makes unique and turns into ASCII."""
    a = generated(seed, 30, 18)
    a[7, :] = 0                   # a sample without species
    a[:, -1] = 0                  # a last species in no sample
    sam = [f"Plot {k // 2}" for k in range(30)]   # each name twice
    spe = ["Galium älpinum", 'Carex "nigra"', "Poa, annua", "Festuca rubra", "Festuca rubella",
           "Festuca rupicola"] + [f"Species with a long name {k}" for k in range(12)]
    return pd.DataFrame(a, index=sam, columns=spe)


def stop_table():
    rng = np.random.default_rng(3)
    return pd.DataFrame(rng.uniform(50, 60, size=(300, 300)))


dune = read_condensed(ROOT / "examples" / "dune.dat")

CASES = {
    "dune": (dune, {}),
    "dune_options": (dune, {"cut_levels": (0, 1, 2, 4, 6, 8), "level_weights": (1, 2, 1, 1, 2, 3),
                            "indicator_potentials": (1, 1, 0, 1, 1, 1), "min_group": 3, "max_indicators": 4,
                            "max_table": 20, "max_level": 3, "omit_samples": ["3", "4", "17"],
                            "omit_species": ["Poatriv", "Juncarti"], "no_indicators": ["Agrostol"],
                            "title": "Dune meadows, some left out"}),
    "dune_no_division": (dune, {"max_level": 0}),
    "cover_40x25": (pd.DataFrame(generated(11, 40, 25)), {}),
    "decimals_35x20": (pd.DataFrame(generated(12, 35, 20, "decimals")), {"cut_levels": (0, 0.3, 1, 1000, 100000)}),
    "cover_120x60": (pd.DataFrame(generated(13, 120, 60)), {"min_group": 2, "max_level": 8, "max_indicators": 15}),
    "names_30x18": (names_table(14), {"max_indicators": 0, "max_table": 0}),
    "stop_300x300": (stop_table(), {"cut_levels": (0, 1, 2, 3, 4, 5, 6, 7, 8)}),
    # The most heterogeneous group first: at the maximum level groups gives,
    # and at one given.
    "dune_groups": (dune, {"groups": 4, "heterogeneity": "whittaker"}),
    "cover_120x60_groups": (pd.DataFrame(generated(13, 120, 60)),
                            {"groups": 12, "heterogeneity": "eigenvalue", "min_group": 2, "max_level": 6}),
    # Without the classic limits: a table within them, one whose
    # pseudospecies pass the classic data array.
    "dune_large": (dune, {"large": True}),
    "stop_300x300_large": (stop_table(), {"cut_levels": (0, 1, 2, 3, 4, 5, 6, 7, 8), "large": True}),
}


def numbers(labels, chosen):
    return ",".join(str(k + 1) for k, lab in enumerate(labels) if lab in chosen)


def command_line(table, kw):
    """The program's options for classify's arguments (each given here differs
    from its default)."""
    args = []
    for name, opt in (("omit_species", "--omit-species"), ("omit_samples", "--omit-samples"),
                      ("no_indicators", "--no-indicators")):
        if name in kw:
            args += [opt, numbers(table.index if name == "omit_samples" else table.columns, kw[name])]
    for name in ("cut_levels", "level_weights", "indicator_potentials"):
        if name in kw:
            args += ["--" + name.replace("_", "-"), ",".join(repr(float(x)) if name == "cut_levels" else str(x)
                                                          for x in kw[name])]
    for name in ("min_group", "max_indicators", "max_table", "max_level", "groups", "heterogeneity"):
        if name in kw:
            args += ["--" + name.replace("_", "-"), str(kw[name])]
    if kw.get("large"):
        args.append("--large")
    return args


def programs(table, kw, tmp, extra=(), data=None):
    """The program's listing and export files for the table and options
    (and the program's options extra): of the data file that condense makes
    of the table's text, or of the file data (the table read from it)."""
    if data is None:
        text = _core.csv_text(table.to_numpy(dtype=float), [str(x) for x in table.index],
                              [str(x) for x in table.columns])
        (tmp / "table").write_bytes(text)
        cond = [str(BIN / "condense")] + (["--title", kw["title"]] if "title" in kw else []) + ["table", "table.dat"]
        r = subprocess.run(cond, cwd=tmp, capture_output=True, text=True)
        assert r.returncode == 0, r.stderr
        data = "table.dat"
    r = subprocess.run([str(BIN / "dichotab"), "-q", "--export", "exp"] + command_line(table, kw) + list(extra) +
                       [str(data), "table.lis"], cwd=tmp, capture_output=True, text=True)
    files = {}
    if (tmp / "exp").is_dir():
        for f in (tmp / "exp").glob("*.csv"):
            files[f.stem] = list(csv.reader(io.StringIO(f.read_text())))[1:]
    return r.returncode, (tmp / "table.lis").read_text(), files


def without_file_names(listing):
    """The listing's lines without the names given for the two files."""
    lines = listing.split("\n")
    drop = {i + 1 for i, ln in enumerate(lines) if ln.startswith(" Enter name of file with")}
    assert len(drop) == 2
    return [ln for i, ln in enumerate(lines) if i not in drop]


def text(v):
    return "" if v is None or pd.isna(v) else str(v)


def fmt(f, v):
    return "" if pd.isna(v) else f % v


def synoptic_rows(d, s, g):
    """synoptic() and diagnostic() as the files write them: frequency and phi
    "%.1f", p "%.3g", mean "%.6g", an undefined value empty, the data file's
    names."""
    name8 = dict(zip(d.species["number"], d.species["name8"]))
    rows = [[str(r.species), name8[r.species], r.group, str(r.size), str(r.occurrences),
             fmt("%.1f", r.frequency), fmt("%.1f", r.phi), "%.3g" % r.p, fmt("%.6g", r.mean),
             str(int(r.diagnostic))] for r in s.itertuples()]
    diag = [[r.group, str(r.rank), str(r.species), name8[r.species], fmt("%.1f", r.phi),
             fmt("%.1f", r.frequency), "%.3g" % r.p] for r in g.itertuples()]
    return rows, diag


def check_synoptic(d, table, exp, **kw):
    s, g = d.synoptic(**kw), d.diagnostic(**kw)
    rows, diag = synoptic_rows(d, s, g)
    assert rows == exp["synoptic"]
    assert diag == exp["diagnostic"]
    assert list(s["name"]) == [table.columns[k - 1] for k in s["species"]]


def check_the_programs_run(table, kw, status, listing, exp):
    """classify(table, **kw) against the program's status, listing and
    export files; the result when the run finished."""
    if status != 0:
        with pytest.raises(dichotab.RunError) as e:
            dichotab.classify(table, **kw)
        assert e.value.status == status
        assert without_file_names(e.value.listing) == without_file_names(listing)
        return e.value
    d = dichotab.classify(table, **kw)
    assert without_file_names(d.listing) == without_file_names(listing)
    assert list(d.samples["name"]) == list(table.index) and list(d.species["name"]) == list(table.columns)
    if not exp:
        # The run ended before the two-way table (no division asked for): no
        # export, and nothing classified.
        assert d.divisions.empty and d.table.empty and d.samples["group"].isna().all()
        return d

    got = [[str(r.number), r.name8, text(r.group), text(r.order)] for r in d.samples.itertuples()]
    assert got == exp["samples"]
    # The export lists the species of the data file, up to the last one present.
    got = [[str(r.number), r.name8, text(r.group), text(r.order), str(int(r.tabulated))]
           for r in d.species.itertuples()]
    assert got[:len(exp["species"])] == exp["species"]
    assert all(g == "" for _, _, g, _, _ in got[len(exp["species"]):])

    got = [[r.pass_, str(r.division), r.group, str(r.size)] +
           ([f"{r.eigenvalue:.3f}", str(r.iterations), text(r.threshold), str(r.negative), str(r.positive)]
            if not pd.isna(r.iterations) else [""] * 5) +
           [text(r.step), "" if pd.isna(r.heterogeneity) else f"{r.heterogeneity:.6g}"]
           for r in d.divisions.rename(columns={"pass": "pass_"}).itertuples()]
    want = [row[:4] + ([f"{float(row[4]):.3f}"] + row[5:] if row[5] else row[4:]) for row in exp["divisions"]]
    assert got == want

    name8 = dict(zip(d.species["number"], d.species["name8"]))
    got = [[str(r.division), str(r.species), name8[r.species], str(r.level), str(r.value)]
           for r in d.indicators.itertuples()]
    assert got == exp["indicators"]

    body = d.table.iloc[:, 3:].to_numpy()
    got = [[str(r.number), name8[r.number], text(r.group)] + [str(v) for v in body[q]]
           for q, r in enumerate(d.table.itertuples())]
    assert got == exp["table"]
    check_synoptic(d, table, exp)
    return d


@pytest.mark.parametrize("case", list(CASES))
def test_classify_is_the_programs_run(case, tmp_path):
    table, kw = CASES[case]
    check_the_programs_run(table, kw, *programs(table, kw, tmp_path))


# The synoptic table at a level of division, and with other diagnostic
# thresholds: the program's options and synoptic()'s arguments.
@pytest.mark.parametrize("case,level,phi,p", [
    ("dune", 2, 10.0, 0.2),
    ("dune_options", 1, 25.0, 0.05),
    ("cover_120x60", 3, 40.0, 0.01),
])
def test_synoptic_at_a_level_is_the_programs(case, level, phi, p, tmp_path):
    table, kw = CASES[case]
    extra = ["--synoptic-level", str(level), "--diagnostic-phi", repr(phi), "--diagnostic-p", repr(p)]
    status, _, exp = programs(table, kw, tmp_path, extra)
    assert status == 0
    d = dichotab.classify(table, **kw)
    check_synoptic(d, table, exp, level=level, phi=phi, p=p)
    assert len(exp["diagnostic"]) > 0


# ---- Past the classic limits -------------------------------------------------------

LARGE_TITLE = "Gradient data for the large-run tests"


@pytest.fixture(scope="module")
def large_data(tmp_path_factory):
    """A condensed data file of 10000 samples (the classic limit is 9999) and
    the table read from it."""
    path = tmp_path_factory.mktemp("large") / "large.dat"
    subprocess.run([sys.executable, str(ROOT / "tests" / "e2e" / "large" / "gen.py"), str(path),
                    "10000", "300", "8"], check=True)
    return path, read_condensed(path)


# The table classified with large is the program's --large run of the file
# itself (its title given, the names being those of the file); without large
# both stop on the largest sample number.
@pytest.mark.parametrize("large", [True, False])
def test_past_the_classic_limits_as_the_program(large, large_data, tmp_path):
    path, table = large_data
    assert table.shape == (10000, 300)
    kw = {"title": LARGE_TITLE, "large": large}
    status, listing, exp = programs(table, kw, tmp_path, data=path)
    got = check_the_programs_run(table, kw, status, listing, exp)
    if large:
        assert status == 0
        assert " NUMBER OF SAMPLES 10000\n" in got.listing   # I6 holds it
        assert got.samples["group"].notna().all()
    else:
        assert status == 1
        assert "***ABORT*** LARGEST SAMPLE NUMBER IS****BUT SHOULD NOT EXCEED9999" in got.listing
        assert "LARGEST SAMPLE NUMBER" in str(got)


def test_large_changes_nothing_within_the_classic_limits():
    a, b = dichotab.classify(dune), dichotab.classify(dune, large=True)
    assert a.listing == b.listing
    for f in ("samples", "species", "divisions", "indicators", "table"):
        pd.testing.assert_frame_equal(getattr(a, f), getattr(b, f))
    pd.testing.assert_frame_equal(a.synoptic(), b.synoptic())
    pd.testing.assert_frame_equal(a.diagnostic(), b.diagnostic())
