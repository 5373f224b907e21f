// The species set-up: level data, truncated codes, species attribute lists,
// weights, and the three places where the data array runs out of room.
#include "dichotab/engine/spset.h"

#include "tests/dichotab/run_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "dichotab/driver/run.h"

namespace dt {
using namespace tables;   // the tests reach the run tables by name
}

namespace dt {
namespace {

using ivec = std::vector<int>;

// Loads samples (pseudospecies lists, without their -1) and their codes, as
// the sample pass leaves them; pseudospecies p belongs to species sp[p - 1].
// Every pseudospecies weighs 1, every sample 1.
void load(const std::vector<ivec> &lists, const ivec &codes, const ivec &sp, int nspecies) {
  store_constants();
  nsam = static_cast<int>(lists.size());
  nspe = nspecies;
  int p = 1;
  for (int i = 1; i <= nsam; ++i) {
    iaddr(i) = p;
    for (int e : lists[i - 1]) idat(p++) = e;
    idat(p++) = -1;
    iclass(i) = codes[i - 1];
    rrwt(i) = 1.0f;
  }
  for (int k = 1; k <= static_cast<int>(sp.size()); ++k) {
    indpot(k) = sp[k - 1];
    ccwt(k) = 1.0f;
  }
}

ivec words(int from, int n) {
  ivec v;
  for (int p = from; p < from + n; ++p) v.push_back(idat(p));
  return v;
}

// 1.414 to the power p by repeated multiplication, in single precision.
float pw(int p) {
  float f = 1.0f;
  for (int i = 0; i < p; ++i) f = f * 1.414f;
  return f;
}

// Six samples: group 2 (finished) and group 3 divided into 6 and 7. Species 1
// has a second level (pseudospecies 4).
void six_samples() {
  load({{1, 4, 2}, {1, 2}, {2, 3}, {3}, {3, 2}, {3}}, {2, 2, 6, 6, 7, 7}, {1, 2, 3, 1}, 3);
}

TEST(spset, worked_example) {
  six_samples();
  int ngmax = 0;
  ASSERT_TRUE(spset(halfdat, ngmax));
  EXPECT_EQ(ngmax, 7);
  EXPECT_EQ(words(1, 21), (ivec{1, 2, 2, 1, -1, 1, 1, 2, 1, -1, 2, 1, 3, 1, -1, 3, 1, -1, 3, 1,
                                2}));
  EXPECT_EQ(words(22, 4), (ivec{1, -1, 3, 1}));
  EXPECT_EQ(idat(26), -1);
  // Occurrences: group 2 holds 5, groups 6 and 7 hold 3 each, so 1: 11, 3: 6.
  // Species 1 lies only in group 2 (ratio 6 x 3 / 1e-7); species 2 has the
  // ratios 1.2 (group 2), 10/12 (group 3), 8/9 (groups 6 and 7); species 3
  // lies only in group 3 and has 16/6 in each of its halves.
  EXPECT_EQ(words(halfdat + 1, 17),
            (ivec{4, 5, 6, -1, 4, 7, 16, 19, -1, 7, 8, 9, 16, 17, 19, 20, -1}));
  EXPECT_EQ(rrwt(1), 2.0f + 0.00001f);
  EXPECT_EQ(rrwt(2), 4.0f + 0.00001f);
  EXPECT_EQ(rrwt(3), 4.0f + 0.00001f);
  EXPECT_EQ(y(2), 4.0f);
  const float gw[8] = {0, pw(9) * 11.0f, pw(8) * 5.0f, pw(8) * 6.0f, 0.0f, 0.0f,
                       pw(7) * 3.0f, pw(7) * 3.0f};
  for (int g = 1; g <= 7; ++g) {
    SCOPED_TRACE(g);
    EXPECT_EQ(ccwt(3 * g - 2), gw[g]);
    EXPECT_EQ(ccwt(3 * g - 1), gw[g] * 2.0f);
    EXPECT_EQ(ccwt(3 * g), gw[g] * 2.0f);
    for (int a = 3 * g - 2; a <= 3 * g; ++a) EXPECT_EQ(indpot(a), a);
  }
  EXPECT_NEAR(ccwt(1), 22.59668f * 11.0f, 0.001f);   // 1.414^9 = 22.59668...
}

TEST(spset, never_divided) {
  load({{1, 2}, {2}, {1, 3}}, {1, 1, 1}, {1, 2, 3}, 3);
  int ngmax = 0;
  ASSERT_TRUE(spset(halfdat, ngmax));
  EXPECT_EQ(ngmax, 1);
  EXPECT_EQ(words(halfdat + 1, 3), (ivec{-1, -1, -1}));
  EXPECT_EQ(ccwt(1), pw(9) * 5.0f);
  EXPECT_EQ(ccwt(3), pw(9) * 5.0f * 2.0f);
}

// Groups 2 and 3 with the same number of occurrences (34 each): the ratio of
// a species in group 2 is its count there over its count in group 3, and the
// reverse in group 3. The counts put ratios on and just below each threshold.
TEST(spset, ratios_at_the_thresholds) {
  const int o2[8] = {6, 2, 4, 1, 11, 7, 3, 0}, o3[8] = {1, 1, 5, 1, 2, 4, 4, 16};
  std::vector<ivec> lists;
  ivec codes;
  for (int i = 1; i <= 11; ++i) {
    lists.emplace_back();
    for (int s = 1; s <= 8; ++s)
      if (i <= o2[s - 1]) lists.back().push_back(s);
    codes.push_back(2);
  }
  for (int j = 1; j <= 16; ++j) {
    lists.emplace_back();
    for (int s = 1; s <= 8; ++s)
      if (j <= o3[s - 1]) lists.back().push_back(s);
    codes.push_back(3);
  }
  load(lists, codes, {1, 2, 3, 4, 5, 6, 7, 8}, 8);
  int ngmax = 0;
  ASSERT_TRUE(spset(halfdat, ngmax));
  EXPECT_EQ(ngmax, 3);
  // 6 | 1/6; 2 | 1/2; 0.8 | 1.25; 1 | 1; 5.5 | 2/11; 1.75 | 4/7; 0.75 | 4/3; 0 | huge
  EXPECT_EQ(words(halfdat + 1, 22), (ivec{4, 5, 6, -1, 4, 5, -1, 4, 7, -1, 4, 7, -1, 4, 5, -1,
                                          4, -1, 7, -1, 7, 8}));
  EXPECT_EQ(words(halfdat + 23, 2), (ivec{9, -1}));
}

TEST(spset, deep_codes_are_truncated) {
  load({{1}, {1}, {1}, {1}, {1}, {}, {1}, {1}}, {3333, 3334, 6668, 13337, 5, 0, 511, 512},
       {1}, 1);
  int ngmax = 0;
  ASSERT_TRUE(spset(halfdat, ngmax));
  EXPECT_EQ(ngmax, 3333);
  const int want[8] = {3333, 1667, 1667, 1667, 5, 0, 511, 512};
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(iclass(i), want[i - 1]) << i;
  // Group weights: 1.414 once for each doubling that stays within 1023, so
  // once for 511 and never from 512 on; each group here holds its own
  // occurrences only (1667 gathers three).
  EXPECT_EQ(ccwt(3 * 5 - 2), pw(7));
  EXPECT_EQ(ccwt(3 * 511 - 2), 1.414f);
  EXPECT_EQ(ccwt(3 * 512 - 2), 1.0f);
  EXPECT_EQ(ccwt(3 * 1667 - 2), 3.0f);
  EXPECT_EQ(ccwt(3 * 3333), 2.0f);
}

// Species 1 has pseudospecies 1, 3, 4 (levels 1 to 3). A species repeated in
// a sample, even apart, keeps one pair whose level counts all its entries, and
// its weight counts once for the sample; every entry is an occurrence.
TEST(spset, levels_and_repeated_species) {
  load({{1, 3, 4, 2}, {1, 2, 1}, {2, 1, 2, 3}}, {2, 3, 3}, {1, 2, 1, 1}, 2);
  int ngmax = 0;
  ASSERT_TRUE(spset(halfdat, ngmax));
  EXPECT_EQ(words(1, 15), (ivec{1, 3, 2, 1, -1, 1, 2, 2, 1, -1, 2, 2, 1, 2, -1}));
  EXPECT_EQ(y(1), 3.0f);
  EXPECT_EQ(y(2), 3.0f);
  // Occurrences: group 2 holds 4, group 3 holds 7.
  EXPECT_EQ(ccwt(4), pw(8) * 4.0f);
  EXPECT_EQ(ccwt(7), pw(8) * 7.0f);
}

struct space_case {
  const char *what;
  std::vector<ivec> lists;
  ivec codes, sp;
  int nspecies, h;   // h: the smallest half that holds the data
};

// Each data set fits in halves of h words and fails with h - 1.
const space_case space_cases[] = {
    // The third pair would be written onto the entry just read.
    {"level data", {{1, 2, 3}}, {1}, {1, 2, 3}, 3, 8},
    // 20 entries and 4 sentinels need 24 keys.
    {"keys",
     {{1, 5, 9, 13, 17, 2, 6, 10, 14, 18, 3, 7, 11, 15, 19, 4, 8, 12, 16, 20}},
     {1},
     {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4},
     4,
     24},
    // Each species lies in one group of the second level and gets all six
    // attributes of that group and its parent: 28 words from 8 keys.
    {"species lists", {{1}, {2}, {3}, {4}}, {4, 5, 6, 7}, {1, 2, 3, 4}, 4, 29},
};

TEST(spset, array_space) {
  for (const auto &c : space_cases) {
    SCOPED_TRACE(c.what);
    int ngmax = 0;
    load(c.lists, c.codes, c.sp, c.nspecies);
    EXPECT_FALSE(spset(c.h - 1, ngmax));
    load(c.lists, c.codes, c.sp, c.nspecies);
    EXPECT_TRUE(spset(c.h, ngmax));
  }
  EXPECT_EQ(words(29 + 1, 28),
            (ivec{4, 5, 6, 10, 11, 12, -1, 4, 5, 6, 13, 14, 15, -1, 7, 8, 9, 16, 17, 18, -1,
                  7, 8, 9, 19, 20, 21, -1}));
}

// The former set-up: every key (species x 10000 + group) in one list sorted
// whole, then each species' reached groups sorted. The keys are unique up to
// repeats of the same key, so any correct sort gives this order.
bool former_spset(int h, int &ngmax) {
  int end = iaddr(nsam);
  while (idat(end) != -1) ++end;
  if (end > h) return false;
  for (int s = 1; s <= nspe; ++s) y(s) = 0.0f;
  for (int p = end; p >= 1; --p) idat(h - end + p) = idat(p);
  int r = h - end;
  ngmax = 0;
  for (int i = 1; i <= nsam; ++i) {
    int g = iclass(i);
    while (3 * g > maxspe) g /= 2;
    iclass(i) = g;
    if (g > ngmax) ngmax = g;
  }
  std::vector<int> seen(nspe + 1, 0), at(nspe + 1, 0), key;
  for (int g = 1; g <= ngmax; ++g) grptot(g) = 0.0f;
  int w = 0;
  for (int i = 1; i <= nsam; ++i) {
    const int g = iclass(i);
    for (;;) {
      const int e = idat(++r);
      if (e == -1) {
        idat(++w) = -1;
        break;
      }
      const int s = std::abs(indpot(e));
      if (static_cast<int>(key.size()) == h) return false;
      key.push_back(s * 10000 + g);
      grptot(g) = grptot(g) + 1.0f;
      if (seen[s] == i) {
        idat(at[s]) += 1;
        continue;
      }
      seen[s] = i;
      y(s) = y(s) + ccwt(s) * rrwt(i);
      if (w + 2 >= r) return false;
      idat(w + 1) = s;
      idat(w + 2) = 1;
      at[s] = w + 2;
      w += 2;
    }
  }
  for (int s = 1; s <= nspe; ++s) rrwt(s) = y(s) + 0.00001f;
  for (int s = 1; s <= nspe; ++s) {
    if (static_cast<int>(key.size()) == h) return false;
    key.push_back(s * 10000 + 9999);
  }
  std::sort(key.begin(), key.end());
  const int nk = static_cast<int>(key.size());
  for (int g = ngmax; g >= 2; --g) grptot(g / 2) = grptot(g / 2) + grptot(g);
  int kr = 2 * h - nk, k = 0, ws = h;
  auto emit = [&](int v) {
    if (ws + 1 >= kr) return false;
    idat(++ws) = v;
    return true;
  };
  for (int g = 1; g <= ngmax; ++g) grpocc(g) = 0.0f;
  const float t1 = grptot(1);
  for (int s = 1; s <= nspe; ++s) {
    std::vector<int> hit;
    for (;;) {
      ++kr;
      const int g = key[static_cast<std::size_t>(k++)] % 10000;
      if (g == 9999) break;
      for (int a = g; a >= 1; a /= 2) {
        if (grpocc(a) == 0.0f) hit.push_back(a);
        grpocc(a) = grpocc(a) + 1.0f;
      }
    }
    std::sort(hit.begin(), hit.end());
    const float o1 = grpocc(1);
    for (int g : hit) {
      const float tg = grptot(g), og = grpocc(g);
      const float rat = (t1 - tg) * og / ((o1 - og) * tg + 0.0000001f);
      if (rat >= spespe.prflv1) {
        if (!emit(3 * g - 2)) return false;
        if (rat >= spespe.prflv2) {
          if (!emit(3 * g - 1)) return false;
          if (rat >= spespe.prflv3 && !emit(3 * g)) return false;
        }
      }
    }
    for (int g : hit) grpocc(g) = 0.0f;
    if (!emit(-1)) return false;
  }
  for (int g = 1; g <= ngmax; ++g) {
    float f = 1.0f;
    for (int v = g; 2 * v <= 1023; v *= 2) f = f * 1.414f;
    const float wt = f * grptot(g);
    ccwt(3 * g - 2) = wt;
    ccwt(3 * g - 1) = wt * spespe.prefwt;
    ccwt(3 * g) = wt * spespe.prefwt;
    for (int a = 3 * g - 2; a <= 3 * g; ++a) indpot(a) = a;
  }
  return true;
}

// What a set-up leaves for the species pass: its answer, the level data, the
// species lists, codes, weights, frequencies and the group attributes.
struct outcome {
  bool ok;
  int ngmax;
  ivec level, lists, codes, groupattr;
  std::vector<float> weights, group_weights;
  bool operator==(const outcome &) const = default;
};

outcome run_setup(bool former, int h) {
  outcome o{};
  o.ok = former ? former_spset(h, o.ngmax) : spset(h, o.ngmax);
  if (!o.ok) return o;
  for (int p = 1, ends = 0; ends < nsam; ++p) {
    o.level.push_back(idat(p));
    if (idat(p) == -1) ++ends;
  }
  for (int p = h + 1, ends = 0; ends < nspe; ++p) {
    o.lists.push_back(idat(p));
    if (idat(p) == -1) ++ends;
  }
  for (int i = 1; i <= nsam; ++i) o.codes.push_back(iclass(i));
  for (int s = 1; s <= nspe; ++s) {
    o.weights.push_back(rrwt(s));
    o.weights.push_back(y(s));
  }
  for (int a = 1; a <= 3 * o.ngmax; ++a) {
    o.group_weights.push_back(ccwt(a));
    o.groupattr.push_back(indpot(a));
  }
  return o;
}

// Generated sample passes: species with up to four levels, repeated in a
// sample and apart, species of a few keys and of many, codes deep enough to
// be truncated, empty samples; in
// halves from ample down to the sizes where each kind of array-space stop
// comes, both methods must give the same data or both stop.
TEST(spset, placing_the_keys_by_species_gives_what_sorting_them_gave) {
  std::uint32_t st = 12345;
  auto draw = [&](int n) {
    st = st * 1664525u + 1013904223u;
    return static_cast<int>((st >> 8) % static_cast<std::uint32_t>(n));
  };
  struct gcase { int nsam, nspecies, perlist, maxcode; };
  const gcase cases[] = {{30, 5, 4, 15}, {400, 60, 9, 1023}, {2000, 300, 12, 40000},
                         {500, 2400, 3, 7000}};
  for (const gcase &c : cases) {
    SCOPED_TRACE(c.nsam);
    std::vector<ivec> lists(static_cast<std::size_t>(c.nsam));
    ivec codes, sp;
    // Pseudospecies 1..nspecies are level 1; then up to three further levels.
    for (int l = 0; l < 4; ++l)
      for (int s = 1; s <= c.nspecies; ++s) sp.push_back(s);
    for (auto &l : lists) {
      const int len = draw(8) == 0 ? 0 : 1 + draw(c.perlist);
      for (int k = 0; k < len; ++k) {
        const int s = 1 + draw(c.nspecies);
        const int lev = draw(4);
        for (int v = 0; v <= lev; ++v) l.push_back(s + v * c.nspecies);
      }
      codes.push_back(l.empty() ? 0 : 1 + draw(c.maxcode));
    }
    int total = 0;
    for (const auto &l : lists) total += static_cast<int>(l.size()) + 1;
    // The smallest half the former method could work in (the species lists
    // decide it here), and sizes around it and around the other stops.
    int lo = total, hi = halfdat;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      int ngmax = 0;
      load(lists, codes, sp, c.nspecies);
      if (former_spset(mid, ngmax)) hi = mid;
      else lo = mid + 1;
    }
    for (int h : {halfdat, lo + 1, lo, lo - 1, lo - 2, 2 * total, total + 3, total, total - 1}) {
      SCOPED_TRACE(h);
      load(lists, codes, sp, c.nspecies);
      const outcome want = run_setup(true, h);
      load(lists, codes, sp, c.nspecies);
      const outcome got = run_setup(false, h);
      EXPECT_EQ(got.ok, want.ok);
      EXPECT_TRUE(got == want);
    }
  }
}

}  // namespace
}  // namespace dt
