"""Classification.synoptic() and .diagnostic(): the rows against a
computation here from the table given and the samples' codes alone, the
diagnostic species, the arguments' limits. The comparison with the files of
the program's export is in the repository's tests/python."""

import math

import numpy as np
import pandas as pd
import pytest

import dichotab

COLUMNS = ["species", "name", "group", "size", "occurrences", "frequency", "phi", "p", "mean",
           "diagnostic"]


def shared():
    """Two communities sharing species, in groups of unequal size; a species
    in every plot but one, one in a single plot, a plot without data."""
    a = np.array([
        [5, 3, 1, 0, 2, 0], [4, 2, 0, 0, 3, 0], [6, 4, 2, 0, 1, 0], [5, 1, 0, 0, 2, 0],
        [3, 2, 1, 0, 1, 0], [0, 0, 0, 0, 0, 0], [0, 0, 5, 4, 2, 0], [0, 1, 4, 6, 3, 7],
        [0, 0, 6, 5, 1, 0]], dtype=float)
    return pd.DataFrame(a, index=[f"plot {k}" for k in range(1, 10)],
                        columns=["Carex nigra", "Juncus effusus", "Festuca rubra", "Poa annua",
                                 "Agrostis capillaris", "Bellis perennis"])


def cut(code, level):
    return None if code is None else (code if level is None else code[:level + 1])


def expected(d, x, level, phi_min=25.0, p_max=0.05):
    """The rows by the formulas: fidelity with the groups equalised, the
    hypergeometric upper tail by exact binomial coefficients."""
    s = d.samples
    keep = [(i, cut(g, level)) for i, g in enumerate(s["group"]) if g is not None]
    order = {i: o for i, o in enumerate(s["order"])}
    groups = []
    for i, g in sorted(keep, key=lambda t: order[t[0]]):
        if g not in groups:
            groups.append(g)
    a = x.to_numpy()
    N, G = len(keep), len(groups)
    pres = {i: a[i] > 0 for i, _ in keep}
    n = sum(pres[i] for i, _ in keep)
    tab = list(d.table["number"])
    spe = tab + [k for k in range(1, a.shape[1] + 1) if n[k - 1] > 0 and k not in tab]
    rows = []
    for sp in spe:
        j = sp - 1
        nj = int(n[j])
        for g in groups:
            members = [i for i, c in keep if c == g]
            Ng = len(members)
            ng = sum(int(pres[i][j]) for i in members)
            Ng1 = N / G
            ng1 = ng * Ng1 / Ng
            n1 = ng1 + (nj - ng) * (N - Ng1) / (N - Ng) if N > Ng else ng1
            den = n1 * Ng1 * (N - n1) * (N - Ng1)
            phi = 100 * (N * ng1 - n1 * Ng1) / math.sqrt(den) if G > 1 and den > 0 else math.nan
            p = sum(math.comb(nj, k) * math.comb(N - nj, Ng - k)
                    for k in range(ng, min(nj, Ng) + 1)) / math.comb(N, Ng)
            vals = [a[i][j] for i in members if pres[i][j]]
            rows.append([sp, x.columns[j], g, Ng, ng, 100 * ng / Ng, phi, p,
                         sum(vals) / len(vals) if vals else math.nan,
                         not math.isnan(phi) and phi >= phi_min and p < p_max])
    return pd.DataFrame(rows, columns=COLUMNS)


@pytest.fixture(scope="module")
def run():
    x = shared()
    return dichotab.classify(x, min_group=2, max_level=3), x


@pytest.mark.parametrize("level", [None, 1, 2])
def test_rows_are_those_of_the_codes_and_the_table(run, level):
    d, x = run
    got, want = d.synoptic(level), expected(d, x, level)
    assert list(got.columns) == COLUMNS
    for c in ("species", "name", "group", "size", "occurrences", "diagnostic"):
        assert list(got[c]) == list(want[c]), c
    for c in ("frequency", "phi", "p", "mean"):
        np.testing.assert_allclose(got[c].to_numpy(), want[c].to_numpy(), rtol=1e-12, err_msg=c)


@pytest.mark.parametrize("level,phi,p", [(1, 25, 0.05), (None, 10, 0.5), (2, 0, 1)])
def test_diagnostic_species_are_the_rows_over_the_thresholds(run, level, phi, p):
    d, _ = run
    s, g = d.synoptic(level, phi, p), d.diagnostic(level, phi=phi, p=p)
    keep = s["phi"].notna() & (s["phi"] >= phi) & (s["p"] < p)
    assert list(s["diagnostic"]) == list(keep)
    groups = list(dict.fromkeys(s["group"]))
    w = s[keep].assign(gi=[groups.index(v) for v in s[keep]["group"]])
    w = w.sort_values(["gi", "phi", "species"], ascending=[True, False, True], kind="stable")
    assert list(g.columns) == ["group", "rank", "species", "name", "phi", "frequency", "p"]
    for c in ("group", "species", "name", "phi", "frequency", "p"):
        assert list(g[c]) == list(w[c]), c
    ranks = [k for _, grp in w.groupby("gi", sort=True) for k in range(1, len(grp) + 1)]
    assert list(g["rank"]) == ranks


def test_omitted_items_take_no_part_and_no_table_gives_no_rows():
    x = shared()
    d = dichotab.classify(x, min_group=2, omit_samples=["plot 8"], omit_species=["Carex nigra"])
    s = d.synoptic(1)
    assert not set(s["species"]) & {1, 6}
    want = expected(d, x.assign(**{"Carex nigra": 0.0}), 1)   # plot 8 has no code
    np.testing.assert_allclose(s["p"].to_numpy(), want["p"].to_numpy(), rtol=1e-12)
    np.testing.assert_allclose(s["phi"].to_numpy(), want["phi"].to_numpy(), rtol=1e-12)

    d = dichotab.classify(x, min_group=10)
    assert d.synoptic().shape == (0, 10) and list(d.synoptic().columns) == COLUMNS
    assert d.diagnostic().shape == (0, 7)


@pytest.mark.parametrize("kw,message", [
    ({"level": 0}, "level: 0 is outside 1 to 15"),
    ({"level": 16}, "level: 16 is outside 1 to 15"),
    ({"level": 1.5}, "level: 1.5 is not a whole number (1 to 15)"),
    ({"level": "1"}, "level: '1' is not a whole number (1 to 15)"),
    ({"level": True}, "level: True is not a whole number (1 to 15)"),
    ({"phi": -0.1}, "phi: -0.1 is outside 0 to 100"),
    ({"phi": 100.5}, "phi: 100.5 is outside 0 to 100"),
    ({"phi": math.nan}, "phi: nan is not a number (0 to 100)"),
    ({"p": 1.01}, "p: 1.01 is outside 0 to 1"),
    ({"p": "0.05"}, "p: '0.05' is not a number (0 to 1)"),
])
def test_settings_are_checked_against_their_limits(run, kw, message):
    d, _ = run
    for f in (d.synoptic, d.diagnostic):
        with pytest.raises(dichotab.ArgumentError) as e:
            f(**kw)
        assert str(e.value) == message
    assert len(d.synoptic(level=15, phi=100, p=0)) == len(d.synoptic())
