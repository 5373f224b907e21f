#include "dichotab/engine/spread.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "dichotab/base/run_state.h"

namespace dt {

void record_presences(int nsam, vec<std::int32_t> idat) {
  division_order &o = this_run().order;
  o.species.clear();
  o.at.assign(1, 0);
  int p = 1, top = 0;
  for (int i = 1; i <= nsam; ++i) {
    const std::size_t from = o.species.size();
    for (; idat(p) != -1; p += 2)
      if (idat(p + 1) >= 0) {
        o.species.push_back(idat(p));
        top = std::max(top, static_cast<int>(idat(p)));
      }
    ++p;
    std::sort(o.species.begin() + static_cast<std::ptrdiff_t>(from), o.species.end());
    o.species.erase(std::unique(o.species.begin() + static_cast<std::ptrdiff_t>(from), o.species.end()),
                    o.species.end());
    o.at.push_back(static_cast<int>(o.species.size()));
  }
  o.freq.assign(static_cast<std::size_t>(top) + 1, 0);
}

namespace {

// h to 12 significant digits, and 0 below 1e-10: the sums' rounding no longer
// tells apart groups that are equally heterogeneous (two groups of the same
// make, or of alike samples, whose inertia is 0), so that they tie.
double settled(double h) {
  if (std::fabs(h) < 1e-10) return 0.0;
  // A heterogeneity is at most the number of samples or species, below 1e4:
  // the scale is a power of ten from 1e7 to 1e21, exact in double.
  const int digits = 11 - static_cast<int>(std::floor(std::log10(std::fabs(h))));
  double scale = 1.0;
  for (int k = 0; k < digits && k < 22; ++k) scale *= 10.0;
  return std::round(h * scale) / scale;
}

}  // namespace

double spread(vec<std::int32_t> iirow, int n, bool whittaker) {
  if (n < 2) return 0.0;
  division_order &o = this_run().order;
  const std::int32_t *sp = o.species.data();
  int *const f = o.freq.data();
  auto each = [&](int i, auto g) {
    const int k = iirow(i);
    for (int p = o.at[static_cast<std::size_t>(k) - 1], e = o.at[static_cast<std::size_t>(k)]; p < e; ++p)
      g(sp[p]);
  };
  // Species counts in the group, the number present and the cells filled.
  long long cells = 0;
  int present = 0;
  for (int i = 1; i <= n; ++i)
    each(i, [&](std::int32_t s) {
      if (f[s]++ == 0) ++present;
      ++cells;
    });
  double h = 0.0;
  if (whittaker) {
    h = static_cast<double>(present) * n / static_cast<double>(cells) - 1.0;
  } else {
    // With p the table over its total, r and c its margins, the sum over the
    // cells of (p - rc)^2 / rc is the sum over the filled cells of 1 / (row
    // count x column count), minus 1.
    for (int i = 1; i <= n; ++i) {
      const int k = iirow(i);
      const double row = o.at[static_cast<std::size_t>(k)] - o.at[static_cast<std::size_t>(k) - 1];
      each(i, [&](std::int32_t s) { h += 1.0 / (row * f[s]); });
    }
    h -= 1.0;
  }
  for (int i = 1; i <= n; ++i) each(i, [&](std::int32_t s) { f[s] = 0; });
  return settled(h);
}

}  // namespace dt
