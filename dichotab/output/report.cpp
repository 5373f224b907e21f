#include "dichotab/output/report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "dichotab/base/put.h"
#include "dichotab/engine/codes.h"
#include "dichotab/engine/lanes.h"
#include "dichotab/engine/refine.h"
#include "dichotab/result_text.h"

namespace dt {

namespace {

constexpr std::int32_t marker = 1000000;   // border and separator cells; prints as "**"

// The first of at..last-1 equal to k, or last. Most are not: sixteen at a
// time are compared side by side, and the sixteen that hold one are searched.
const std::int32_t *find_kind(const std::int32_t *at, const std::int32_t *last, std::int32_t k) {
  using lanes::mask;
  const mask kk = {k, k, k, k};
  for (; last - at >= 16; at += 16) {
    mask a, b, c, d;
    std::memcpy(&a, at, sizeof a);
    std::memcpy(&b, at + 4, sizeof b);
    std::memcpy(&c, at + 8, sizeof c);
    std::memcpy(&d, at + 12, sizeof d);
    const mask h = (a == kk) | (b == kk) | (c == kk) | (d == kk);
    std::uint64_t half[2];
    std::memcpy(half, &h, sizeof half);
    if ((half[0] | half[1]) != 0) break;
  }
  return std::find(at, last, k);
}

// Writes the first 20 code characters held in work.
void code_chars(fio::out &o) {
  o.words(this_run().b.work.from(1), 20);
}

// The halves, the threshold and the indicators in use (those of the score
// classes: nscore - 1) of the division being reported, into d; c counts the
// items by code.
void record(const class_args &a, const int (&c)[7], result_division &d) {
  const pict_blk &pict = this_run().b.pict;
  d.neg = c[1] + c[2] + c[3];
  d.pos = c[4] + c[5] + c[6];
  if (pict.nind == 0 || a.maxind == 0) return;
  d.has_threshold = true;
  d.threshold = pict.iscthr - pict.iszero;
  d.indicators.reserve(static_cast<std::size_t>(pict.nscore - 1));
  for (int l = 1; l <= pict.nscore - 1; ++l) {
    const int j = a.indord(l), t = a.jjcol(j);
    result_indicator &v = d.indicators.emplace_back();
    v.species = a.afile(t);
    v.name8 = word_pair(a.aname1(t), a.aname2(t));
    v.level = a.alev(t);
    v.value = static_cast<int>(std::lround(a.y(j) * 100.0f));
  }
}

}  // namespace

void report(const class_args &a, int n, int m, int g, const group_index *ix,
            result_division *d) {
  run_blocks &b = this_run().b;
  const pict_blk &p = b.pict;
  const lims_blk &lims = b.lims;
  const switch_blk &switch_ = b.switch_;
  const second_blk &second = b.second;
  tab<word, 200> &work = b.work;
  // Item codes: the zone decides outside the borderline band, the indicator
  // score inside it.
  int c[7] = {};
  for (int i = 1; i <= n; ++i) {
    const int z = a.izone(i), s = a.ix(i);
    const bool neg = s <= p.iscthr;
    int code;
    if (z <= p.izlo) code = neg ? 1 : 3;
    else if (z <= p.izup) code = neg ? 2 : 5;
    else code = neg ? 6 : 4;
    a.x(i) = static_cast<float>(code);
    ++c[code];
  }
  if (d != nullptr) record(a, c, *d);
  // Every item counts wholly on its side.
  float pt = 0.0f, qt = 0.0f;
  indsco(a, n, m, a.x, pt, qt, 3.5f, 3.5f, a.y, a.yy, ix);
  // Preferential flags. A side without weight leaves its frequencies undefined
  // (0 / 0): no comparison holds, so no attribute is preferential to a side.
  const float t = (lims.prfrat - 1.0f) / (lims.prfrat + 1.0f) - 0.0001f;
  for (int j = 1; j <= m; ++j) {
    const float fa = a.y(j) / qt;
    const float fb = a.yy(j) / pt;
    const int f = fa >= lims.prfmin || fb >= lims.prfmin ? 1 : 0;
    const float r = (fb - fa) / (fb + fa);
    a.iy(j) = r > t ? 3 * f : r < -t ? 2 * f : f;
  }

  if (p.nind != 0) {
    fio::out(lst, "(1X,'MAXIMUM INDICATOR SCORE FOR NEGATIVE GROUP ',I4,/,1X,"
                "'MINIMUM INDICATOR SCORE FOR POSITIVE GROUP ',I4)")
        << p.iscthr - p.iszero << p.iscthr - p.iszero + 1;
    if (switch_.idiagr == 1) diagr(mat<std::int32_t>{a.itab.p, a.ldtab});
  }
  bin(view(work), 2 * g);
  {
    fio::out o(lst, wide("(/,1X,'ITEMS IN NEGATIVE GROUP',I4,'  (N=',I5,')',9X,'I.E. GROUP ',30A1)", {widths().grp, widths().item}));
    o << 2 * g << c[1] + c[2] + c[3];
    code_chars(o);
  }
  xlist(n, a.x, a.iirow, 1, 2, 3, a.name1, a.name2);
  if (p.nind != 0) {
    if (c[2] > 0) {
      fio::out(lst, wide("(/,1X,'BORDERLINE NEGATIVES    (N=',I5,')')", {widths().item})) << c[2];
      xlist(n, a.x, a.iirow, 2, 2, 2, a.name1, a.name2);
    }
    if (c[3] > 0) {
      fio::out(lst, wide("(/,1X,'MISCLASSIFIED NEGATIVES (N=',I5,')')", {widths().item})) << c[3];
      xlist(n, a.x, a.iirow, 3, 3, 3, a.name1, a.name2);
    }
  }
  bin(view(work), 2 * g + 1);
  {
    fio::out o(lst, wide("(/,1X,'ITEMS IN POSITIVE GROUP',I4,'  (N=',I5,')',9X,'I.E. GROUP ',20A1)", {widths().grp, widths().item}));
    o << 2 * g + 1 << c[4] + c[5] + c[6];
    code_chars(o);
  }
  xlist(n, a.x, a.iirow, 4, 5, 6, a.name1, a.name2);
  if (p.nind != 0) {
    if (c[5] > 0) {
      fio::out(lst, wide("(/,1X,'BORDERLINE POSITIVES    (N=',I5,')')", {widths().item})) << c[5];
      xlist(n, a.x, a.iirow, 5, 5, 5, a.name1, a.name2);
    }
    if (c[6] > 0) {
      fio::out(lst, wide("(/,1X,'MISCLASSIFIED POSITIVES (N=',I5,')')", {widths().item})) << c[6];
      xlist(n, a.x, a.iirow, 6, 6, 6, a.name1, a.name2);
    }
  }
  if (second.ipass != 2) {
    fio::out(lst, "(/,1X,'NEGATIVE PREFERENTIALS')");
    ylist(m, a.y, a.yy, a.iy, a.jjcol, 2, a.aname1, a.aname2, a.alev);
    fio::out(lst, "(/,1X,'POSITIVE PREFERENTIALS')");
    ylist(m, a.y, a.yy, a.iy, a.jjcol, 3, a.aname1, a.aname2, a.alev);
    fio::out(lst, "(/,1X,'NON-PREFERENTIALS')");
    ylist(m, a.y, a.yy, a.iy, a.jjcol, 1, a.aname1, a.aname2, a.alev);
  }
}

void diagr(mat<std::int32_t> itab) {
  const pict_blk &pict = this_run().b.pict;
  const int nzone = pict.nzone, nscore = pict.nscore, izup = pict.izup, izlo = pict.izlo;
  const int iscthr = pict.iscthr, iszero = pict.iszero;
  // Zone labels above a border row; a border column and the raw scores.
  for (int a = 1; a <= nzone + 2; ++a) {
    itab(a, nscore + 1) = marker;
    itab(a, nscore + 2) = a;
  }
  for (int s = 1; s <= nscore + 2; ++s) {
    itab(nzone + 1, s) = marker;
    itab(nzone + 2, s) = s - iszero;
  }
  itab(nzone + 2, nscore + 1) = marker;
  itab(nzone + 2, nscore + 2) = marker;
  // Separators after zone izlo and after zone izup.
  for (int s = 1; s <= nscore + 2; ++s) {
    for (int a = nzone + 2; a >= izup + 1; --a) itab(a + 2, s) = itab(a, s);
    itab(izup + 2, s) = marker;
    for (int a = izup; a >= izlo + 1; --a) itab(a + 1, s) = itab(a, s);
    itab(izlo + 1, s) = marker;
  }
  // Separator row above score class iscthr.
  for (int a = 1; a <= nzone + 4; ++a) {
    for (int s = nscore + 2; s >= iscthr + 1; --s) itab(a, s + 1) = itab(a, s);
    itab(a, iscthr + 1) = marker;
  }
  for (int s = nscore + 3; s >= 1; --s) {
    fio::out o(lst, wide("(1X,60I2)", {widths().item}));
    for (int a = 1; a <= nzone + 4; ++a) o << itab(a, s);
  }
}

void xlist(int n, vec<float> x, vec<std::int32_t> iirow, int k1, int k2, int k3,
           vec<word> name1, vec<word> name2) {
  // Sample names go 7 to a record; species names 11 to a chunk, which the
  // format's reversion splits into lines of 7 and 4, a statement for each.
  // The sample names are one statement: its reversion starts a record after
  // every 7 names, the same records as a statement for each 7.
  run_blocks &b = this_run().b;
  tab<word, 200> &work = b.work;
  const bool species = b.second.ipass == 2;
  const int chunk = species ? 11 : 7;
  const char *fmt = species ? "(7(2X,A4,1X,A4))" : "(7(1X,2A4,1X))";
  int k = 0;
  std::optional<fio::out> samples;
  auto flush = [&] {
    if (species) {
      fio::out(lst, fmt).words(work.from(1), 2 * k);
    } else {
      if (!samples) samples.emplace(lst, fmt);
      samples->words(work.from(1), 2 * k);
    }
    k = 0;
  };
  for (int i = 1; i <= n; ++i) {
    const int code = static_cast<int>(x(i) + 0.01f);
    if (code != k1 && code != k2 && code != k3) continue;
    ++k;
    work(2 * k - 1) = name1(iirow(i));
    work(2 * k) = name2(iirow(i));
    if (k == chunk) flush();
  }
  if (k > 0) flush();
}

void ylist(int m, vec<float> y, vec<float> yy, vec<std::int32_t> iy, vec<std::int32_t> jjcol,
           int k, vec<word> aname1, vec<word> aname2, vec<std::int32_t> alev) {
  int t[4], nn[4], np[4];
  int cnt = 0;
  // One statement for the list: the format's reversion starts a record after
  // every 4 entries, the same records as a statement for each 4.
  std::optional<fio::out> o;
  auto flush = [&] {
    if (!o) o.emplace(lst, wide("(4(1X,A4,1X,A4,I1,'(',I3,',',I3,')'))", {0, widths().sam, widths().sam}));
    for (int e = 0; e < cnt; ++e) *o << aname1(t[e]) << aname2(t[e]) << alev(t[e]) << nn[e] << np[e];
    cnt = 0;
  };
  // The attributes of kind k, in order: most of the m are of another kind.
  const std::int32_t *first = &iy(1), *last = first + m;
  for (const std::int32_t *at = find_kind(first, last, k); at != last; at = find_kind(at + 1, last, k)) {
    const int j = static_cast<int>(at - first) + 1;
    t[cnt] = jjcol(j);
    nn[cnt] = static_cast<int>(y(j) + 0.001f);
    np[cnt] = static_cast<int>(yy(j) + 0.001f);
    if (++cnt == 4) flush();
  }
  if (cnt > 0) flush();
}

}  // namespace dt
