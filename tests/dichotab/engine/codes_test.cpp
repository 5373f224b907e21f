// Group codes: their characters, extraction and restoring of a group, the
// update across levels and failures, and the closeness of a neighbour group.
#include "dichotab/engine/codes.h"

#include <gtest/gtest.h>

#include "tests/dichotab/engine_fixture.h"

#include <cmath>
#include <string>

namespace dt {
using namespace tables;   // the tests reach the run tables by name
}

namespace dt {
namespace {

testing::engine_counts eng;

// Lays the item lists out from item 1 on.
void lists(testing::item_lists ls) { eng.nitem = testing::lay_out(ls); }

std::string list_of(int i) {
  std::string s;
  for (int p = iaddr(i); idat(p) != -1; ++p) s += std::to_string(idat(p)) + " ";
  return s;
}

std::string chars(int g) {
  bin(view(work), g);
  std::string s;
  for (int i = 1; i <= 30; ++i) s += work(i).c[0];
  return s;
}

using testing::listing;

struct bcase { int g; const char *want; };
constexpr bcase b_cases[] = {{0, "*"}, {1, "*"}, {2, "*0"}, {3, "*1"}, {5, "*01"},
                             {14, "*110"}, {(1 << 17) + 5, "*00000000000000101"},
                             {(1 << 29) + 1, "*00000000000000000000000000001"}};

TEST(codes, characters) {
  for (const auto &c : b_cases) {
    SCOPED_TRACE(c.g);
    EXPECT_EQ(chars(c.g), (c.want + std::string(30, ' ')).substr(0, 30));
  }
}

TEST(codes, extract_and_restore) {
  // Group 2 is items 1, 3 and 5; attribute 5 repeats in item 1; item 4 is empty.
  lists({{5, 3, 5}, {2}, {3, 7}, {}, {7}});
  eng.nattr = 8;
  for (int i = 1; i <= 5; ++i) iclass(i) = 3;
  iclass(1) = iclass(3) = iclass(5) = 2;
  iarbs.ifinal = 16;
  int n = 0, m = 0;
  const class_args a = eng.args();
  start_index(a);
  recode(a, n, m, 2);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(iirow(1), 1);
  EXPECT_EQ(iirow(2), 3);
  EXPECT_EQ(iirow(3), 5);
  ASSERT_EQ(m, 3);   // 3, 5, 7 become 1, 2, 3
  EXPECT_EQ(jjcol(1), 3);
  EXPECT_EQ(jjcol(2), 5);
  EXPECT_EQ(jjcol(3), 7);
  EXPECT_EQ(list_of(1), "2 1 2 ");
  EXPECT_EQ(list_of(2), "2 ");   // not in the group: global numbers
  EXPECT_EQ(list_of(3), "1 3 ");
  EXPECT_EQ(list_of(5), "3 ");
  decode(a, n);
  EXPECT_EQ(list_of(1), "5 3 5 ");
  EXPECT_EQ(list_of(3), "3 7 ");
  EXPECT_EQ(list_of(5), "7 ");
}

// Sets the sides of the group's items in local order and updates group g.
void divide(const class_args &a, int &g, int &lev, std::initializer_list<int> sides,
            int ifail = 0) {
  int n = 0, m = 0;
  recode(a, n, m, g);
  ASSERT_EQ(n, static_cast<int>(sides.size()));
  int i = 0;
  for (int s : sides) ix(++i) = s;
  decode(a, n);
  switch_.ifail = ifail;
  update(a, n, g, lev);
}

const std::string end_level1 = "\n    END OF LEVEL   1\n\n\n";
const std::string end_level2 = "\n    END OF LEVEL   2\n\n\n";
const std::string end_level3 = "\n    END OF LEVEL   3\n\n\n";
const std::string end_pass = "\n THIS IS THE END OF THE DIVISIONS REQUESTED\n";

// The start of a pass to maxlev over the lists laid out (two attributes):
// items 1 to nopen in group 1, the others finished without a group; indexed.
class_args start_pass(int maxlev, int nopen) {
  eng.nattr = 2;
  iarbs.maxlev = maxlev;
  iarbs.ifinal = 1 << (maxlev + 2);
  switch_.iend = 0;
  for (int i = 1; i <= eng.nitem; ++i) iclass(i) = i <= nopen ? 1 : iarbs.ifinal;
  const class_args a = eng.args();
  start_index(a);
  return a;
}

TEST(codes, update_two_levels) {
  lists({{1}, {2}, {1}, {2}});
  const class_args a = start_pass(2, 4);   // ifinal 16
  listing l;
  int g = 1, lev = 1;
  divide(a, g, lev, {0, 1, 0, 1});
  EXPECT_EQ(g, 2);
  EXPECT_EQ(lev, 2);
  divide(a, g, lev, {0, 1});
  EXPECT_EQ(g, 3);
  EXPECT_EQ(switch_.iend, 0);
  divide(a, g, lev, {1, 0});
  EXPECT_EQ(switch_.iend, 1);
  EXPECT_EQ(l.done(), end_level1 + end_level2 + end_pass);
  const int want[] = {4, 7, 5, 6};
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(iclass(i), want[i - 1]) << i;
}

TEST(codes, update_after_failures) {
  // maxlev 3: group 2 fails and keeps its code; 3, 6 and 7 are divided; item 5
  // has an empty list and ends with 0.
  lists({{1}, {2}, {1}, {2}, {}});
  const class_args a = start_pass(3, 4);   // ifinal 32, item 5 too
  listing l;
  int g = 1, lev = 1;
  divide(a, g, lev, {0, 1, 0, 1});
  divide(a, g, lev, {0, 0}, 1);
  EXPECT_EQ(switch_.ifail, 0);   // fresh for the next division
  EXPECT_EQ(g, 3);
  divide(a, g, lev, {0, 1});
  EXPECT_EQ(g, 6);
  EXPECT_EQ(lev, 3);
  divide(a, g, lev, {1});
  divide(a, g, lev, {0});
  EXPECT_EQ(switch_.iend, 1);
  EXPECT_EQ(l.done(), end_level1 + end_level2 + end_level3 + end_pass);
  const int want[] = {2, 13, 2, 14, 0};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(iclass(i), want[i - 1]) << i;
}

TEST(codes, update_level_without_success) {
  // Both halves of the first division fail: no open code is left, so the pass
  // ends without an end-of-level line for level 2.
  lists({{1}, {2}, {1}, {2}});
  const class_args a = start_pass(3, 4);   // ifinal 32
  listing l;
  int g = 1, lev = 1;
  divide(a, g, lev, {0, 1, 0, 1});
  divide(a, g, lev, {0, 0}, 1);
  divide(a, g, lev, {0, 0}, 1);
  EXPECT_EQ(switch_.iend, 1);
  EXPECT_EQ(l.done(), end_level1 + end_pass);
  const int want[] = {2, 3, 2, 3};
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(iclass(i), want[i - 1]) << i;
}

// Group 4 is being divided (items 1 and 2, lists local); the target is its
// uncle 3 with a child (6), a finished child (7 + ifinal) and a grandchild
// (13); item 6 is the sibling 5 and does not count. Attributes 1 to 4 are
// species; attribute 5 is a higher level of species 1.
void closer_fixture() {
  lists({{2, 2}, {1}, {1, 3, 4}, {1, 5}, {3, 4}, {1, 2, 3, 4}});
  eng.nattr = 5;
  iarbs.ifinal = 64;
  const int codes[] = {4, 4, 6, 7 + 64, 13, 5};
  for (int i = 1; i <= 6; ++i) {
    iclass(i) = codes[i - 1];
    rrwt(i) = 1.0f;
  }
  for (int t = 1; t <= 5; ++t) {
    indpot(t) = t;
    ccwt(t) = 1.0f;
  }
  indpot(5) = -1;   // barred from indicators: the sign does not matter here
  for (int j = 1; j <= 4; ++j) jjcol(j) = j;
}

struct ccase {
  float yneg[4], ypos[4];
  float want;
};
// Each target frequency K is 2/3 (species 2: 1e-7 / 3; species 1: 1, with its
// higher level). Species 1 and 4 prefer one side fully, species 2 the other,
// species 3 is common to both; the common share is scaled by the imbalance
// of the preferential masses when that is smaller than their own mass.
constexpr ccase c_cases[] = {
    // Mneg 1.5, Mpos 1, Mnon 1: Tnon = 2/3 * 0.5 / 1; (0 - 5/3 + 1/3) * 3.
    {{2, 0, 1, 1}, {0, 2, 1, 0}, -4.0f},
    // The mirror: Tnon = -(2/3) * 0.5; (5/3 - 0 - 1/3) * 3.
    {{0, 2, 1, 0}, {2, 0, 1, 1}, 4.0f},
    // Mnon 0.2 is not above the imbalance 0.5: Tnon stays 2/3.
    {{2, 0, 0.2f, 1}, {0, 2, 0.2f, 0}, -3.0f},
    // Mirror: Tnon = -2/3 unscaled.
    {{0, 2, 0.2f, 0}, {2, 0, 0.2f, 1}, 3.0f},
};

TEST(codes, closeness) {
  closer_fixture();
  const class_args a = eng.args();
  start_index(a);
  for (const auto &c : c_cases) {
    SCOPED_TRACE(c.want);
    for (int t = 1; t <= 4; ++t) {
      y(t) = c.yneg[t - 1];
      yy(t) = c.ypos[t - 1];
    }
    y(5) = yy(5) = 100.0f;   // not a representative: never read
    EXPECT_NEAR(closer(a, 3, 4, 2.0f, 2.0f, view(y), view(yy)), c.want, 2e-6f);
  }
}

TEST(codes, closeness_partial_preference) {
  // Species 3 alone, a = 0.6 and b = 0.4: E = 0.2 / 0.3, G = E^4 = 16/81,
  // negative with weight G and common with 1 - G; Tnon is scaled to
  // (1 - G) K * G / (1 - G), so the result is K G - K G = 0 up to rounding;
  // with a = 0.7 and b = 0.3 the preference is full (E capped at 1).
  closer_fixture();
  const class_args a = eng.args();
  start_index(a);
  jjcol(1) = 3;
  y(3) = 1.2f;
  yy(3) = 0.8f;
  EXPECT_NEAR(closer(a, 3, 1, 2.0f, 2.0f, view(y), view(yy)), 0.0f, 1e-6f);
  y(3) = 1.4f;
  yy(3) = 0.6f;
  // Tneg = K = 2/3, Tnon = 0: result -2/3 * 3.
  EXPECT_NEAR(closer(a, 3, 1, 2.0f, 2.0f, view(y), view(yy)), -2.0f, 2e-6f);
}

TEST(codes, closeness_of_empty_group) {
  closer_fixture();
  const class_args a = eng.args();
  for (int t = 1; t <= 4; ++t) y(t) = yy(t) = 1.0f;
  // The sibling 5 is empty: no item, child or grandchild carries its code.
  iclass(6) = 14;
  start_index(a);
  EXPECT_TRUE(std::isnan(closer(a, 5, 4, 2.0f, 2.0f, view(y), view(yy))));
  // Asked together with the uncle 3, the empty sibling leaves the uncle's
  // value as it is alone, in either order.
  const float alone = closer(a, 3, 4, 2.0f, 2.0f, view(y), view(yy));
  float c1 = 0.0f, c2 = 0.0f;
  closer(a, 5, 3, 4, 2.0f, 2.0f, view(y), view(yy), c1, c2);
  EXPECT_TRUE(std::isnan(c1));
  EXPECT_EQ(c2, alone);
  closer(a, 3, 5, 4, 2.0f, 2.0f, view(y), view(yy), c1, c2);
  EXPECT_EQ(c1, alone);
  EXPECT_TRUE(std::isnan(c2));
}

}  // namespace
}  // namespace dt
