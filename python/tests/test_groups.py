"""classify(groups=K): the most heterogeneous group divided first, each
step's heterogeneity recomputed here from the presences and the codes."""

import numpy as np
import pandas as pd
import pytest

import dichotab


def groups_table():
    """30 samples in communities of unequal spread, random within."""
    rng = np.random.default_rng(7)
    a = (rng.random((30, 14)) < 0.3) * rng.integers(1, 10, size=(30, 14)).astype(float)
    a[:10, :5] += 5
    a[10:, 5:] *= 2
    return pd.DataFrame(a, index=[f"s{k:02d}" for k in range(1, 31)],
                        columns=[f"sp{k:02d}" for k in range(1, 15)])


def whittaker(p):
    if p.shape[0] == 1:
        return 0.0
    return (p.sum(axis=0) > 0).sum() / p.sum(axis=1).mean() - 1


def inertia(p):
    p = p[:, p.sum(axis=0) > 0]
    if p.shape[0] == 1:
        return 0.0
    p = p / p.sum()
    e = np.outer(p.sum(axis=1), p.sum(axis=0))
    return float(((p - e) ** 2 / e).sum())


@pytest.mark.parametrize("measure", ["inertia", "whittaker", "eigenvalue"])
def test_each_step_divides_the_group_ranked_first_with_its_heterogeneity(measure):
    t = groups_table()
    pres = (t.to_numpy() > 0).astype(float)
    d = dichotab.classify(t, min_group=2, groups=6, heterogeneity=measure)
    dv = d.divisions[d.divisions["pass"] == "samples"]
    assert list(dv["step"]) == list(range(1, len(dv) + 1))
    # No division failed here: five divisions make six final groups.
    assert dv["iterations"].notna().sum() == 5 and d.samples["group"].nunique() == 6
    assert " THERE ARE     6 FINAL GROUPS" in d.listing.split("\n")
    for r in dv.itertuples():
        inside = d.samples["group"].str.startswith(r.group).to_numpy()
        assert inside.sum() == r.size
        if measure == "eigenvalue":
            assert abs(r.heterogeneity - r.eigenvalue) < 5e-4
        else:
            want = (inertia if measure == "inertia" else whittaker)(pres[inside])
            assert r.heterogeneity == pytest.approx(want, rel=1e-10, abs=1e-10)
    sp = d.divisions[d.divisions["pass"] == "species"]
    assert sp["step"].isna().all() and sp["heterogeneity"].isna().all()


def test_groups_takes_level_15_unless_max_level_is_given_and_a_classic_run_has_no_steps():
    t = groups_table()
    d = dichotab.classify(t, min_group=2, groups=6, max_level=1)
    assert (d.divisions["pass"] == "samples").sum() == 1 and d.samples["group"].nunique() == 2
    # A max_level given with groups is typed, 6 too; none is 15.
    d = dichotab.classify(t, min_group=2, groups=25)
    d15 = dichotab.classify(t, min_group=2, groups=25, max_level=15)
    assert list(d.samples["group"]) == list(d15.samples["group"]) and d.listing == d15.listing
    assert d.samples["group"].str.len().max() - 1 > 6
    d6 = dichotab.classify(t, min_group=2, groups=25, max_level=6)
    assert d6.samples["group"].str.len().max() - 1 == 6
    # Without groups, the default measure is accepted and changes nothing.
    a = dichotab.classify(t, min_group=2)
    b = dichotab.classify(t, min_group=2, heterogeneity="inertia", max_level=6)
    assert a.listing == b.listing
    assert a.divisions["step"].isna().all() and a.divisions["heterogeneity"].isna().all()
    assert "FINAL GROUPS" not in a.listing
