#!/usr/bin/env python3
"""dichotab --groups: the order of the divisions, the final groups, and the
divisions themselves.

  groups_check.py BIN-DIR SOURCE-DIR

First a table of small cases built by hand (two clear communities, one of
them split in three; failing groups; a group below the minimum size; ties;
more groups asked for than can be made; two groups; the maximum level), each
with the order of its divisions and its final groups as the rules give them.
Then, on the bundled data and on generated sets, every --groups run against
the rules and against the classic run with the same answers:

- the listing: a STEP line before every sample division, no end-of-level
  lines in the sample pass, one closing line with the number of final groups;
- every step's heterogeneity recomputed here from the data file's presences
  and the final codes, by the definitions (the whole presence table for the
  inertia), and every step the open group of greatest heterogeneity (ties to
  the smaller code);
- every sample's final code a prefix of its code in the classic run at
  maximum level 15, and every division entry of the listing (eigenvalue,
  indicators, thresholds, sides) the classic run's entry for that group, as
  are its rows of divisions.csv and indicators.csv;
- the export agrees with the listing (export_check.py).
"""
import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile

BIN, SRC = sys.argv[1], sys.argv[2]
DICHOTAB = os.path.join(BIN, 'dichotab')
GEN = os.path.join(BIN, 'bench', 'dichotab', 'dichotab_gen')
EXPORT_CHECK = os.path.join(SRC, 'tests', 'e2e', 'lib', 'export_check.py')
failures = []


def fail(what):
    failures.append(what)
    print('FAIL: ' + what)


# ---- Data files ------------------------------------------------------------------

def write_condensed(path, samples):
    """samples: one list of species numbers per sample (abundance 1 each)."""
    nspe = max(s for sam in samples for s in sam)
    out = ['groups check'.ljust(80), '(I5,10(I5,F10.3))'.ljust(68) + '10']
    for k, sam in enumerate(samples, 1):
        for b in range(0, len(sam), 10):
            out.append('%5d' % k + ''.join('%5d%10.3f' % (s, 1.0) for s in sam[b:b + 10]))
    out.append('    0')
    for names in (['S%03d' % s for s in range(1, nspe + 1)],
                  ['Q%03d' % k for k in range(1, len(samples) + 1)]):
        for b in range(0, len(names), 10):
            out.append(''.join(n.ljust(8) for n in names[b:b + 10]))
    with open(path, 'w') as f:
        f.write('\n'.join(out) + '\n')


def read_presences(path):
    """The species present in each sample of a condensed data file of the form
    (Iw,n(Iw,Fw.d)): every couplet with a species and an abundance of at least
    0 (the run refuses negative ones), each species once; by sample number."""
    with open(path, 'rb') as f:
        lines = f.read().split(b'\n')
    m = re.match(rb'\(I(\d+),(\d+)\(I(\d+),F(\d+)\.(\d+)\)\)', lines[1])
    ws, n, wsp, wa, d = (int(x) for x in m.groups())
    pres = {}
    for l in lines[2:]:
        k = int(l[:ws] or b'0')
        if k == 0:
            break
        p = ws
        for _ in range(n):
            sp, ab = l[p:p + wsp].strip(), l[p + wsp:p + wsp + wa].strip()
            p += wsp + wa
            if not sp or int(sp) == 0:
                break   # species 0 (or none) ends the record's couplets
            a = float(ab) if b'.' in ab else (int(ab) / 10 ** d if ab else 0.0)
            if a >= 0:
                pres.setdefault(k, set()).add(int(sp))
    return pres


# ---- Measures, by their definitions -------------------------------------------------

def inertia(rows):
    """Sum over the cells of (p - rc)^2 / rc of the presence table."""
    cols = sorted(set().union(*rows))
    total = sum(len(r) for r in rows)
    csum = {j: sum(1 for r in rows if j in r) / total for j in cols}
    h = 0.0
    for r in rows:
        ri = len(r) / total
        for j in cols:
            p = (1.0 / total) if j in r else 0.0
            e = ri * csum[j]
            h += (p - e) ** 2 / e
    return h


def whittaker(rows):
    return len(set().union(*rows)) / (sum(len(r) for r in rows) / len(rows)) - 1.0


def measure_of(name, rows):
    if len(rows) < 2:
        return 0.0
    return inertia(rows) if name == 'inertia' else whittaker(rows)


# ---- Runs --------------------------------------------------------------------------

def code_of(text):
    return int('1' + text[1:], 2) if text else 0


def descends(c, g):
    """Code c is g or lies below it."""
    return c > 0 and c.bit_length() >= g.bit_length() and c >> (c.bit_length() - g.bit_length()) == g


def read_csv(path):
    with open(path, newline='', encoding='utf-8') as f:
        rows = list(csv.reader(f))
    return rows[0], rows[1:]


class Run:
    def __init__(self, dat, args, tag):
        self.dir = tempfile.mkdtemp(prefix='groups-' + tag + '-')
        shutil.copy(dat, os.path.join(self.dir, 'd.dat'))
        r = subprocess.run([DICHOTAB] + args + ['--export', 'out', '--ordering', 'd.ord', 'd.dat', 'd.lis'],
                           cwd=self.dir, capture_output=True)
        self.status = r.returncode
        with open(os.path.join(self.dir, 'd.lis'), 'rb') as f:
            self.lines = f.read().split(b'\n')
        _, s = read_csv(os.path.join(self.dir, 'out', 'samples.csv'))
        self.codes = {int(r[0]): code_of(r[2]) for r in s}
        _, d = read_csv(os.path.join(self.dir, 'out', 'divisions.csv'))
        self.sample_divs = [r for r in d if r[0] == 'samples']
        _, i = read_csv(os.path.join(self.dir, 'out', 'indicators.csv'))
        self.indicators = {}
        for r in i:
            self.indicators.setdefault(int(r[0]), []).append(r)
        # The sample pass: the listing up to the species pass's first division.
        self.sample_lines = self.lines
        for n, l in enumerate(self.lines):
            if (l.startswith(b' THIS IS THE END OF THE DIVISIONS REQUESTED') or
                    re.match(rb'^ THERE ARE.{6} FINAL GROUPS$', l)):
                self.sample_lines = self.lines[:n + 1]
                break

    def entries(self):
        """The sample pass's division entries by group: from the DIVISION line
        to the next line of asterisks, without the lines that belong to the
        order of the pass (STEP, end of level, end of the pass) or blank lines
        at its end."""
        out = {}
        cur = None
        for l in self.sample_lines + [b' ' + b'****' * 18]:
            m = re.match(rb'^ DIVISION\s*(\d+)  \(N=', l)
            if m:
                cur = int(m.group(1))
                out[cur] = [l]
            elif l == b' ' + b'****' * 18:
                cur = None
            elif cur is not None:
                out[cur].append(l)
        for g, e in out.items():
            e = [l for l in e if not (l.startswith(b' STEP') or l.startswith(b'    END OF LEVEL') or
                                      l.startswith(b' THIS IS THE END') or
                                      re.match(rb'^ THERE ARE.{6} FINAL GROUPS$', l))]
            while e and e[-1].strip() == b'':
                e.pop()
            out[g] = e
        return out

    def steps(self):
        """(step, group, N, heterogeneity) of every STEP line, and whether each
        is followed by the asterisks and its division's header."""
        out = []
        for n, l in enumerate(self.sample_lines):
            m = re.match(rb'^ STEP(.{6}):  GROUP (.{30})  \(N=(.{7})\)  HETEROGENEITY(.{14})$', l)
            if m:
                g = code_of(m.group(2).decode().strip())
                # The header of the division starts with a blank line.
                nxt = self.sample_lines[n + 1:n + 4]
                ok = (len(nxt) == 3 and nxt[0] == b' ' + b'****' * 18 and nxt[1] == b'' and
                      re.match(rb'^ DIVISION\s*%d  \(N=\s*%d\)' % (g, int(m.group(3))), nxt[2]))
                out.append((int(m.group(1)), g, int(m.group(3)), float(m.group(4)), bool(ok)))
        return out

    def finals(self):
        m = [re.match(rb'^ THERE ARE(.{6}) FINAL GROUPS$', l) for l in self.sample_lines]
        return [int(x.group(1)) for x in m if x]


def check_groups_run(tag, dat, k, measure='inertia', mingrp=5, maxlev=None, extra=()):
    """Runs --groups k on dat and checks it against the rules and the classic
    run. Returns the run."""
    args = ['--groups', str(k), '--min-group', str(mingrp)] + list(extra)
    if measure != 'inertia':
        args += ['--heterogeneity', measure]
    if maxlev is not None:
        args += ['--max-level', str(maxlev)]
    lev = 15 if maxlev is None else maxlev
    run = Run(dat, args, tag)
    if run.status != 0:
        fail('%s: exit status %d' % (tag, run.status))
        return run
    r = subprocess.run([sys.executable, EXPORT_CHECK, run.dir, '--listing', 'd.lis', '--ord', 'd.ord',
                        '--dir', 'out'], capture_output=True, text=True)
    if r.returncode != 0:
        fail('%s: export check: %s' % (tag, (r.stdout + r.stderr).strip()))

    # The listing of the sample pass.
    steps = run.steps()
    if [s[0] for s in steps] != list(range(1, len(steps) + 1)):
        fail('%s: steps %r' % (tag, [s[0] for s in steps]))
    if not all(s[4] for s in steps):
        fail('%s: a STEP line not followed by its division entry' % tag)
    ndiv = sum(1 for l in run.sample_lines if re.match(rb'^ DIVISION', l))
    if ndiv != len(steps) or len(run.sample_divs) != len(steps):
        fail('%s: %d division entries, %d exported, %d steps' % (tag, ndiv, len(run.sample_divs), len(steps)))
    if any(l.startswith(b'    END OF LEVEL') or l.startswith(b' THIS IS THE END') for l in run.sample_lines):
        fail('%s: end-of-level lines in the sample pass' % tag)
    if any(b'TOO FEW ITEMS' in l for l in run.sample_lines):
        fail('%s: a group below the minimum size was chosen' % tag)
    leaves = {c for c in run.codes.values() if c != 0}
    if run.finals() != [len(leaves)]:
        fail('%s: closing lines %r, %d final groups' % (tag, run.finals(), len(leaves)))
    for r, s in zip(run.sample_divs, steps):
        if int(r[1]) != s[1] or r[9] != str(s[0]):
            fail('%s: divisions.csv row %r for step %r' % (tag, r, s))

    # Heterogeneities recomputed, and the order: at every step the open group
    # of greatest heterogeneity, the smaller code on a tie.
    pres = read_presences(dat)
    members = lambda g: [i for i, c in run.codes.items() if descends(c, g)]
    rows = lambda g: [pres[i] for i in members(g)]
    made = {int(r[1]): r for r in run.sample_divs if r[4] != ''}
    eig = {int(r[1]): float(r[4]) for r in run.sample_divs if r[4] != ''}
    het = {}

    def het_of(g):
        if g not in het:
            het[g] = measure_of(measure, rows(g)) if measure != 'eigenvalue' else eig.get(g, 0.0)
        return het[g]

    opened = lambda g, n: n >= mingrp and g.bit_length() <= lev
    open_ = {1} if opened(1, len(members(1))) else set()
    for step, g, n, h, _ in steps:
        if g not in open_:
            fail('%s: step %d divides group %d, not open (%r)' % (tag, step, g, sorted(open_)))
            break
        if n != len(members(g)):
            fail('%s: step %d: N=%d, %d samples below the group' % (tag, step, n, len(members(g))))
        want = het_of(g)
        if measure == 'eigenvalue':
            # The eigenvalue of the division itself (F6.3), 0 for one without an axis.
            if abs(h - want) > 0.0005 + 1e-9:
                fail('%s: step %d: eigenvalue heterogeneity %.6f, division %.3f' % (tag, step, h, want))
        elif abs(h - want) > 1e-6 * max(1.0, abs(want)):
            fail('%s: step %d group %d: heterogeneity %.6f, recomputed %.9f' % (tag, step, g, h, want))
        for o in open_ - {g}:
            if measure == 'eigenvalue' and o not in eig:
                continue   # never divided: its axis is not known here
            ho, hg = het_of(o), het_of(g)
            slack = 0.0011 if measure == 'eigenvalue' else 1e-11 * max(1.0, abs(hg))
            if ho > hg + slack or (measure != 'eigenvalue' and abs(ho - hg) <= slack and o < g):
                fail('%s: step %d takes group %d (%.9f) before group %d (%.9f)' % (tag, step, g, hg, o, ho))
        open_.discard(g)
        if g in made:
            for c in (2 * g, 2 * g + 1):
                if opened(c, len(members(c))):
                    open_.add(c)
    if len(leaves) < k and open_:
        fail('%s: %d final groups of %d asked, with groups still open %r' % (tag, len(leaves), k, sorted(open_)))
    if len(leaves) > k:
        fail('%s: %d final groups, %d asked' % (tag, len(leaves), k))

    # Against the classic run at the same maximum level (15 by default).
    classic = Run(dat, ['--min-group', str(mingrp), '--max-level', str(lev)] + list(extra), tag + '-classic')
    for i, c in run.codes.items():
        if not (c == classic.codes[i] == 0 or descends(classic.codes[i], c)):
            fail('%s: sample %d: code %d, classic %d' % (tag, i, c, classic.codes[i]))
    mine, theirs = run.entries(), classic.entries()
    byg = {int(r[1]): r for r in classic.sample_divs}
    for r in run.sample_divs:
        g = int(r[1])
        if mine.get(g) != theirs.get(g):
            fail('%s: the division entry of group %d is not the classic one' % (tag, g))
        if g not in byg or byg[g][:9] != r[:9]:
            fail('%s: divisions.csv row %r, classic %r' % (tag, r, byg.get(g)))
        if run.indicators.get(g) != classic.indicators.get(g):
            fail('%s: indicators of group %d differ from the classic run' % (tag, g))
    shutil.rmtree(classic.dir)
    return run


# ---- The hand-made cases ---------------------------------------------------------------

# Community A: samples 1-6 with species 1-4, all alike. Community B: species 20
# in all its samples, and three subcommunities with species of their own: B1
# samples 7-10 (21-24), B2 samples 11-13 (25-27), B3 samples 14-15 (28-29).
# The two communities share no species: the first axis (eigenvalue 1) parts
# them. A group of samples all alike has no axis: its division fails.
A, B1, B2, B3 = range(1, 7), range(7, 11), range(11, 14), range(14, 16)
COMM = [[1, 2, 3, 4]] * 6 + [[20, 21, 22, 23, 24]] * 4 + [[20, 25, 26, 27]] * 3 + [[20, 28, 29]] * 2
# Ties: two communities of the same make, C (samples 1-4) and D (samples
# 5-8), each of two pairs of alike samples.
TIES = [[1, 2, 3], [1, 2, 3], [1, 4, 5], [1, 4, 5], [11, 12, 13], [11, 12, 13], [11, 14, 15], [11, 14, 15]]

ALL = frozenset(range(1, 16))
SA, SB = frozenset(A), frozenset(B1) | frozenset(B2) | frozenset(B3)
SUBS = [frozenset(B1), frozenset(B2), frozenset(B3)]
# Inertia by hand: each filled cell of a sample with n species, of a species in
# f samples, gives 1 / (n f); minus 1. Whittaker: species over the mean per
# sample, minus 1.
IN_ALL = 24 / 24 + 4 / 45 + 16 / 20 + 3 / 36 + 9 / 12 + 2 / 27 + 4 / 6 - 1   # 2.462963
IN_B = 4 / 45 + 16 / 20 + 3 / 36 + 9 / 12 + 2 / 27 + 4 / 6 - 1                   # 1.462963
WH_ALL = 14 / (62 / 15) - 1                                                      # 2.387097
WH_B = 10 / (38 / 9) - 1                                                         # 1.368421

# name, data, K, measure, minimum size, maximum level, the steps (each the
# samples of the group divided: a set, 'pair' for the part of B with two
# subcommunities, 'zero' for a group of alike samples, whose division fails),
# the final groups ('pair' as above), and the heterogeneities of the first two
# steps where the hand gives them.
CASES = [
    ('two groups', COMM, 2, 'inertia', 2, None, [ALL], [SA, SB], [IN_ALL]),
    ('three groups', COMM, 3, 'inertia', 2, None, [ALL, SB], [SA, 'single', 'pair'], [IN_ALL, IN_B]),
    ('four groups', COMM, 4, 'inertia', 2, None, [ALL, SB, 'pair'], [SA] + SUBS, [IN_ALL, IN_B]),
    ('more than can be made', COMM, 10, 'inertia', 2, None,
     [ALL, SB, 'pair', 'zero', 'zero', 'zero', 'zero'], [SA] + SUBS, [IN_ALL, IN_B]),
    ('below the minimum size', COMM, 10, 'inertia', 3, None,
     [ALL, SB, 'pair', 'zero', 'zero', 'zero'], [SA] + SUBS, [IN_ALL, IN_B]),
    ('whittaker', COMM, 10, 'whittaker', 2, None,
     [ALL, SB, 'pair', 'zero', 'zero', 'zero', 'zero'], [SA] + SUBS, [WH_ALL, WH_B]),
    ('eigenvalue', COMM, 4, 'eigenvalue', 2, None, [ALL, SB, 'pair'], [SA] + SUBS, [1.0]),
    ('maximum level 2', COMM, 10, 'inertia', 2, 2, [ALL, SB, SA], [SA, 'single', 'pair'], [IN_ALL, IN_B]),
    ('ties', TIES, 3, 'inertia', 2, None, [frozenset(range(1, 9)), 'code 2'], None, []),
    ('ties, whittaker', TIES, 3, 'whittaker', 2, None, [frozenset(range(1, 9)), 'code 2'], None, []),
]


def hand_cases(work):
    for name, data, k, measure, mingrp, maxlev, want_steps, want_final, want_h in CASES:
        dat = os.path.join(work, 'hand.dat')
        write_condensed(dat, data)
        run = check_groups_run(name, dat, k, measure, mingrp, maxlev)
        steps = run.steps()
        got = [frozenset(i for i, c in run.codes.items() if descends(c, g)) for _, g, _, _, _ in steps]
        final = {frozenset(i for i, c in run.codes.items() if c == leaf) for leaf in set(run.codes.values())}
        made = {int(r[1]) for r in run.sample_divs if r[4] != ''}
        if len(got) != len(want_steps):
            fail('%s: %d steps, %d expected' % (name, len(got), len(want_steps)))
        zeros = []
        for n, (w, s, g) in enumerate(zip(want_steps, steps, got), 1):
            code = s[1]
            if w == 'pair':
                ok = sum(1 for u in SUBS if u <= g) == 2 and g <= SB and code in made
            elif w == 'zero':
                ok = any(g in (u, SA) for u in SUBS) or g == SA
                ok = ok and code not in made
                zeros.append(code)
            elif w == 'code 2':
                ok = code == 2
            else:
                ok = g == w
            if not ok:
                fail('%s: step %d divides group %d %s' % (name, n, code, sorted(g)))
        if zeros != sorted(zeros):
            fail('%s: the groups without an axis taken in the order %r' % (name, zeros))
        for n, h in enumerate(want_h):
            if n < len(steps) and abs(steps[n][3] - h) > 1e-6:
                fail('%s: step %d heterogeneity %.6f, by hand %.6f' % (name, n + 1, steps[n][3], h))
        if want_final is not None:
            fixed = [w for w in want_final if isinstance(w, frozenset)]
            rest = [g for g in final if g not in fixed]
            ok = all(w in final for w in fixed) and len(final) == len(want_final)
            if 'pair' in want_final:
                ok = ok and sum(1 for g in rest if sum(1 for u in SUBS if u <= g) == 2) == 1
            if 'single' in want_final:
                ok = ok and sum(1 for g in rest if g in SUBS) == 1
            if not ok:
                fail('%s: final groups %r' % (name, sorted(sorted(g) for g in final)))
        shutil.rmtree(run.dir)


def data_sets(work):
    dune = os.path.join(SRC, 'examples', 'dune.dat')
    grad = os.path.join(work, 'grad.dat')
    rand = os.path.join(work, 'rand.dat')
    subprocess.run([GEN, grad, '300', '120', '2400', '7'], check=True)
    subprocess.run([GEN, '--random', rand, '160', '140', '9', '3'], check=True)
    runs = [
        ('dune', dune, 3, 'inertia', 5, None), ('dune', dune, 6, 'whittaker', 5, None),
        ('dune', dune, 8, 'eigenvalue', 5, None), ('dune', dune, 20, 'inertia', 2, None),
        ('dune', dune, 7, 'inertia', 2, 3),
        ('gradient', grad, 12, 'inertia', 5, None), ('gradient', grad, 25, 'whittaker', 5, None),
        ('gradient', grad, 9, 'eigenvalue', 5, None),
        ('random', rand, 16, 'inertia', 5, None), ('random', rand, 40, 'eigenvalue', 3, None),
    ]
    for name, dat, k, measure, mingrp, maxlev in runs:
        tag = '%s --groups %d %s min %d%s' % (name, k, measure, mingrp, '' if maxlev is None else ' level %d' % maxlev)
        run = check_groups_run(tag, dat, k, measure, mingrp, maxlev)
        shutil.rmtree(run.dir)


def main():
    work = tempfile.mkdtemp(prefix='groups-check-')
    try:
        hand_cases(work)
        data_sets(work)
    finally:
        shutil.rmtree(work)
    if failures:
        print('%d failures' % len(failures))
        return 1
    print('every --groups run as the rules make it')
    return 0


sys.exit(main())
