// The list-by-list sums against the loops of their definition, to the bit:
// lists of every length (none, one, ragged, long) with terms that include -0,
// infinities, NaN, tiny and huge values.
#include "dichotab/engine/gather.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

struct rng {
  std::uint32_t s;
  // The state wraps modulo 2^32, as unsigned arithmetic does, so a seed gives the same draws
  // everywhere. The low eight bits, which repeat with short periods in such a generator, are
  // dropped before the remainder. n must be positive.
  int below(int n) {
    s = s * 1664525u + 1013904223u;
    return static_cast<int>((s >> 8) % static_cast<std::uint32_t>(n));
  }
};

// Comparing bits tells -0 from +0 and lets a NaN match itself; == on floats does neither.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// Six draws in forty give a special value: two terms of 3e38 overflow to infinity, and infinities
// of opposite sign sum to NaN. The others are sevenths from -1000/7 to 1000/7, mostly inexact, so
// a changed order of additions can show in the last bit.
float term_value(rng &r) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  switch (r.below(40)) {
    case 0: return -0.0f;
    case 1: return inf;
    case 2: return -inf;
    case 3: return std::numeric_limits<float>::quiet_NaN();
    case 4: return 1e-41f;   // subnormal
    case 5: return 3e38f;
    default: return static_cast<float>(r.below(2001) - 1000) / 7.0f;
  }
}

TEST(gather, sums_have_the_bits_of_the_loops) {
  for (int n : {0, 1, 7, 8, 9, 31, 200}) {
    SCOPED_TRACE(n);
    rng r{static_cast<std::uint32_t>(n + 1)};
    // Item lists in one table; a run of -0 terms alone in some lists (their
    // sum is +0 both ways).
    const int nt = 40;
    std::vector<float> t(nt), w(static_cast<std::size_t>(n) + 1);
    for (float &v : t) v = term_value(r);
    // Set after the random fill, so that the lists of items 0, 9, 18 and so on, which hold only
    // index 7, sum -0 terms.
    t[7] = -0.0f;
    std::vector<std::int32_t> base, at(static_cast<std::size_t>(n) + 1),
        len(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
      at[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(base.size());
      const int l = r.below(5) == 0 ? 0 : r.below(4) == 0 ? 20 + r.below(9) : r.below(6);
      for (int k = 0; k < l; ++k) base.push_back(i % 9 == 0 ? 7 : r.below(nt));
      len[static_cast<std::size_t>(i)] = l;
      w[static_cast<std::size_t>(i)] = 0.25f + static_cast<float>(r.below(9));
    }
    // Keeps base non-empty even when n is 0; no list reaches this entry.
    base.push_back(0);
    // The same entries turned into columns over nt attributes.
    std::vector<std::int32_t> s(nt + 1, 0);
    std::vector<std::uint16_t> col;
    for (int j = 0; j < nt; ++j) {
      s[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(col.size());
      const int l = j % 5 == 0 ? 0 : r.below(3) == 0 ? 12 + r.below(20) : r.below(4);
      for (int k = 0; k < l; ++k) col.push_back(static_cast<std::uint16_t>(r.below(nt)));
    }
    // Closes the last column: column j runs from s[j] up to but not including s[j + 1], and the
    // two are equal when it is empty.
    s[nt] = static_cast<std::int32_t>(col.size());
    std::vector<float> tn(nt), cw(nt), ct(nt);
    for (int j = 0; j < nt; ++j) {
      tn[static_cast<std::size_t>(j)] = term_value(r);
      cw[static_cast<std::size_t>(j)] = 0.5f + static_cast<float>(r.below(5));
      // Every seventh total is 0, so the average becomes infinite, or NaN when the sum is 0 too,
      // as in the empty column 0.
      ct[static_cast<std::size_t>(j)] = j % 7 == 0 ? 0.0f : 1.0f + static_cast<float>(r.below(50));
    }
    std::vector<float> rows(static_cast<std::size_t>(n) + 1, 5.0f), c1(nt + 1, 5.0f),
        y(nt + 1, 5.0f), tm(nt + 1, 5.0f), op(nt + 1, 5.0f), on(nt + 1, 5.0f);
    dt::gather::row_sums(t.data(), base.data(), at.data(), len.data(), n, w.data(), rows.data());
    dt::gather::column_sums(t.data(), col.data(), s.data(), nt, c1.data());
    dt::gather::column_step(t.data(), col.data(), s.data(), nt, cw.data(), ct.data(), y.data(),
                            tm.data());
    dt::gather::column_sums2(t.data(), tn.data(), col.data(), s.data(), nt, op.data(), on.data());
    for (int i = 0; i < n; ++i) {
      const auto u = static_cast<std::size_t>(i);
      float sum = 0.0f;
      for (int k = 0; k < len[u]; ++k) sum += t[static_cast<std::size_t>(base[static_cast<std::size_t>(at[u] + k)])];
      EXPECT_EQ(bits(rows[u]), bits(w[u] * sum)) << i;
    }
    for (int j = 0; j < nt; ++j) {
      const auto u = static_cast<std::size_t>(j);
      float c = 0.0f, p = 0.0f, q = 0.0f;
      for (int k = s[u]; k < s[u + 1]; ++k) {
        const std::size_t i = col[static_cast<std::size_t>(k)];
        c += t[i];
        p += t[i];
        // Subtracting from +0 leaves +0 for an empty column; negating a finished sum would give
        // -0.
        q -= tn[i];
      }
      // The product is rounded before the division; cw * (c / ct) could differ in the last bit.
      const float avg = (cw[u] * c) / ct[u];
      EXPECT_EQ(bits(c1[u]), bits(c)) << j;
      EXPECT_EQ(bits(y[u]), bits(avg)) << j;
      EXPECT_EQ(bits(tm[u]), bits(cw[u] * avg)) << j;
      EXPECT_EQ(bits(op[u]), bits(p)) << j;
      EXPECT_EQ(bits(on[u]), bits(q)) << j;
    }
    // One beyond the last is left alone.
    EXPECT_EQ(rows[static_cast<std::size_t>(n)], 5.0f);
    for (const auto *v : {&c1, &y, &tm, &op, &on}) EXPECT_EQ((*v)[nt], 5.0f);
  }
}

}  // namespace
