// The orders by group code, the orientation of the species order, the choice
// of the tabulated species and the row order of the level data.
#include "dichotab/output/order.h"

#include <gtest/gtest.h>

#include <vector>

namespace dt {
namespace {

using ivec = std::vector<int>;

void fill(vec<std::int32_t> v, const ivec &vals) {
  for (int i = 1; i <= static_cast<int>(vals.size()); ++i) v(i) = vals[i - 1];
}
ivec read(vec<std::int32_t> v, int n) {
  ivec r;
  for (int i = 1; i <= n; ++i) r.push_back(v(i));
  return r;
}

struct clord_case {
  int maxlev;
  ivec codes, want;
};
const clord_case clord_cases[] = {
    // Code 0 first; then paths completed with zeros: 1, 2 and 4 are all 1000,
    // 5 is 1010, 3 and 6 are 1100, 7 is 1110.
    {2, {0, 5, 4, 1, 3, 7, 2, 6, 0}, {1, 9, 3, 4, 7, 2, 5, 8, 6}},
    // Sixteen binary digits: 1 and 2^15 are both 1 followed by zeros.
    {15, {65535, 3, 1, 65534, 32768, 0}, {6, 3, 5, 2, 4, 1}},
    // The negative side of every division comes first, at every depth.
    {3, {15, 14, 13, 12, 11, 10, 9, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
};

TEST(order, clord) {
  for (const auto &c : clord_cases) {
    SCOPED_TRACE(c.maxlev);
    const int n = static_cast<int>(c.codes.size());
    fill(view(jnam), c.codes);
    clord(n, c.maxlev, view(jnam), view(iy));
    EXPECT_EQ(read(view(iy), n), c.want);
  }
}

struct orient_case {
  const char *what;
  ivec level_data, iy_in, iy_out;
};
// Samples 1, 2 (in this order); positions x = 1, 2.
const orient_case orient_cases[] = {
    // S0 2, Sx 3, Sy 3, Sxy 5: 5 - 9/2 > 0, kept.
    {"positive", {1, 1, -1, 2, 1, -1}, {1, 2, 3}, {1, 2, 3}},
    // Species 1 at y = 2 in sample 1: Sxy 4, 4 - 4.5 < 0, reversed.
    {"negative", {1, 1, -1, 2, 1, -1}, {2, 1, 3}, {3, 1, 2}},
    // Both species in sample 1: Sxy 3, 3 - 2 x 3 / 2 = 0, reversed.
    {"zero", {1, 1, 2, 1, -1, -1}, {1, 2, 3}, {3, 2, 1}},
    // Levels weigh: 3 x (1 x 1) + 1 x (2 x 1) + 1 x (2 x 2) = 9 against
    // 7 x 6 / 5 = 8.4: kept.
    {"levels", {1, 3, -1, 1, 1, 2, 1, -1}, {1, 2, 3}, {1, 2, 3}},
};

TEST(order, orient) {
  for (const auto &c : orient_cases) {
    SCOPED_TRACE(c.what);
    fill(view(idat), c.level_data);
    fill(view(ix), {1, 2});
    fill(view(iy), c.iy_in);
    orient(2, 3, view(idat), view(ix), view(iy), view(x), view(y), view(iirow));
    EXPECT_EQ(read(view(iy), 3), c.iy_out);
  }
  EXPECT_EQ(read(view(iirow), 3), (ivec{4, 1, 0}));   // totals of the last case
}

TEST(order, tabsel) {
  // Totals 3 5 5 1 3: ranked 2, 3, then 1 before 5 (equal totals, lower
  // number), 4. Three rows: 2, 1, 3 come first in the order they had.
  fill(view(iy), {4, 2, 5, 1, 3});
  fill(view(iirow), {3, 5, 5, 1, 3});
  EXPECT_EQ(tabsel(5, 3, view(iy), view(iirow), view(indpot), view(izone)), 3);
  EXPECT_EQ(read(view(iy), 5), (ivec{2, 1, 3, 4, 5}));

  fill(view(iy), {4, 2, 5, 1, 3});
  EXPECT_EQ(tabsel(5, 1000, view(iy), view(iirow), view(indpot), view(izone)), 5);
  EXPECT_EQ(read(view(iy), 5), (ivec{4, 2, 5, 1, 3}));

  // Totals far beyond 9 per sample (species repeated in samples) still rank.
  fill(view(iy), {1, 2, 3});
  fill(view(iirow), {299999, 300000, 7});
  EXPECT_EQ(tabsel(3, 1, view(iy), view(iirow), view(indpot), view(izone)), 1);
  EXPECT_EQ(read(view(iy), 3), (ivec{2, 1, 3}));
}

TEST(order, jorder) {
  // Rows: species 3, 1, 4, 2. Sample 2 has no pairs; sample 3 holds a level
  // too high for a key with the position.
  fill(view(idat), {1, 2, 2, 1, 3, 5, -1, -1, 4, 12345, 2, 1, -1});
  fill(view(iy), {3, 1, 4, 2});
  jorder(3, 4, view(idat), view(iaddr), view(iy), view(jjcol), view(indpot), view(izone));
  EXPECT_EQ(read(view(idat), 13), (ivec{3, 5, 1, 2, 2, 1, -1, -1, 4, 12345, 2, 1, -1}));
  EXPECT_EQ(read(view(iaddr), 3), (ivec{1, 8, 9}));
  EXPECT_EQ(read(view(jjcol), 4), (ivec{2, 4, 1, 3}));
}

}  // namespace
}  // namespace dt
