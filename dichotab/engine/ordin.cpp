#include "dichotab/engine/ordin.h"

#include <cmath>

#include "dichotab/driver/put.h"
#include "dichotab/output/export.h"

namespace dt {

namespace {

// Weighted inner product over items, with the row totals as weights.
float dot(const class_args &a, int n, vec<float> u, vec<float> v) {
  float s = 0.0f;
  for (int i = 1; i <= n; ++i) s += a.rtot(i) * u(i) * v(i);
  return s;
}

// y := xymult(v), then each attribute's entry divided by its column total.
void average(const class_args &a, int n, int m, vec<float> v) {
  xymult(a, n, m, v, a.y);
  for (int j = 1; j <= m; ++j) a.y(j) = a.y(j) / a.ctot(j);
}

}  // namespace

void weight(const class_args &a, int n, int m) {
  if (lims.rarfrq < 1e-10f) lims.rarfrq = 1e-10f;
  for (int j = 1; j <= m; ++j) a.colwgt(j) = 1.0f;
  float sum = 0.0f;
  for (int i = 1; i <= n; ++i) {
    a.rowwgt(i) = a.rrwt(a.iirow(i));
    a.x(i) = 1.0f;
    sum += a.rowwgt(i);
  }
  xymult(a, n, m, a.x, a.y);
  for (int j = 1; j <= m; ++j) {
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

void yxmult(const class_args &a, int n, int, vec<float> yin, vec<float> xout) {
  for (int i = 1; i <= n; ++i) {
    float s = 0.0f;
    for (int k = a.iaddr(a.iirow(i)); a.dat(k) != -1; ++k) {
      int j = a.dat(k);
      s += a.colwgt(j) * yin(j);
    }
    xout(i) = a.rowwgt(i) * s;
  }
}

void xmaxmi(vec<float> x, int n, float &xmax, float &xmin) {
  xmax = -1e10f;
  xmin = 1e10f;
  for (int i = 1; i <= n; ++i) {
    if (x(i) > xmax) xmax = x(i);
    if (x(i) < xmin) xmin = x(i);
  }
}

// Four Lanczos steps with full re-orthogonalisation, restarted from the
// eigenvector of the small tridiagonal matrix until the residual is below
// ratol or six restarts are made. A group's centred space holds at most
// min(n - 1, m) chain vectors: the chain ends where it runs out, rather than
// normalising rounding noise into the next vector.
void ra(const class_args &a, int n, int m, float &eig) {
  const float eps = 1e-5f;
  vec<float> x = a.x, xx = a.xx, ix1 = a.ix1, ix2 = a.ix2, ix3 = a.ix3, y = a.y;
  vec<float> rtot = a.rtot, ctot = a.ctot;
  switch_.ifail = 0;
  for (int i = 1; i <= n; ++i) xx(i) = 1.0f;
  for (int j = 1; j <= m; ++j) y(j) = 1.0f;
  xymult(a, n, m, xx, ctot);
  yxmult(a, n, m, y, rtot);
  float total = 0.0f;
  for (int j = 1; j <= m; ++j) total += ctot(j);
  for (int i = 1; i <= n; ++i) x(i) = static_cast<float>(i);
  x(1) = 1.1f;
  int k = 0;
  float a1, b1;
  for (;;) {
    // Centre and normalise the trial vector.
    float mean = 0.0f;
    for (int i = 1; i <= n; ++i) mean += rtot(i) * x(i);
    mean = mean / total;
    for (int i = 1; i <= n; ++i) x(i) = x(i) - mean;
    float len = std::sqrt(dot(a, n, x, x));
    for (int i = 1; i <= n; ++i) x(i) = x(i) / len;
    a1 = 0.0f, b1 = 0.0f;
    float a2 = 0.0f, b2 = 0.0f, a3 = 0.0f, b3 = 0.0f, a4 = 0.0f;
    float s = 0.0f, p1 = 0.0f, p2 = 0.0f, p3 = 0.0f;

    // First step: the Rayleigh quotient and the residual.
    average(a, n, m, x);
    yxmult(a, n, m, y, xx);
    for (int i = 1; i <= n; ++i) {
      float t = xx(i);
      xx(i) = t / rtot(i);
      s += t;
      a1 += t * x(i);
    }
    if (!(a1 > eps)) {
      switch_.ifail = 1;
      return;
    }
    for (int i = 1; i <= n; ++i) xx(i) = xx(i) - s / total - a1 * x(i);
    b1 = std::sqrt(dot(a, n, xx, xx));
    if (b1 < lims.ratol) break;
    if (k > 5) break;
    ++k;
    for (int i = 1; i <= n; ++i) xx(i) = xx(i) / b1;

    // Second to fourth steps; each may end the chain early.
    [&] {
      average(a, n, m, xx);
      yxmult(a, n, m, y, ix1);
      s = 0.0f;
      for (int i = 1; i <= n; ++i) {
        float t = ix1(i);
        ix1(i) = t / rtot(i);
        s += t;
        a2 += t * xx(i);
        p1 += t * x(i);
      }
      if (a2 < eps) return;
      for (int i = 1; i <= n; ++i) ix1(i) = ix1(i) - s / total - a2 * xx(i) - p1 * x(i);
      b2 = std::sqrt(dot(a, n, ix1, ix1));
      if (n <= 3 || m <= 2 || b2 < 1e-5f) {
        b2 = 0.0f;
        return;
      }
      for (int i = 1; i <= n; ++i) ix1(i) = ix1(i) / b2;

      average(a, n, m, ix1);
      yxmult(a, n, m, y, ix2);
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
      for (int i = 1; i <= n; ++i)
        ix2(i) = ix2(i) - (a3 * ix1(i) + s / total + p2 * x(i) + p3 * xx(i));
      b3 = std::sqrt(dot(a, n, ix2, ix2));
      if (n <= 4 || m <= 3 || b3 < 1e-5f) {
        b3 = 0.0f;
        return;
      }
      for (int i = 1; i <= n; ++i) ix2(i) = ix2(i) / b3;

      average(a, n, m, ix2);
      yxmult(a, n, m, y, ix3);
      for (int i = 1; i <= n; ++i) a4 += ix2(i) * ix3(i);
    }();

    // Eigenvector of the tridiagonal matrix by power iteration on its square.
    float v[5] = {0.0f, 1.0f, 0.1f, 0.01f, 0.001f}, w[5] = {};
    const float tol = 0.05f * lims.ratol;
    auto times = [&](const float *u, float *r) {
      r[1] = a1 * u[1] + b1 * u[2];
      r[2] = b1 * u[1] + a2 * u[2] + b2 * u[3];
      r[3] = b2 * u[2] + a3 * u[3] + b3 * u[4];
      r[4] = b3 * u[3] + a4 * u[4];
    };
    for (int l = 1; l <= 100; ++l) {
      times(v, w);
      times(w, v);
      float r = std::sqrt(((v[1] * v[1] + v[2] * v[2]) + v[3] * v[3]) + v[4] * v[4]);
      for (int q = 1; q <= 4; ++q) v[q] = v[q] / r;
      if (l % 5 == 0) {
        float sr = std::sqrt(r), d[5];
        for (int q = 1; q <= 4; ++q) d[q] = v[q] - w[q] / sr;
        if (std::sqrt(((d[1] * d[1] + d[2] * d[2]) + d[3] * d[3]) + d[4] * d[4]) < tol) break;
      }
    }
    for (int i = 1; i <= n; ++i) x(i) = v[1] * x(i) + v[2] * xx(i) + v[3] * ix1(i) + v[4] * ix2(i);
  }
  exp::note_eigen(a1, k);
  fio::out(lst, "(1X,'EIGENVALUE',F6.3,'  AT ITERATION',I4)") << a1 << k;
  if (b1 > lims.ratol)
    fio::out(lst, "(1X,'BEWARE',I4,' ITERATIONS, AND RESIDUAL IS STILL ',F6.3,/,"
                "'  INSTEAD OF ',F6.3,' (THE TOLERANCE)')")
        << k << b1 << lims.ratol;
  eig = a1;
}

}  // namespace dt
