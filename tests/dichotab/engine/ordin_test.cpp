#include "dichotab/engine/ordin.h"

#include <gtest/gtest.h>

#include "tests/dichotab/engine/group_fixture.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace dt {
using namespace tables;   // the tests reach the run tables by name
}

namespace {

using dt::vec;

using dt::testing::load;
using dt::testing::standard;

dt::class_args args() { return dt::testing::group_args(); }

TEST(ordin, products_weigh_items_and_attributes) {
  load({{1, 2}, {2}});
  dt::rowwgt(1) = 2.0f, dt::rowwgt(2) = 3.0f;
  dt::colwgt(1) = 0.5f, dt::colwgt(2) = 4.0f;
  float xin[2] = {1.0f, 10.0f}, yout[3] = {-7.0f, -7.0f, -7.0f};
  dt::xymult(args(), 2, 2, {xin}, {yout});
  EXPECT_EQ(yout[0], 1.0f);     // 0.5 * (2 * 1)
  EXPECT_EQ(yout[1], 128.0f);   // 4 * (2 * 1 + 3 * 10)
  EXPECT_EQ(yout[2], -7.0f);    // beyond M: untouched
  float yin[2] = {1.0f, 2.0f}, xout[2] = {};
  dt::yxmult(args(), 2, 2, {yin}, {xout});
  EXPECT_EQ(xout[0], 17.0f);    // 2 * (0.5 * 1 + 4 * 2)
  EXPECT_EQ(xout[1], 24.0f);    // 3 * (4 * 2)
  EXPECT_EQ(yin[1], 2.0f);
}

TEST(ordin, range_of_a_vector) {
  float v[3] = {0.5f, -2.0f, 3.0f};
  float hi, lo;
  dt::xmaxmi({v}, 3, hi, lo);
  EXPECT_EQ(hi, 3.0f);
  EXPECT_EQ(lo, -2.0f);
  dt::xmaxmi({v}, 1, hi, lo);   // one element sets both
  EXPECT_EQ(hi, 0.5f);
  EXPECT_EQ(lo, 0.5f);
  dt::xmaxmi({v}, 0, hi, lo);
  EXPECT_EQ(hi, -1e10f);
  EXPECT_EQ(lo, 1e10f);
}

// Taken four lanes at a time, the extremes keep the bits of the first value
// the loop meets: zeros of either sign first met in different lanes, NaN,
// values beyond the starting bounds, an extreme in the items after the lanes.
TEST(ordin, range_keeps_the_first_extreme_met) {
  const float nan = std::nanf(""), inf = INFINITY;
  const std::vector<std::vector<float>> cases = {
      {-1.0f, 0.0f, -0.0f, -3.0f, 0.0f, -0.0f, -1.0f, -2.0f, 0.0f},   // max +0 in lane 1
      {-1.0f, -2.0f, -0.0f, -3.0f, 0.0f, -4.0f, 0.0f, -2.0f},          // max -0 in lane 2
      {1.0f, 2.0f, 0.0f, -0.0f, 3.0f, -0.0f, 0.0f, 2.0f, 4.0f},        // min +0 before -0
      {nan, 1.0f, nan, 2.0f, nan, nan, 5.0f, -7.0f, nan, 2.5f},
      {nan, nan, nan, nan, nan, nan, nan, nan},
      {-inf, 3.0f, 2e10f, -2e10f, inf, 1.0f, 2.0f, 3.0f},
      {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 9.0f, -9.0f},
  };
  for (const auto &v : cases) {
    const int n = static_cast<int>(v.size());
    float want_hi = -1e10f, want_lo = 1e10f;
    for (float e : v) {
      if (e > want_hi) want_hi = e;
      if (e < want_lo) want_lo = e;
    }
    std::vector<float> w = v;
    float hi = 0.0f, lo = 0.0f;
    dt::xmaxmi({w.data()}, n, hi, lo);
    EXPECT_EQ(std::signbit(hi), std::signbit(want_hi)) << n;
    EXPECT_EQ(std::signbit(lo), std::signbit(want_lo)) << n;
    EXPECT_EQ(hi, want_hi) << n;
    EXPECT_EQ(lo, want_lo) << n;
  }
}

TEST(ordin, weights_scale_rare_attributes) {
  standard();
  // Ten items: attribute 1 in all, 2 in two (20 %: full weight), 3 in one (10 %).
  int m = load({{1, 2, 3}, {1, 2}, {1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}});
  dt::ccwt(1) = 2.0f, dt::ccwt(2) = 1.0f, dt::ccwt(3) = 4.0f;
  dt::weight(args(), 10, m);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(dt::rowwgt(i), 1.0f);
  EXPECT_FLOAT_EQ(dt::colwgt(1), 2.0f);
  EXPECT_FLOAT_EQ(dt::colwgt(2), 1.0f);
  EXPECT_FLOAT_EQ(dt::colwgt(3), (0.5f * 0.99f + 0.01f) * 4.0f);   // f / rarfrq = 0.5

  dt::iarbs.wtpow = 0;   // every attribute keeps its ccwt
  dt::weight(args(), 10, m);
  EXPECT_FLOAT_EQ(dt::colwgt(3), 4.0f);

  dt::iarbs.wtpow = 1;
  dt::lims.rarfrq = 0.0f;   // raised before use: every frequency reaches it
  dt::weight(args(), 10, m);
  EXPECT_EQ(dt::lims.rarfrq, 1e-10f);
  EXPECT_FLOAT_EQ(dt::colwgt(3), 4.0f);
}

// The listing in a file of the test's own.
class ra_test : public ::testing::Test {
 protected:
  std::string name = dt::testing::temp_path("listing");
  const char *path = name.c_str();
  void SetUp() override {
    std::remove(path);
    ASSERT_EQ(fio::open(dt::lst, path, fio::status_kw::new_, false, true), 0);
    standard();
  }
  void TearDown() override {
    fio::close(dt::lst);
    std::remove(path);
  }
  std::string listing() {
    fio::close(dt::lst);
    return dt::testing::slurp(path);
  }
};

// First non-trivial correspondence-analysis eigenvalue of the group weighted
// by rowwgt and colwgt, with its item scores, by dense power iteration in
// double on the symmetrised matrix with the trivial axis removed.
struct axis { double eig; std::vector<double> score; };
axis dense_axis(int n, int m) {
  std::vector<std::vector<double>> w(n, std::vector<double>(m, 0.0));
  for (int i = 1; i <= n; ++i)
    for (int k = dt::iaddr(dt::iirow(i)); dt::idat(k) != -1; ++k) {
      int j = dt::idat(k);
      w[i - 1][j - 1] = static_cast<double>(dt::rowwgt(i)) * static_cast<double>(dt::colwgt(j));
    }
  std::vector<double> r(n, 0.0), c(m, 0.0);
  double t = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) r[i] += w[i][j], c[j] += w[i][j], t += w[i][j];
  std::vector<std::vector<double>> s(n, std::vector<double>(n, 0.0));
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      for (int j = 0; j < m; ++j) s[a][b] += w[a][j] * w[b][j] / c[j];
      s[a][b] = s[a][b] / std::sqrt(r[a] * r[b]) - std::sqrt(r[a] * r[b]) / t;
    }
  std::vector<double> u(n), v(n);
  for (int i = 0; i < n; ++i) u[i] = 1.0 + 0.37 * i * i;
  double lambda = 0.0;
  for (int it = 0; it < 20000; ++it) {
    double len = 0.0;
    for (int a = 0; a < n; ++a) {
      v[a] = 0.0;
      for (int b = 0; b < n; ++b) v[a] += s[a][b] * u[b];
      len += v[a] * v[a];
    }
    len = std::sqrt(len);
    double ulen = 0.0;
    for (double e : u) ulen += e * e;
    lambda = len / std::sqrt(ulen);
    for (int a = 0; a < n; ++a) u[a] = v[a] / len;
  }
  for (int i = 0; i < n; ++i) u[i] /= std::sqrt(r[i]);   // back to item scores
  return {lambda, u};
}

// Reference of the first-axis iteration, written directly from the rules on a
// group given as lists of local attribute numbers with its weights. On return
// x, xx and y are the vectors as the last pass left them.
struct ref_axis {
  int ifail = 0, k = 0;
  float eig = 0.0f, beta1 = 0.0f;
  std::vector<float> x, xx, y;
};
ref_axis ref_ra(const std::vector<std::vector<int>> &lists, const std::vector<float> &rw,
                const std::vector<float> &cw, float ratol) {
  const int n = static_cast<int>(lists.size()), m = static_cast<int>(cw.size());
  const float eps = 1e-5f;
  auto xy = [&](const std::vector<float> &v) {   // attribute sums of weighted item values
    std::vector<float> out(m, 0.0f);
    for (int i = 0; i < n; ++i) {
      float t = rw[i] * v[i];
      for (int j : lists[i]) out[j - 1] += t;
    }
    for (int j = 0; j < m; ++j) out[j] = cw[j] * out[j];
    return out;
  };
  auto yx = [&](const std::vector<float> &v) {   // item sums of weighted attribute values
    std::vector<float> out(n);
    for (int i = 0; i < n; ++i) {
      float s = 0.0f;
      for (int j : lists[i]) s += cw[j - 1] * v[j - 1];
      out[i] = rw[i] * s;
    }
    return out;
  };
  const std::vector<float> ctot = xy(std::vector<float>(n, 1.0f)),
                           rtot = yx(std::vector<float>(m, 1.0f));
  float tt = 0.0f;
  for (float c : ctot) tt += c;
  auto inner = [&](const std::vector<float> &a, const std::vector<float> &b) {
    float s = 0.0f;
    for (int i = 0; i < n; ++i) s += rtot[i] * a[i] * b[i];
    return s;
  };
  // One Lanczos step: the product, divided back by the row totals, with the
  // plain sum of the undivided values.
  std::vector<float> y;
  auto step = [&](const std::vector<float> &v, std::vector<float> &raw, float &s) {
    y = xy(v);
    for (int j = 0; j < m; ++j) y[j] = y[j] / ctot[j];
    raw = yx(y);
    std::vector<float> out(n);
    s = 0.0f;
    for (int i = 0; i < n; ++i) out[i] = raw[i] / rtot[i], s += raw[i];
    return out;
  };
  // The check of a first pass that would end: whether the residual res, of
  // weighted length beta, has a Rayleigh quotient of 0.01 or more.
  auto trapped = [&](const std::vector<float> &res, float beta) {
    if (!(beta > 1e-5f)) return false;
    std::vector<float> u(n);
    for (int i = 0; i < n; ++i) u[i] = res[i] / beta;
    std::vector<float> t = xy(u);
    for (int j = 0; j < m; ++j) t[j] = t[j] / ctot[j];
    const std::vector<float> w = yx(t);
    float q = 0.0f;
    for (int i = 0; i < n; ++i) q += w[i] * res[i] / beta;
    return q >= 0.01f;
  };
  ref_axis r;
  std::vector<float> x(n), xx(n), ix1(n, 0.0f), ix2(n, 0.0f), raw;
  for (int i = 0; i < n; ++i) x[i] = static_cast<float>(i + 1);
  x[0] = 1.1f;
  float a1 = 0.0f, b1 = 0.0f;
  while (true) {
    float mean = 0.0f;
    for (int i = 0; i < n; ++i) mean += rtot[i] * x[i];
    mean = mean / tt;
    for (int i = 0; i < n; ++i) x[i] = x[i] - mean;
    const float len = std::sqrt(inner(x, x));
    for (int i = 0; i < n; ++i) x[i] = x[i] / len;
    a1 = b1 = 0.0f;
    float a2 = 0.0f, b2 = 0.0f, a3 = 0.0f, b3 = 0.0f, a4 = 0.0f, s = 0.0f;
    xx = step(x, raw, s);
    for (int i = 0; i < n; ++i) a1 += raw[i] * x[i];
    const bool first = r.k == 0 && n >= 3 && a1 >= 0.0f && a1 < 0.0005f;
    std::vector<float> res(n);
    for (int i = 0; i < n; ++i) res[i] = xx[i] - s / tt - a1 * x[i];
    bool go_on = false;
    if (!(a1 > eps)) {
      go_on = first && trapped(res, std::sqrt(inner(res, res)));
      if (!go_on) {
        r.ifail = 1;
        r.x = x, r.xx = xx, r.y = y;
        return r;
      }
    }
    xx = res;
    b1 = std::sqrt(inner(xx, xx));
    if (!go_on && ((b1 < ratol && !(first && trapped(xx, b1))) || r.k > 5)) break;
    ++r.k;
    for (int i = 0; i < n; ++i) xx[i] = xx[i] / b1;
    ix1 = step(xx, raw, s);
    float p1 = 0.0f;
    for (int i = 0; i < n; ++i) a2 += raw[i] * xx[i], p1 += raw[i] * x[i];
    if (!(a2 < eps)) {
      for (int i = 0; i < n; ++i) ix1[i] = ix1[i] - s / tt - a2 * xx[i] - p1 * x[i];
      b2 = std::sqrt(inner(ix1, ix1));
      if (n <= 3 || m <= 2 || b2 < 1e-5f) {
        b2 = 0.0f;
      } else {
        for (int i = 0; i < n; ++i) ix1[i] = ix1[i] / b2;
        ix2 = step(ix1, raw, s);
        float p2 = 0.0f, p3 = 0.0f;
        for (int i = 0; i < n; ++i) a3 += raw[i] * ix1[i], p2 += raw[i] * x[i], p3 += raw[i] * xx[i];
        if (!(a3 < eps)) {
          for (int i = 0; i < n; ++i)
            ix2[i] = ix2[i] - (a3 * ix1[i] + s / tt + p2 * x[i] + p3 * xx[i]);
          b3 = std::sqrt(inner(ix2, ix2));
          if (n <= 4 || m <= 3 || b3 < 1e-5f) {
            b3 = 0.0f;
          } else {
            for (int i = 0; i < n; ++i) ix2[i] = ix2[i] / b3;
            y = xy(ix2);
            for (int j = 0; j < m; ++j) y[j] = y[j] / ctot[j];
            std::vector<float> ix3 = yx(y);
            for (int i = 0; i < n; ++i) a4 += ix2[i] * ix3[i];
          }
        }
      }
    }
    // Power iteration on the square of the tridiagonal matrix.
    auto t4 = [&](const float *u, float *o) {
      o[0] = a1 * u[0] + b1 * u[1];
      o[1] = b1 * u[0] + a2 * u[1] + b2 * u[2];
      o[2] = b2 * u[1] + a3 * u[2] + b3 * u[3];
      o[3] = b3 * u[2] + a4 * u[3];
    };
    auto length = [](const float *u) {
      return std::sqrt(((u[0] * u[0] + u[1] * u[1]) + u[2] * u[2]) + u[3] * u[3]);
    };
    float v[4] = {1.0f, 0.1f, 0.01f, 0.001f}, w[4];
    for (int l = 1; l <= 100; ++l) {
      t4(v, w);
      t4(w, v);
      const float rr = length(v);
      for (float &e : v) e = e / rr;
      if (l % 5 != 0) continue;
      const float sq = std::sqrt(rr);
      float d[4];
      for (int q = 0; q < 4; ++q) d[q] = v[q] - w[q] / sq;
      if (length(d) < 0.05f * ratol) break;
    }
    for (int i = 0; i < n; ++i) x[i] = v[0] * x[i] + v[1] * xx[i] + v[2] * ix1[i] + v[3] * ix2[i];
  }
  r.eig = a1;
  r.beta1 = b1;
  r.x = x, r.xx = xx, r.y = y;
  return r;
}

// Lays out a group given as lists of local attribute numbers, items and
// attributes their own global numbers, with the item and attribute weights
// (empty: all 1). Returns M.
int lay_out(const std::vector<std::vector<int>> &lists, const std::vector<float> &rrwt = {},
            const std::vector<float> &ccwt = {}) {
  int k = 1, m = 0, n = static_cast<int>(lists.size());
  for (int i = 1; i <= n; ++i) {
    dt::iirow(i) = i;
    dt::iaddr(i) = k;
    dt::rrwt(i) = rrwt.empty() ? 1.0f : rrwt[i - 1];
    for (int j : lists[i - 1]) dt::idat(k++) = j, m = j > m ? j : m;
    dt::idat(k++) = -1;
  }
  for (int j = 1; j <= m; ++j) dt::jjcol(j) = j, dt::ccwt(j) = ccwt.empty() ? 1.0f : ccwt[j - 1];
  dt::nsam = n, dt::ntot = m;
  return m;
}

std::string eigen_line(double e, int k) {
  char b[64];
  std::snprintf(b, sizeof b, " EIGENVALUE%6.3f  AT ITERATION%4d\n", e, k);
  return b;
}

TEST_F(ra_test, two_items_sharing_nothing) {
  int m = load({{1, 2}, {3}});
  dt::weight(args(), 2, m);
  float eig = -1.0f;
  dt::ra(args(), 2, m, eig);
  EXPECT_EQ(dt::switch_.ifail, 0);
  EXPECT_NEAR(eig, 1.0f, 1e-5f);
  EXPECT_EQ(listing(), " EIGENVALUE 1.000  AT ITERATION   0\n");
  EXPECT_LT(dt::x(1) * dt::x(2), 0.0f);
}

TEST_F(ra_test, identical_lists_fail_silently) {
  int m = load({{1, 2}, {2, 1}, {1, 2}});
  dt::weight(args(), 3, m);
  float eig = -1.0f;
  dt::ra(args(), 3, m, eig);
  EXPECT_EQ(dt::switch_.ifail, 1);
  EXPECT_EQ(eig, -1.0f);
  EXPECT_EQ(listing(), "");
}

// Groups whose score space runs out before the fourth step (few items or
// attributes) and groups that use the whole chain: the eigenvalue and the
// axis must be the group's own, not made from rounding noise. Where the
// chain spans the whole centred space (four items; or two or three
// attributes, one or two non-trivial axes), one restart gives the axis.
TEST_F(ra_test, eigenvalue_and_axis_match_an_independent_computation) {
  struct gcase {
    const char *what;
    std::initializer_list<std::initializer_list<int>> lists;
    int restarts;   // -1: not known in advance
  };
  const gcase cases[] = {
      {"four items, chain of three", {{1, 2}, {2, 3}, {3, 4}, {4, 5, 1}}, 1},
      {"four items, two blocks", {{1, 2, 3}, {1, 2}, {4, 5}, {3, 4, 5}}, 1},
      {"four items, a ring", {{1, 2}, {3, 4}, {3, 5}, {5, 2, 4}}, 1},
      {"four items, one distinct", {{1, 2, 3, 4}, {5, 6}, {1, 2, 5, 4}, {1, 2, 6, 4}}, 1},
      {"two attributes", {{1}, {1}, {2}, {1, 2}, {2}, {1}}, 1},
      {"three attributes", {{1}, {1, 2}, {2}, {2, 3}, {3}}, 1},
      // The third vector of these chains is rounding noise above 1e-5: only
      // the item and attribute counts end the chain in time.
      {"four items, noise after the third vector", {{2, 8}, {4, 8}, {1, 3, 5, 6, 8}, {5, 7}}, 1},
      {"three attributes, noise after the third vector",
       {{2, 3}, {2}, {1, 2}, {2, 3}, {2}, {2, 3}}, 1},
      {"a gradient of seven",
       {{1, 2}, {1, 2, 3}, {2, 3, 4}, {3, 4, 5}, {4, 5, 6}, {5, 6, 7}, {6, 7}}, -1},
      {"two communities with a link",
       {{1, 2, 3}, {1, 2}, {2, 3, 8}, {4, 5, 6}, {5, 6, 7}, {4, 7, 8}, {1, 5}}, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fio::close(dt::lst);
    std::remove(path);
    ASSERT_EQ(fio::open(dt::lst, path, fio::status_kw::new_, false, true), 0);
    int m = load(c.lists);
    int n = dt::nsam;
    dt::weight(args(), n, m);
    axis want = dense_axis(n, m);
    float eig = -1.0f;
    dt::ra(args(), n, m, eig);
    ASSERT_EQ(dt::switch_.ifail, 0);
    EXPECT_NEAR(eig, want.eig, 1e-4);
    // The axis: weighted mean 0, weighted length 1, parallel to the eigenvector.
    double mean = 0.0, len = 0.0, dot = 0.0, wl = 0.0;
    for (int i = 1; i <= n; ++i) {
      double r = static_cast<double>(dt::rtot(i)), xi = static_cast<double>(dt::x(i));
      double wi = want.score[i - 1];
      mean += r * xi, len += r * xi * xi, dot += r * xi * wi, wl += r * wi * wi;
    }
    EXPECT_NEAR(mean, 0.0, 1e-5);
    EXPECT_NEAR(len, 1.0, 1e-5);
    EXPECT_NEAR(std::fabs(dot) / std::sqrt(len * wl), 1.0, 1e-4);
    std::string got = listing();
    if (c.restarts >= 0)
      EXPECT_EQ(got, eigen_line(want.eig, c.restarts));
    else
      EXPECT_EQ(got.substr(0, 22), eigen_line(want.eig, 0).substr(0, 22));
    EXPECT_EQ(got.find("BEWARE"), std::string::npos) << got;
  }
}

// Every operation in the order the rules give it: the same bits as the
// reference, on weighted groups, a list with a repeated attribute, and groups
// that need a second restart or end their chain early.
TEST_F(ra_test, same_bits_as_the_rules) {
  struct bcase {
    const char *what;
    std::vector<std::vector<int>> lists;
    std::vector<float> rrwt, ccwt;   // empty: all 1
  };
  std::vector<bcase> cases = {
      {"a gradient of seven",
       {{1, 2}, {1, 2, 3}, {2, 3, 4}, {3, 4, 5}, {4, 5, 6}, {5, 6, 7}, {6, 7}}, {}, {}},
      {"weighted items and attributes",
       {{1, 2, 3}, {1, 2}, {2, 3, 8}, {4, 5, 6}, {5, 6, 7}, {4, 7, 8}, {1, 5}, {8, 3, 6}},
       {1.0f, 2.0f, 0.5f, 3.0f, 1.0f, 1.5f, 0.25f, 2.0f},
       {1.0f, 3.0f, 2.0f, 1.0f, 0.5f, 2.0f, 1.0f, 4.0f}},
      {"a repeated attribute", {{1, 1, 2}, {2, 3}, {3, 4, 4}, {4, 5}, {5, 1}, {2, 4}}, {}, {}},
      {"rare attributes", {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {6, 7}, {6, 8}, {6, 9}, {6, 10, 2},
                           {6, 1}, {1, 7}, {6, 11}}, {}, {}},
      {"noise after the third vector", {{2, 8}, {4, 8}, {1, 3, 5, 6, 8}, {5, 7}}, {}, {}},
      {"three attributes", {{2, 3}, {2}, {1, 2}, {2, 3}, {2}, {2, 3}}, {}, {}},
  };
  // A dense group, whose attributes hold many items each: the products run
  // along the attributes' columns.
  {
    bcase dense{"dense", {}, {}, {}};
    std::uint32_t r = 7;
    for (int i = 0; i < 60; ++i) {
      std::vector<int> l;
      const int len = 6 + i % 7;
      for (int k = 0; k < len; ++k) {
        r = r * 1664525u + 1013904223u;
        l.push_back(1 + static_cast<int>((r >> 8) % 10u));
      }
      dense.lists.push_back(l);
      dense.rrwt.push_back(0.5f + static_cast<float>(i % 5) / 4.0f);
    }
    for (int j = 0; j < 10; ++j) dense.ccwt.push_back(1.0f + static_cast<float>(j % 3) / 2.0f);
    cases.push_back(dense);
  }
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fio::close(dt::lst);
    std::remove(path);
    ASSERT_EQ(fio::open(dt::lst, path, fio::status_kw::new_, false, true), 0);
    const int n = static_cast<int>(c.lists.size()), m = lay_out(c.lists, c.rrwt, c.ccwt);
    dt::weight(args(), n, m);
    std::vector<float> rw(n), cw(m);
    for (int i = 1; i <= n; ++i) rw[i - 1] = dt::rowwgt(i);
    for (int j = 1; j <= m; ++j) cw[j - 1] = dt::colwgt(j);
    ref_axis want = ref_ra(c.lists, rw, cw, dt::lims.ratol);
    ASSERT_EQ(want.ifail, 0);
    float eig = -1.0f;
    dt::ra(args(), n, m, eig);
    ASSERT_EQ(dt::switch_.ifail, 0);
    EXPECT_EQ(eig, want.eig);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(dt::x(i), want.x[i - 1]) << i;
    EXPECT_EQ(listing(), eigen_line(static_cast<double>(want.eig), want.k));
  }
}

// Groups whose start vector 1.1, 2, ..., N lies almost wholly where the
// group's operator maps to nothing, so that the first pass finds next to no
// eigenvalue (at most 1e-5, or a residual below ratol) though the group has a
// real axis.
//
// Two kinds of item, in the order a pattern gives: kind P holds attributes 1
// to L, kind Q attributes 2 to L + 1. The one non-trivial axis contrasts the
// kinds, with eigenvalue 1 / L: an item of kind P, one of p such items among
// n, moves to kind P with probability (1 + (L - 1) p / n) / L (each of its L
// attributes by 1 / L, then to a P-item with the share of P-items among the
// attribute's holders: all of them for attribute 1, p / n for the others);
// with the same for Q the two probabilities of staying add up to 1 + 1 / L,
// and the trace of the two-kind chain less its trivial eigenvalue 1 leaves
// 1 / L. Every attribute lies in a fifth of the items or more, so all keep
// their full weight. The start vector is trapped where its mean is nearly the
// same on both kinds: P Q Q Q P (3.05 and 3), Q Q P P Q Q (3.525 and 3.5).
//
// Three kinds in turn, item i of kind i mod 3, like samples from three
// communities listed in turn: kind 1 holds attributes 1 to 9 and 24, kind 0
// attributes 10 to 14, 20 to 23 and 24, kind 2 attributes 15 to 23 and 24.
// Each list has 10 attributes; the kinds' chain stays in kind 1 with
// probability 9/10 + (1/3)/10 and moves to either other kind with (1/3)/10;
// kinds 0 and 2 stay with 5/10 + (4/2)/10 + (1/3)/10 and move to each other
// with (4/2)/10 + (1/3)/10. The contrast of kinds 0 and 2 has eigenvalue
// 0.5 (the difference of staying and moving between them), and the trace
// less 1 and 0.5 leaves 0.9 for the first axis, kind 1 against the others.
TEST_F(ra_test, a_trapped_start_vector_goes_on) {
  struct tcase {
    const char *what;
    std::vector<int> kinds;   // the kind of every item, in order
    std::vector<std::vector<int>> by_kind;
    bool fires;
    double eig;   // by hand; the listing is the rules' own when the check does not fire
    std::string lines;
  };
  const auto two_kinds = [](const char *pattern, int l) {
    std::vector<int> kinds;
    for (const char *c = pattern; *c; ++c) kinds.push_back(*c == 'P' ? 0 : 1);
    std::vector<std::vector<int>> by_kind(2);
    for (int j = 1; j <= l; ++j) by_kind[0].push_back(j), by_kind[1].push_back(j + 1);
    return std::make_pair(kinds, by_kind);
  };
  std::vector<tcase> cases;
  const auto add = [&](const char *what, const char *pattern, int l, bool fires,
                       std::string lines) {
    auto [kinds, by_kind] = two_kinds(pattern, l);
    cases.push_back({what, kinds, by_kind, fires, 1.0 / l, lines});
  };
  // Until the check, every group here that it fires on ended its first pass
  // at once: the first with "EIGENVALUE 0.000  AT ITERATION   0", the others
  // silently, with no axis.
  add("residual below the tolerance", "PQQQP", 6, true, eigen_line(1.0 / 6, 1));
  add("eigenvalue not above 1e-5", "QQPPQQ", 6, true, eigen_line(1.0 / 6, 1));
  add("an axis just worth 0.01", "QQPPQQ", 90, true, eigen_line(1.0 / 90, 1));
  // An axis below 0.01: the pass ends as it always did.
  add("no axis worth 0.01, eigenvalue not above 1e-5", "QQPPQQ", 120, false, "");
  add("no axis worth 0.01, residual below the tolerance", "PQQPPQ", 120, false,
      eigen_line(0.0, 0));
  {
    tcase three{"three kinds in turn", {}, {{}, {}, {}}, true, 0.9, eigen_line(0.9, 1)};
    for (int i = 1; i <= 999; ++i) three.kinds.push_back(i % 3);
    for (int j = 10; j <= 14; ++j) three.by_kind[0].push_back(j);
    for (int j = 1; j <= 9; ++j) three.by_kind[1].push_back(j);
    for (int j = 15; j <= 19; ++j) three.by_kind[2].push_back(j);
    for (int j = 20; j <= 23; ++j) three.by_kind[0].push_back(j), three.by_kind[2].push_back(j);
    for (auto &l : three.by_kind) l.push_back(24);
    cases.push_back(three);
  }
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fio::close(dt::lst);
    std::remove(path);
    ASSERT_EQ(fio::open(dt::lst, path, fio::status_kw::new_, false, true), 0);
    std::vector<std::vector<int>> lists;
    for (int kind : c.kinds) lists.push_back(c.by_kind[static_cast<std::size_t>(kind)]);
    const int n = static_cast<int>(lists.size()), m = lay_out(lists);
    dt::weight(args(), n, m);
    for (int j = 1; j <= m; ++j) ASSERT_EQ(dt::colwgt(j), 1.0f);
    std::vector<float> rw(n, 1.0f), cw(m, 1.0f);
    ref_axis want = ref_ra(lists, rw, cw, dt::lims.ratol);
    // The chain's vectors, which a pass that ends at once never reaches.
    for (int i = 1; i <= n; ++i) dt::ix1(i) = 7.0f, dt::ix2(i) = 8.0f, dt::ix3(i) = 9.0f;
    float eig = -1.0f;
    dt::ra(args(), n, m, eig);
    EXPECT_EQ(listing(), c.lines);
    if (!c.fires) {
      // Nothing changed: the vectors of the pass, bit for bit, as the rules
      // leave them, and the chain untouched.
      EXPECT_EQ(dt::switch_.ifail, want.ifail);
      EXPECT_EQ(eig, want.ifail ? -1.0f : want.eig);
      EXPECT_LT(eig, 0.0005f);
      for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(dt::x(i), want.x[static_cast<std::size_t>(i - 1)]) << i;
        EXPECT_EQ(dt::xx(i), want.xx[static_cast<std::size_t>(i - 1)]) << i;
        EXPECT_EQ(dt::ix1(i), 7.0f);
        EXPECT_EQ(dt::ix2(i), 8.0f);
        EXPECT_EQ(dt::ix3(i), 9.0f);
      }
      for (int j = 1; j <= m; ++j) EXPECT_EQ(dt::y(j), want.y[static_cast<std::size_t>(j - 1)]) << j;
      continue;
    }
    ASSERT_EQ(dt::switch_.ifail, 0);
    EXPECT_NEAR(eig, c.eig, 1e-5);
    EXPECT_EQ(want.ifail, 0);
    EXPECT_EQ(eig, want.eig);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(dt::x(i), want.x[static_cast<std::size_t>(i - 1)]) << i;
    if (n <= 10) {
      EXPECT_NEAR(eig, dense_axis(n, m).eig, 1e-5);
    }
    // The axis puts the kind of item 1 on one side and the others, all of
    // them, on the other (with three kinds, kind 1 alone: the first axis).
    const float side = dt::x(1);
    for (int i = 1; i <= n; ++i)
      EXPECT_EQ(dt::x(i) * side > 0.0f, c.kinds[static_cast<std::size_t>(i - 1)] == c.kinds[0])
          << i;
  }
}

TEST_F(ra_test, six_restarts_then_beware) {
  int m = load({{1, 2}, {2, 3}, {3, 4}, {4, 5, 1}, {2, 5}});
  dt::weight(args(), 5, m);
  axis want = dense_axis(5, m);
  dt::lims.ratol = 1e-12f;   // a residual that rounding never reaches
  float eig = -1.0f;
  dt::ra(args(), 5, m, eig);
  EXPECT_EQ(dt::switch_.ifail, 0);
  EXPECT_NEAR(eig, want.eig, 1e-4);
  EXPECT_EQ(listing(), eigen_line(want.eig, 6) +
                           " BEWARE   6 ITERATIONS, AND RESIDUAL IS STILL  0.000\n"
                           "  INSTEAD OF  0.000 (THE TOLERANCE)\n");
}

}  // namespace
