// The eight-lane sums against the list-by-list ones: the same bits for every
// sum, on lists of every length (none, fewer than a lane group, ragged) with
// terms that test the +0 of an ended lane (-0, infinities, NaN, tiny and huge
// values); and whole ordinations and refinements of generated groups, sparse
// and dense, run both ways from the same index, to every bit of what they
// leave and the listing lines they write.
#include "dichotab/engine/gather.h"

#include <gtest/gtest.h>

#include "dichotab/engine/ordin.h"
#include "dichotab/engine/refine.h"
#include "tests/dichotab/engine/group_fixture.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace dt {
using namespace tables;   // the tests reach the run tables by name
}

namespace {

struct rng {
  std::uint32_t s;
  int below(int n) {
    s = s * 1664525u + 1013904223u;
    return static_cast<int>((s >> 8) % static_cast<std::uint32_t>(n));
  }
};

std::vector<std::uint32_t> bits(const float *p, int n) {
  std::vector<std::uint32_t> b(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) b[static_cast<std::size_t>(i)] = std::bit_cast<std::uint32_t>(p[i]);
  return b;
}

// Runs f once each way; the eight-lane way only where the processor has it.
template <class F> void both_ways(F f) {
  const bool had = dt::gather::wide;
  dt::gather::wide = false;
  f(false);
  dt::gather::wide = had;
  if (had) f(true);
}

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

TEST(gather, row_and_column_sums_have_the_bits_of_the_single_sums) {
  for (int n : {0, 1, 7, 8, 9, 31, 200}) {
    SCOPED_TRACE(n);
    rng r{static_cast<std::uint32_t>(n + 1)};
    // Item lists in one table; a run of -0 terms alone in some lists (their
    // sum is +0 both ways).
    const int nt = 40;
    std::vector<float> t(nt), w(static_cast<std::size_t>(n) + 1);
    for (float &v : t) v = term_value(r);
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
    base.push_back(0);
    // The same entries turned into columns over nt attributes.
    std::vector<std::int32_t> s(nt + 1, 0);
    std::vector<std::uint16_t> col;
    for (int j = 0; j < nt; ++j) {
      s[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(col.size());
      const int l = j % 5 == 0 ? 0 : r.below(3) == 0 ? 12 + r.below(20) : r.below(4);
      for (int k = 0; k < l; ++k) col.push_back(static_cast<std::uint16_t>(r.below(nt)));
    }
    s[nt] = static_cast<std::int32_t>(col.size());
    col.push_back(0);
    std::vector<float> tn(nt), cw(nt), ct(nt);
    for (int j = 0; j < nt; ++j) {
      tn[static_cast<std::size_t>(j)] = term_value(r);
      cw[static_cast<std::size_t>(j)] = 0.5f + static_cast<float>(r.below(5));
      ct[static_cast<std::size_t>(j)] = j % 7 == 0 ? 0.0f : 1.0f + static_cast<float>(r.below(50));
    }
    std::vector<std::vector<std::uint32_t>> got[2];
    both_ways([&](bool wide) {
      std::vector<float> rows(static_cast<std::size_t>(n) + 1, 5.0f), c1(nt + 1, 5.0f),
          c2(nt + 1, 5.0f), y(nt + 1, 5.0f), tm(nt + 1, 5.0f), op(nt + 1, 5.0f),
          on(nt + 1, 5.0f);
      dt::gather::row_sums(t.data(), base.data(), at.data(), len.data(), n, w.data(), rows.data());
      dt::gather::column_sums(t.data(), col.data(), s.data(), nt, c1.data());
      dt::gather::column_step(t.data(), col.data(), s.data(), nt, cw.data(), ct.data(), y.data(),
                              tm.data());
      dt::gather::column_sums2(t.data(), tn.data(), col.data(), s.data(), nt, op.data(),
                               on.data());
      // One beyond the last is left alone.
      got[wide] = {bits(rows.data(), n + 1), bits(c1.data(), nt + 1), bits(y.data(), nt + 1),
                   bits(tm.data(), nt + 1),  bits(op.data(), nt + 1), bits(on.data(), nt + 1)};
    });
    // The list-by-list way is the loop of the definition.
    for (int i = 0; i < n; ++i) {
      float sum = 0.0f;
      for (int k = 0; k < len[static_cast<std::size_t>(i)]; ++k)
        sum += t[static_cast<std::size_t>(base[static_cast<std::size_t>(at[static_cast<std::size_t>(i)] + k)])];
      EXPECT_EQ(got[0][0][static_cast<std::size_t>(i)],
                std::bit_cast<std::uint32_t>(w[static_cast<std::size_t>(i)] * sum));
    }
    EXPECT_EQ(got[0][0][static_cast<std::size_t>(n)], std::bit_cast<std::uint32_t>(5.0f));
    if (!dt::gather::wide) GTEST_SKIP() << "no eight-lane gathers on this processor";
    for (std::size_t v = 0; v < got[0].size(); ++v) EXPECT_EQ(got[1][v], got[0][v]) << v;
  }
}

class ordination_ways : public ::testing::Test {
 protected:
  std::string name = dt::testing::temp_path("listing");
  void TearDown() override {
    fio::close(dt::lst);
    std::remove(name.c_str());
  }
};

// Lays out n items of attributes 1..m as recode leaves a group: lists ended
// by -1, the index's starts and lengths, a new serial. Lists of 1 to maxlen
// entries with repeats (some empty with empties: scores then turn NaN, whose
// bits too must agree); item and attribute weights vary.
int recoded_group(int n, int m, int maxlen, bool empties, rng &r) {
  int p = 1, top = 0;
  ++dt::index_serial;
  for (int i = 1; i <= n; ++i) {
    dt::iirow(i) = i;
    dt::iaddr(i) = p;
    dt::rrwt(i) = 0.5f + static_cast<float>(r.below(8)) / 4.0f;
    const int len = empties && r.below(9) == 0 ? 0 : 1 + r.below(maxlen);
    dt::index_at[i - 1] = p - 1;
    dt::index_len[i - 1] = len;
    for (int k = 0; k < len; ++k) {
      const int j = 1 + r.below(m);
      dt::idat(p++) = j;
      if (j > top) top = j;
    }
    dt::idat(p++) = -1;
  }
  for (int j = 1; j <= top; ++j) {
    dt::jjcol(j) = j;
    dt::ccwt(j) = 1.0f + static_cast<float>(r.below(4)) / 2.0f;
  }
  dt::nsam = n;
  dt::ntot = top;
  return top;
}

struct result {
  std::vector<std::vector<std::uint32_t>> v;
  std::string listing;
};

// Sparse groups (about one entry an attribute), dense ones, tiny ones, and
// one beyond the size the index turns round.
TEST_F(ordination_ways, ra_polish_and_side_sums_agree_to_the_bit) {
  struct gcase { int n, m, maxlen; bool empties; std::uint32_t seed; };
  const gcase cases[] = {{5, 8, 3, false, 1},      {40, 30, 6, false, 2},
                         {300, 900, 4, false, 3},  {2000, 400, 12, false, 4},
                         {9, 3, 2, false, 5},      {1200, 6000, 14, false, 6},
                         {9000, 3000, 16, false, 7}, {200, 150, 5, true, 8}};
  const char *only = getenv("ONLY");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.seed);
    if (only && atoi(only) != (int)c.seed) continue;
    result got[2];
    both_ways([&](bool wide) {
      dt::testing::standard();
      std::remove(name.c_str());
      ASSERT_EQ(fio::open(dt::lst, name.c_str(), fio::status_kw::new_, false, true), 0);
      rng r{c.seed};
      const int n = c.n, m = recoded_group(n, c.m, c.maxlen, c.empties, r);
      const dt::class_args a = dt::testing::group_args();
      dt::weight(a, n, m, true);
      float eig = -1.0f;
      dt::ra(a, n, m, eig, true);
      result &g = got[wide];
      g.v.push_back({static_cast<std::uint32_t>(dt::switch_.ifail), std::bit_cast<std::uint32_t>(eig)});
      g.v.push_back(bits(a.x.p, n));
      g.v.push_back(bits(a.rtot.p, n));
      g.v.push_back(bits(a.ctot.p, m));
      for (int pass = 1; pass <= 2; ++pass) {
        dt::polish(a, n, m, true);
        g.v.push_back(bits(a.x.p, n));
        g.v.push_back(bits(a.y.p, m));
        g.v.push_back(bits(a.colwgt.p, m));
        g.v.push_back(bits(a.xx.p, n));
      }
      float p = 0.0f, q = 0.0f;
      dt::indsco(a, n, m, a.x, p, q, -0.25f, 0.5f, a.y, a.yy, true);
      g.v.push_back({std::bit_cast<std::uint32_t>(p), std::bit_cast<std::uint32_t>(q)});
      g.v.push_back(bits(a.y.p, m));
      g.v.push_back(bits(a.yy.p, m));
      fio::close(dt::lst);
      g.listing = dt::testing::slurp(name.c_str());
    });
    // ra combines its chain vectors with the weights of the small
    // eigenproblem, 0 for those a short chain left unset: NaN left there by
    // the last case would spoil the axes of later tests in this program.
    for (int i = 1; i <= c.n; ++i) dt::ix1(i) = dt::ix2(i) = 0.0f;
    if (!dt::gather::wide) GTEST_SKIP() << "no eight-lane gathers on this processor";
    if (!c.empties) {
      EXPECT_NE(got[0].listing, "");
    }
    EXPECT_EQ(got[1].listing, got[0].listing);
    ASSERT_EQ(got[1].v.size(), got[0].v.size());
    for (std::size_t k = 0; k < got[0].v.size(); ++k) EXPECT_EQ(got[1].v[k], got[0].v[k]) << k;
  }
}

}  // namespace
