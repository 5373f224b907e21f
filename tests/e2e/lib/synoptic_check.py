#!/usr/bin/env python3
"""An independent computation of an export's synoptic.csv and diagnostic.csv.

    synoptic_check.py DATA EXPORTDIR [--level L] [--phi X] [--p X]
                      [--omit-species LIST]

Reads the couplets of the condensed data file DATA under its own format (I, F,
X and T edit descriptors, repeat groups), the final sample codes and the
sample order from samples.csv, the two-way table's species order from
table.csv and the species names from species.csv, and works the synoptic
table out from them: presence from the couplets (a species repeated in a
sample present once, its abundances added), the fidelity with the groups
equalised, Fisher's exact upper tail from exact binomial coefficients, the
mean abundance over the samples holding the species, and the diagnostic
species. Every row and field of both files must agree.
"""
import argparse
import csv
import math
import os
import re
import struct
import sys
from fractions import Fraction

failures = []


def fail(msg):
    failures.append(msg)


def f32(v):
    return struct.unpack('f', struct.pack('f', v))[0]


# ---- The data file ----------------------------------------------------------------

def flatten(fmt):
    """The edit descriptors of a format text, repeat groups expanded:
    ('I', w), ('F', w, d), ('X', n), ('T', c)."""
    toks = re.findall(r'\d*[IF]\d+(?:\.\d+)?|\d*X|T\d+|\d*\(|\)|,', fmt.upper())
    pos = 0

    def group():
        nonlocal pos
        out = []
        while pos < len(toks):
            t = toks[pos]
            pos += 1
            if t == ',':
                continue
            if t == ')':
                return out
            if t.endswith('('):
                n = int(t[:-1] or 1)
                out += group() * n
                continue
            m = re.fullmatch(r'(\d*)([IF])(\d+)(?:\.(\d+))?', t)
            if m:
                out += [(m.group(2), int(m.group(3)), int(m.group(4) or 0))] * int(m.group(1) or 1)
            elif t.endswith('X'):
                out.append(('X', int(t[:-1] or 1)))
            else:
                out.append(('T', int(t[1:])))
        return out

    assert toks[0] == '('
    pos = 1
    return group()


def field(text, kind, d):
    """A numeric field as a formatted read takes it: blanks ignored, an F field
    without a point holds d implied decimals."""
    s = text.replace(' ', '')
    if s in ('', '+', '-'):
        return 0
    if kind == 'I':
        return int(s)
    if '.' in s or 'E' in s.upper():
        return f32(float(s))
    return f32(int(s) / 10 ** d)


def read_couplets(path, omitted):
    """{sample: [(species, abundance), ...]} in data order, omitted species left out."""
    with open(path, encoding='latin-1') as f:
        lines = f.read().split('\n')
    fmt = flatten(lines[1][:30].strip())
    ncpl = min(int(lines[1][68:70]), 99)
    data = {}
    for line in lines[2:]:
        col = 0
        values = []
        for e in fmt:
            if e[0] == 'X':
                col += e[1]
            elif e[0] == 'T':
                col = e[1] - 1
            else:
                values.append(field(line[col:col + e[1]].ljust(e[1]), e[0], e[2]))
                col += e[1]
            if len(values) == 1 + 2 * ncpl:
                break
        assert len(values) == 1 + 2 * ncpl, 'the format holds fewer couplets than the count'
        m = values[0]
        if m == 0:
            break
        for j in range(ncpl):
            s, a = values[1 + 2 * j], values[2 + 2 * j]
            if s == 0:
                break
            if s not in omitted:
                data.setdefault(m, []).append((s, a))
    return data


def omissions(text):
    out = set()
    for item in filter(None, (t.strip() for t in (text or '').split(','))):
        a, _, b = item.partition('-')
        out.update(range(int(a), int(b or a) + 1))
    return out


# ---- The computation ---------------------------------------------------------------

def upper_tail(N, n, m, k):
    """P(X >= k), X hypergeometric: m draws from N, n of them marked; exact."""
    num = sum(math.comb(n, x) * math.comb(N - n, m - x) for x in range(max(k, 0), min(n, m) + 1))
    return float(Fraction(num, math.comb(N, m)))


def fidelity(N, G, Ng, n, ng):
    """phi x 100 from the equalised 2 x 2 table, or None when undefined."""
    if G < 2 or n == N:
        return None
    a = Fraction(ng * N, G * Ng)                    # present in the group, equalised
    b = Fraction(N, G) - a                          # absent in the group
    c = Fraction((n - ng) * (N - Fraction(N, G)), N - Ng)   # present elsewhere
    d = (N - Fraction(N, G)) - c
    den = (a + b) * (c + d) * (a + c) * (b + d)
    if den == 0:
        return None
    return 100 * float(a * d - b * c) / math.sqrt(float(den))


def agree(got, want, text, step):
    """A written number against the independent value: the same text, or (the
    value within a rounding's breadth of the boundary between two texts) a
    text that is either neighbour."""
    if got == text:
        return True
    try:
        return abs(float(got) - want) <= step / 2 + 1e-9 * max(1.0, abs(want))
    except ValueError:
        return False


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('data')
    ap.add_argument('dir')
    ap.add_argument('--level', type=int, default=0)
    ap.add_argument('--phi', type=float, default=25.0)
    ap.add_argument('--p', type=float, default=0.05)
    ap.add_argument('--omit-species')
    a = ap.parse_args()

    def rows_of(name):
        with open(os.path.join(a.dir, name), newline='', encoding='utf-8') as f:
            r = list(csv.reader(f))
        return r[0], r[1:]

    _, samples = rows_of('samples.csv')
    _, species = rows_of('species.csv')
    _, table = rows_of('table.csv')
    name = {int(r[0]): r[1] for r in species}
    code = {}
    for r in samples:
        if r[2]:
            c = r[2]
            code[int(r[0])] = c[:1 + a.level] if a.level else c
    order = sorted((int(r[3]), int(r[0])) for r in samples if r[3])
    groups = []
    for _, k in order:
        if k in code and code[k] not in groups:
            groups.append(code[k])
    for k in sorted(code):
        if code[k] not in groups:
            groups.append(code[k])
    size = {g: sum(1 for c in code.values() if c == g) for g in groups}
    N, G = len(code), len(groups)

    data = read_couplets(a.data, omissions(a.omit_species))
    occ, sums = {}, {}
    for k in sorted(code):
        here = {}
        for s, v in data.get(k, []):
            here[s] = here.get(s, 0.0) + v
        for s, v in here.items():
            occ[s, code[k]] = occ.get((s, code[k]), 0) + 1
            sums[s, code[k]] = sums.get((s, code[k]), 0.0) + v
    total = {}
    for (s, g), v in occ.items():
        total[s] = total.get(s, 0) + v
    tab = [int(r[0]) for r in table]
    rows = [s for s in tab if s in total] + sorted(s for s in total if s not in tab)

    head, got = rows_of('synoptic.csv')
    if head != ['species', 'name', 'group', 'size', 'occurrences', 'frequency', 'phi', 'p',
                'mean', 'diagnostic']:
        fail('synoptic.csv header %r' % head)
    want = []
    diag = {g: [] for g in groups}
    for s in rows:
        for g in groups:
            o = occ.get((s, g), 0)
            phi = fidelity(N, G, size[g], total[s], o)
            p = upper_tail(N, total[s], size[g], o)
            freq = 100.0 * o / size[g]
            mean = sums[s, g] / o if o else None
            d = phi is not None and phi >= a.phi and p < a.p
            want.append((s, g, o, freq, phi, p, mean, d))
            if d:
                diag[g].append((-phi, s, freq, p))
    if len(got) != len(want):
        fail('synoptic.csv has %d rows, the computation %d' % (len(got), len(want)))
    for r, (s, g, o, freq, phi, p, mean, d) in zip(got, want):
        where = 'synoptic.csv species %d group %s' % (s, g)
        fixed = [str(s), name[s], g, str(size[g]), str(o)]
        if r[:5] != fixed:
            fail('%s: %r, not %r' % (where, r[:5], fixed))
            continue
        if not agree(r[5], freq, '%.1f' % freq, 0.1):
            fail('%s: frequency %s, not %.4f' % (where, r[5], freq))
        if phi is None:
            if r[6] != '':
                fail('%s: phi %s, undefined' % (where, r[6]))
        elif not agree(r[6], phi, '%.1f' % phi, 0.1):
            fail('%s: phi %s, not %.6f' % (where, r[6], phi))
        if r[7] != '%.3g' % p and not (p > 0 and abs(float(r[7]) - p) <= 0.0051 * p):
            fail('%s: p %s, not %.6g' % (where, r[7], p))
        if mean is None:
            if r[8] != '':
                fail('%s: mean %s where absent' % (where, r[8]))
        elif r[8] != '%.6g' % mean:
            fail('%s: mean %s, not %.9g' % (where, r[8], mean))
        near = phi is not None and (abs(phi - a.phi) < 1e-9 or abs(p - a.p) < 1e-12)
        if r[9] != ('1' if d else '0') and not near:
            fail('%s: diagnostic %s' % (where, r[9]))

    head, got = rows_of('diagnostic.csv')
    if head != ['group', 'rank', 'species', 'name', 'phi', 'frequency', 'p']:
        fail('diagnostic.csv header %r' % head)
    want = []
    for g in groups:
        for rank, (nphi, s, freq, p) in enumerate(sorted(diag[g]), 1):
            want.append((g, rank, s, -nphi, freq, p))
    if len(got) != len(want):
        fail('diagnostic.csv has %d rows, the computation %d' % (len(got), len(want)))
    for r, (g, rank, s, phi, freq, p) in zip(got, want):
        fixed = [g, str(rank), str(s), name[s]]
        if r[:4] != fixed or not agree(r[4], phi, '%.1f' % phi, 0.1) or \
                not agree(r[5], freq, '%.1f' % freq, 0.1) or \
                (r[6] != '%.3g' % p and abs(float(r[6]) - p) > 0.0051 * p):
            fail('diagnostic.csv row %r, the computation %r' % (r, (g, rank, s, phi, freq, p)))

    for m in failures:
        print('synoptic check:', m)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
