// The orders by group code, the orientation of the species order, the choice
// of the tabulated species and the row order of the level data.
#include "dichotab/output/order.h"

#include <gtest/gtest.h>

#include "tests/dichotab/support.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace dt {
using namespace tables;   // the tests reach the run tables by name
}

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

using dt::testing::listing;

const std::string pad(17, ' ');   // columns before the sample characters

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

struct covrev_case {
  const char *what;
  ivec level_data, iy_in, iy_out;
};
// Samples 1, 2 (in this order); positions x = 1, 2.
const covrev_case covrev_cases[] = {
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

TEST(order, covrev) {
  for (const auto &c : covrev_cases) {
    SCOPED_TRACE(c.what);
    fill(view(idat), c.level_data);
    fill(view(ix), {1, 2});
    fill(view(iy), c.iy_in);
    covrev(2, 3, view(idat), view(ix), view(iy), view(x), view(y), view(iirow));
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

// Three samples numbered 7, 1234 and 10; rows: species 2, 1, 3.
TEST(order, tabout_block) {
  fill(view(inflag), {7, 1234, 10});
  fill(view(ix), {1, 2, 3});
  fill(view(iy), {2, 1, 3});
  fill(view(jnflag), {5, 12, 9999});
  jname1(1) = fio::make_word("Agro"), jname2(1) = fio::make_word("stol");
  jname1(2) = fio::make_word("Poa "), jname2(2) = fio::make_word("triv");
  jname1(3) = fio::make_word("Tri "), jname2(3) = fio::make_word("rep ");
  // Species codes: 0 (never classified), 2 (*0), 182 (*0110110, seven digits).
  fill(view(jnam), {0, 2, 182});
  // Sample codes: 1 (*), 5 (*01), 127 (*111111).
  fill(view(iclass), {1, 5, 127});
  // Level data in row order; sample 1 holds species 3 at level 12.
  fill(view(idat), {2, 3, 3, 12, -1, 1, 1, -1, 2, 1, 1, 9, 3, 2, -1});
  fill(view(iaddr), {1, 6, 9});
  listing l;
  tabout(1, 3, 1, 3, view(idat), view(iaddr), view(ix), view(iy), view(inflag), view(jnflag),
         view(jname1), view(jname2), view(iclass), view(jnam));
  EXPECT_EQ(l.done(), "\n\n\n\n\n\n" +
                          pad + " 1 \n" + pad + " 2 \n" + pad + " 31\n" + pad + "740\n"
                          "\n"
                          "   12 Poa  triv  3-1  0     \n"
                          "    5 Agro stol  -19        \n"
                          " 9999 Tri  rep   *-2  011011\n"
                          "\n" +
                          pad + " 01\n" + pad + " 11\n" + pad + "  1\n" + pad + "  1\n" +
                          pad + "  1\n" + pad + "  1\n");
  EXPECT_EQ(read(view(iaddr), 3), (ivec{5, 8, 15}));
}

// 51 samples give two blocks, the second a single column whose code
// characters follow it directly.
TEST(order, blocks_of_fifty) {
  nsam = 51;
  for (int i = 1; i <= 51; ++i) {
    inflag(i) = i, ix(i) = i, iclass(i) = 2, iaddr(i) = 2 * i - 1;
    idat(2 * i - 1) = -1;
  }
  idat(101) = 1, idat(102) = 4, idat(103) = -1;   // sample 51: species 1 at level 4
  iy(1) = 1, jnflag(1) = 3, jnam(1) = 3;
  jname1(1) = fio::make_word("Carx"), jname2(1) = fio::make_word("nigr");
  listing l;
  blocks(51, 1, view(idat), view(iaddr), view(ix), view(iy), view(inflag), view(jnflag),
         view(jname1), view(jname2), view(iclass), view(jnam));
  std::string dashes(50, '-');
  std::string b1 = "\n\n\n\n\n\n" + pad + std::string(50, ' ') + "\n" + pad +
                   std::string(50, ' ') + "\n" + pad + std::string(9, ' ') +
                   std::string(10, '1') + std::string(10, '2') + std::string(10, '3') +
                   std::string(10, '4') + "5\n" + pad + "1234567890" + "1234567890" +
                   "1234567890" + "1234567890" + "1234567890" + "\n" + "\n" +
                   "    3 Carx nigr  " + dashes + "  1     \n" + "\n" + pad +
                   std::string(50, '0') + "\n";
  for (int r = 2; r <= 6; ++r) b1 += pad + std::string(50, ' ') + "\n";
  std::string b2 = "\n\n\n\n\n\n" + pad + " \n" + pad + " \n" + pad + "5\n" + pad +
                   "1\n" + "\n" + "    3 Carx nigr  4  1     \n" + "\n" + pad + "0\n";
  for (int r = 2; r <= 6; ++r) b2 += pad + " \n";
  EXPECT_EQ(l.done(), b1 + b2);
}

// GCC 12 at -O2 and above reports -Wrestrict inside std::string when a
// literal is joined to a temporary string ("x" + std::to_string(i)): the
// insert it inlines copies between two buffers that never overlap, a false
// positive of that compiler (its bug 105329). The warning is silenced around
// the code that builds such strings, and only there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"   // see the note above
#endif
TEST(order, order_listings) {
  for (int s = 1; s <= 7; ++s) {
    iy(s) = 8 - s, jnflag(s) = s;
    jname1(s) = fio::make_word("S" + std::to_string(s)), jname2(s) = fio::make_word("x");
  }
  for (int i = 1; i <= 6; ++i) {
    ix(i) = i, inflag(i) = 10 * i;
    iname1(i) = fio::make_word("Q" + std::to_string(i)), iname2(i) = fio::make_word("ab");
  }
  listing l;
  ordlst(6, 7, view(ix), view(iy), view(inflag), view(iname1), view(iname2), view(jnflag),
         view(jname1), view(jname2));
  EXPECT_EQ(l.done(),
            "\n\n\n\n ORDER OF SPECIES INCLUDING RARER ONES\n"
            "    7 S7   x   |   6 S6   x   |   5 S5   x   |   4 S4   x   |   3 S3   x   \n"
            "    2 S2   x   |   1 S1   x   |\n"
            "\n\n\n\n ORDER OF SAMPLES\n"
            "   10 Q1  ab   |  20 Q2  ab   |  30 Q3  ab   |  40 Q4  ab   |  50 Q5  ab  \n"
            "   60 Q6  ab   |\n");
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace
}  // namespace dt
