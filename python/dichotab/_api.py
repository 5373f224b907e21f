"""classify(): the arguments checked, the run, its result as data frames."""

import csv
import io
import math
import numbers
import threading
import warnings

import numpy as np
import pandas as pd

from . import _core


class Error(Exception):
    """A classification that could not be made."""


class ArgumentError(Error, ValueError):
    """An argument refused before anything ran: it is named, with its limits."""


class RunError(Error):
    """A run stopped by its data (a stop message in the listing), or ended
    by the format engine's fatal report.

    status: the run's status; listing: the listing as far as the run went;
    stop: the stop's message (the listing's last lines), or the report.
    """

    def __init__(self, message, status, listing="", stop=""):
        super().__init__(message)
        self.status = status
        self.listing = listing
        self.stop = stop


class RunWarning(UserWarning):
    """A BEWARE line of a run that went on."""


# The dialogue's questions: argument, lowest, highest.
_COUNTS = (
    ("min_group", 2, 10000, 5),
    ("max_indicators", 0, 15, 7),
    ("max_table", 0, 1000, 100),
    ("max_level", 0, 15, 6),
)
_CUT_LEVELS = (0.0, 2.0, 5.0, 10.0, 20.0)
_MAX_CUTS = 9
_MAX_WEIGHT = 1000000
_MAX_TITLE = 80


def _whole(name, v, lo, hi):
    """v as an int within lo to hi, or the refusal naming the argument."""
    if isinstance(v, (bool, np.bool_)):
        raise ArgumentError(f"{name}: {v!r} is not a whole number ({lo} to {hi})")
    if isinstance(v, numbers.Integral):
        n = int(v)
    elif isinstance(v, numbers.Real) and math.isfinite(v) and float(v).is_integer():
        n = int(v)
    else:
        raise ArgumentError(f"{name}: {v!r} is not a whole number ({lo} to {hi})")
    if not lo <= n <= hi:
        raise ArgumentError(f"{name}: {n} is outside {lo} to {hi}")
    return n


def _real(name, v, lo, hi):
    """v as a float within lo to hi, or the refusal naming the argument."""
    if isinstance(v, (bool, np.bool_)) or not isinstance(v, numbers.Real) or not math.isfinite(v):
        raise ArgumentError(f"{name}: {v!r} is not a number ({lo:g} to {hi:g})")
    if not lo <= float(v) <= hi:
        raise ArgumentError(f"{name}: {float(v):g} is outside {lo:g} to {hi:g}")
    return float(v)


def _sequence(name, v):
    if isinstance(v, (str, bytes)) or not hasattr(v, "__iter__"):
        if isinstance(v, numbers.Number):
            return [v]
        raise ArgumentError(f"{name}: {v!r} is not a number or a sequence of numbers")
    return list(v)


def _cut_levels(v):
    cuts = _sequence("cut_levels", v)
    if not 1 <= len(cuts) <= _MAX_CUTS:
        raise ArgumentError(f"cut_levels: {len(cuts)} values is outside 1 to {_MAX_CUTS}")
    texts, prev = [], None
    for c in cuts:
        if isinstance(c, (bool, np.bool_)) or not isinstance(c, numbers.Real) or not math.isfinite(c):
            raise ArgumentError(f"cut_levels: {c!r} is not a finite number")
        text = repr(float(c))
        # Each level in single precision, as the dialogue reads its text; its
        # thousandfold held in 32 bits.
        single = float(np.float32(text))
        if not -2147483649.0 < single * 1000.0 + 0.5 < 2147483648.0:
            raise ArgumentError(f"cut_levels: {c!r} is outside -2147483.5 to 2147483.5")
        if prev is not None and single < prev:
            raise ArgumentError(f"cut_levels: {c!r} is below the level before it (levels may not decrease)")
        prev = single
        texts.append(text)
    return texts


def _per_level(name, v, ncut, lo, hi):
    if v is None:
        return None
    vals = _sequence(name, v)
    if len(vals) != ncut:
        raise ArgumentError(f"{name}: {len(vals)} {'value' if len(vals) == 1 else 'values'} given, "
                            f"{ncut} needed (one per cut level)")
    return [_whole(name, x, lo, hi) for x in vals]


def _numbers_of(name, v, labels, what):
    """The numbers (from 1) of the items labelled by v: one label or a
    sequence of them, each a label of the table's samples or species."""
    if v is None:
        return []
    if isinstance(v, (str, bytes)) or not hasattr(v, "__iter__"):
        v = [v]
    index = {}
    for k, lab in enumerate(labels):
        index.setdefault(lab, []).append(k + 1)
    out = []
    for lab in v:
        try:
            ks = index.get(lab)
        except TypeError:
            ks = None
        if ks is None:
            raise ArgumentError(f"{name}: {lab!r} is not a {what} of the table")
        out.extend(ks)
    return sorted(set(out))


def _names(name, given, n, what):
    if given is None:
        return [str(k) for k in range(1, n + 1)], list(range(1, n + 1))
    labels = list(given)
    if len(labels) != n:
        raise ArgumentError(f"{name}: {len(labels)} names for {n} {what}")
    return [str(x) for x in labels], labels


def _table(table, sample_names, species_names):
    """The values as a C-ordered float array, the names as strings and the
    labels as given."""
    if isinstance(table, pd.DataFrame):
        if sample_names is not None or species_names is not None:
            raise ArgumentError("sample_names, species_names: only for a table without names "
                                "(a data frame has its index and columns)")
        bad = [c for c, t in table.dtypes.items()
               if not (pd.api.types.is_numeric_dtype(t) or pd.api.types.is_bool_dtype(t))]
        if bad:
            raise ArgumentError(f"table: column {bad[0]!r} is not numeric")
        labels_r, labels_c = list(table.index), list(table.columns)
        try:
            values = table.to_numpy(dtype=np.float64, na_value=np.nan)
        except (TypeError, ValueError) as e:
            raise ArgumentError(f"table: the values are not numbers ({e})") from None
        rows, cols = [str(x) for x in labels_r], [str(x) for x in labels_c]
    else:
        try:
            values = np.asarray(table, dtype=np.float64)
        except (TypeError, ValueError) as e:
            raise ArgumentError(f"table: not a table of numbers ({e})") from None
        if values.ndim != 2:
            raise ArgumentError(f"table: {values.ndim} dimensions, 2 needed (samples by species)")
        rows, labels_r = _names("sample_names", sample_names, values.shape[0], "samples")
        cols, labels_c = _names("species_names", species_names, values.shape[1], "species")
    if values.shape[0] == 0 or values.shape[1] == 0:
        raise ArgumentError(f"table: {values.shape[0]} samples by {values.shape[1]} species; "
                            "at least one of each needed")
    for bad, why in ((np.isnan(values), "missing (NaN)"), (np.isinf(values), "infinite"),
                     (values < 0, "negative")):
        if bad.any():
            i, j = (int(x[0]) for x in np.nonzero(bad))
            n = int(bad.sum())
            more = f" (and {n - 1} more)" if n > 1 else ""
            raise ArgumentError(f"table: the value of sample {labels_r[i]!r}, species {labels_c[j]!r} "
                                f"is {why}{more}; abundances are numbers of 0 or more")
    return np.ascontiguousarray(values), rows, cols, labels_r, labels_c


def _condense_refusal(messages, labels_r, labels_c, rows, cols):
    """condense's refusal lines with the cells named by sample and species."""
    plain = all("\n" not in s and "\r" not in s for s in rows + cols)
    out = []
    for line in messages.splitlines():
        line = line.removeprefix("condense: ").removeprefix("table: ")
        head, sep, rest = line.partition(": ")
        if plain and head.startswith("line ") and ", column " in head:
            try:
                ln, col = (int(x) for x in head[5:].split(", column "))
                line = f"sample {labels_r[ln - 2]!r}, species {labels_c[col - 2]!r}{sep}{rest}"
            except (ValueError, IndexError):
                pass
        out.append(line)
    return "table: " + "; ".join(out)


def _stop_lines(listing):
    """A stop's message as the listing ends with it, for a run that did not
    hand it back: from the last line marked with asterisks to the end."""
    lines = listing.rstrip().split("\n")
    for i in range(len(lines) - 1, -1, -1):
        if "**" in lines[i]:
            return "\n".join(lines[i:]) + "\n"
    return ""


def _key_names(key):
    """The names the run gives (condense's key file): by kind, by number."""
    names = {"sample": {}, "species": {}}
    for row in csv.DictReader(io.StringIO(key)):
        names.setdefault(row["kind"], {})[int(row["number"])] = row["name"]
    return names


def _opt(v):
    return pd.array([x if x else None for x in v], dtype="Int64")


def _items(d, labels, key8, species):
    n = len(labels)
    got = len(d["number"])
    blank = n - got
    frame = {
        "number": np.arange(1, n + 1),
        "name": pd.Series(labels, dtype=object),
        "name8": list(d["name8"]) + [key8.get(k, "") for k in range(got + 1, n + 1)],
        "group": pd.Series([g if g else None for g in d["group"]] + [None] * blank, dtype=object),
        "order": _opt(list(d["order"]) + [0] * blank),
    }
    if species:
        frame["tabulated"] = list(d["tabulated"]) + [False] * blank
    return pd.DataFrame(frame)


def _eigen(text):
    try:
        return float(text)
    except ValueError:
        return math.nan


class Classification:
    """The result of classify().

    samples, species: DataFrames of every sample and species of the table:
      number, name (as given), name8 (the 8-character name of the run),
      group (the final group code, such as *0110; None when not classified),
      order (position in the final order), and for species tabulated.
    divisions: every division of both passes in the listing's order.
    indicators: the indicators of every division made.
    table: the two-way table: number, name and group of each tabulated
      species, then one column per sample in table order.
    listing: the listing, as the program writes it.
    status: 0.
    title: the data file's title.
    warnings: the BEWARE lines of the run.

    synoptic() and diagnostic(): the synoptic table and each group's
    diagnostic species (methods, computed when called).
    """

    def __init__(self, raw, labels_r, labels_c):
        key = _key_names(raw["key"])
        self.listing = raw["listing"]
        self.status = raw["status"]
        self.title = raw["title"].rstrip()
        self.warnings = list(raw["warnings"])
        self.samples = _items(raw["samples"], labels_r, key["sample"], False)
        self.species = _items(raw["species"], labels_c, key["species"], True)
        divs = raw["divisions"]
        made = [x["made"] for x in divs]

        def col(k):
            return [x[k] for x in divs]

        def if_made(k):
            return pd.array([v if m else None for v, m in zip(col(k), made)], dtype="Int64")

        self.divisions = pd.DataFrame({
            "pass": pd.Series(col("pass"), dtype=object),
            "division": pd.array(col("division"), dtype="int64"),
            "group": pd.Series(col("group"), dtype=object),
            "size": pd.array(col("size"), dtype="int64"),
            "eigenvalue": [(_eigen(v) if m else math.nan) for v, m in zip(col("eigenvalue"), made)],
            "iterations": if_made("iterations"),
            "threshold": pd.array([v if m else None for v, m in zip(col("threshold"), made)], dtype="Int64"),
            "negative": if_made("negative"),
            "positive": if_made("positive"),
            "step": pd.array(col("step"), dtype="Int64"),
            "heterogeneity": [math.nan if v is None else v for v in col("heterogeneity")],
        })
        inds = raw["indicators"]
        self.indicators = pd.DataFrame({
            "pass": pd.Series([x[0] for x in inds], dtype=object),
            "division": pd.array([x[1] for x in inds], dtype="int64"),
            "species": pd.array([x[2] for x in inds], dtype="int64"),
            "name": pd.Series([labels_c[x[2] - 1] for x in inds], dtype=object),
            "level": pd.array([x[3] for x in inds], dtype="int64"),
            "value": pd.array([x[4] for x in inds], dtype="int64"),
        })
        tsp = list(raw["table_species"])
        cells = raw["table"]
        if cells is None:
            cells = np.zeros((len(tsp), len(raw["sample_order"])), dtype=np.int32)
        groups = dict(zip(self.species["number"], self.species["group"]))
        head = pd.DataFrame({
            "number": pd.array(tsp, dtype="int64"),
            "name": pd.Series([labels_c[k - 1] for k in tsp], dtype=object),
            "group": pd.Series([groups[k] for k in tsp], dtype=object),
        })
        body = pd.DataFrame(cells, columns=pd.Index([labels_r[k - 1] for k in raw["sample_order"]], dtype=object))
        self.table = pd.concat([head, body], axis=1)
        # What synoptic() computes from: the samples' codes, the couplets
        # the run read, the final sample order and the table's species.
        self._run_data = dict(raw["synoptic"], sample_order=list(raw["sample_order"]),
                              table_species=tsp)
        self._labels_c = list(labels_c)

    def _synoptic(self, level, phi, p):
        lev = 0 if level is None else _whole("level", level, *_core.SYNOPTIC_LEVEL)
        phi = _real("phi", phi, *_core.DIAGNOSTIC_PHI[:2])
        p = _real("p", p, *_core.DIAGNOSTIC_P[:2])
        k = self._run_data
        return _core.synoptic(k["code"], k["sample"], k["species"], k["abundance"], k["nspe"],
                              k["complete"], k["sample_order"], k["table_species"], lev, phi, p)

    def _names(self, species):
        return pd.Series([self._labels_c[k - 1] for k in species], dtype=object)

    def synoptic(self, level=None, phi=25, p=0.05):
        """The synoptic table: one row for each species that occurs in a
        classified sample and each group, as the export's synoptic.csv.

        level: None for the final groups, or 1 to 15: the codes cut to their
          first level digits after the '*' (a group that ends above that
          level stays as it is).
        phi: 0 to 100, p: 0 to 1: a row is diagnostic when its phi is at
          least phi and its p below p (on the unrounded values).

        Columns: species (its number: column of the table given), name (as
        given), group (code), size (the group's samples), occurrences (its
        samples holding the species), frequency (their percentage), phi (the
        fidelity x 100 with the group sizes equalised; NaN when undefined:
        a single group, a species in every classified sample), p (the
        one-sided Fisher's exact p of the species' concentration in the
        group), mean (the mean abundance where present; NaN where present
        in none), diagnostic (bool). The species in the two-way table's
        order (the others after them, by number), within a species the
        groups in table order. Formatted as the file writes them (frequency
        and phi "%.1f", p "%.3g", mean "%.6g", diagnostic as 0 or 1) the
        values are the file's texts. No rows for a run that did not reach
        the two-way table. Raises ArgumentError for a refused argument.
        """
        t = self._synoptic(level, phi, p)
        return pd.DataFrame({
            "species": pd.array(t["species"], dtype="int64"),
            "name": self._names(t["species"]),
            "group": pd.Series(t["group"], dtype=object),
            "size": pd.array(t["size"], dtype="int64"),
            "occurrences": pd.array(t["occurrences"], dtype="int64"),
            "frequency": np.array(t["frequency"], dtype=float),
            "phi": np.array([v if h else math.nan for v, h in zip(t["phi"], t["has_phi"])], dtype=float),
            "p": np.array(t["p"], dtype=float),
            "mean": np.array([v if h else math.nan for v, h in zip(t["mean"], t["has_mean"])], dtype=float),
            "diagnostic": np.array(t["diagnostic"], dtype=bool),
        })

    def diagnostic(self, level=None, phi=25, p=0.05):
        """Each group's diagnostic species, as the export's diagnostic.csv:
        for each group in table order, the rows of synoptic(level, phi, p)
        that are diagnostic, by phi descending (ties by species number).
        Columns: group, rank (from 1 within the group), species, name, phi,
        frequency, p, as in synoptic().
        """
        t = self._synoptic(level, phi, p)
        rows = t["diag_row"]
        spe = [t["species"][w] for w in rows]
        return pd.DataFrame({
            "group": pd.Series(t["diag_group"], dtype=object),
            "rank": pd.array(t["diag_rank"], dtype="int64"),
            "species": pd.array(spe, dtype="int64"),
            "name": self._names(spe),
            "phi": np.array([t["phi"][w] for w in rows], dtype=float),
            "frequency": np.array([t["frequency"][w] for w in rows], dtype=float),
            "p": np.array([t["p"][w] for w in rows], dtype=float),
        })

    def __repr__(self):
        d = self.divisions[self.divisions["pass"] == "samples"]
        made = d[d["iterations"].notna()]
        lines = [f"dichotab classification: {len(self.samples)} samples, {len(self.species)} species, "
                 f"{len(made)} divisions of the samples"]
        for _, r in made.iterrows():
            ind = self.indicators[(self.indicators["pass"] == "samples")
                                  & (self.indicators["division"] == r["division"])]
            sides = " ".join(f"{n}{'-' if v < 0 else '+'}" for n, v in zip(ind["name"], ind["value"]))
            lines.append(f"  {r['group']:<8} {r['size']:>5} eig {r['eigenvalue']:.3f}  {sides}")
        return "\n".join(lines)


def classify(table, cut_levels=(0, 2, 5, 10, 20), level_weights=None, indicator_potentials=None,
             min_group=5, max_indicators=7, max_table=100, max_level=None, omit_samples=None,
             omit_species=None, no_indicators=None, title=None, groups=None,
             heterogeneity="inertia", large=False, *, sample_names=None, species_names=None):
    """Classifies the samples, then the species, of a table of abundances.

    table: a pandas DataFrame (index: sample names, columns: species names)
      or a 2-D array (names from sample_names and species_names, numbered
      from 1 when not given); abundances of 0 or more, 0 for absent.
    cut_levels: 1 to 9 levels, not decreasing; level_weights: one weight per
      cut level, 0 to 1000000 (None: all 1); indicator_potentials: one 0 or 1
      per cut level (None: all 1); min_group: 2 to 10000; max_indicators:
      0 to 15; max_table: 0 to 1000; max_level: 0 to 15 (None: 6, or 15
      with groups).
    omit_samples, omit_species: labels of samples and species left out;
    no_indicators: labels of species that may not serve as indicators.
    title: the title line (None: condense's default, "table: N samples,
      M species"), at most 80 characters.
    groups: None (the samples are divided level by level) or the number of
      final groups, 2 to 9999: at each step the undivided group of greatest
      heterogeneity is divided, until that many final groups or no group
      left that may be divided.
    heterogeneity: how groups ranks the groups: "inertia" (the total inertia
      of the group's presences), "whittaker" (the number of species present
      over the mean number per sample, minus 1) or "eigenvalue" (the
      eigenvalue of the group's own division); another than "inertia" only
      with groups.
    large: True or False. As the program's --large, True lifts the classic
      size limits (9999 samples, 9999 species, a data array of 619998
      words), so that memory is the only limit: a first pass over the data
      sizes the run's tables, and the listing's number fields widen as far
      as the data need (a table within the classic limits gives the classic
      listing). With False a table past those limits stops the run
      (RunError), as the program does without --large.

    Returns a Classification. Raises ArgumentError (a ValueError) for a
    refused argument, RunError when the run stops; KeyboardInterrupt at
    Ctrl-C, which cancels the run.
    """
    values, rows, cols, labels_r, labels_c = _table(table, sample_names, species_names)
    if not isinstance(large, (bool, np.bool_)):
        raise ArgumentError(f"large: {large!r} is not True or False")
    # An option at its default is not given: the dialogue's empty answer, as
    # a command line without the option gives it.
    rq = _core.Request()
    cuts = _cut_levels(cut_levels)
    ncut = len(cuts)
    if tuple(float(c) for c in cuts) != _CUT_LEVELS:
        rq.cut_levels = cuts
    rq.level_weights = _per_level("level_weights", level_weights, ncut, 0, _MAX_WEIGHT)
    rq.indicator_potentials = _per_level("indicator_potentials", indicator_potentials, ncut, 0, 1)
    args = {"min_group": min_group, "max_indicators": max_indicators, "max_table": max_table,
            "max_level": max_level}
    if groups is not None:
        glo, ghi, _ = _core.GROUPS
        rq.groups = _whole("groups", groups, glo, ghi)
    measures = _core.HETEROGENEITY
    if not isinstance(heterogeneity, str) or heterogeneity not in measures:
        raise ArgumentError(f"heterogeneity: {heterogeneity!r} is not one of {', '.join(measures)}")
    if groups is None:
        # As the program takes --heterogeneity only with --groups.
        if heterogeneity != "inertia":
            raise ArgumentError(f"heterogeneity: {heterogeneity!r} only with groups")
    else:
        rq.heterogeneity = measures.index(heterogeneity)
    for name, lo, hi, default in _COUNTS:
        if args[name] is None and name == "max_level":
            continue
        n = _whole(name, args[name], lo, hi)
        # A classic run's max_level at its default is not given; with groups
        # a max_level given is typed, as --max-level is.
        if n != default or (name == "max_level" and groups is not None):
            setattr(rq, name, n)
    # An empty list, as None: no omission asked for. The data file ends its
    # species with the last one present in some sample: one after it is in
    # no sample, so leaving it out changes nothing, and its number is not one
    # the run may be given (it has no name in the data file).
    present = np.nonzero((values > 0).any(axis=0))[0]
    last = int(present[-1]) + 1 if present.size else 0
    rq.omit_samples = _numbers_of("omit_samples", omit_samples, labels_r, "sample") or None
    rq.omit_species = [k for k in _numbers_of("omit_species", omit_species, labels_c, "species")
                       if k <= last] or None
    rq.no_indicators = [k for k in _numbers_of("no_indicators", no_indicators, labels_c, "species")
                        if k <= last] or None
    if title is not None:
        if not isinstance(title, str):
            raise ArgumentError(f"title: {title!r} is not a string")
        if len(title) > _MAX_TITLE:
            raise ArgumentError(f"title: {len(title)} characters; at most {_MAX_TITLE}")
        rq.title = title
    rq.large = bool(large)

    raw = _core.classify(values, rows, cols, rq, threading.current_thread() is threading.main_thread())
    if raw["interrupted"]:
        raise KeyboardInterrupt
    if raw["stage"] == "condense":
        if raw["status"] == 1:
            raise ArgumentError(_condense_refusal(raw["messages"], labels_r, labels_c, rows, cols))
        raise Error("the table could not be condensed: " + (raw["report"] or raw["messages"]).strip())
    status = raw["status"]
    if raw["fatal"]:
        raise RunError(raw["report"].strip(), status, raw["listing"], raw["report"])
    if status == 2:
        raise ArgumentError(raw["refusal"].strip())
    if status != 0:
        stop = raw["stop"] or _stop_lines(raw["listing"])
        msg = " ".join(x.strip() for x in stop.splitlines() if x.strip()) or f"the run stopped (status {status})"
        raise RunError(msg, status, raw["listing"], stop)
    for w in raw["warnings"]:
        warnings.warn(w.strip(), RunWarning, stacklevel=2)
    return Classification(raw, labels_r, labels_c)
