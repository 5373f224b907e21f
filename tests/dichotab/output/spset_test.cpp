// The species set-up: level data, truncated codes, species attribute lists,
// weights, and the three places where the data array runs out of room.
#include "dichotab/engine/spset.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace dt
