#include "dichotab/engine/codes.h"

#include <cmath>
#include <limits>

namespace dt {

namespace {

constexpr word blank = fio::make_word(" ");
constexpr word star = fio::make_word("*");
constexpr word digit0 = fio::make_word("0");
constexpr word digit1 = fio::make_word("1");

}  // namespace

void recode(const class_args &a, int &n, int &m, int g) {
  const int nitem = a.nitem, nattr = a.nattr;
  n = 0;
  for (int k = 1; k <= nitem; ++k)
    if (a.icode(k) == g) a.iirow(++n) = k;
  // Occurrence counts, then the local number of every attribute present.
  for (int t = 1; t <= nattr; ++t) a.jjcol(t) = 0;
  for (int i = 1; i <= n; ++i)
    for (int p = a.iaddr(a.iirow(i)); a.dat(p) != -1; ++p) ++a.jjcol(a.dat(p));
  m = 0;
  for (int t = 1; t <= nattr; ++t)
    if (a.jjcol(t) != 0) a.jjcol(t) = ++m;
  for (int i = 1; i <= n; ++i)
    for (int p = a.iaddr(a.iirow(i)); a.dat(p) != -1; ++p) a.dat(p) = a.jjcol(a.dat(p));
  // Invert in place: the l-th attribute present is t, and l never exceeds t.
  int l = 0;
  for (int t = 1; t <= nattr; ++t)
    if (a.jjcol(t) != 0) a.jjcol(++l) = t;
}

void decode(const class_args &a, int n) {
  for (int i = 1; i <= n; ++i)
    for (int p = a.iaddr(a.iirow(i)); a.dat(p) != -1; ++p) a.dat(p) = a.jjcol(a.dat(p));
}

void update(const class_args &a, int n, int &g, int &lev) {
  const int nitem = a.nitem, ifinal = iarbs.ifinal;
  if (switch_.ifail != 0) {
    for (int i = 1; i <= n; ++i) a.icode(a.iirow(i)) += ifinal;
  } else {
    for (int i = 1; i <= n; ++i) {
      int &c = a.icode(a.iirow(i));
      c = 2 * c + a.ix(i);
    }
  }
  switch_.ifail = 0;
  // The smallest open code is next: level by level, left to right.
  g = ifinal;
  for (int k = 1; k <= nitem; ++k)
    if (a.icode(k) < g) g = a.icode(k);
  if (g < ifinal) {
    if ((1 << lev) > g) return;
    fio::out(9, "(/,1X,'   END OF LEVEL',I4,/,/)") << lev;
    ++lev;
    if (lev <= iarbs.maxlev) return;
  }
  switch_.iend = 1;
  fio::out(9, "(/,1X,'THIS IS THE END OF THE DIVISIONS REQUESTED')");
  for (int k = 1; k <= nitem; ++k)
    if (a.icode(k) >= ifinal) a.icode(k) -= ifinal;
}

void bin(vec<word> w, int g) {
  int n = 0;
  for (long long p = 1; p <= g; p *= 2) ++n;
  for (int i = 1; i <= 30; ++i) w(i) = blank;
  int v = g;
  for (int i = n < 30 ? n : 30; i >= 1; --i) {
    w(i) = v % 2 == 1 ? digit1 : digit0;
    v /= 2;
  }
  w(1) = star;
}

float closer(const class_args &a, int target, int m, float wn, float wp, vec<float> scratch,
             vec<float> yneg, vec<float> ypos) {
  const int nitem = a.nitem, nattr = a.nattr, ifinal = iarbs.ifinal;
  // Weighted species sums of the target, its children and grandchildren.
  for (int s = 1; s <= nattr; ++s) scratch(s) = 1e-7f;
  float w = 0.0f;
  for (int k = 1; k <= nitem; ++k) {
    int c = a.icode(k);
    if (c > ifinal) c -= ifinal;
    if (c != target && c / 2 != target && c / 4 != target) continue;
    w += a.rrwt(k);
    for (int p = a.iaddr(k); a.dat(p) != -1; ++p) {
      const int t = a.dat(p);
      const int r = std::abs(a.indpot(t));
      scratch(r) += a.rrwt(k) * a.ccwt(t);
    }
  }
  // An empty target has no frequencies: its closeness is undefined.
  if (w == 0.0f) return std::numeric_limits<float>::quiet_NaN();
  float tneg = 0.0f, tpos = 0.0f, tnon = 0.0f, mneg = 0.0f, mpos = 0.0f, mnon = 0.0f;
  for (int j = 1; j <= m; ++j) {
    const int t = a.jjcol(j);
    if (t != std::abs(a.indpot(t))) continue;   // each species once, by its representative
    const float k = scratch(t) / w;
    const float an = yneg(t) / wn, bp = ypos(t) / wp;
    float e = std::fabs(an - bp) / (an + bp) / 0.3f;
    if (e > 1.0f) e = 1.0f;
    const float gp = e * e * e * e;
    const float ab = an + bp;
    if (bp <= an) {
      tneg += k * gp;
      mneg += ab * gp;
    } else {
      tpos += k * gp;
      mpos += ab * gp;
    }
    tnon += k * (1.0f - gp);
    mnon += ab * (1.0f - gp);
  }
  // The common species speak for the side poorer in preferential species.
  if (mpos <= mneg) {
    if (mnon > mneg - mpos) tnon = tnon * (mneg - mpos) / mnon;
  } else {
    tnon = -tnon;
    if (mpos - mneg < mnon) tnon = tnon * (mpos - mneg) / mnon;
  }
  return (tpos - tneg + tnon) * w;
}

}  // namespace dt
