// The group index of a pass: kept up division by division, it must give what
// the codes alone give (the same items in the same order, the same attribute
// numbering, the same closeness to the bit, the same next group, the same
// level lines and final codes), over hierarchies deep enough to reuse the
// rows of the index, with failed divisions, empty children and empty lists.
// The reference reads the codes: it finds a group's items and the next group
// by a scan over all items, and builds the index afresh from the codes before
// every division.
#include "dichotab/engine/codes.h"

#include <gtest/gtest.h>

#include "tests/dichotab/engine_fixture.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace dt {
using namespace tables;   // the tests reach the run tables by name
}

namespace dt {
namespace {

testing::engine_counts eng;

struct rng {
  std::uint32_t s;
  int below(int n) {
    s = s * 1664525u + 1013904223u;
    return static_cast<int>((s >> 8) % static_cast<std::uint32_t>(n));
  }
};

// nitem items of 0 to 7 attributes out of nattr (repeats allowed; about one
// list in eight empty). Attributes above nattr / 2 are higher levels of the
// species below, some barred (negative representative).
std::vector<std::vector<int>> make_data(int nitem, int nattr, rng &r) {
  std::vector<std::vector<int>> ls(nitem + 1);
  int p = 1;
  for (int i = 1; i <= nitem; ++i) {
    iaddr(i) = p;
    const int len = r.below(8) == 0 ? 0 : 1 + r.below(7);
    for (int k = 0; k < len; ++k) ls[i].push_back(1 + r.below(nattr));
    for (int t : ls[i]) idat(p++) = t;
    idat(p++) = -1;
    rrwt(i) = 0.5f + static_cast<float>(r.below(100)) / 64.0f;
  }
  const int half = nattr / 2;
  for (int t = 1; t <= nattr; ++t) {
    const int s = t <= half ? t : t - half;
    indpot(t) = r.below(5) == 0 ? -s : s;
    ccwt(t) = 1.0f + static_cast<float>(r.below(9)) / 8.0f;
  }
  eng.nitem = nitem;
  eng.nattr = nattr;
  return ls;
}

// What a pass shows of its bookkeeping.
struct trace {
  std::vector<std::int64_t> events;   // per division: g, n, items, m, attributes, next g, level
  std::vector<std::uint32_t> close;   // bits of every closeness
  std::vector<int> codes;             // final codes
  std::string listing;
};

// The items whose code is g, in increasing item number.
std::vector<int> items_by_code(int g) {
  std::vector<int> v;
  for (int k = 1; k <= eng.nitem; ++k)
    if (iclass(k) == g) v.push_back(k);
  return v;
}

// The smallest open code (finished items carry ifinal on top of theirs).
int next_by_code() {
  int g = iarbs.ifinal;
  for (int k = 1; k <= eng.nitem; ++k) g = std::min(g, iclass(k));
  return g;
}

// One pass over the data with sides and failures drawn from r: the division
// loop of class_ with the ordination replaced by the draw. Checks every
// extraction against the item lists themselves. kept: the index kept up by
// the pass, as class_ keeps it; otherwise the reference.
trace pass(const std::vector<std::vector<int>> &ls, int maxlev, bool kept, rng r) {
  const class_args a = eng.args();
  iarbs.maxlev = maxlev;
  iarbs.ifinal = 1 << (maxlev + 2);
  switch_.iend = 0;
  switch_.ifail = 0;
  for (int i = 1; i <= eng.nitem; ++i) iclass(i) = ls[i].empty() ? iarbs.ifinal : 1;
  if (kept) start_index(a);
  testing::listing out(kept ? "indexed" : "codes");
  trace t;
  int g = 1, lev = 1;
  while (true) {
    int n = 0, m = 0;
    std::vector<int> by_code;
    if (!kept) {
      start_index(a);
      by_code = items_by_code(g);
    }
    recode(a, n, m, g);
    if (!kept) {
      EXPECT_EQ(std::vector<int>(&iirow(1), &iirow(1) + n), by_code) << "group " << g;
    }
    t.events.push_back(g);
    t.events.push_back(n);
    std::vector<int> want;
    for (int i = 1; i <= n; ++i) {
      t.events.push_back(iirow(i));
      want.insert(want.end(), ls[iirow(i)].begin(), ls[iirow(i)].end());
    }
    std::sort(want.begin(), want.end());
    want.erase(std::unique(want.begin(), want.end()), want.end());
    EXPECT_EQ(m, static_cast<int>(want.size())) << "group " << g;
    for (int l = 1; l <= m && l <= static_cast<int>(want.size()); ++l) {
      EXPECT_EQ(jjcol(l), want[l - 1]) << "group " << g;
      t.events.push_back(jjcol(l));
    }
    for (int i = 1; i <= n; ++i) {
      const int k = iirow(i);
      int q = 0;
      for (int p = iaddr(k); idat(p) != -1; ++p, ++q) EXPECT_EQ(jjcol(idat(p)), ls[k][q]);
    }
    // Orientation happens while the lists are local: the sibling, and the
    // uncle from level 3 on. Side sums from the draw, by representative.
    if (g > 1) {
      for (int j = 1; j <= m; ++j) {
        const int s = std::abs(indpot(jjcol(j)));
        y(s) = static_cast<float>(1 + r.below(50)) / 16.0f;
        yy(s) = static_cast<float>(1 + r.below(50)) / 16.0f;
      }
      const float wn = 1.0f + static_cast<float>(r.below(20)), wp = 2.5f;
      int tg[2] = {g % 2 == 0 ? g + 1 : g - 1, 0};
      if (g > 3) tg[1] = g / 2 % 2 == 0 ? g / 2 + 1 : g / 2 - 1;
      for (int target : tg)
        if (target != 0)
          t.close.push_back(std::bit_cast<std::uint32_t>(
              closer(a, target, m, wn, wp, view(y), view(yy))));
      // Both neighbours in one call: the same bits as one call for each.
      if (tg[1] != 0) {
        float c1 = 0.0f, c2 = 0.0f;
        closer(a, tg[0], tg[1], m, wn, wp, view(y), view(yy), c1, c2);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(c1), t.close[t.close.size() - 2]) << "group " << g;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(c2), t.close.back()) << "group " << g;
      }
    }
    // Failures (as the size test does, and now and then at random), divisions
    // with one side empty, and divisions at random.
    const int mode = r.below(6);
    switch_.ifail = n < 2 || mode == 0 ? 1 : 0;
    for (int i = 1; i <= n; ++i) ix(i) = mode == 1 ? 0 : mode == 2 ? 1 : r.below(2);
    decode(a, n);
    update(a, n, g, lev);
    if (!kept && switch_.iend == 0) {
      EXPECT_EQ(g, next_by_code());
    }
    t.events.push_back(g);
    t.events.push_back(lev);
    if (switch_.iend == 1) break;
  }
  t.listing = out.done();
  for (int i = 1; i <= eng.nitem; ++i) t.codes.push_back(iclass(i));
  return t;
}

struct pcase { int nitem, nattr, maxlev; std::uint32_t seed; };
// Levels 1 and 2, a deep pass that reuses the rows of the index, and numbers
// of attributes within one word of the attribute bits, at its edge (64) and
// over many words.
constexpr pcase p_cases[] = {{40, 16, 1, 1}, {60, 30, 2, 2},  {500, 64, 6, 3},
                             {3000, 400, 15, 4}, {2, 4, 15, 5}, {300, 2000, 9, 6},
                             {1500, 40, 12, 7}};

TEST(groups, index_gives_what_the_codes_give) {
  for (const auto &c : p_cases) {
    SCOPED_TRACE(c.seed);
    rng r{c.seed};
    const auto ls = make_data(c.nitem, c.nattr, r);
    // The same draws for both passes; the pass that keeps its index runs
    // twice, as the sample and species passes do.
    const trace want = pass(ls, c.maxlev, false, r);
    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE(run);
      const trace got = pass(ls, c.maxlev, true, r);
      EXPECT_EQ(got.events, want.events);
      EXPECT_EQ(got.close, want.close);
      EXPECT_EQ(got.codes, want.codes);
      EXPECT_EQ(got.listing, want.listing);
    }
    // Deep enough to be worth the case: several levels were reached.
    EXPECT_NE(want.listing.find("END OF LEVEL"), std::string::npos);
  }
}

}  // namespace
}  // namespace dt
