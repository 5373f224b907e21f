#include "dichotab/engine/class_.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "dichotab/base/put.h"
#include "dichotab/base/run_state.h"
#include "dichotab/base/wide.h"
#include "dichotab/engine/codes.h"
#include "dichotab/engine/lists.h"
#include "dichotab/engine/ordin.h"
#include "dichotab/engine/refine.h"
#include "dichotab/engine/spread.h"
#include "dichotab/output/report.h"

namespace dt {

namespace {

// Negates the scores and the band: (xmax, xmin), (up, lo) and c change places.
void reverse(vec<float> x, int n, float &xmax, float &xmin, float &lo, float &up, float &c) {
  for (int i = 1; i <= n; ++i) x(i) = -x(i);
  const float t = xmax;
  xmax = -xmin;
  xmin = -t;
  const float u = up;
  up = -lo;
  lo = -u;
  c = -c;
}

// Without indicators the refined axis alone divides the group.
void no_indicators(const class_args &a, int n) {
  pict_blk &p = this_run().b.pict;
  for (int i = 1; i <= n; ++i) a.ix(i) = 0;
  p.nscore = 1;
  p.izup = (p.nzone + 1) / 2;
  p.izlo = p.izup;
  p.iscthr = 0;
  p.nind = 0;
}

// One division of group g with n items and m attributes; d, headed, records
// how it went.
void divide(const class_args &a, int n, int m, int g, group_index &ix, result_division &d) {
  run_blocks &b = this_run().b;
  const iarbs_blk &iarbs = b.iarbs;
  const arbs_blk &arbs = b.arbs;
  switch_blk &switch_ = b.switch_;
  if (n < iarbs.mingrp) {
    fio::out(lst, "(' DIVISION FAILS - THERE ARE TOO FEW ITEMS')");
    switch_.ifail = 1;
    return;
  }
  weight(a, n, m, &ix);
  float eig = 0.0f;
  const int iter = ra(a, n, m, eig, &ix);
  if (switch_.ifail != 0) return;
  d.made = true;
  d.eig = eig;
  d.iter = iter;
  // The positive end reaches at least as far from zero as the negative end.
  float xmax = 0.0f, xmin = 0.0f;
  xmaxmi(a.x, n, xmax, xmin);
  if (!(xmax > -xmin)) {
    for (int i = 1; i <= n; ++i) a.x(i) = -a.x(i);
    const float t = xmax;
    xmax = -xmin;
    xmin = -t;
  }
  float lo = arbs.cenfrc * xmin, up = arbs.cenfrc * xmax;
  float c = (lo + up) / 2.0f;
  for (int k = 1; k <= switch_.npolsh; ++k) {
    polish(a, n, m, &ix);
    xmaxmi(a.x, n, xmax, xmin);
    c = (xmin + xmax) / 2.0f;
    const float h = arbs.cenfrc * (xmax - xmin) / 2.0f;
    lo = c - h;
    up = c + h;
  }
  if (g != 1) orient(a, n, m, g, xmax, xmin, lo, up, c, &ix);
  zoneup(a, xmin, lo, up, xmax, n);
  if (a.maxind == 0 || !indicate(a, n, m, lo, up, c, &ix)) {
    no_indicators(a, n);
    if (a.maxind != 0) fio::out(lst, "(1X,'(NO INDICATORS)')");
  }
  report(a, n, m, g, &ix, &d);
  for (int i = 1; i <= n; ++i) a.ix(i) = a.x(i) > 3.5f ? 1 : 0;
}

// The heterogeneity of group g (n items): the measure of the run on its
// samples' presences, or the eigenvalue of its own ordination, computed
// without a word to the listing (0 when it has no axis).
double heterogeneity(const class_args &a, int g, int n) {
  run_state &rs = this_run();
  if (n < 2) return 0.0;
  index_for(a, g);
  int k = 0, m = 0;
  group_index ix = recode(a, k, m, g);
  double h = 0.0;
  if (rs.order.measure == division_order::eigenvalue) {
    switch_blk &switch_ = rs.b.switch_;
    weight(a, k, m, &ix);
    float eig = 0.0f;
    ra(a, k, m, eig, &ix, false);
    h = switch_.ifail == 0 ? static_cast<double>(eig) : 0.0;
    switch_.ifail = 0;
  } else {
    h = spread(a.iirow, k, rs.order.measure == division_order::whittaker);
  }
  decode(a, k);
  return h;
}

// The sample pass of a --groups run: at each step the open group of greatest
// heterogeneity (the smaller code on a tie) is divided as the level-by-level
// pass divides it, until the run's number of final groups or no open group.
// Open: undivided, not below the minimum size, not made at the last level,
// its division not failed.
void by_heterogeneity(const class_args &a, std::vector<result_division> &divisions) {
  run_state &rs = this_run();
  run_blocks &b = rs.b;
  switch_blk &switch_ = b.switch_;
  const iarbs_blk &iarbs = b.iarbs;
  tab<word, 200> &work = b.work;
  const bool keep = rs.keep_result;
  struct candidate {
    int g;
    double h;
  };
  std::vector<candidate> open;
  int groups = 0;   // undivided groups that hold items
  auto consider = [&](int g) {
    const int n = group_size(g);
    if (n == 0) return;
    ++groups;
    if (n < iarbs.mingrp || static_cast<int>(std::bit_width(static_cast<unsigned>(g))) > iarbs.maxlev)
      return;
    open.push_back({g, heterogeneity(a, g, n)});
  };
  consider(1);
  for (int step = 1; groups < rs.order.groups && !open.empty(); ++step) {
    cancelled();
    std::size_t best = 0;
    for (std::size_t i = 1; i < open.size(); ++i)
      if (open[i].h > open[best].h || (open[i].h == open[best].h && open[i].g < open[best].g))
        best = i;
    const candidate c = open[best];
    open.erase(open.begin() + static_cast<std::ptrdiff_t>(best));
    const int g = c.g;
    index_for(a, g);
    int n = 0, m = 0;
    group_index ix = recode(a, n, m, g);
    bin(view(work), g);
    {
      fio::out o(lst, wide("(1X,'STEP',I6,':  GROUP ',30A1,'  (N=',I7,')  HETEROGENEITY',F14.6)", {0, widths().item}));
      o << step;
      o.words(&work(1), 30);
      o << n;
      o.real(c.h);
    }
    fio::out(lst, "(1X,18('****'))");
    put(lst_con, wide("(/,1X,'DIVISION',I5,'  (N=',I4,')',9X,'I.E. GROUP ',30A1)", {widths().grp, widths().item}), g, n,
        entries<word>{work.from(1), 30});
    result_division &d = divisions.emplace_back();
    d.pass = 1;
    d.group = g;
    d.size = n;
    d.step = step;
    d.heterogeneity = c.h;
    divide(a, n, m, g, ix, d);
    if (!keep) divisions.pop_back();
    decode(a, n);
    const bool made = switch_.ifail == 0;
    assign(a, n, g);
    if (made) {
      --groups;
      consider(2 * g);
      consider(2 * g + 1);
    }
  }
  fio::out(lst, wide("(1X,'THERE ARE',I6,' FINAL GROUPS')", {widths().item})) << groups;
  end_codes(a);
}

}  // namespace

bool indicate(const class_args &a, int n, int m, float lo, float up, float c,
              const group_index *ix) {
  pict_blk &p = this_run().b.pict;
  const float q = (up - lo) / 2.0f * static_cast<float>(p.nbord) /
                  (static_cast<float>(p.nzcen) + 0.001f);
  float pt = 0.0f, qt = 0.0f;
  indsco(a, n, m, a.x, pt, qt, c - q, c + q, a.y, a.yy, ix);
  // A side without weight has relative frequencies 0.
  for (int j = 1; j <= m; ++j) {
    const float fb = pt > 0.0f ? a.yy(j) / pt : 0.0f;
    const float fa = qt > 0.0f ? a.y(j) / qt : 0.0f;
    a.y(j) = fb - fa;
  }
  int nind = 0;
  topind(a, m, a.y, nind);
  p.nind = nind;
  if (nind == 0) return false;
  codesc(a, n, m, nind);
  // More indicators only if they lower the misclassification count, except
  // that a perfect indicator is added even when it does not.
  int best = std::max(10000, n + 1), nuse = 0;   // the first count is always below it
  for (int l = 1; l <= nind; ++l) {
    table(a, n, 0, l);
    int u = 0, t = 0, mis = 0;
    find(a, u, t, mis);
    if (mis < best || (mis == best && std::fabs(a.y(a.indord(l))) >= 1.0f)) {
      best = mis;
      p.iscthr = t;
      p.izup = u;
      p.izlo = u - p.nbord;
      nuse = l;
    }
  }
  table(a, n, 1, nuse);
  fio::out(lst, "(1X,'INDICATORS, TOGETHER WITH THEIR POTENTIALS *100')");
  fio::out o(lst, "((1X,4(A4,1X,A4,I1,'(',I4,')',1X)))");
  for (int l = 1; l <= nuse; ++l) {
    const int j = a.indord(l), t = a.jjcol(j);
    o << a.aname1(t) << a.aname2(t) << a.alev(t)
      << static_cast<std::int32_t>(std::lround(a.y(j) * 100.0f));
  }
  return true;
}

void orient(const class_args &a, int n, int m, int g, float &xmax, float &xmin, float &lo,
            float &up, float &c, const group_index *ix) {
  const group_index own = ix != nullptr ? group_index{} : index_rows(a, n);
  if (ix == nullptr) ix = &own;
  const run_state &rs = this_run();
  int *const rep_of = rs.eng.class_.rep_of.v;
  float *const weight_of = rs.eng.class_.weight_of.v;
  const std::int32_t *const index_at = ix->at, *const index_len = ix->len;
  // The group's species start from 1e-7 on both sides: the only entries that
  // are summed and read.
  // Each local attribute's species and weight are looked up once.
  for (int j = 1; j <= m; ++j) {
    const int t = a.jjcol(j);
    const int r = std::abs(a.indpot(t));
    a.y(r) = 1e-7f;
    a.yy(r) = 1e-7f;
    rep_of[j - 1] = r;
    weight_of[j - 1] = a.ccwt(t);
  }
  // Per-species side sums; an item exactly at c counts on both sides.
  float wn = 0.0f, wp = 0.0f;
  float *const yn = a.y.p, *const yp = a.yy.p;   // entry r at [r - 1]
  for (int i = 1; i <= n; ++i) {
    const int k = a.iirow(i);
    const bool pos = a.x(i) >= c, neg = a.x(i) <= c;
    const float rk = a.rrwt(k);
    if (pos) wp += rk;
    if (neg) wn += rk;
    const std::int32_t *l = a.dat.p + index_at[i - 1];
    const int len = index_len[i - 1];
    if (pos && neg) {
      lists::each(l, len, [&](std::int32_t j) {
        const float v = rk * weight_of[j - 1];
        yp[rep_of[j - 1] - 1] += v;
        yn[rep_of[j - 1] - 1] += v;
      });
    } else if (pos || neg) {   // an undefined score counts on neither side
      float *const side = pos ? yp : yn;
      lists::each(l, len, [&](std::int32_t j) { side[rep_of[j - 1] - 1] += rk * weight_of[j - 1]; });
    }
  }
  const int sib = g % 2 == 0 ? g + 1 : g - 1;
  float cs = 0.0f, cu = 0.0f;
  if (g > 3) {
    const int h = g / 2;
    closer(a, sib, h % 2 == 0 ? h + 1 : h - 1, m, wn, wp, a.y, a.yy, cs, cu);
  } else {
    cs = closer(a, sib, m, wn, wp, a.y, a.yy);
  }
  const float s = g % 4 == 1 || g % 4 == 2 ? -0.5f : 0.5f;
  const float v = cs + s * cu;
  // An empty neighbour leaves v undefined, which reverses the axis.
  const bool flip = std::isnan(v) || (g % 2 == 1 ? v > 0.0f : v < 0.0f);
  if (flip) reverse(a.x, n, xmax, xmin, lo, up, c);
}

void class_(const class_args &a, std::vector<result_division> &divisions) {
  run_blocks &b = this_run().b;
  switch_blk &switch_ = b.switch_;
  iarbs_blk &iarbs = b.iarbs;
  tab<word, 200> &work = b.work;
  const int nitem = a.nitem;
  switch_.iend = 0;
  int ifinal = 1;
  for (int k = 1; k <= iarbs.maxlev + 2; ++k) ifinal *= 2;
  iarbs.ifinal = ifinal;
  // Where every item's list starts; an empty list is never divided.
  int pos = 1;
  for (int i = 1; i <= nitem; ++i) {
    a.iaddr(i) = pos;
    while (a.dat(pos) != -1) ++pos;
    ++pos;
  }
  for (int i = 1; i <= nitem; ++i) a.icode(i) = a.dat(a.iaddr(i)) == -1 ? ifinal : 1;
  start_index(a);

  // Without a result wanted, each division's record lives only while the
  // division is made.
  const bool keep = this_run().keep_result;
  int g = 1, lev = 1;
  if (b.second.ipass != 2 && this_run().order.groups > 0) {
    by_heterogeneity(a, divisions);
    switch_.iend = 1;
  }
  while (switch_.iend == 0) {
    cancelled();
    int n = 0, m = 0;
    group_index ix = recode(a, n, m, g);
    bin(view(work), g);
    fio::out(lst, "(1X,18('****'))");
    put(lst_con, wide("(/,1X,'DIVISION',I5,'  (N=',I4,')',9X,'I.E. GROUP ',30A1)", {widths().grp, widths().item}), g, n,
        entries<word>{work.from(1), 30});
    result_division &d = divisions.emplace_back();
    d.pass = b.second.ipass == 2 ? 2 : 1;
    d.group = g;
    d.size = n;
    divide(a, n, m, g, ix, d);
    if (!keep) divisions.pop_back();
    decode(a, n);
    update(a, n, g, lev);
  }

  fio::out(lst, "(1X,18('****'))");
  if (a.iordf != 1) return;
  int count = 0;
  for (int i = 1; i <= nitem; ++i)
    if (a.icode(i) != 0) ++count;
  fio::out(ord, wide("(1X,'THERE ARE',I6,'  ITEMS')", {widths().item})) << count;
  const std::string_view fmt = b.second.ipass == 2 ? wide("(1X,I4,1X,A4,1X,A4,I6,3X,30A1)", {widths().spe})
                                      : wide("(1X,I4,1X,2A4,I7,3X,30A1)", {widths().sam});
  for (int i = 1; i <= nitem; ++i) {
    if (a.icode(i) == 0) continue;
    bin(view(work), a.icode(i));
    fio::out o(ord, fmt);
    o << a.ifile(i) << a.name1(i) << a.name2(i) << a.icode(i);
    o.words(&work(1), 30);
  }
}

}  // namespace dt
