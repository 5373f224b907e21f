"""dichotab.classify: its arguments, the table's text, the result's shape,
errors, threads and interrupts. The comparison with the programs is in the
repository's tests/python."""

import os
import signal
import subprocess
import sys
import textwrap
import threading
import time

import numpy as np
import pandas as pd
import pytest

import dichotab
from dichotab import _core


def small_table(seed=1, nsam=24, nspe=15):
    """A table with two clear halves, so that divisions are made."""
    rng = np.random.default_rng(seed)
    a = rng.integers(0, 6, size=(nsam, nspe)).astype(float)
    a[: nsam // 2, : nspe // 2] += 8
    a[nsam // 2:, nspe // 2:] += 8
    a[rng.random((nsam, nspe)) < 0.35] = 0
    return pd.DataFrame(a, index=[f"plot {k}" for k in range(1, nsam + 1)],
                        columns=[f"Species number{k}" for k in range(1, nspe + 1)])


# ---- The table's text, as write.csv writes it -----------------------------------

# Values and the text R gives them with 15 significant digits: as few digits
# as show the value, fixed notation unless the scientific one is narrower.
@pytest.mark.parametrize("value,text", [
    (0.0, "0"), (1.0, "1"), (0.5, "0.5"), (12.25, "12.25"), (100000.0, "1e+05"),
    (123456.0, "123456"), (0.0001, "1e-04"), (0.00012, "0.00012"), (1e15, "1e+15"),
    (1 / 3, "0.333333333333333"), (2 / 3, "0.666666666666667"), (0.1 + 0.2, "0.3"),
    (1e-300, "1e-300"), (1234567.1, "1234567.1"), (1e5 + 0.5, "100000.5"), (2e-5, "2e-05"),
])
def test_values_written_as_r_writes_them(value, text):
    got = _core.csv_text(np.array([[value]]), ["a"], ["b"]).decode()
    assert got == f'"","b"\n"a",{text}\n'


def test_names_quoted_with_quotes_doubled():
    got = _core.csv_text(np.array([[1.0, 0.0]]), ['s "1", x'], ["é", 'q"']).decode()
    assert got == '"","é","q"""\n"s ""1"", x",1,0\n'


# ---- Arguments --------------------------------------------------------------------

@pytest.mark.parametrize("kwargs,words", [
    ({"min_group": 1}, ["min_group", "2 to 10000"]),
    ({"min_group": 10001}, ["min_group", "2 to 10000"]),
    ({"min_group": 2.5}, ["min_group", "whole number"]),
    ({"min_group": True}, ["min_group", "whole number"]),
    ({"max_indicators": 16}, ["max_indicators", "0 to 15"]),
    ({"max_indicators": -1}, ["max_indicators", "0 to 15"]),
    ({"max_table": 1001}, ["max_table", "0 to 1000"]),
    ({"max_level": 16}, ["max_level", "0 to 15"]),
    ({"cut_levels": []}, ["cut_levels", "1 to 9"]),
    ({"cut_levels": list(range(10))}, ["cut_levels", "1 to 9"]),
    ({"cut_levels": (0, 5, 2)}, ["cut_levels", "may not decrease"]),
    ({"cut_levels": (0, float("nan"))}, ["cut_levels", "finite"]),
    ({"cut_levels": (0, 3e6)}, ["cut_levels", "-2147483.5 to 2147483.5"]),
    ({"cut_levels": "0,2"}, ["cut_levels"]),
    ({"level_weights": (1, 2)}, ["level_weights", "2 values given, 5 needed"]),
    ({"level_weights": (1, 1, 1, 1, 1000001)}, ["level_weights", "0 to 1000000"]),
    ({"indicator_potentials": (1, 1, 2, 1, 1)}, ["indicator_potentials", "0 to 1"]),
    ({"cut_levels": (0, 1), "indicator_potentials": (1, 1, 1)}, ["indicator_potentials", "3 values given, 2 needed"]),
    ({"omit_samples": ["plot 99"]}, ["omit_samples", "'plot 99'", "not a sample"]),
    ({"omit_species": "nothing"}, ["omit_species", "'nothing'", "not a species"]),
    ({"no_indicators": [["unhashable"]]}, ["no_indicators", "not a species"]),
    ({"title": "x" * 81}, ["title", "at most 80"]),
    ({"title": 5}, ["title", "not a string"]),
    ({"sample_names": ["a"]}, ["sample_names", "data frame"]),
    ({"groups": 1}, ["groups", "1 is outside 2 to 9999"]),
    ({"groups": 10000}, ["groups", "10000 is outside 2 to 9999"]),
    ({"groups": 4.5}, ["groups", "whole number"]),
    ({"groups": "4"}, ["groups", "whole number"]),
    ({"groups": 4, "heterogeneity": "variance"}, ["heterogeneity", "'variance'", "inertia, whittaker, eigenvalue"]),
    ({"groups": 4, "heterogeneity": None}, ["heterogeneity", "inertia, whittaker, eigenvalue"]),
    # As the program takes --heterogeneity only with --groups.
    ({"heterogeneity": "whittaker"}, ["heterogeneity", "only with groups"]),
    ({"large": "yes"}, ["large", "'yes'", "not True or False"]),
    ({"large": 1}, ["large", "not True or False"]),
    ({"large": None}, ["large", "not True or False"]),
])
def test_refused_arguments_name_the_argument_and_its_limits(kwargs, words):
    with pytest.raises(dichotab.ArgumentError) as e:
        dichotab.classify(small_table(), **kwargs)
    assert isinstance(e.value, ValueError) and isinstance(e.value, dichotab.Error)
    for w in words:
        assert w in str(e.value)


@pytest.mark.parametrize("value,why", [(np.nan, "missing"), (-1.0, "negative"), (np.inf, "infinite")])
def test_bad_cells_named_by_sample_and_species(value, why):
    t = small_table()
    t.iloc[3, 4] = value
    with pytest.raises(dichotab.ArgumentError, match=f"sample 'plot 4', species 'Species number5' is {why}"):
        dichotab.classify(t)


@pytest.mark.parametrize("table,words", [
    (pd.DataFrame({"a": ["x", "y"]}, index=["s1", "s2"]), ["column 'a'", "not numeric"]),
    (np.zeros((0, 3)), ["0 samples by 3 species"]),
    (np.zeros(3), ["1 dimensions, 2 needed"]),
    ([["a", "b"]], ["not a table of numbers"]),
])
def test_refused_tables(table, words):
    with pytest.raises(dichotab.ArgumentError) as e:
        dichotab.classify(table)
    for w in words:
        assert w in str(e.value)


def test_a_value_condense_refuses_is_named_by_its_cell():
    t = small_table()
    t.iloc[2, 1] = 3e6   # an abundance code past 32 bits
    with pytest.raises(dichotab.ArgumentError, match="sample 'plot 3', species 'Species number2'"):
        dichotab.classify(t)


# ---- The result ---------------------------------------------------------------------

def levels_of(values, cuts):
    """The level of each value: the cut levels its thousandfold reaches."""
    code = np.floor(values * 1000 + 0.5)
    lev = sum((code >= np.floor(np.float32(c) * 1000.0 + 0.5)).astype(int) for c in cuts)
    return np.where(values > 0, lev, 0)


def test_result_frames_keep_the_names_and_agree_with_the_table():
    t = small_table()
    d = dichotab.classify(t)
    assert d.status == 0
    assert list(d.samples["name"]) == list(t.index) and list(d.species["name"]) == list(t.columns)
    assert list(d.samples["number"]) == list(range(1, 25))
    assert list(d.samples.columns) == ["number", "name", "name8", "group", "order"]
    assert list(d.species.columns) == ["number", "name", "name8", "group", "order", "tabulated"]
    assert all(len(n) <= 8 for n in d.species["name8"])
    assert d.title == "table: 24 samples, 15 species"
    # Every sample classified, the orders a permutation, the groups codes.
    assert sorted(d.samples["order"]) == list(range(1, 25))
    assert all(g.startswith("*") and set(g[1:]) <= {"0", "1"} for g in d.samples["group"])
    # The two-way table: the level each species reaches in each sample.
    head = ["number", "name", "group"]
    assert list(d.table.columns[:3]) == head
    by_order = d.samples.sort_values("order")["name"].tolist()
    assert list(d.table.columns[3:]) == by_order
    want = levels_of(t.loc[by_order, d.table["name"]].to_numpy().T, (0, 2, 5, 10, 20))
    assert (d.table.iloc[:, 3:].to_numpy() == want).all()
    assert set(d.table["name"]) == set(d.species.loc[d.species["tabulated"], "name"])
    # The divisions: the first of each pass is the whole set.
    first = d.divisions.groupby("pass").head(1)
    assert list(first["group"]) == ["*", "*"] and list(first["size"]) == [24, 15]
    made = d.divisions[d.divisions["iterations"].notna()]
    assert ((made["negative"] + made["positive"]) == made["size"]).all()
    assert set(d.indicators["name"]) <= set(t.columns)
    assert "table: 24 samples, 15 species" in d.listing
    assert "divisions" in repr(d)


def test_array_with_names_and_without():
    t = small_table()
    named = dichotab.classify(t.to_numpy(), sample_names=t.index, species_names=t.columns)
    framed = dichotab.classify(t)
    assert named.listing == framed.listing
    bare = dichotab.classify(t.to_numpy().tolist())
    assert list(bare.samples["name"]) == list(range(1, 25))
    assert list(bare.samples["name8"]) == [str(k) for k in range(1, 25)]
    with pytest.raises(dichotab.ArgumentError, match="species_names: 2 names for 15 species"):
        dichotab.classify(t.to_numpy(), species_names=["a", "b"])


def test_omissions_by_label_and_title():
    t = small_table()
    d = dichotab.classify(t, omit_samples=["plot 2", "plot 3"], omit_species="Species number1",
                          no_indicators=["Species number4"], title="Dunes")
    om = d.samples.set_index("name").loc[["plot 2", "plot 3"]]
    assert om["group"].isna().all() and om["order"].isna().all()
    assert pd.isna(d.species.loc[0, "group"])
    assert 4 not in set(d.indicators["species"])
    assert d.title == "Dunes"


def test_trailing_species_absent_from_every_sample_listed_unclassified():
    t = small_table()
    t["Never seen"] = 0.0
    d = dichotab.classify(t)
    last = d.species.iloc[-1]
    assert last["name"] == "Never seen" and pd.isna(last["group"]) and not last["tabulated"]
    assert last["name8"] != ""
    # Left out, or barred from the indicators: nothing changes.
    again = dichotab.classify(t, omit_species="Never seen", no_indicators=["Never seen"])
    assert again.listing == d.listing


def test_a_stopped_run_is_a_run_error_with_its_listing():
    # Every value above the top level of 9 cut levels: the pseudospecies do
    # not fit in the data array.
    rng = np.random.default_rng(3)
    t = pd.DataFrame(rng.uniform(50, 60, size=(300, 300)))
    with pytest.raises(dichotab.RunError) as e:
        dichotab.classify(t, cut_levels=(0, 1, 2, 3, 4, 5, 6, 7, 8))
    assert e.value.status == 1
    assert "DATA ARRAY NEEDS" in str(e.value) and "DATA ARRAY NEEDS" in e.value.listing
    assert e.value.listing.endswith(e.value.stop)


# ---- Threads and interrupts -----------------------------------------------------------

def fingerprint(d):
    return (d.listing, d.samples.to_csv(), d.species.to_csv(), d.divisions.to_csv(),
            d.indicators.to_csv(), d.table.to_csv())


def test_runs_on_threads_give_the_serial_results():
    cases = [(small_table(seed=s), {"min_group": 2 + s % 4, "max_level": 3 + s % 3}) for s in range(8)]
    serial = [fingerprint(dichotab.classify(t, **kw)) for t, kw in cases]
    got = [None] * len(cases)

    def one(i):
        got[i] = fingerprint(dichotab.classify(cases[i][0], **cases[i][1]))

    threads = [threading.Thread(target=one, args=(i,)) for i in range(len(cases))]
    for th in threads:
        th.start()
    for th in threads:
        th.join()
    assert got == serial


def big_table(nsam=800, nspe=200, seed=5):
    """As large as the data array holds with the default cut levels."""
    rng = np.random.default_rng(seed)
    a = rng.integers(0, 30, size=(nsam, nspe)).astype(float)
    a[rng.random((nsam, nspe)) < 0.6] = 0
    return a


def test_a_run_lets_other_threads_go_on():
    t = big_table()
    done = threading.Event()
    th = threading.Thread(target=lambda: (dichotab.classify(t, min_group=2, max_level=15), done.set()))
    start = time.monotonic()
    th.start()
    turns = 0
    while not done.is_set():
        turns += 1
        time.sleep(0.001)
    th.join()
    took = time.monotonic() - start
    # A run that held the interpreter would leave this thread a turn or two
    # (the run takes some 0.2 s; a turn 1 ms or a little more).
    assert took > 0.05 and turns >= 20, (turns, took)


def test_ctrl_c_cancels_a_run():
    # A table of many cells: writing its text and condensing it take most of
    # the run, which is asked whether to go on all along.
    script = textwrap.dedent("""
        import os, signal, threading, time, numpy as np, dichotab
        rng = np.random.default_rng(1)
        a = np.zeros((9000, 1500))
        m = rng.random(a.shape) < 0.005
        a[m] = rng.integers(1, 30, m.sum())
        t0 = time.monotonic()
        try:
            dichotab.classify(a)
        except dichotab.Error:
            pass
        full = time.monotonic() - t0
        threading.Timer(0.05, lambda: os.kill(os.getpid(), signal.SIGINT)).start()
        t0 = time.monotonic()
        try:
            dichotab.classify(a)
            print("finished")
        except KeyboardInterrupt:
            print("interrupted", time.monotonic() - t0, full)
        # the module works on after an interrupt
        print("again", dichotab.classify(a[:30, :20]).status)
    """)
    p = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120,
                       env=os.environ)
    assert p.returncode == 0, p.stderr
    words = p.stdout.split()
    assert words[0] == "interrupted" and words[3:] == ["again", "0"], p.stdout
    took, full = float(words[1]), float(words[2])
    assert took < full / 2, (took, full)
