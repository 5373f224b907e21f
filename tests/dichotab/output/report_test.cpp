// The division report: item codes, preferential flags, the lists of the two
// new groups, and the diagram of the count table.
#include "dichotab/output/report.h"

#include <gtest/gtest.h>

#include "tests/dichotab/engine_fixture.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace dt {
using namespace tables;   // the tests reach the run tables by name
}

namespace dt {
namespace {

testing::engine_counts eng{.maxind = 2, .ldsgn = 6};

using testing::listing;

// Local item i is global item i + 10; its list holds local attribute numbers.
void group(testing::item_lists ls) {
  const int n = testing::lay_out(ls, 10);
  for (int i = 1; i <= n; ++i) iirow(i) = i + 10;
}

std::string two_digits(int i) { return std::string(1, char('0' + i / 10)) + char('0' + i % 10); }

// GCC 12 at -O2 and above reports -Wrestrict inside std::string when a
// literal is joined to a temporary string ("x" + std::to_string(i)): the
// insert it inlines copies between two buffers that never overlap, a false
// positive of that compiler (its bug 105329). The warning is silenced around
// the code that builds such strings, and only there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"   // see the note above
#endif
// A sample-pass name line: a blank and 8 characters per name, two blanks apart.
std::string sample_line(std::initializer_list<int> items) {
  std::string s;
  for (int i : items) s += (s.empty() ? " " : "  ") + ("S" + two_digits(i) + "     ");
  return s + "\n";
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void set_pict(int izlo, int izup, int iscthr, int iszero, int nind, int nscore) {
  pict = {};
  pict.nzone = 16;
  pict.izlo = izlo;
  pict.izup = izup;
  pict.iscthr = iscthr;
  pict.iszero = iszero;
  pict.nind = nind;
  pict.nscore = nscore;
  pict.nbord = 4;
  pict.nzcen = 8;
  pict.nzout = 4;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"   // see the note above
#endif
TEST(report, codes_preferentials_and_lists) {
  // Borderline band zones 7 to 10; classes up to 2 count as negative.
  set_pict(6, 10, 2, 2, 2, 3);
  switch_.idiagr = 0;
  second.ipass = 1;
  lims.prfmin = 0.2f;
  lims.prfrat = 2.0f;
  group({{1, 2, 4, 5}, {2, 4, 5}, {5}, {5}, {3}, {2, 4, 5}, {2, 4, 5}, {2, 4}, {2}, {6}});
  const int zone[] = {3, 7, 6, 6, 1, 14, 10, 11, 16, 11};
  const int cls[] = {1, 2, 3, 2, 1, 3, 3, 2, 3, 3};
  for (int i = 1; i <= 10; ++i) {
    izone(i) = zone[i - 1];
    ix(i) = cls[i - 1];
    rowwgt(i) = 1.0f;
    iname1(i + 10) = fio::make_word("S" + two_digits(i));
    iname2(i + 10) = fio::make_word("    ");
  }
  rowwgt(5) = rowwgt(10) = 6.0f;   // each side weighs 10: a first-line item is 0.1 of it
  struct attr { int t; const char *n1, *n2; int lev; };
  const attr at[] = {{3, "ACER", "CAMP", 1}, {5, "CARE", "FLAC", 3}, {8, "ABIE", "ALBA", 1},
                     {9, "DACT", "GLOM", 2}, {11, "BETU", "PEND", 2}, {12, "FAGU", "SYLV", 1}};
  for (int j = 1; j <= 6; ++j) {
    const attr &e = at[j - 1];
    jjcol(j) = e.t;
    jname1(e.t) = fio::make_word(e.n1);
    jname2(e.t) = fio::make_word(e.n2);
    jnam(e.t) = e.lev;
  }
  listing l;
  report(eng.args(), 10, 6, 3);
  const std::string got = l.done();

  const float want_code[] = {1, 2, 3, 1, 1, 4, 5, 6, 4, 4};
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(x(i), want_code[i - 1]) << i;
  // Frequencies (negative, positive): ACER 0.1/0 not listed; CARE 0.2/0.4,
  // exactly twice, positive; ABIE 0.6/0 negative; DACT 0.2/0.3 common; BETU
  // 0.4/0.2 negative; FAGU 0/0.6 positive.
  const int want_flag[] = {0, 3, 2, 1, 2, 3};
  for (int j = 1; j <= 6; ++j) EXPECT_EQ(iy(j), want_flag[j - 1]) << j;

  const std::string blanks17(17, ' ');
  const std::string want =
      " MAXIMUM INDICATOR SCORE FOR NEGATIVE GROUP    0\n"
      " MINIMUM INDICATOR SCORE FOR POSITIVE GROUP    1\n"
      "\n ITEMS IN NEGATIVE GROUP   6  (N=    5)         I.E. GROUP *10" + blanks17 + "\n" +
      sample_line({1, 2, 3, 4, 5}) +
      "\n BORDERLINE NEGATIVES    (N=    1)\n" + sample_line({2}) +
      "\n MISCLASSIFIED NEGATIVES (N=    1)\n" + sample_line({3}) +
      "\n ITEMS IN POSITIVE GROUP   7  (N=    5)         I.E. GROUP *11" + blanks17 + "\n" +
      sample_line({6, 7, 8, 9, 10}) +
      "\n BORDERLINE POSITIVES    (N=    1)\n" + sample_line({7}) +
      "\n MISCLASSIFIED POSITIVES (N=    1)\n" + sample_line({8}) +
      "\n NEGATIVE PREFERENTIALS\n"
      " ABIE ALBA1(  6,  0) BETU PEND2(  4,  2)\n"
      "\n POSITIVE PREFERENTIALS\n"
      " CARE FLAC3(  2,  4) FAGU SYLV1(  0,  6)\n"
      "\n NON-PREFERENTIALS\n"
      " DACT GLOM2(  2,  3)\n";
  EXPECT_EQ(got, want);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Preferential flags at their limits. Each side weighs 100 (negative items of
// weight 20, 19, 1, 60; positive 20, 19, 1, 30, 30), so a side count of 20 is
// exactly the 20 % of prfmin and 40 against 20 exactly the ratio 2.
struct pcase {
  const char *what;
  int neg, pos;   // side counts
  int flag;
};
constexpr pcase p_cases[] = {
    {"20 % of the negative side alone", 20, 0, 2},
    {"19 % of each side", 19, 19, 0},
    {"ratio exactly 2, positive", 20, 40, 3},
    {"ratio just under 2", 20, 39, 1},
    {"19 % of one side alone", 19, 0, 0},
    {"ratio exactly 2, negative", 60, 30, 2},
    {"1 % of one side alone", 1, 0, 0},
    {"30 % of the positive side alone", 0, 30, 3},
};

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"   // see the note above
#endif
TEST(report, preferential_limits) {
  set_pict(8, 8, 0, 0, 0, 1);   // no indicators: zones up to 8 negative
  second.ipass = 1;
  lims.prfmin = 0.2f;
  lims.prfrat = 2.0f;
  // Items 1-4 negative, 5-9 positive; attribute j goes into the items whose
  // weights add up to its side counts.
  group({{1, 3, 4}, {2, 5}, {7}, {6}, {3, 4}, {2, 3, 4}, {3}, {6}, {8}});
  const float w[] = {20, 19, 1, 60, 20, 19, 1, 30, 30};
  for (int i = 1; i <= 9; ++i) {
    izone(i) = i <= 4 ? 1 : 16;
    ix(i) = 0;
    rowwgt(i) = w[i - 1];
    iname1(i + 10) = fio::make_word("S" + two_digits(i));
    iname2(i + 10) = fio::make_word("    ");
  }
  for (int j = 1; j <= 8; ++j) {
    jjcol(j) = j + 20;
    jname1(j + 20) = fio::make_word("SPE" + std::string(1, char('0' + j)));
    jname2(j + 20) = fio::make_word("NAME");
    jnam(j + 20) = 1;
  }
  listing l;
  report(eng.args(), 9, 8, 1);
  const std::string got = l.done();
  std::string lists[4];   // by flag
  for (int j = 1; j <= 8; ++j) {
    const pcase &c = p_cases[j - 1];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(iy(j), c.flag);
    char e[24];
    std::snprintf(e, sizeof e, " SPE%d NAME1(%3d,%3d)", j, c.neg, c.pos);
    lists[c.flag] += e;
  }
  const std::string want_tail = "\n NEGATIVE PREFERENTIALS\n" + lists[2] + "\n" +
                                "\n POSITIVE PREFERENTIALS\n" + lists[3] + "\n" +
                                "\n NON-PREFERENTIALS\n" + lists[1] + "\n";
  ASSERT_GE(got.size(), want_tail.size());
  EXPECT_EQ(got.substr(got.size() - want_tail.size()), want_tail);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"   // see the note above
#endif
// A division that leaves one side empty: that side's relative frequencies are
// 0 / 0, undefined, so no ratio passes either limit and every attribute that
// reaches prfmin on the other side is non-preferential (flag 1).
TEST(report, empty_side_leaves_attributes_non_preferential) {
  set_pict(8, 8, 0, 0, 0, 1);   // no indicators: zones up to 8 negative
  second.ipass = 1;
  lims.prfmin = 0.2f;
  lims.prfrat = 2.0f;
  group({{1, 2}, {1}, {2}});
  for (int i = 1; i <= 3; ++i) {
    izone(i) = 1;   // every item negative
    ix(i) = 0;
    rowwgt(i) = 1.0f;
    iname1(i + 10) = fio::make_word("S" + two_digits(i));
    iname2(i + 10) = fio::make_word("    ");
  }
  for (int j = 1; j <= 2; ++j) {
    jjcol(j) = j + 20;
    jname1(j + 20) = fio::make_word("SPE" + std::string(1, char('0' + j)));
    jname2(j + 20) = fio::make_word("NAME");
    jnam(j + 20) = 1;
  }
  listing l;
  report(eng.args(), 3, 2, 1);
  const std::string got = l.done();
  EXPECT_EQ(iy(1), 1);
  EXPECT_EQ(iy(2), 1);
  const std::string want_tail = "\n NEGATIVE PREFERENTIALS\n"
                                "\n POSITIVE PREFERENTIALS\n"
                                "\n NON-PREFERENTIALS\n"
                                " SPE1 NAME1(  2,  0) SPE2 NAME1(  2,  0)\n";
  ASSERT_GE(got.size(), want_tail.size());
  EXPECT_EQ(got.substr(got.size() - want_tail.size()), want_tail);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

TEST(report, species_pass_without_indicators) {
  // No indicators: classes 0, the group splits at zone 8 and the items above it
  // are positive (code 6) with no misclassified list; no preferential lists.
  set_pict(8, 8, 0, 0, 0, 1);
  switch_.idiagr = 1;   // no diagram without indicators
  second.ipass = 2;
  group({{1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}, {2}, {2}});
  const int zone[] = {1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8, 8, 9, 16};
  for (int i = 1; i <= 14; ++i) {
    izone(i) = zone[i - 1];
    ix(i) = 0;
    rowwgt(i) = 1.0f;
    iname1(i + 10) = fio::make_word("AB" + two_digits(i));
    iname2(i + 10) = fio::make_word("CDEF");
  }
  jjcol(1) = 1;
  jjcol(2) = 2;
  listing l;
  report(eng.args(), 14, 2, 1);
  const std::string got = l.done();
  for (int i = 1; i <= 14; ++i) EXPECT_EQ(x(i), i <= 12 ? 1.0f : 6.0f) << i;
  // Species names: two blanks, a word, a blank, a word; a chunk of 11 prints
  // as lines of 7 and 4.
  auto names = [](int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += "  AB" + two_digits(i) + " CDEF";
    return s + "\n";
  };
  const std::string want =
      "\n ITEMS IN NEGATIVE GROUP   2  (N=   12)         I.E. GROUP *0" + std::string(18, ' ') +
      "\n" + names(1, 7) + names(8, 11) + names(12, 12) +
      "\n ITEMS IN POSITIVE GROUP   3  (N=    2)         I.E. GROUP *1" + std::string(18, ' ') +
      "\n" + names(13, 14);
  EXPECT_EQ(got, want);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"   // see the note above
#endif
TEST(report, sample_names_seven_to_a_line) {
  second.ipass = 1;
  group({{1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}});
  for (int i = 1; i <= 9; ++i) {
    x(i) = i == 5 ? 4.0f : 1.0f;   // item 5 is not selected
    iname1(i + 10) = fio::make_word("S" + two_digits(i));
    iname2(i + 10) = fio::make_word("    ");
  }
  listing l;
  xlist(9, view(x), view(iirow), 1, 2, 3, view(iname1), view(iname2));
  xlist(9, view(x), view(iirow), 6, 6, 6, view(iname1), view(iname2));   // none: no record
  EXPECT_EQ(l.done(), sample_line({1, 2, 3, 4, 6, 7, 8}) + sample_line({9}));
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

TEST(report, diagram) {
  // Two indicators (classes 1 to 3, raw score 0 in class 2), negative zones up
  // to 6, borderline 7 to 10, negative classes up to 2.
  set_pict(6, 10, 2, 2, 2, 3);
  mat<std::int32_t> t{itab.from(1), 20};
  for (int a = 1; a <= 20; ++a)
    for (int s = 1; s <= 6; ++s) t(a, s) = -7;   // beyond the table: must all be replaced
  for (int a = 1; a <= 16; ++a)
    for (int s = 1; s <= 3; ++s) t(a, s) = 0;
  t(1, 1) = 1;
  t(2, 1) = 2;
  t(3, 1) = 3;
  t(7, 2) = 4;
  t(10, 2) = 5;
  t(16, 2) = 100;   // too wide for I2
  t(11, 3) = 12;
  t(14, 3) = 9;
  listing l;
  diagr(t);
  const std::string stars(40, '*');
  const std::string want =
      "  1 2 3 4 5 6** 7 8 910**111213141516****\n"
      " " + stars + "\n"
      "  0 0 0 0 0 0** 0 0 0 0**12 0 0 9 0 0** 1\n"
      " " + stars + "\n"
      "  0 0 0 0 0 0** 4 0 0 5** 0 0 0 0 0**** 0\n"
      "  1 2 3 0 0 0** 0 0 0 0** 0 0 0 0 0 0**-1\n";
  EXPECT_EQ(l.done(), want);
}

}  // namespace
}  // namespace dt
