#!/usr/bin/env python3
"""The first division of the dune data, worked out afresh from dune.dat.

An independent reading of the classification rules, in plain Python, for the
golden listing of this case: the pseudospecies with the default cut levels, the
ordination weights, the four-step expansion of the first axis with its small
power iteration, the two refinement passes, the zones, the indicator values and
their choice, the thresholds and the item codes. Every real is rounded to single
precision after each operation (a double holds the exact result of one float
operation, so rounding it once gives the single-precision result).

Prints what the listing's first division shows: the eigenvalue line, the
indicators with their values * 100, the thresholds, the sizes and items of the
two sides and the borderline items.

    python3 first_division.py in/dune.dat
"""
import math
import struct
import sys


def f(v):
    return struct.unpack('f', struct.pack('f', v))[0]


def fsum(terms):
    s = 0.0
    for t in terms:
        s = f(s + t)
    return s


def read_dune(path):
    """Samples in file order, each a list of (species, abundance code)."""
    lines = open(path).read().split('\n')
    samples, order = {}, []
    for line in lines[2:]:
        if not line.strip():
            break
        line = line.ljust(73)
        k = int(line[0:3])
        if k not in samples:
            samples[k] = []
            order.append(k)
        for c in range(10):
            field = line[3 + 7 * c:10 + 7 * c]
            sp, ab = field[0:4], field[4:7]
            if not sp.strip():
                continue
            # F3.0 of an integer cover class; the code is abundance * 1000 + 0.5, truncated
            samples[k].append((int(sp), int(float(ab) * 1000 + 0.5)))
    return [samples[k] for k in order]


def pseudospecies(raw, icut):
    counts = [[(s, sum(1 for c in icut if a >= c)) for s, a in smp] for smp in raw]
    number, levels, species = {}, [], []
    for level in range(1, len(icut) + 1):
        present = sorted({s for smp in counts for s, m in smp if m >= level})
        for s in present:
            number[(s, level)] = len(levels) + 1
            levels.append(level)
            species.append(s)
    lists = [[number[(s, l)] for s, m in smp for l in range(1, m + 1)] for smp in counts]
    return lists, levels, species


def main():
    raw = read_dune(sys.argv[1] if len(sys.argv) > 1 else 'in/dune.dat')
    names = ['Achi mill', 'Agro stol', 'Aira prae', 'Alop geni', 'Anth odor', 'Bell pere',
             'Brom hord', 'Chen albu', 'Cirs arve', 'Coma palu', 'Eleo palu', 'Elym repe',
             'Empe nigr', 'Hypo radi', 'Junc arti', 'Junc bufo', 'Loli pere', 'Plan lanc',
             'Poap rat ', 'Poat riv ', 'Ranu flam', 'Rume acet', 'Sagi proc', 'Sali repe',
             'Scor autu', 'Trif prat', 'Trif repe', 'Vici lath', 'Brac ruta', 'Call cusp']
    lists, level, species_of = pseudospecies(raw, [0, 2000, 5000, 10000, 20000])
    n, m = len(lists), len(level)
    # constants of a run
    rarfrq, wtmin, wtpow, ratol, difrat, difpow = f(0.2), f(0.01), 1, f(0.003), f(3.0), 4
    cenfrc, polfrc, indmin, maxind = f(0.2), f(0.2), f(0.1), 7
    nzone, nzout, nzcen, nbord = 16, 4, 8, 4
    rowwgt = [1.0] * n
    ccwt = [1.0] * m

    def xymult(x, colwgt):
        acc = [0.0] * m
        for i in range(n):
            for j in lists[i]:
                acc[j - 1] = f(acc[j - 1] + f(rowwgt[i] * x[i]))
        return [f(colwgt[j] * acc[j]) for j in range(m)]

    def yxmult(y, colwgt):
        return [f(rowwgt[i] * fsum(f(colwgt[j - 1] * y[j - 1]) for j in lists[i]))
                for i in range(n)]

    def dot(w, a, b):
        return fsum(f(f(w[i] * a[i]) * b[i]) for i in range(n))

    # ordination weights
    colwgt = [1.0] * m
    s_w = fsum(rowwgt)
    y = xymult([1.0] * n, colwgt)
    for j in range(m):
        fr = f(y[j] / s_w)
        if fr >= rarfrq:
            fr = rarfrq
        p = 1.0
        for _ in range(wtpow):
            p = f(p * f(fr / rarfrq))
        colwgt[j] = f(f(f(p * f(1 - wtmin)) + wtmin) * ccwt[j])

    # first axis
    eps = f(1e-5)
    ctot = xymult([1.0] * n, colwgt)
    rtot = yxmult([1.0] * m, colwgt)
    tt = fsum(ctot)
    x = [float(i + 1) for i in range(n)]
    x[0] = f(1.1)
    k = 0

    def step(v):
        yv = [f(a / c) for a, c in zip(xymult(v, colwgt), ctot)]
        return yxmult(yv, colwgt)

    while True:
        mean = f(dot(rtot, [1.0] * n, x) / tt)
        x = [f(v - mean) for v in x]
        nrm = f(math.sqrt(dot(rtot, x, x)))
        x = [f(v / nrm) for v in x]
        a1 = b1 = a2 = b2 = a3 = b3 = a4 = 0.0
        xx, ix1, ix2 = [0.0] * n, [0.0] * n, [0.0] * n
        t_ = step(x)
        s = 0.0
        for i in range(n):
            xx[i] = f(t_[i] / rtot[i])
            s = f(s + t_[i])
            a1 = f(a1 + f(t_[i] * x[i]))
        assert a1 > eps
        xx = [f(f(xx[i] - f(s / tt)) - f(a1 * x[i])) for i in range(n)]
        b1 = f(math.sqrt(dot(rtot, xx, xx)))
        if b1 < ratol or k > 5:
            break
        k += 1
        xx = [f(v / b1) for v in xx]
        t_ = step(xx)
        s = p1 = 0.0
        for i in range(n):
            ix1[i] = f(t_[i] / rtot[i])
            s = f(s + t_[i])
            a2 = f(a2 + f(t_[i] * xx[i]))
            p1 = f(p1 + f(t_[i] * x[i]))
        if a2 >= eps:
            ix1 = [f(f(f(ix1[i] - f(s / tt)) - f(a2 * xx[i])) - f(p1 * x[i])) for i in range(n)]
            b2 = f(math.sqrt(dot(rtot, ix1, ix1)))
            ix1 = [f(v / b2) for v in ix1]
            t_ = step(ix1)
            s = p2 = p3 = 0.0
            for i in range(n):
                ix2[i] = f(t_[i] / rtot[i])
                s = f(s + t_[i])
                a3 = f(a3 + f(t_[i] * ix1[i]))
                p2 = f(p2 + f(t_[i] * x[i]))
                p3 = f(p3 + f(t_[i] * xx[i]))
            if a3 >= eps:
                ix2 = [f(ix2[i] - f(f(f(f(a3 * ix1[i]) + f(s / tt)) + f(p2 * x[i])) +
                                  f(p3 * xx[i]))) for i in range(n)]
                b3 = f(math.sqrt(dot(rtot, ix2, ix2)))
                ix2 = [f(v / b3) for v in ix2]
                ix3 = step(ix2)
                a4 = fsum(f(ix2[i] * ix3[i]) for i in range(n))
        al, be = [a1, a2, a3, a4], [b1, b2, b3]

        def t4(v):
            return [f(f(al[0] * v[0]) + f(be[0] * v[1])),
                    f(f(f(be[0] * v[0]) + f(al[1] * v[1])) + f(be[1] * v[2])),
                    f(f(f(be[1] * v[1]) + f(al[2] * v[2])) + f(be[2] * v[3])),
                    f(f(be[2] * v[2]) + f(al[3] * v[3]))]

        def length(v):
            return f(math.sqrt(f(f(f(f(v[0] * v[0]) + f(v[1] * v[1])) + f(v[2] * v[2])) +
                                 f(v[3] * v[3]))))

        v = [1.0, f(0.1), f(0.01), f(0.001)]
        for l in range(1, 101):
            w = t4(v)
            v = t4(w)
            r = length(v)
            v = [f(e / r) for e in v]
            if l % 5 == 0:
                sr = f(math.sqrt(r))
                if length([f(v[q] - f(w[q] / sr)) for q in range(4)]) < f(f(0.05) * ratol):
                    break
        x = [f(f(f(f(v[0] * x[i]) + f(v[1] * xx[i])) + f(v[2] * ix1[i])) + f(v[3] * ix2[i]))
             for i in range(n)]
    print(' EIGENVALUE%6.3f  AT ITERATION%4d' % (a1, k))

    def indsco(x, lo, hi):
        mid, h = f(f(lo + hi) / 2), f(f(f(hi - lo) / 2) + f(1e-10))
        pp = qq = 0.0
        ypos, yneg = [0.0] * m, [0.0] * m
        for i in range(n):
            t = min(1.0, max(-1.0, f(f(x[i] - mid) / h)))
            u = f(rowwgt[i] * t)
            if t > 0:
                pp = f(pp + u)
                for j in lists[i]:
                    ypos[j - 1] = f(ypos[j - 1] + u)
            else:
                qq = f(qq - u)
                for j in lists[i]:
                    yneg[j - 1] = f(yneg[j - 1] - u)
        return ypos, yneg, pp, qq

    # orientation of the raw axis and the band
    xmax, xmin = max(x), min(x)
    if not xmax > -xmin:
        x = [-v for v in x]
    # two refinement passes
    for _ in range(2):
        xmax, xmin = max(x), min(x)
        c = f(f(xmax + xmin) / 2)
        h = f(f(f(xmax - xmin) / 2) * polfrc)
        ypos, yneg, pp, qq = indsco(x, f(c - h), f(c + h))
        q = f(f(difrat - 1) / f(difrat + 1))
        y = [0.0] * m
        for j in range(m):
            a, b = f(yneg[j] / qq), f(ypos[j] / pp)
            d = f(f(b - a) / f(b + a))
            s = f(a + b)
            if s > rarfrq:
                s = rarfrq
            d = max(-q, min(q, d))
            if abs(d) < f(0.001):
                d = f(0.001)
            p1 = p2 = 1.0
            for _ in range(wtpow):
                p1 = f(p1 * f(s / rarfrq))
            for _ in range(difpow):
                p2 = f(p2 * f(abs(d) / q))
            colwgt[j] = f(f(ccwt[j] * p1) * p2)
            y[j] = f(d / q)
        x = [f(v / rowwgt[i]) for i, v in enumerate(yxmult(y, colwgt))]
        xmax, xmin = max(x), min(x)
        r = abs(xmin) if abs(xmin) > xmax else xmax
        x = [f(v / r) for v in x]
        colwgt = list(ccwt)
        rt = yxmult([1.0] * m, colwgt)
        xx = yxmult(y, colwgt)
        x = [f(f(xx[i] / rt[i]) + x[i]) for i in range(n)]
    xmax, xmin = max(x), min(x)
    c = f(f(xmin + xmax) / 2)
    h = f(f(cenfrc * f(xmax - xmin)) / 2)
    lo, up = f(c - h), f(c + h)

    # zones
    wneg = f(f(f(lo - xmin) / f(nzout + f(1e-10))) + f(1e-10))
    wcen = f(f(f(up - lo) / f(nzcen + f(1e-10))) + f(1e-10))
    wpos = f(f(f(xmax - up) / f(nzout + f(1e-10))) + f(1e-10))
    zone = []
    for v in x:
        if v < lo:
            zone.append(max(1, min(nzout, int(f(f(v - xmin) / wneg)) + 1)))
        elif v <= up:
            zone.append(nzout + max(1, min(nzcen, int(f(f(v - lo) / wcen)) + 1)))
        else:
            zone.append(nzone - nzout + max(1, min(nzout, int(f(f(v - up) / wpos)) + 1)))

    # indicator values and their choice
    qb = f(f(f(f(up - lo) / 2) * nbord) / f(nzcen + f(0.001)))
    ypos, yneg, pp, qq = indsco(x, f(c - qb), f(c + qb))
    val = [f(f(ypos[j] / pp) - f(yneg[j] / qq)) for j in range(m)]
    ranked = sorted(range(m), key=lambda j: (-(int(abs(f(500 * val[j]))) + 1), j))
    chosen, blocked = [], set()
    for j in ranked:
        if len(chosen) == maxind:
            break
        if species_of[j] in blocked or abs(val[j]) < indmin:
            continue
        chosen.append(j)
        blocked.add(species_of[j])
    sign = [-1 if val[j] < 0 else 1 for j in chosen]

    def score_classes(nl):
        iszero = 1 + sum(1 for s in sign[:nl] if s < 0)
        cls = [iszero + sum(sign[l] for l in range(nl) if chosen[l] + 1 in lists[i])
               for i in range(n)]
        return cls, iszero

    def find(nl):
        cls, iszero = score_classes(nl)
        nscore = nl + 1

        def cum(z, s):
            return sum(1 for i in range(n) if zone[i] <= z and cls[i] <= s)
        best = None
        for u in range(nzout + nbord, nzout + nzcen + 1):
            for t in range(1, nscore + 1):
                w = u - nbord
                mis = cum(w, nscore) - cum(w, t) + cum(nzone, t) - cum(u, t)
                na, nb = cum(w, nscore), cum(nzone, nscore) - cum(u, nscore)
                e = f(abs(na - nb) / (na + nb)) if na + nb else float('nan')
                dt, du = abs(t - iszero), abs(nzone + nbord + 1 - 2 * u)
                if best is None:
                    best = (mis, e, dt, du, u, t)
                    continue
                bm, be_, bdt, bdu = best[:4]
                same_e = e == be_ or math.isnan(e) or math.isnan(be_)
                if mis < bm or (mis == bm and not same_e and e < be_) or \
                        (mis == bm and same_e and (dt < bdt or du < bdu)):
                    best = (mis, e, dt, du, u, t)
        return best

    best, used = 10000, 0
    for nl in range(1, len(chosen) + 1):
        mis, _, _, _, u, t = find(nl)
        if mis < best or (mis == best and abs(val[chosen[nl - 1]]) >= 1):
            best, izup, iscthr, used = mis, u, t, nl
    izlo = izup - nbord
    cls, iszero = score_classes(used)

    print(' INDICATORS, TOGETHER WITH THEIR POTENTIALS *100')
    print(' ' + ' '.join('%s%d(%4d)' % (names[species_of[j] - 1], level[j],
                                         int(math.copysign(math.floor(abs(f(val[j] * 100)) + 0.5),
                                                           val[j])))
                         for j in chosen[:used]))
    print(' zone threshold %d, band above zone %d, score threshold: class %d (raw score %d)'
          % (izup, izlo, iscthr, iscthr - iszero))
    code = []
    for i in range(n):
        z, s = zone[i], cls[i]
        if z <= izlo:
            code.append(1 if s <= iscthr else 3)
        elif z <= izup:
            code.append(2 if s <= iscthr else 5)
        else:
            code.append(6 if s <= iscthr else 4)
    for side, codes in (('NEGATIVE', (1, 2, 3)), ('POSITIVE', (4, 5, 6))):
        items = [i + 1 for i in range(n) if code[i] in codes]
        print(' %s side (N=%d): %s' % (side, len(items), ' '.join(map(str, items))))
    for label, cc in (('borderline negatives', 2), ('misclassified negatives', 3),
                      ('borderline positives', 5), ('misclassified positives', 6)):
        items = [i + 1 for i in range(n) if code[i] == cc]
        if items:
            print(' %s: %s' % (label, ' '.join(map(str, items))))


main()
