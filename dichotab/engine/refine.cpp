#include "dichotab/engine/refine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dichotab/base/run_state.h"
#include "dichotab/engine/isort.h"
#include "dichotab/engine/lanes.h"
#include "dichotab/engine/lists.h"
#include "dichotab/engine/ordin.h"

namespace dt {

namespace {

// trunc(q) + 1 limited to 1..lim, without converting a quotient that does
// not fit an integer.
int band_zone(float q, int lim) {
  if (!(q < static_cast<float>(lim))) return lim;
  if (q < 0.0f) return 1;
  int z = static_cast<int>(q) + 1;
  return z > lim ? lim : z;
}

}  // namespace

namespace {

// indsco on the group's index ix: the same sums in the same order.
void indsco_ix(const class_args &a, int n, int m, const group_index &ix, vec<float> x, float &p,
               float &q, float lo, float hi, vec<float> yneg, vec<float> ypos) {
  const std::int32_t *const index_at = ix.at, *const index_len = ix.len;
  float mid = (lo + hi) / 2.0f, h = (hi - lo) / 2.0f + 1e-10f;
  p = 0.0f;
  q = 0.0f;
  float *yn = yneg.p, *yp = ypos.p;   // entry j at [j - 1]
  lanes::clear(yp, m);
  lanes::clear(yn, m);
  const float *rw = a.rowwgt.p, *xv = x.p;
  for (int i = 0; i < n; ++i) {
    float t = (xv[i] - mid) / h;
    if (t > 1.0f) t = 1.0f;
    if (t < -1.0f) t = -1.0f;
    const float u = rw[i] * t;
    const std::int32_t *l = a.dat.p + index_at[i];
    const int len = index_len[i];
    // In list order: an attribute may repeat in a list.
    if (t > 0.0f) {
      p += u;
      lists::each(l, len, [&](std::int32_t j) { yp[j - 1] += u; });
    } else {
      q -= u;
      lists::each(l, len, [&](std::int32_t j) { yn[j - 1] -= u; });
    }
  }
}

// indsco_ix by the attributes of ra's index: each item's weighted score goes
// to its side's table (tp positive, tn negative) and +0 to the other, whose
// sums it leaves as they are, and every attribute then adds (or subtracts)
// its items' entries in item order: the terms the pass over the lists takes,
// in the same order. x may be tn.
void side_sums_by_column(const class_args &a, int n, int m, const float *x, float &p, float &q,
                         float lo, float hi, float *yneg, float *ypos, float *tp, float *tn) {
  float mid = (lo + hi) / 2.0f, h = (hi - lo) / 2.0f + 1e-10f;
  p = 0.0f;
  q = 0.0f;
  const float *rw = a.rowwgt.p;
  for (int i = 0; i < n; ++i) {
    float t = (x[i] - mid) / h;
    if (t > 1.0f) t = 1.0f;
    if (t < -1.0f) t = -1.0f;
    const float u = rw[i] * t;
    if (t > 0.0f) {
      p += u;
      tp[i] = u;
      tn[i] = 0.0f;
    } else {
      q -= u;
      tp[i] = 0.0f;
      tn[i] = u;
    }
  }
  column_side_sums(m, tp, tn, ypos, yneg);
}

// Steps of indicator value counted by topind's sort (values to 8.19), in the
// run's refine_cache.
constexpr int max_steps = refine_cache::max_steps;

// The number of bits set in v, of which at most the lowest 16 (indicators
// go up to 15) can be: two lookups, where the library's count is a call.
constexpr auto byte_bits = [] {
  std::array<std::uint8_t, 256> t{};
  for (unsigned k = 0; k < 256; ++k) t[k] = static_cast<std::uint8_t>(std::popcount(k));
  return t;
}();
int bits(std::uint32_t v) {
  if (v > 0xffff) return std::popcount(v);
  return byte_bits[v & 0xff] + byte_bits[v >> 8];
}

}  // namespace

void indsco(const class_args &a, int n, int m, vec<float> x, float &p, float &q, float lo,
            float hi, vec<float> yneg, vec<float> ypos, const group_index *ix) {
  if (ix != nullptr) {
    if (ix->columns && x.p != a.xx.p && x.p != a.ix3.p)
      side_sums_by_column(a, n, m, x.p, p, q, lo, hi, yneg.p, ypos.p, a.xx.p, a.ix3.p);
    else
      indsco_ix(a, n, m, *ix, x, p, q, lo, hi, yneg, ypos);
    return;
  }
  float mid = (lo + hi) / 2.0f, h = (hi - lo) / 2.0f + 1e-10f;
  p = 0.0f;
  q = 0.0f;
  for (int j = 1; j <= m; ++j) ypos(j) = yneg(j) = 0.0f;
  for (int i = 1; i <= n; ++i) {
    float t = (x(i) - mid) / h;
    if (t > 1.0f) t = 1.0f;
    if (t < -1.0f) t = -1.0f;
    float u = a.rowwgt(i) * t;
    int k = a.iaddr(a.iirow(i));
    if (t > 0.0f) {
      p += u;
      for (; a.dat(k) != -1; ++k) ypos(a.dat(k)) += u;
    } else {
      q -= u;
      for (; a.dat(k) != -1; ++k) yneg(a.dat(k)) -= u;
    }
  }
}

// The ends of the axis are contrasted over a central band; each attribute gets
// a differential (capped at the saturating ratio) and a weight that grows with
// its frequency and differential, and the items are rescored from them. A side
// holding no weight has relative frequencies 0; an attribute absent from both
// sides takes the differential of equal frequencies.
void polish(const class_args &a, int n, int m, group_index *ix) {
  run_state &rs = this_run();
  const lims_blk &lims = rs.b.lims;
  const arbs_blk &arbs = rs.b.arbs;
  const iarbs_blk &iarbs = rs.b.iarbs;
  vec<float> x = a.x, y = a.y, yy = a.yy, colwgt = a.colwgt;
  float xmax, xmin;
  xmaxmi(x, n, xmax, xmin);
  float c = (xmax + xmin) / 2.0f, h = (xmax - xmin) / 2.0f * arbs.polfrc;
  float p, q;
  group_index own;
  const bool given = ix != nullptr;
  if (!given) {
    own = index_rows(a, n);
    ix = &own;
  }
  // a.x is spent here (it is replaced below): it holds the negative terms.
  if (ix->columns)
    side_sums_by_column(a, n, m, x.p, p, q, c - h, c + h, y.p, yy.p, a.xx.p, x.p);
  else
    indsco_ix(a, n, m, *ix, x, p, q, c - h, c + h, y, yy);
  float qd = (lims.difrat - 1.0f) / (lims.difrat + 1.0f);
  int j = 1;
  {
    using namespace lanes;
    const four zero = splat(0.0f), vq = splat(q), vp = splat(p), vqd = splat(qd);
    const four rar = splat(lims.rarfrq), least = splat(0.001f);
    for (; j + 3 <= m; j += 4) {
      const four fa = q == 0.0f ? zero : load(&y(j)) / vq;
      const four fb = p == 0.0f ? zero : load(&yy(j)) / vp;
      four d = pick(fb + fa == zero, zero, (fb - fa) / (fb + fa));
      four s = fa + fb;
      // The bounds written as choices that compile to one lane minimum or
      // maximum each: the second operand is kept unless the first is
      // strictly beyond it, the same choice, NaN included, as the single
      // comparisons make.
      s = rar < s ? rar : s;
      d = vqd < d ? vqd : d;
      d = -vqd > d ? -vqd : d;
      d = pick(abs(d) < least, least, d);
      const four cc = {a.ccwt(a.jjcol(j)), a.ccwt(a.jjcol(j + 1)), a.ccwt(a.jjcol(j + 2)),
                       a.ccwt(a.jjcol(j + 3))};
      store(&colwgt(j),
            cc * lanes::pow(s / rar, iarbs.wtpow) * lanes::pow(abs(d) / vqd, iarbs.difpow));
      store(&y(j), d / vqd);
    }
  }
  for (; j <= m; ++j) {
    int g = a.jjcol(j);
    float fa = q == 0.0f ? 0.0f : y(j) / q;
    float fb = p == 0.0f ? 0.0f : yy(j) / p;
    float d = fb + fa == 0.0f ? 0.0f : (fb - fa) / (fb + fa);
    float s = fa + fb;
    if (s > lims.rarfrq) s = lims.rarfrq;
    if (d > qd) d = qd;
    if (d < -qd) d = -qd;
    if (std::fabs(d) < 0.001f) d = 0.001f;
    colwgt(j) = a.ccwt(g) * ipow(s / lims.rarfrq, iarbs.wtpow) *
                ipow(std::fabs(d) / qd, iarbs.difpow);
    y(j) = d / qd;
  }
  yxmult_ix(a, n, m, y, x);
  for (int i = 1; i <= n; ++i) x(i) = x(i) / a.rowwgt(i);
  xmaxmi(x, n, xmax, xmin);
  float r = xmax;
  if (std::fabs(xmin) > xmax) r = std::fabs(xmin);
  if (r != 0.0f)
    for (int i = 1; i <= n; ++i) x(i) = x(i) / r;
  {
    int l = 1;
    for (; l + 3 <= m; l += 4) {
      lanes::store(&yy(l), lanes::splat(1.0f));
      lanes::store(&colwgt(l), lanes::four{a.ccwt(a.jjcol(l)), a.ccwt(a.jjcol(l + 1)),
                                           a.ccwt(a.jjcol(l + 2)), a.ccwt(a.jjcol(l + 3))});
    }
    for (; l <= m; ++l) {
      yy(l) = 1.0f;
      colwgt(l) = a.ccwt(a.jjcol(l));
    }
  }
  // The item totals depend on the group alone: a further pass on the same
  // recoded group finds them in a.rtot already.
  if (!given || !ix->totals) {
    yxmult_ix(a, n, m, yy, a.rtot);
    ix->totals = given;
  }
  yxmult_ix(a, n, m, y, a.xx);
  for (int i = 1; i <= n; ++i) x(i) = a.xx(i) / a.rtot(i) + x(i);
}

void zoneup(const class_args &a, float xmin, float lo, float up, float xmax, int n) {
  pict_blk &pict = this_run().b.pict;
  const int nzone = pict.nzone, nzout = pict.nzout;
  pict.nzcen = nzone - 2 * nzout;
  const int nzcen = pict.nzcen;
  float wneg = (lo - xmin) / (static_cast<float>(nzout) + 1e-10f) + 1e-10f;
  float wcen = (up - lo) / (static_cast<float>(nzcen) + 1e-10f) + 1e-10f;
  float wpos = (xmax - up) / (static_cast<float>(nzout) + 1e-10f) + 1e-10f;
  for (int i = 1; i <= n; ++i) {
    float v = a.x(i);
    if (v < lo)
      a.izone(i) = band_zone((v - xmin) / wneg, nzout);
    else if (v <= up)
      a.izone(i) = nzout + band_zone((v - lo) / wcen, nzcen);
    else
      a.izone(i) = nzone - nzout + band_zone((v - up) / wpos, nzout);
  }
}

// Candidates are ranked by absolute indicator value in steps of 0.002, lower
// attribute numbers first within a step; at most one pseudospecies of a species
// is chosen (its representative's entry is negated while it is taken).
void topind(const class_args &a, int m, vec<float> v, int &nind) {
  const lims_blk &lims = this_run().b.lims;
  const refine_cache &rc = this_run().eng.refine;
  int *const step_at = rc.step_at.v, *const step_of = rc.step_of.v;
  // The ranking key of attribute j is j - 10000 (step + 1): ascending keys
  // give the steps from the highest down and, within a step, increasing j.
  // Where the steps are small, as they are unless an indicator value runs far
  // beyond 1, a counting sort by step over the attributes in increasing order
  // gives that order directly.
  int top = 0;
  for (int j = 1; j <= m; ++j) {
    // A species repeated in a sample can take the value beyond 1. The step is
    // capped where the key would no longer fit an integer; an undefined value
    // goes with the smallest step.
    float w = std::fabs(500.0f * v(j));
    int step = w < 214748.0f ? static_cast<int>(w) : (w >= 214748.0f ? 214747 : 0);
    step_of[j - 1] = step;
    if (step > top) top = step;
  }
  int last = m;   // the choice below looks at the ranks 1..last
  if (top < max_steps) {
    for (int s = 0; s <= top; ++s) step_at[s] = 0;
    for (int j = 1; j <= m; ++j) ++step_at[step_of[j - 1]];
    int pos = 1;
    for (int s = top; s >= 0; --s) {
      const int c = step_at[s];
      step_at[s] = pos;
      pos += c;
    }
    // A value of at least indmin has a step of at least that of indmin (the
    // product with 500 rounds monotonically, the step truncates): the
    // attributes ranked after the steps from there up are never chosen.
    const float wmin = 500.0f * lims.indmin;
    if (wmin >= 1.0f && wmin <= static_cast<float>(top)) last = step_at[static_cast<int>(wmin) - 1] - 1;
    for (int j = 1; j <= m; ++j) a.indord(step_at[step_of[j - 1]]++) = j;
  } else if (m < 10000) {
    for (int j = 1; j <= m; ++j) a.indord(j) = j - 10000 * (step_of[j - 1] + 1);
    isort(a.indord, m);
    for (int l = 1; l <= m; ++l) {
      int c = -a.indord(l);
      a.indord(l) = 10000 * (c / 10000) - c + 10000;
    }
  } else {
    // Attribute numbers from 10000 on (a large run) no longer fit beside the
    // step in one integer: the same order from keys of 64 bits.
    std::vector<std::int64_t> key(static_cast<std::size_t>(m));
    for (int j = 1; j <= m; ++j)
      key[static_cast<std::size_t>(j - 1)] = -(std::int64_t{step_of[j - 1]} << 32) + j;
    std::sort(key.begin(), key.end());
    for (int l = 1; l <= m; ++l)
      a.indord(l) = static_cast<std::int32_t>(key[static_cast<std::size_t>(l - 1)] & 0xffffffff);
  }
  nind = 0;
  for (int l = 1; l <= last; ++l) {
    if (nind == a.maxind) break;
    int j = a.indord(l), g = a.jjcol(j), r = a.indpot(g);
    if (r <= 0) continue;
    if (a.indpot(r) <= 0) continue;
    if (!(std::fabs(v(j)) >= lims.indmin)) continue;
    if (a.levpot(a.alev(g)) == 0) continue;
    ++nind;
    a.indord(nind) = j;
    a.indpot(r) = -a.indpot(r);
    a.isgn(nind) = v(j) < 0.0f ? -1 : 1;
  }
  for (int l = 1; l <= nind; ++l) {
    int r = std::abs(a.indpot(a.jjcol(a.indord(l))));
    a.indpot(r) = r;
  }
}

// The mask is a bitwise or, so an indicator listed twice in an item still
// sets only its own bit.
void codesc(const class_args &a, int n, int m, int nind) {
  for (int j = 1; j <= m; ++j) a.iy(j) = 0;
  for (int l = 1; l <= nind; ++l) a.iy(a.indord(l)) = 1 << (l - 1);
  for (int i = 1; i <= n; ++i) {
    std::int32_t b = 0;
    for (int k = a.iaddr(a.iirow(i)); a.dat(k) != -1; ++k) b |= a.iy(a.dat(k));
    a.ix(i) = b;
  }
}

void table(const class_args &a, int n, int store, int l) {
  pict_blk &pict = this_run().b.pict;
  mat<std::int32_t> itab{a.itab.p, a.ldtab};
  pict.nscore = l + 1;
  pict.iszero = 1;
  for (int k = 1; k <= l; ++k)
    if (a.isgn(k) < 0) ++pict.iszero;
  for (int s = 1; s <= pict.nscore; ++s)
    for (int z = 1; z <= pict.nzone; ++z) itab(z, s) = 0;
  // An item's score adds the sign of every indicator among the first l whose
  // bit it carries. With signs of 1 and -1 (as topind sets them) that is the
  // count of its positive bits less the count of its negative ones.
  std::uint32_t pos = 0, neg = 0;
  bool unit = true;
  for (int k = 1; k <= l; ++k) {
    if (a.isgn(k) == 1) pos |= std::uint32_t{1} << (k - 1);
    else if (a.isgn(k) == -1) neg |= std::uint32_t{1} << (k - 1);
    else unit = false;
  }
  const int zero = pict.iszero;
  for (int i = 1; i <= n; ++i) {
    int s = zero, b = a.ix(i);
    if (unit && b >= 0) {
      const std::uint32_t u = static_cast<std::uint32_t>(b);
      s += bits(u & pos) - bits(u & neg);
    } else {
      for (int k = 1; k <= l; ++k) {
        s += b % 2 * a.isgn(k);
        b /= 2;
      }
    }
    if (store == 1) a.ix(i) = s;
    itab(a.izone(i), s) += 1;
  }
}

// Searches the zone threshold (borderline band) and the score threshold that
// misclassify the fewest items; ties go to the smaller imbalance of the outer
// groups, then to a threshold nearer score 0 or nearer the middle zones.
void find(const class_args &a, int &u, int &t, int &m) {
  const pict_blk &pict = this_run().b.pict;
  mat<std::int32_t> c{a.itab.p, a.ldtab};
  const int nzone = pict.nzone, nscore = pict.nscore, nbord = pict.nbord;
  // c(z, s) becomes the count over zones 1..z and scores 1..s: each score's
  // column summed down the zones, plus the column before it.
  for (int s = 1; s <= nscore; ++s) {
    std::int32_t *col = &c(1, s);
    const std::int32_t *prev = s > 1 ? &c(1, s - 1) : nullptr;
    std::int32_t run = 0;
    for (int z = 0; z < nzone; ++z) {
      run += col[z];
      col[z] = prev ? run + prev[z] : run;
    }
  }
  // The first candidate is always taken: no count reaches the start (the
  // group's size is at most c(nzone, nscore)).
  int best = std::max(10000, c(nzone, nscore) + 1), bdt = 0, bdu = 0;
  float be = 0.0f;
  bool bundef = false;   // the best imbalance is undefined (no outer items)
  u = 0;
  t = 0;
  for (int zu = pict.nzout + nbord; zu <= pict.nzout + pict.nzcen; ++zu) {
    // What depends on the zone threshold alone.
    const int w = zu - nbord;
    const int na = c(w, nscore), nb = c(nzone, nscore) - c(zu, nscore);
    const bool undef = na + nb == 0;
    const float e = undef ? 0.0f
                          : static_cast<float>(std::abs(na - nb)) / static_cast<float>(na + nb);
    const int du = std::abs(nzone + nbord + 1 - 2 * zu);
    for (int st = 1; st <= nscore; ++st) {
      int mis = c(w, nscore) - c(w, st) + c(nzone, st) - c(zu, st);
      int dt = std::abs(st - pict.iszero);
      bool e_less = !undef && !bundef && e < be;
      bool e_equal = undef || bundef || e == be;
      if (mis < best || (mis == best && e_less) ||
          (mis == best && e_equal && (dt < bdt || du < bdu))) {
        best = mis;
        u = zu;
        t = st;
        be = e;
        bundef = undef;
        bdt = dt;
        bdu = du;
      }
    }
  }
  m = best;
}

}  // namespace dt
