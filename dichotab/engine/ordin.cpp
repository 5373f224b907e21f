#include "dichotab/engine/ordin.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "dichotab/engine/gather.h"
#include "dichotab/engine/lanes.h"
#include "dichotab/engine/lists.h"

#include "dichotab/base/put.h"
#include "dichotab/base/run_state.h"

namespace dt {

namespace {

// u[i] = f(i, u[i]) for i in 0..n-1; returns the weighted inner product of
// the new u with itself, the row totals r as weights, summed in item order.
template <class F> float centre(int n, float *u, const float *r, F f) {
  float s = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float v = f(i, u[i]);
    u[i] = v;
    s += r[i] * v * v;
  }
  return s;
}

// u[i] = u[i] / d for i in 0..n-1, four at a time.
void divide(int n, float *u, float d) {
  const lanes::four q = lanes::splat(d);
  int i = 0;
  for (; i + 4 <= n; i += 4) lanes::store(u + i, lanes::load(u + i) / q);
  for (; i < n; ++i) u[i] = u[i] / d;
}

// The ordination's index of the group, built once by ra for its many
// products: every item's list as a start in dat and a length, and, where the
// attributes hold several items each, the lists turned round: for every
// attribute j the items holding it in increasing order, col[start[j]] to
// col[start[j + 1] - 1], as item numbers from 0 (an item listing j twice
// appears twice). Summing an attribute's entries along its column adds
// exactly the terms the item-by-item pass adds to it, in the same order, so
// both forms give the same bits; the column form reads each term once instead
// of loading and storing the attribute's sum per term, which pays once the
// columns are long enough to outweigh their own bookkeeping. Local item
// numbers fit 16 bits; the turned lists are kept to groups of up to
// max_column entries, so that they cost little memory: the largest groups of
// a run gain little from them. The index lives in the run (ordin_cache):
// item i + 1's list is dat.p + index_at[i], index_len[i] entries; the turned
// lists are col (entries from 1) and start. The group_index of the division
// says which of them hold the group: its columns once ra has turned them, and
// whether a.y still holds what weight left there (every attribute's sum of the
// item weights, which ra's column totals start from).
constexpr int min_column = 8;   // entries per attribute, on average, for the column form
constexpr int max_column = ordin_cache::max_column;

ordin_cache &cache() { return this_run().eng.ordin; }

}  // namespace

group_index index_rows(const class_args &a, int n) {
  ordin_cache &o = cache();
  std::int32_t *const rowat = o.index_at.v, *const rowlen = o.index_len.v;
  for (int i = 0; i < n; ++i) {
    const std::int32_t at = a.iaddr(a.iirow(i + 1)) - 1;
    const std::int32_t *p = a.dat.p + at, *e = p;
    while (*e != -1) ++e;
    rowat[i] = at;
    rowlen[i] = static_cast<std::int32_t>(e - p);
  }
  return {.at = rowat, .len = rowlen};
}

bool index_group(const class_args &a, int n, int m, group_index *ix) {
  ordin_cache &o = cache();
  const group_index own = ix != nullptr ? *ix : index_rows(a, n);
  const std::int32_t *const rowat = own.at, *const rowlen = own.len;
  std::int32_t *const start = o.start.v;
  std::uint16_t *const col = o.col.v;
  std::int32_t entries = 0;
  for (int i = 0; i < n; ++i) entries += rowlen[i];
  // The turned lists hold local item numbers in 16 bits.
  const bool by_column = entries >= min_column * m && entries <= max_column && n <= max_column;
  if (ix != nullptr) ix->columns = by_column;
  if (!by_column) return false;
  for (int j = 1; j <= m; ++j) start[j] = 0;
  for (int i = 0; i < n; ++i)
    lists::each(a.dat.p + rowat[i], rowlen[i], [&](std::int32_t j) { ++start[j]; });
  // From the counts, each column's first position; the fill advances start[j]
  // to the end of column j, and the shift after it puts every start back.
  std::int32_t pos = 1;
  for (int j = 1; j <= m; ++j) {
    const std::int32_t c = start[j];
    start[j] = pos;
    pos += c;
  }
  start[m + 1] = pos;
  for (int i = 0; i < n; ++i) {
    const auto item = static_cast<std::uint16_t>(i);
    lists::each(a.dat.p + rowat[i], rowlen[i], [&](std::int32_t j) { col[start[j]++] = item; });
  }
  for (int j = m; j >= 2; --j) start[j] = start[j - 1];
  start[1] = 1;
  return true;
}

namespace {

// The item-by-item form of the sums of xymult: y[j - 1] from 0 adds
// rowwgt(i) * xin[i - 1] for every entry j of item i, items in order.
void scatter(const class_args &a, const group_index &ix, int n, int m, const float *xv, float *y) {
  const std::int32_t *const rowat = ix.at, *const rowlen = ix.len;
  const float *rw = a.rowwgt.p;
  lanes::clear(y, m);
  for (int i = 0; i < n; ++i) {
    const float t = rw[i] * xv[i];
    lists::each(a.dat.p + rowat[i], rowlen[i], [&](std::int32_t j) { y[j - 1] += t; });
  }
}

// xymult on the index, by its columns when they are turned (by_column).
void xymult_ix(const class_args &a, int n, int m, bool by_column, vec<float> xin, vec<float> yout) {
  const ordin_cache &o = cache();
  const float *rw = a.rowwgt.p, *xv = xin.p, *cw = a.colwgt.p;
  float *y = yout.p;   // y[j - 1] is yout(j)
  if (by_column) {
    float *const term = o.term.v;
    for (int i = 0; i < n; ++i) term[i] = rw[i] * xv[i];
    gather::column_sums(term, o.col.v, o.start.v + 1, m, y);
    for (int j = 0; j < m; ++j) y[j] = cw[j] * y[j];
    return;
  }
  scatter(a, {.at = o.index_at.v, .len = o.index_len.v}, n, m, xv, y);
  for (int j = 0; j < m; ++j) y[j] = cw[j] * y[j];
}

}  // namespace

void yxmult_ix(const class_args &a, int n, int m, vec<float> yin, vec<float> xout) {
  const ordin_cache &o = cache();
  float *const term = o.term.v;
  const float *cw = a.colwgt.p, *yv = yin.p, *rw = a.rowwgt.p;
  int j = 0;
  for (; j + 4 <= m; j += 4) lanes::store(term + j + 1, lanes::load(cw + j) * lanes::load(yv + j));
  for (; j < m; ++j) term[j + 1] = cw[j] * yv[j];
  gather::row_sums(term, a.dat.p, o.index_at.v, o.index_len.v, n, rw, xout.p);
}

void column_side_sums(int m, const float *tp, const float *tn, float *yp, float *yn) {
  const ordin_cache &o = cache();
  gather::column_sums2(tp, tn, o.col.v, o.start.v + 1, m, yp, yn);
}

namespace {

// One step of the chain: y := xymult(v) with each attribute's entry divided
// by its column total, then out := yxmult(y). Written as one pass over the
// attributes between the two sweeps over the entries: each value is formed
// by the same operations, in the same order, as the two products give. The
// first sweep goes by the index's columns when they are turned (by_column).
void step(const class_args &a, int n, int m, bool by_column, vec<float> v, vec<float> out) {
  const ordin_cache &o = cache();
  float *const term = o.term.v, *const sums = o.sums.v;
  const std::int32_t *const rowat = o.index_at.v, *const rowlen = o.index_len.v;
  const float *rw = a.rowwgt.p, *xv = v.p, *cw = a.colwgt.p, *ct = a.ctot.p;
  float *y = a.y.p;   // y[j - 1] is a.y(j)
  // The averages and the terms from the attribute sums in src (src[j - 1]
  // for attribute j), as gather::column_step forms them; src is the
  // accumulator, left zero behind.
  auto chain = [&](float *src) {
    const auto four_at = [&](int j) {
      const lanes::four c = lanes::load(cw + j);
      lanes::four u = c * lanes::load(src + j);
      u = u / lanes::load(ct + j);
      lanes::store(src + j, lanes::splat(0.0f));
      lanes::store(y + j, u);
      lanes::store(term + j + 1, c * u);
    };
    int j = 0;
    for (; j + 8 <= m; j += 8) {
      four_at(j);
      four_at(j + 4);
    }
    if (j + 4 <= m) {
      four_at(j);
      j += 4;
    }
    for (; j < m; ++j) {
      float u = cw[j] * src[j];
      u = u / ct[j];
      src[j] = 0.0f;
      y[j] = u;
      term[j + 1] = cw[j] * u;
    }
  };
  if (by_column) {
    // The item terms wait in out, which the second sweep overwrites.
    for (int i = 0; i < n; ++i) out.p[i] = rw[i] * xv[i];
    gather::column_step(out.p, o.col.v, o.start.v + 1, m, cw, ct, y, term + 1);
  } else {
    // The item-by-item sums go into the step's own accumulator, which is
    // zero between steps: the pass that reads it clears it. Indexed as an
    // array, each entry's load and store take their address from the base,
    // as for a table of fixed size, instead of forming it first.
    float (&acc)[] = *reinterpret_cast<float (*)[]>(sums);
    for (int i = 0; i < n; ++i) {
      const float t = rw[i] * xv[i];
      lists::each(a.dat.p + rowat[i], rowlen[i], [&](std::int32_t j) { acc[j] += t; });
    }
    chain(sums + 1);
  }
  gather::row_sums(term, a.dat.p, rowat, rowlen, n, rw, out.p);
}

// Whether a first pass that would end at once ended only because the start
// vector lay almost wholly where the group's operator maps to nothing: the
// residual r of the pass (weighted length beta) is then no rounding noise but
// points towards the group's real axes, and its own Rayleigh quotient, with
// w = yxmult(xymult(r / beta) / ctot) not divided by the row totals, shows it.
bool start_trapped(const class_args &a, int n, int m, bool by_column, const float *r, float beta) {
  if (!(beta > 1e-5f)) return false;
  ordin_cache &o = cache();
  float *probe = o.probe.v, *mid = o.mid.v;
  for (int i = 0; i < n; ++i) probe[i] = r[i] / beta;
  xymult_ix(a, n, m, by_column, {probe}, {mid});
  const float *ct = a.ctot.p;
  for (int j = 0; j < m; ++j) mid[j] = mid[j] / ct[j];
  yxmult_ix(a, n, m, {mid}, {probe});
  float q = 0.0f;
  for (int i = 0; i < n; ++i) q += probe[i] * r[i] / beta;
  return q >= 0.01f;
}

}  // namespace

void weight(const class_args &a, int n, int m, group_index *ix) {
  run_blocks &b = this_run().b;
  lims_blk &lims = b.lims;
  const arbs_blk &arbs = b.arbs;
  const iarbs_blk &iarbs = b.iarbs;
  if (lims.rarfrq < 1e-10f) lims.rarfrq = 1e-10f;
  for (int j = 1; j <= m; ++j) a.colwgt(j) = 1.0f;
  float sum = 0.0f;
  for (int i = 1; i <= n; ++i) {
    a.rowwgt(i) = a.rrwt(a.iirow(i));
    a.x(i) = 1.0f;
    sum += a.rowwgt(i);
  }
  if (ix != nullptr) {
    scatter(a, *ix, n, m, a.x.p, a.y.p);
    for (int j = 1; j <= m; ++j) a.y(j) = a.colwgt(j) * a.y(j);
    ix->weighed = true;
  } else {
    xymult(a, n, m, a.x, a.y);
  }
  const float rar = lims.rarfrq, wtmin = arbs.wtmin;
  const int wtpow = iarbs.wtpow;
  int j = 1;
  {
    using namespace lanes;
    const four vs = splat(sum), vr = splat(rar), keep = splat(1.0f - wtmin), least = splat(wtmin);
    for (; j + 3 <= m; j += 4) {
      four f = load(&a.y(j)) / vs;
      f = pick(f >= vr, vr, f);
      const four p = lanes::pow(f / vr, wtpow);
      const four cc = {a.ccwt(a.jjcol(j)), a.ccwt(a.jjcol(j + 1)), a.ccwt(a.jjcol(j + 2)),
                       a.ccwt(a.jjcol(j + 3))};
      store(&a.colwgt(j), (p * keep + least) * cc);
    }
  }
  for (; j <= m; ++j) {
    float f = a.y(j) / sum;
    if (f >= lims.rarfrq) f = lims.rarfrq;
    float p = ipow(f / lims.rarfrq, iarbs.wtpow);
    a.colwgt(j) = (p * (1.0f - arbs.wtmin) + arbs.wtmin) * a.ccwt(a.jjcol(j));
  }
}

void xymult(const class_args &a, int n, int m, vec<float> xin, vec<float> yout) {
  for (int j = 1; j <= m; ++j) yout(j) = 0.0f;
  for (int i = 1; i <= n; ++i) {
    float t = a.rowwgt(i) * xin(i);
    for (int k = a.iaddr(a.iirow(i)); a.dat(k) != -1; ++k) {
      int j = a.dat(k);
      yout(j) += t;
    }
  }
  for (int j = 1; j <= m; ++j) yout(j) = a.colwgt(j) * yout(j);
}

// Each product colwgt(j) * yin(j) is formed once, before the sums read it.
void yxmult(const class_args &a, int n, int m, vec<float> yin, vec<float> xout) {
  float *const term = cache().term.v;
  const float *cw = a.colwgt.p, *yv = yin.p;
  for (int j = 0; j < m; ++j) term[j + 1] = cw[j] * yv[j];
  const std::int32_t *addr = a.iaddr.p, *row = a.iirow.p;
  const float *rw = a.rowwgt.p;
  for (int i = 0; i < n; ++i) {
    float s = 0.0f;
    for (const std::int32_t *p = &a.dat(addr[row[i] - 1]); *p != -1; ++p) s += term[*p];
    xout(i + 1) = rw[i] * s;
  }
}

// Four lanes at a time, each lane keeping the first of its values beyond all
// before it, as the single loop does; the lanes' extremes are then taken in
// lane order and the remaining items one by one. Values that compare equal
// have the same bits, except the zeros of either sign: where an extreme is
// zero, which zero comes first decides it, and the single loop is run.
void xmaxmi(vec<float> x, int n, float &xmax, float &xmin) {
  const float *p = x.p;
  float hi = -1e10f, lo = 1e10f;
  int i = 0;
  if (n >= 8) {
    using namespace lanes;
    four h = splat(hi), l = splat(lo);
    for (; i + 4 <= n; i += 4) {
      const four u = load(p + i);
      h = u > h ? u : h;
      l = u < l ? u : l;
    }
    for (int k = 0; k < 4; ++k) {
      if (h[k] > hi) hi = h[k];
      if (l[k] < lo) lo = l[k];
    }
  }
  for (; i < n; ++i) {
    if (p[i] > hi) hi = p[i];
    if (p[i] < lo) lo = p[i];
  }
  if (hi == 0.0f || lo == 0.0f) {
    hi = -1e10f;
    lo = 1e10f;
    for (i = 0; i < n; ++i) {
      if (p[i] > hi) hi = p[i];
      if (p[i] < lo) lo = p[i];
    }
  }
  xmax = hi;
  xmin = lo;
}

// Four Lanczos steps with full re-orthogonalisation, restarted from the
// eigenvector of the small tridiagonal matrix until the residual is below
// ratol or six restarts are made. A group's centred space holds at most
// min(n - 1, m) chain vectors: the chain ends where it runs out, rather than
// normalising rounding noise into the next vector.
int ra(const class_args &a, int n, int m, float &eig, group_index *ix, bool listed) {
  switch_blk &switch_ = this_run().b.switch_;
  const lims_blk &lims = this_run().b.lims;
  const float eps = 1e-5f;
  vec<float> x = a.x, xx = a.xx, ix1 = a.ix1, ix2 = a.ix2, ix3 = a.ix3, y = a.y;
  vec<float> rtot = a.rtot, ctot = a.ctot;
  switch_.ifail = 0;
  const bool by_column = index_group(a, n, m, ix);
  for (int i = 1; i <= n; ++i) xx(i) = 1.0f;
  // The column totals multiply each attribute's sum of rowwgt(i) * 1 by its
  // weight; right after weight on the same group that sum is in a.y, formed
  // from the same terms in the same order.
  if (ix != nullptr && ix->weighed)
    for (int j = 1; j <= m; ++j) ctot(j) = a.colwgt(j) * y(j);
  else
    xymult_ix(a, n, m, by_column, xx, ctot);
  if (ix != nullptr) ix->weighed = false;
  for (int j = 1; j <= m; ++j) y(j) = 1.0f;
  yxmult_ix(a, n, m, y, rtot);
  float total = 0.0f;
  for (int j = 1; j <= m; ++j) total += ctot(j);
  for (int i = 1; i <= n; ++i) x(i) = static_cast<float>(i);
  x(1) = 1.1f;
  int k = 0;
  float a1, b1;
  // The weighted sum of the trial vector, formed where the vector is.
  float mean = 0.0f;
  for (int i = 1; i <= n; ++i) mean += rtot(i) * x(i);
  for (;;) {
    // Centre and normalise the trial vector.
    mean = mean / total;
    float len = std::sqrt(centre(n, x.p, rtot.p, [&](int, float v) { return v - mean; }));
    divide(n, x.p, len);
    a1 = 0.0f, b1 = 0.0f;
    float a2 = 0.0f, b2 = 0.0f, a3 = 0.0f, b3 = 0.0f, a4 = 0.0f;
    float s = 0.0f, p1 = 0.0f, p2 = 0.0f, p3 = 0.0f;

    // First step: the Rayleigh quotient and the residual.
    step(a, n, m, by_column, x, xx);
    for (int i = 1; i <= n; ++i) {
      float t = xx(i);
      xx(i) = t / rtot(i);
      s += t;
      a1 += t * x(i);
    }
    // A first pass of three items or more that finds almost no structure
    // goes on when the check of the start vector says it was trapped.
    const bool first = k == 0 && n >= 3 && a1 >= 0.0f && a1 < 0.0005f;
    const auto residual = [&](int i, float v) { return v - s / total - a1 * x.p[i]; };
    bool trapped = false;
    if (!(a1 > eps)) {
      if (first) {
        float *resid = cache().resid.v;
        const float beta =
            std::sqrt(centre(n, resid, rtot.p, [&](int i, float) { return residual(i, xx.p[i]); }));
        trapped = start_trapped(a, n, m, by_column, resid, beta);
      }
      if (!trapped) {
        switch_.ifail = 1;
        return 0;
      }
    }
    b1 = std::sqrt(centre(n, xx.p, rtot.p, residual));
    if (!trapped) {
      if (b1 < lims.ratol && !(first && start_trapped(a, n, m, by_column, xx.p, b1))) break;
      if (k > 5) break;
    }
    ++k;
    divide(n, xx.p, b1);

    // Second to fourth steps; each may end the chain early.
    [&] {
      step(a, n, m, by_column, xx, ix1);
      s = 0.0f;
      for (int i = 1; i <= n; ++i) {
        float t = ix1(i);
        ix1(i) = t / rtot(i);
        s += t;
        a2 += t * xx(i);
        p1 += t * x(i);
      }
      if (a2 < eps) return;
      b2 = std::sqrt(centre(n, ix1.p, rtot.p, [&](int i, float v) {
        return v - s / total - a2 * xx.p[i] - p1 * x.p[i];
      }));
      if (n <= 3 || m <= 2 || b2 < 1e-5f) {
        b2 = 0.0f;
        return;
      }
      divide(n, ix1.p, b2);

      step(a, n, m, by_column, ix1, ix2);
      s = 0.0f;
      for (int i = 1; i <= n; ++i) {
        float t = ix2(i);
        ix2(i) = t / rtot(i);
        s += t;
        a3 += t * ix1(i);
        p2 += t * x(i);
        p3 += t * xx(i);
      }
      if (a3 < eps) return;
      b3 = std::sqrt(centre(n, ix2.p, rtot.p, [&](int i, float v) {
        return v - (a3 * ix1.p[i] + s / total + p2 * x.p[i] + p3 * xx.p[i]);
      }));
      if (n <= 4 || m <= 3 || b3 < 1e-5f) {
        b3 = 0.0f;
        return;
      }
      divide(n, ix2.p, b3);

      step(a, n, m, by_column, ix2, ix3);
      for (int i = 1; i <= n; ++i) a4 += ix2(i) * ix3(i);
    }();

    // Eigenvector of the tridiagonal matrix by power iteration on its square,
    // the four rows side by side: row q's band terms are added from the left
    // as lanes, and the rows with two terms add -0, which changes nothing
    // (their third product is formed and then replaced by -0 bit by bit).
    using lanes::four;
    using lanes::mask;
    const four band1 = {a1, b1, b2, b3}, band2 = {b1, a2, a3, a4}, band3 = {0.0f, b2, b3, 0.0f};
    const mask keep = {0, -1, -1, 0}, minus0 = {INT32_MIN, 0, 0, INT32_MIN};
    const auto times = [&](four u) {
      const four u1 = {u[0], u[0], u[1], u[2]}, u2 = {u[1], u[1], u[2], u[3]},
                 u3 = {u[2], u[2], u[3], u[3]};
      const four third = band3 * u3;
      mask b;
      std::memcpy(&b, &third, sizeof b);
      b = (b & keep) | minus0;
      four t3;
      std::memcpy(&t3, &b, sizeof t3);
      return (band1 * u1 + band2 * u2) + t3;
    };
    const auto length = [](four u) {
      const four q = u * u;
      return std::sqrt(((q[0] + q[1]) + q[2]) + q[3]);
    };
    four vv = {1.0f, 0.1f, 0.01f, 0.001f};
    const float tol = 0.05f * lims.ratol;
    // A hundred rounds at most, tested for convergence every fifth.
    for (int five = 0; five < 20; ++five) {
      four w;
      float r;
      for (int l = 0; l < 5; ++l) {
        w = times(vv);
        vv = times(w);
        r = length(vv);
        vv = vv / lanes::splat(r);
      }
      if (length(vv - w / lanes::splat(std::sqrt(r))) < tol) break;
    }
    const float v[5] = {0.0f, vv[0], vv[1], vv[2], vv[3]};
    mean = 0.0f;
    for (int i = 1; i <= n; ++i) {
      x(i) = v[1] * x(i) + v[2] * xx(i) + v[3] * ix1(i) + v[4] * ix2(i);
      mean += rtot(i) * x(i);
    }
  }
  eig = a1;
  if (!listed) return k;
  fio::out(lst, "(1X,'EIGENVALUE',F6.3,'  AT ITERATION',I4)") << a1 << k;
  if (b1 > lims.ratol) {
    constexpr std::string_view beware = "(1X,'BEWARE',I4,' ITERATIONS, AND RESIDUAL IS STILL ',F6.3,/,"
                                        "'  INSTEAD OF ',F6.3,' (THE TOLERANCE)')";
    fio::out(lst, beware) << k << b1 << lims.ratol;
    if (this_run().notes) fio::out(warn_note, beware) << k << b1 << lims.ratol;
  }
  return k;
}

}  // namespace dt
