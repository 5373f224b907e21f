#include "dichotab/engine/refine.h"

#include "dichotab/engine/ordin.h"

#include <gtest/gtest.h>

#include "tests/dichotab/engine/group_fixture.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace dt {
using namespace tables;   // the tests reach the run tables by name
}

namespace {

using dt::vec;

using dt::testing::group_args;
using dt::testing::standard;

dt::class_args args() { return group_args(); }

// The group of the shared fixture, with item weights (rowwgt) 1 already set.
int load(std::initializer_list<std::initializer_list<int>> lists) {
  const int m = dt::testing::load(lists);
  for (int i = 1; i <= dt::nsam; ++i) dt::rowwgt(i) = 1.0f;
  return m;
}

void standard_zones() {
  dt::pict.nzone = 16;
  dt::pict.nbord = 4;
  dt::pict.nzcen = 8;
  dt::pict.nzout = 4;
  dt::ldtab = 20;
  dt::ldsgn = 19;
}

TEST(refine, side_sums_over_a_band) {
  int m = load({{1, 2}, {2}, {2, 3}, {3}});
  dt::rowwgt(2) = 2.0f, dt::rowwgt(3) = 3.0f, dt::rowwgt(4) = 5.0f;
  // Band [-0.5, 0.5]: item 1 wholly negative, item 2 half positive, item 3
  // wholly positive, item 4 at the centre (negative side, no weight).
  float x[4] = {-1.0f, 0.25f, 2.0f, 0.0f}, yneg[3], ypos[3], p, q;
  dt::indsco(args(), 4, m, {x}, p, q, -0.5f, 0.5f, {yneg}, {ypos});
  EXPECT_EQ(p, 4.0f);
  EXPECT_EQ(q, 1.0f);
  const float wpos[3] = {0.0f, 4.0f, 3.0f}, wneg[3] = {1.0f, 1.0f, 0.0f};
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(ypos[j], wpos[j]) << j;
    EXPECT_EQ(yneg[j], wneg[j]) << j;
  }
  // Item codes with the band 3.5 to 3.5: every item wholly on one side.
  float codes[4] = {1.0f, 5.0f, 3.0f, 6.0f};
  dt::indsco(args(), 4, m, {codes}, p, q, 3.5f, 3.5f, {yneg}, {ypos});
  EXPECT_EQ(p, 7.0f);
  EXPECT_EQ(q, 4.0f);
  const float cpos[3] = {0.0f, 2.0f, 5.0f}, cneg[3] = {1.0f, 4.0f, 3.0f};
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(ypos[j], cpos[j]) << j;
    EXPECT_EQ(yneg[j], cneg[j]) << j;
  }
}

TEST(refine, polish_two_communities_and_a_common_attribute) {
  standard();
  int m = load({{1, 2, 5}, {1, 2, 5}, {3, 4, 5}, {3, 4, 5}});
  float start[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
  for (int i = 1; i <= 4; ++i) dt::x(i) = start[i - 1];
  dt::polish(args(), 4, m);
  // Attributes 1 to 4 lie on one side only: differential -1 or 1, full weight.
  // Attribute 5 has equal frequencies: differential 0.001 / 0.5, weight
  // 0.002^4, so the weighted sums are -2 and 2 (normalised to -1 and 1), and
  // the plain means (-2 + 0.002) / 3 and (2 + 0.002) / 3 are added.
  EXPECT_NEAR(dt::x(1), -1.0f + -1.998f / 3.0f, 1e-6f);
  EXPECT_NEAR(dt::x(2), -1.0f + -1.998f / 3.0f, 1e-6f);
  EXPECT_NEAR(dt::x(3), 1.0f + 2.002f / 3.0f, 1e-6f);
  const float diff[5] = {-1.0f, -1.0f, 1.0f, 1.0f, 0.002f};
  for (int j = 1; j <= 5; ++j) {
    EXPECT_FLOAT_EQ(dt::y(j), diff[j - 1]) << j;
    EXPECT_EQ(dt::yy(j), 1.0f);
    EXPECT_EQ(dt::colwgt(j), 1.0f);
  }
}

TEST(refine, polish_weights_by_capped_frequency_and_differential) {
  standard();
  dt::lims.rarfrq = 0.5f;
  // Negative end: items 1 and 2 (weights 3, 5); positive end: items 3 and 4
  // (5, 3); both sides weigh 8. Attribute: relative frequencies (negative,
  // positive), capped frequency sum / rarfrq, capped differential, weight:
  //   1: 3/8, 5/8   1    0.25   ccwt 2 * 0.5^4      = 0.125
  //   2: 1, 0       1   -0.5    ccwt 1              = 1
  //   3: 0, 5/8     1    0.5    ccwt 3.9375         = 3.9375
  //   4: 5/8, 3/8   1   -0.25   ccwt 7 * 0.5^4      = 0.4375
  //   5: 0, 3/8     0.75 0.5    ccwt 1 * 0.75       = 0.75
  int m = load({{1, 2}, {2, 4}, {1, 3}, {4, 5}});
  const float w[4] = {3.0f, 5.0f, 5.0f, 3.0f}, start[4] = {-1.0f, -1.0f, 1.0f, 1.0f},
              cw[5] = {2.0f, 1.0f, 3.9375f, 7.0f, 1.0f};
  for (int i = 1; i <= 4; ++i) dt::rowwgt(i) = w[i - 1], dt::x(i) = start[i - 1];
  for (int j = 1; j <= m; ++j) dt::ccwt(j) = cw[j - 1];
  dt::polish(args(), 4, m);
  // Weighted sums -0.9375, -1.21875, 4, 0.53125, divided by 4; plus the
  // ccwt-weighted mean differentials 0 / 9, -22.5 / 40, 24.6875 / 29.6875 and
  // -7.5 / 24.
  EXPECT_EQ(dt::x(1), -0.234375f);
  EXPECT_EQ(dt::x(2), -0.8671875f);
  EXPECT_EQ(dt::x(3), 24.6875f / 29.6875f + 1.0f);
  EXPECT_EQ(dt::x(4), -0.1796875f);
  const float diff[5] = {0.5f, -1.0f, 1.0f, -0.5f, 1.0f};
  for (int j = 1; j <= m; ++j) {
    EXPECT_EQ(dt::y(j), diff[j - 1]) << j;
    EXPECT_EQ(dt::colwgt(j), cw[j - 1]) << j;
  }
}

// Items inside the band take part with fractional membership. The expected
// scores follow the refinement's steps operation by operation in single
// precision, worked out apart from the program.
TEST(refine, polish_scores_to_the_last_bit) {
  standard();
  int m = load({{3, 4, 7}, {3, 7}, {4}, {2, 5}, {3}, {3, 5, 6}, {1, 6, 7}, {2, 3}, {1, 3, 4, 5},
                {2, 4}});
  const float w[10] = {0.5f, 0.5f, 0.5f, 0.5f, 1.2f, 0.7f, 1.0f, 1.2f, 2.0f, 3.0f},
              start[10] = {0.17f, 0.18f, -0.59f, 0.25f, -0.05f,
                           -0.73f, 0.87f, -0.51f, -0.7f, -0.81f},
              cw[7] = {3.0f, 2.0f, 3.0f, 0.6f, 1.5f, 0.6f, 1.0f};
  for (int i = 1; i <= 10; ++i) dt::rowwgt(i) = w[i - 1], dt::x(i) = start[i - 1];
  for (int j = 1; j <= m; ++j) dt::ccwt(j) = cw[j - 1];
  dt::polish(args(), 10, m);
  const float want[10] = {0x1.6d2fap-6f,   0x1.fbdde8p-2f,  -0x1.5a1ac2p+0f, -0x1.3cb614p+0f,
                          -0x1.c902f4p-2f, 0x1.5f893p-5f,   0x1.ae626cp+0f,  -0x1.26c8f8p+0f,
                          -0x1.d6a88p-2f,  -0x1.c5b37p+0f};
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(dt::x(i), want[i - 1]) << i;
}

TEST(refine, polish_small_negative_differential_turns_positive) {
  standard();
  // Attribute 1: relative frequency 1 / 2 on the negative side and 0.999 / 2
  // on the positive side, a differential of about -0.0005, which becomes
  // +0.001 (y = 0.002). Attributes 2 and 3 lie on one side each.
  int m = load({{1, 2}, {2}, {1, 3}, {3}});
  dt::rowwgt(3) = 0.999f, dt::rowwgt(4) = 1.001f;
  float start[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
  for (int i = 1; i <= 4; ++i) dt::x(i) = start[i - 1];
  dt::polish(args(), 4, m);
  EXPECT_FLOAT_EQ(dt::y(1), 0.002f);
  EXPECT_FLOAT_EQ(dt::y(2), -1.0f);
  EXPECT_FLOAT_EQ(dt::y(3), 1.0f);
}

TEST(refine, polish_with_no_spread_keeps_scores_defined) {
  standard();
  // All scores equal: neither side of the band holds weight, every
  // attribute takes the differential 0.001 with weight 0, the weighted sums
  // are 0 and stay 0; the plain mean differential 0.002 remains.
  int m = load({{1, 2}, {2, 3}, {1, 3}});
  for (int i = 1; i <= 3; ++i) dt::x(i) = 0.3f;
  dt::polish(args(), 3, m);
  for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(dt::x(i), 0.002f) << i;
  for (int j = 1; j <= 3; ++j) EXPECT_FLOAT_EQ(dt::y(j), 0.002f) << j;
}

// Polish on a dense group whose lists the ordination's index holds turned
// round into the attributes' columns, and on the same group through the
// item lists: the same bits in every score, weight and side sum.
TEST(refine, polish_by_columns_and_by_lists_agree) {
  const int n = 80;
  std::vector<std::uint32_t> got[2];
  for (int way = 0; way < 2; ++way) {
    standard();
    std::uint32_t r = 11;
    const auto below = [&](int k) {
      r = r * 1664525u + 1013904223u;
      return static_cast<int>((r >> 8) % static_cast<std::uint32_t>(k));
    };
    // Item lists laid out as recode leaves them, with the index's starts and
    // lengths.
    int p = 1, m = 0;
    for (int i = 1; i <= n; ++i) {
      dt::iirow(i) = i;
      dt::iaddr(i) = p;
      dt::rrwt(i) = 0.5f + static_cast<float>(below(8)) / 4.0f;
      dt::rowwgt(i) = dt::rrwt(i);
      dt::x(i) = static_cast<float>(below(2001) - 1000) / 250.0f;
      const int len = 6 + below(9);
      dt::index_at[i - 1] = p - 1;
      dt::index_len[i - 1] = len;
      for (int k = 0; k < len; ++k) {
        const int j = 1 + below(12);
        dt::idat(p++) = j;
        if (j > m) m = j;
      }
      dt::idat(p++) = -1;
    }
    for (int j = 1; j <= m; ++j) dt::jjcol(j) = j, dt::ccwt(j) = 1.0f + static_cast<float>(j % 3) / 2.0f;
    dt::nsam = n, dt::ntot = m;
    dt::group_index ix{.at = dt::index_at, .len = dt::index_len};
    if (way == 0) {
      dt::index_group(args(), n, m, &ix);
      ASSERT_TRUE(ix.columns);
    }
    for (int pass = 0; pass < 2; ++pass) {
      dt::polish(args(), n, m, way == 0 ? &ix : nullptr);
      for (int i = 1; i <= n; ++i) got[way].push_back(std::bit_cast<std::uint32_t>(dt::x(i)));
      for (int j = 1; j <= m; ++j) {
        got[way].push_back(std::bit_cast<std::uint32_t>(dt::y(j)));
        got[way].push_back(std::bit_cast<std::uint32_t>(dt::colwgt(j)));
      }
    }
    if (way == 1) {
      ASSERT_FALSE(ix.columns);
    }
  }
  ASSERT_EQ(got[0].size(), got[1].size());
  for (std::size_t k = 0; k < got[0].size(); ++k) EXPECT_EQ(got[0][k], got[1][k]) << k;
}

TEST(refine, zones_at_the_band_limits) {
  standard_zones();
  dt::pict.nzcen = 0;   // recomputed from nzone and nzout
  struct zcase { float v; int zone; };
  const zcase cases[] = {{-1.0f, 1},  {-0.5f, 3},  {-0.21f, 4}, {-0.2f, 5}, {0.01f, 9},
                         {0.2f, 12},  {0.21f, 13}, {0.7f, 15},  {1.0f, 16}};
  int n = 0;
  for (const auto &c : cases) dt::x(++n) = c.v;
  dt::zoneup(args(), -1.0f, -0.2f, 0.2f, 1.0f, n);
  EXPECT_EQ(dt::pict.nzcen, 8);
  for (int i = 1; i <= n; ++i) EXPECT_EQ(dt::izone(i), cases[i - 1].zone) << cases[i - 1].v;

  // Zones one unit wide: in single precision the 1e-10 added to the counts
  // and the widths vanishes, so an item on a zone boundary opens the upper zone.
  const zcase unit[] = {{-4.0f, 1}, {-2.0f, 3}, {-1.0f, 4}, {0.0f, 5},  {3.0f, 8},
                        {7.0f, 12}, {8.0f, 12}, {10.0f, 15}, {11.0f, 16}, {12.0f, 16}};
  n = 0;
  for (const auto &c : unit) dt::x(++n) = c.v;
  dt::zoneup(args(), -4.0f, 0.0f, 8.0f, 12.0f, n);
  for (int i = 1; i <= n; ++i) EXPECT_EQ(dt::izone(i), unit[i - 1].zone) << unit[i - 1].v;
}

// Eight local attributes, their own global numbers. Species A: 1 (level 1)
// and 2 (level 2); B: 3 and 4; C: 5, barred; D: 6 (level 1) and 7 (level 3,
// whose pseudospecies may not be indicators); E: 8.
class topind_test : public ::testing::Test {
 protected:
  float v[8] = {0.30f, -0.70f, 0.5001f, 0.5009f, 0.9f, 0.2f, 0.95f, -0.1f};
  void SetUp() override {
    standard();
    load({{1, 2, 3, 4, 5, 6, 7, 8}});
    const int pot[8] = {1, 1, 3, 3, -5, 6, 6, 8}, lev[8] = {1, 2, 1, 2, 1, 1, 3, 1};
    for (int g = 1; g <= 8; ++g) dt::indpot(g) = pot[g - 1], dt::jnam(g) = lev[g - 1];
    dt::levpot(1) = 1, dt::levpot(2) = 1, dt::levpot(3) = 0;
  }
};

TEST_F(topind_test, ranking_blocking_and_signs) {
  dt::maxind = 15;
  int nind = -1;
  dt::topind(args(), 8, {v}, nind);
  // Ranked 7, 5, 2, 3, 4, 1, 6, 8 (3 and 4 share the step 250: lower first).
  // 7: level barred; 5: species barred; 2 taken; 3 taken; 4 and 1: species
  // already used; 6 taken (7 did not block D); 8 taken (|v| equals indmin).
  ASSERT_EQ(nind, 4);
  const int chosen[4] = {2, 3, 6, 8}, sign[4] = {-1, 1, 1, -1}, rest[4] = {4, 1, 6, 8};
  for (int l = 1; l <= 4; ++l) {
    EXPECT_EQ(dt::indord(l), chosen[l - 1]) << l;
    EXPECT_EQ(dt::isgn(l), sign[l - 1]) << l;
    EXPECT_EQ(dt::indord(l + 4), rest[l - 1]) << l;
  }
  const int pot[8] = {1, 1, 3, 3, -5, 6, 6, 8};
  for (int g = 1; g <= 8; ++g) EXPECT_EQ(dt::indpot(g), pot[g - 1]) << g;
}

TEST_F(topind_test, stops_at_maxind_and_at_indmin) {
  dt::maxind = 2;
  int nind = -1;
  dt::topind(args(), 8, {v}, nind);
  ASSERT_EQ(nind, 2);
  EXPECT_EQ(dt::indord(1), 2);
  EXPECT_EQ(dt::indord(2), 3);
  dt::maxind = 15;
  dt::lims.indmin = 0.6f;
  dt::topind(args(), 8, {v}, nind);
  ASSERT_EQ(nind, 1);
  EXPECT_EQ(dt::indord(1), 2);
  EXPECT_EQ(dt::indpot(1), 1);
}

// A species repeated in a sample puts its pseudospecies in the list more than
// once, so an indicator value can exceed 1 in magnitude: 2.25, 3 and -2.5 fall
// into the steps 1125, 1500 and 1250 and rank by them. A value whose step
// does not fit the key ranks first; an undefined one ranks with the smallest.
// Steps are truncated: 0.3 and 0.3015 share the step 150.
TEST(refine, topind_ranks_values_beyond_one_by_their_step) {
  standard();
  load({{1, 2, 3, 4, 5, 6, 7, 8}});
  for (int g = 1; g <= 8; ++g) dt::indpot(g) = g, dt::jnam(g) = 1;
  dt::levpot(1) = 1;
  dt::maxind = 15;
  float v[8] = {2.25f, 3.0f, -2.5f, 0.5f, 1e9f, std::nanf(""), 0.3f, 0.3015f};
  int nind = -1;
  dt::topind(args(), 8, {v}, nind);
  ASSERT_EQ(nind, 7);   // the undefined value is not an indicator
  const int chosen[7] = {5, 2, 3, 1, 4, 7, 8}, sign[7] = {1, 1, -1, 1, 1, 1, 1};
  for (int l = 1; l <= 7; ++l) {
    EXPECT_EQ(dt::indord(l), chosen[l - 1]) << l;
    EXPECT_EQ(dt::isgn(l), sign[l - 1]) << l;
  }
  EXPECT_EQ(dt::indord(8), 6);
}

// The choice stops at the last value that can reach indmin: values just
// below it share no step with it, values at it and above are all chosen.
TEST(refine, topind_chooses_every_value_from_indmin_up) {
  standard();
  load({{1, 2, 3, 4, 5, 6, 7, 8}});
  for (int g = 1; g <= 8; ++g) dt::indpot(g) = g, dt::jnam(g) = 1;
  dt::levpot(1) = 1;
  dt::maxind = 15;
  ASSERT_EQ(dt::lims.indmin, 0.1f);
  float v[8] = {0.1f, std::nextafter(0.1f, 0.0f), 0.0999f, -0.1f, 0.05f, 0.1001f, 0.02f, 0.3f};
  int nind = -1;
  dt::topind(args(), 8, {v}, nind);
  ASSERT_EQ(nind, 4);
  const int chosen[4] = {8, 1, 4, 6};   // the step 150, then the step 50 by attribute
  for (int l = 1; l <= 4; ++l) EXPECT_EQ(dt::indord(l), chosen[l - 1]) << l;
}

TEST(refine, indicator_masks_set_each_bit_once) {
  int m = load({{3, 3, 2}, {1, 3}, {2}, {1, 1}});
  dt::indord(1) = 3, dt::indord(2) = 1;
  dt::codesc(args(), 4, m, 2);
  EXPECT_EQ(dt::iy(1), 2);
  EXPECT_EQ(dt::iy(2), 0);
  EXPECT_EQ(dt::iy(3), 1);
  const int mask[4] = {1, 3, 0, 2};   // a repeated indicator does not carry
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(dt::ix(i), mask[i - 1]) << i;
}

TEST(refine, score_classes_and_count_table) {
  standard_zones();
  dt::class_args a = args();
  dt::mat<std::int32_t> itab{dt::itab.v, dt::ldtab};
  for (auto &c : dt::itab.v) c = 99;
  // Two indicators, + then -: no indicator 2, first only 3, second only 1, both 2.
  const int mask[5] = {0, 1, 2, 3, 1}, zone[5] = {1, 16, 5, 5, 16};
  for (int i = 1; i <= 5; ++i) dt::ix(i) = mask[i - 1], dt::izone(i) = zone[i - 1];
  dt::isgn(1) = 1, dt::isgn(2) = -1;
  dt::table(a, 5, 0, 2);
  EXPECT_EQ(dt::pict.nscore, 3);
  EXPECT_EQ(dt::pict.iszero, 2);
  int total = 0;
  for (int z = 1; z <= 16; ++z)
    for (int s = 1; s <= 3; ++s) total += itab(z, s);
  EXPECT_EQ(total, 5);
  EXPECT_EQ(itab(1, 2), 1);
  EXPECT_EQ(itab(16, 3), 2);
  EXPECT_EQ(itab(5, 1), 1);
  EXPECT_EQ(itab(5, 2), 1);
  EXPECT_EQ(dt::ix(2), 1);   // store 0 leaves the masks
  dt::table(a, 5, 1, 2);
  const int cls[5] = {2, 3, 1, 2, 3};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(dt::ix(i), cls[i - 1]) << i;

  // One indicator of sign -1: items holding it class 1, the others class 2.
  for (int i = 1; i <= 5; ++i) dt::ix(i) = mask[i - 1];
  dt::isgn(1) = -1;
  dt::table(a, 5, 1, 1);
  EXPECT_EQ(dt::pict.nscore, 2);
  EXPECT_EQ(dt::pict.iszero, 2);
  const int one[5] = {2, 1, 2, 1, 1};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(dt::ix(i), one[i - 1]) << i;
}

TEST(refine, threshold_search_and_its_ties) {
  standard_zones();
  struct cell { int zone, cls, count; };
  struct fcase {
    const char *what;
    int nscore, iszero;
    std::vector<cell> cells;
    int u, t, m;
  };
  const fcase cases[] = {
      // Every zone threshold gives 0 with t = 1: the one nearest the middle
      // (du = |21 - 2u| smallest, first found) wins.
      {"middle zones", 2, 1, {{1, 1, 5}, {16, 2, 5}}, 10, 1, 0},
      // t = 1 and 2 both give 0: alternately the nearer score and the
      // nearer zone replace the best in the order of the search.
      {"score and zone distances", 3, 2, {{1, 1, 5}, {16, 3, 5}}, 10, 2, 0},
      // The outer groups are 6 : 4 with u = 8 and 6 : 2 above it: the
      // smaller imbalance keeps u = 8.
      {"imbalance", 2, 1, {{1, 1, 6}, {16, 2, 2}, {9, 2, 2}}, 8, 1, 0},
      // At u = 12 no item lies outside the borderline band: the undefined
      // imbalance compares as equal and the score distance decides.
      {"undefined imbalance", 2, 2, {{12, 2, 3}}, 12, 2, 0},
      // Five items in zone 1 and one of class 2 in zone 5, none above: t = 1
      // (dt 0) is best at u = 8; at u = 9 the item of zone 5 is outside the
      // band and only t = 2 misclassifies nothing: its dt is larger but its
      // du smaller, so it replaces the best, and u = 10 nearer still.
      {"zone distance alone", 2, 1, {{1, 1, 5}, {5, 2, 1}}, 10, 2, 0},
      // Misclassified items counted on both sides.
      {"counts", 2, 1, {{2, 2, 1}, {3, 1, 4}, {15, 1, 2}, {14, 2, 5}}, 10, 1, 3},
  };
  dt::class_args a = args();
  dt::mat<std::int32_t> itab{dt::itab.v, dt::ldtab};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    dt::pict.nscore = c.nscore;
    dt::pict.iszero = c.iszero;
    for (int z = 1; z <= 16; ++z)
      for (int s = 1; s <= c.nscore; ++s) itab(z, s) = 0;
    for (const auto &e : c.cells) itab(e.zone, e.cls) = e.count;
    int u = 0, t = 0, m = 0;
    dt::find(a, u, t, m);
    EXPECT_EQ(u, c.u);
    EXPECT_EQ(t, c.t);
    EXPECT_EQ(m, c.m);
  }
}

}  // namespace
