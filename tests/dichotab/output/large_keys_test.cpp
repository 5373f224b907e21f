// The orders of a large run, whose item and species numbers pass the 10000 that
// the classic keys leave them, and whose data array passes what 32 bits of
// ranking key hold: each order must be the one its criteria define, computed
// here by a plain comparison sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "dichotab/base/run_state.h"
#include "dichotab/engine/class_.h"
#include "dichotab/engine/refine.h"
#include "dichotab/output/order.h"

namespace {

using dt::view;

std::uint64_t state = 0x2545F4914F6CDD1Dull;
std::uint32_t draw(std::uint32_t n) {   // xorshift64, 0 .. n - 1
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return static_cast<std::uint32_t>(state >> 32) % n;
}

constexpr int n = 30000;   // items and species, three times past the classic keys
const dt::limits big{.MMAX = n, .maxspe = n, .maxdat = 2 * 700000, .large = true};

TEST(large_keys, clord_orders_by_completed_code_then_item) {
  dt::run_scope scope(big);
  dt::run_tables &t = dt::this_run().t;
  const int maxlev = 15;
  std::vector<std::tuple<std::int64_t, int>> want;
  for (int j = 1; j <= n; ++j) {
    // Codes of every depth, code 0 (never classified) among them.
    const int depth = static_cast<int>(draw(maxlev + 1));
    const std::int32_t code = draw(50) == 0 ? 0 : (1 << depth) + static_cast<std::int32_t>(draw(1u << depth));
    t.jnam(j) = code;
    std::int64_t b = code;
    if (b != 0)
      while (b < (std::int64_t{1} << (maxlev + 2))) b *= 2;
    want.emplace_back(b, j);
  }
  std::sort(want.begin(), want.end());
  dt::clord(n, maxlev, view(t.jnam), view(t.iy));
  for (int p = 1; p <= n; ++p) ASSERT_EQ(t.iy(p), std::get<1>(want[static_cast<std::size_t>(p - 1)])) << p;
}

TEST(large_keys, tabsel_ranks_by_total_then_number_and_keeps_the_order) {
  dt::run_scope scope(big);
  dt::run_tables &t = dt::this_run().t;
  const int half = big.halfdat();
  // A species order (a shuffle) and totals up to the half array, many equal.
  for (int q = 1; q <= n; ++q) t.iy(q) = q;
  for (int q = n; q > 1; --q) std::swap(t.iy(q), t.iy(static_cast<int>(draw(static_cast<std::uint32_t>(q))) + 1));
  std::vector<int> order(static_cast<std::size_t>(n)), tot(static_cast<std::size_t>(n) + 1);
  for (int s = 1; s <= n; ++s) t.iirow(s) = tot[static_cast<std::size_t>(s)] =
      draw(4) == 0 ? half : static_cast<int>(draw(1000));
  for (int q = 1; q <= n; ++q) order[static_cast<std::size_t>(q - 1)] = t.iy(q);
  const int maxtab = 1000;
  std::vector<int> rank(order);
  std::sort(rank.begin(), rank.end(), [&](int a, int b) {
    return std::tie(tot[static_cast<std::size_t>(b)], a) < std::tie(tot[static_cast<std::size_t>(a)], b);
  });
  std::vector<bool> tab(static_cast<std::size_t>(n) + 1);
  for (int p = 0; p < maxtab; ++p) tab[static_cast<std::size_t>(rank[static_cast<std::size_t>(p)])] = true;
  std::vector<int> want;
  for (const int s : order)
    if (tab[static_cast<std::size_t>(s)]) want.push_back(s);
  for (const int s : order)
    if (!tab[static_cast<std::size_t>(s)]) want.push_back(s);
  EXPECT_EQ(dt::tabsel(n, maxtab, view(t.iy), view(t.iirow), view(t.indpot), view(t.izone)), maxtab);
  for (int q = 1; q <= n; ++q) ASSERT_EQ(t.iy(q), want[static_cast<std::size_t>(q - 1)]) << q;
}

// With no indicator wanted, topind leaves the whole ranking in indord: by
// step of 0.002 from the highest, and by attribute within a step. A value
// beyond 8.19 sends it to the sort, here with attribute numbers past 10000.
TEST(large_keys, the_indicator_ranking_of_many_attributes) {
  dt::run_scope scope(big);
  dt::this_run().b.lims.indmin = 0.1f;   // as a run sets it
  dt::run_tables &t = dt::this_run().t;
  const int m = 25000;
  int nitem = 1, nattr = m, lendat = big.maxdat, maxind = 0, ldtab = 20, ldsgn = 11, iordf = 0;
  const dt::class_args a = dt::sample_args(nitem, nattr, lendat, maxind, ldtab, ldsgn, iordf);
  std::vector<float> v(static_cast<std::size_t>(m));
  for (float &x : v) x = static_cast<float>(draw(20001)) / 10000.0f - 1.0f;
  v[12345] = 9.0f;
  std::vector<std::tuple<std::int64_t, int>> want;
  for (int j = 1; j <= m; ++j) {
    const float w = std::fabs(500.0f * v[static_cast<std::size_t>(j - 1)]);
    want.emplace_back(-static_cast<std::int64_t>(w), j);
  }
  std::sort(want.begin(), want.end());
  int nind = -1;
  dt::topind(a, m, {v.data()}, nind);
  EXPECT_EQ(nind, 0);
  for (int l = 1; l <= m; ++l) ASSERT_EQ(t.indord(l), std::get<1>(want[static_cast<std::size_t>(l - 1)])) << l;
}

}  // namespace
