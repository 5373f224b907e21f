// Whole sample passes of the division driver on small data sets whose
// divisions can be followed by hand.
//
// The data: samples 1 to 4 hold species 1 and 2, samples 5 and 6 species 3
// and 4, sample 7 nothing; one cut level, so pseudospecies are species.
//
// Ordination: the group matrix falls into two blocks, so reciprocal averaging
// maps any score vector onto its block means; the first axis is the block
// contrast with eigenvalue 1. From the start vector (1.1, 2, ..., 6) the first
// pass has alpha1 about 0.69 and a residual far above the tolerance, so one
// restart is made; the chain stops after its second vector (the third is
// rounding noise) and the 2 x 2 problem has the eigenvalues 1 and 0, so the
// restarted vector is the contrast and the second pass meets the tolerance:
// "EIGENVALUE 1.000  AT ITERATION   1". With equal row totals the centred
// contrast is -a on the four samples and 2a on the two: the two samples form
// the positive end.
//
// Refinement: with the band c +- 0.3a every item has full membership; each
// species is on one side only, so its differential saturates at -0.5 or 0.5
// (y = -1 or 1) with weight ccwt; the weighted sums +-2 ccwt normalise to +-1
// and the mean differential +-1 is added: scores -2 and 2, the same after the
// second pass. Band: c = 0, lo = -0.4, up = 0.4; zones 1 and 16.
//
// Indicators: with full memberships species 1 and 2 have the value -1, 3 and
// 4 the value 1; ranked by number, species 1 and 2 are chosen (maxind 2),
// both negative. With one indicator (classes 1 and 2, score 0 in class 2) the
// search finds no misclassification; ties on the imbalance and on dt go to the
// zone threshold nearest the middle, u = 10, t = 1. With two (iszero 3) the
// count is again 0 at u = 10, t = 2, and the second indicator is perfect, so
// it is used: izup 10, izlo 6, iscthr 2; the four samples have class 1, the
// two class 3. The thresholds print as raw scores -1 and 0.
#include "dichotab/engine/class_.h"
#include "dichotab/engine/codes.h"

#include <gtest/gtest.h>

#include "tests/dichotab/engine_fixture.h"

#include <cstdio>
#include <initializer_list>
#include <string>

namespace dt {
using namespace tables;   // the tests reach the run tables by name
}

namespace dt {
namespace {

testing::engine_counts eng{.maxind = 2, .ldsgn = 6, .iordf = 1};

// The results listing and the ordering file of one pass.
struct files {
  testing::listing l9;
  testing::unit_file l7{ord, "ordering"};
  void done() {
    listing = l9.done();
    ordering = l7.done();
  }
  std::string listing, ordering;
};

// The tuning constants of a run, and the run parameters of these tests.
void constants(int mingrp, int maxlev, int idiagr) {
  iarbs = {};
  switch_ = {};
  pict = {};
  store_constants();
  iarbs.mingrp = mingrp;
  iarbs.maxlev = maxlev;
  switch_.idiagr = idiagr;
  pict.nzone = 16;
  second.ipass = 1;
}

const char *const species[][2] = {{"QUER", "ROBU"}, {"FAGU", "SYLV"}, {"CARE", "ARVE"},
                                  {"ERIC", "TETR"}};

// Samples PL01 EAST ... with file numbers 11, 12, ...; nattr pseudospecies of
// level 1, each its own species.
void data(testing::item_lists ls, int nattr) {
  eng.nitem = testing::lay_out(ls);
  for (int i = 1; i <= eng.nitem; ++i) {
    iaddr(i) = 999;   // rebuilt by the pass
    rrwt(i) = 1.0f;
    inflag(i) = 10 + i;
    iname1(i) = fio::make_word("PL0" + std::to_string(i));
    iname2(i) = fio::make_word("EAST");
  }
  eng.nattr = nattr;
  for (int t = 1; t <= nattr; ++t) {
    indpot(t) = t;
    jnam(t) = 1;
    ccwt(t) = 1.0f + 0.00001f;
    jname1(t) = fio::make_word(species[(t - 1) % 4][0]);
    jname2(t) = fio::make_word(species[(t - 1) % 4][1]);
  }
  levpot(1) = 1;
}

const std::string stars = " " + std::string(72, '*') + "\n";

std::string header(int g, int n, const char *code) {
  char b[64];
  std::snprintf(b, sizeof b, "\n DIVISION%5d  (N=%4d)         I.E. GROUP ", g, n);
  return b + (code + std::string(30, ' ')).substr(0, 30) + "\n";
}

std::string names(std::initializer_list<int> items) {
  std::string s;
  for (int i : items) s += (s.empty() ? " PL0" : "  PL0") + std::to_string(i) + "EAST";
  return s + "\n";
}

// The entry of the first division of the two communities, from its header on.
std::string first_division() {
  const std::string stars40(40, '*');
  return header(1, 6, "*") +
         " EIGENVALUE 1.000  AT ITERATION   1\n"
         " INDICATORS, TOGETHER WITH THEIR POTENTIALS *100\n"
         " QUER ROBU1(-100) FAGU SYLV1(-100)\n"
         " MAXIMUM INDICATOR SCORE FOR NEGATIVE GROUP   -1\n"
         " MINIMUM INDICATOR SCORE FOR POSITIVE GROUP    0\n"
         "  1 2 3 4 5 6** 7 8 910**111213141516****\n"
         " " + stars40 + "\n"
         "  0 0 0 0 0 0** 0 0 0 0** 0 0 0 0 0 2** 0\n"
         " " + stars40 + "\n"
         "  0 0 0 0 0 0** 0 0 0 0** 0 0 0 0 0 0**-1\n"
         "  4 0 0 0 0 0** 0 0 0 0** 0 0 0 0 0 0**-2\n"
         "\n ITEMS IN NEGATIVE GROUP   2  (N=    4)         I.E. GROUP *0" +
         std::string(18, ' ') + "\n" + names({1, 2, 3, 4}) +
         "\n ITEMS IN POSITIVE GROUP   3  (N=    2)         I.E. GROUP *1" +
         std::string(18, ' ') + "\n" + names({5, 6}) +
         "\n NEGATIVE PREFERENTIALS\n"
         " QUER ROBU1(  4,  0) FAGU SYLV1(  4,  0)\n"
         "\n POSITIVE PREFERENTIALS\n"
         " CARE ARVE1(  0,  2) ERIC TETR1(  0,  2)\n"
         "\n NON-PREFERENTIALS\n";
}

const std::string end_level1 = "\n    END OF LEVEL   1\n\n\n";
const std::string end_pass = "\n THIS IS THE END OF THE DIVISIONS REQUESTED\n";

std::string ordering_line(int i, int code, const char *chars) {
  char b[64];
  std::snprintf(b, sizeof b, " %4d PL0%dEAST%7d   ", 10 + i, i, code);
  return b + (chars + std::string(30, ' ')).substr(0, 30) + "\n";
}

TEST(class_, two_communities_one_level) {
  // A group of exactly mingrp items is divided.
  constants(6, 1, 1);
  data({{1, 2}, {2, 1}, {1, 2}, {1, 2}, {3, 4}, {4, 3}, {}}, 4);
  files f;
  class_(eng.args());
  f.done();
  EXPECT_EQ(f.listing, stars + first_division() + end_level1 + end_pass + stars);
  const int want[] = {2, 2, 2, 2, 3, 3, 0};
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(iclass(i), want[i - 1]) << i;
  // The empty sample is left out of the ordering file.
  EXPECT_EQ(f.ordering, " THERE ARE     6  ITEMS\n" + ordering_line(1, 2, "*0") +
                            ordering_line(2, 2, "*0") + ordering_line(3, 2, "*0") +
                            ordering_line(4, 2, "*0") + ordering_line(5, 3, "*1") +
                            ordering_line(6, 3, "*1"));
  // The lists hold global numbers again, and iaddr points at them.
  EXPECT_EQ(iaddr(2), 4);
  EXPECT_EQ(idat(4), 2);
  EXPECT_EQ(idat(5), 1);
  EXPECT_EQ(iaddr(7), 19);
}

TEST(class_, second_level_failures) {
  // Level 2: group 2 has identical lists (no axis: nothing after its header),
  // group 3 is below mingrp; no open code is left, so no end of level 2.
  constants(3, 2, 1);
  data({{1, 2}, {2, 1}, {1, 2}, {1, 2}, {3, 4}, {4, 3}, {}}, 4);
  eng.iordf = 0;
  files f;
  class_(eng.args());
  f.done();
  eng.iordf = 1;
  EXPECT_EQ(f.listing, stars + first_division() + end_level1 + stars + header(2, 4, "*0") +
                           stars + header(3, 2, "*1") +
                           " DIVISION FAILS - THERE ARE TOO FEW ITEMS\n" + end_pass + stars);
  EXPECT_EQ(f.ordering, "");
  const int want[] = {2, 2, 2, 2, 3, 3, 0};
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(iclass(i), want[i - 1]) << i;
}

struct fcase {
  const char *what;
  int mingrp;
  std::string after_header;
};

TEST(class_, first_division_fails) {
  // Identical lists fail silently; seven items short of mingrp fail with the
  // message. Either way the pass ends at once and every item keeps code 1.
  const fcase cases[] = {{"identical lists", 5, ""},
                         {"too few items", 7, " DIVISION FAILS - THERE ARE TOO FEW ITEMS\n"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    constants(c.mingrp, 3, 0);
    data({{1, 2}, {1, 2}, {2, 1}, {1, 2}, {1, 2}, {1, 2}}, 2);
    files f;
    class_(eng.args());
    f.done();
    EXPECT_EQ(f.listing, stars + header(1, 6, "*") + c.after_header + end_pass + stars);
    std::string want = " THERE ARE     6  ITEMS\n";
    for (int i = 1; i <= 6; ++i) want += ordering_line(i, 1, "*");
    EXPECT_EQ(f.ordering, want);
  }
}

// Orientation of group g: items 1 and 2 form the group (scores -0.8 and 1,
// centre 0.1; item 1 holds species 1, item 2 species 2); the other items are
// neighbours, each holding species 1 (like the negative side) or species 2
// (like the positive side). A neighbour like one side has closeness about +-W,
// its weight.
struct ocase {
  const char *what;
  int g;
  std::initializer_list<int> codes, species;   // of the neighbour items
  bool reversed;
};

TEST(class_, orientation) {
  const ocase cases[] = {
      // Even g: reversed when v < 0. The sibling 3 is like the positive side.
      {"even, sibling positive", 2, {3}, {2}, false},
      {"even, sibling negative", 2, {3}, {1}, true},
      // Odd g: reversed when v > 0; a finished sibling item counts.
      {"odd, sibling positive", 3, {2 + 16}, {2}, true},
      {"odd, sibling negative", 3, {2}, {1}, false},
      // g = 4: v = cs + cu / 2 with the uncle 3 (and its children) three times
      // as heavy, like the positive side: v = -1 + 1.5 > 0.
      {"uncle outweighs", 4, {5, 3, 6, 7}, {1, 2, 2, 2}, false},
      // g = 5: v = cs - cu / 2: the sibling 4 like the positive side (1), the
      // uncle 3 too (3): v = -0.5, so not reversed.
      {"uncle on the right", 5, {4, 3, 3, 14}, {2, 2, 2, 2}, false},
      // An empty sibling leaves v undefined: reversed.
      {"empty sibling", 2, {}, {}, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    constants(2, 2, 0);   // ifinal 16
    iarbs.ifinal = 16;
    std::initializer_list<int> lists[12];
    const std::initializer_list<int> one = {1}, two = {2};
    int nb = 0;
    for (int s : c.species) lists[nb++] = s == 1 ? one : two;
    int p = 1;
    auto put = [&](int i, std::initializer_list<int> l) {
      iaddr(i) = p;
      for (int t : l) idat(p++) = t;
      idat(p++) = -1;
      rrwt(i) = 1.0f;
    };
    put(1, one);
    put(2, two);
    iclass(1) = iclass(2) = c.g;
    int i = 2;
    auto code = c.codes.begin();
    for (int k = 0; k < nb; ++k, ++code) {
      put(++i, lists[k]);
      iclass(i) = *code;
    }
    eng.nitem = i;
    eng.nattr = 2;
    for (int t = 1; t <= 2; ++t) {
      indpot(t) = t;
      ccwt(t) = 1.0f;
      jjcol(t) = t;
    }
    iirow(1) = 1;
    iirow(2) = 2;
    x(1) = -0.8f;
    x(2) = 1.0f;
    float xmax = 1.0f, xmin = -0.8f, lo = -0.1f, up = 0.3f, cc = 0.1f;
    start_index(eng.args());
    orient(eng.args(), 2, 2, c.g, xmax, xmin, lo, up, cc);
    if (c.reversed) {
      EXPECT_EQ(x(1), 0.8f);
      EXPECT_EQ(x(2), -1.0f);
      EXPECT_EQ(xmax, 0.8f);
      EXPECT_EQ(xmin, -1.0f);
      EXPECT_EQ(lo, -0.3f);
      EXPECT_EQ(up, 0.1f);
      EXPECT_EQ(cc, -0.1f);
    } else {
      EXPECT_EQ(x(1), -0.8f);
      EXPECT_EQ(x(2), 1.0f);
      EXPECT_EQ(xmax, 1.0f);
      EXPECT_EQ(xmin, -0.8f);
      EXPECT_EQ(lo, -0.1f);
      EXPECT_EQ(up, 0.3f);
      EXPECT_EQ(cc, 0.1f);
    }
  }
}

TEST(class_, number_of_indicators) {
  // Items 1-4 on the negative side (score -1), 5 and 6 on the positive (1),
  // all beyond the indicator band; zones 1, 1, 2, 3 and 16, 15. Values:
  // species 1 (items 1-4) -1, species 2 (5, 6) 1, species 3 (1, 2) -0.5,
  // species 4 (1, 5) 0.25; with three indicators allowed, 1, 2 and 3 are
  // chosen. One indicator: no misclassification at u = 10, t = 1 (nearest the
  // middle). Two: again none, at u = 10, t = 2 (score 0 is class 2), and the
  // second indicator is perfect, so it is used. Three: classes 1, 1, 2, 2, 4,
  // 4 (score 0 in class 3), again no misclassification, but the third
  // indicator is not perfect: two are used.
  constants(2, 2, 0);
  eng.maxind = 3;
  std::initializer_list<int> ls[] = {{1, 3, 4}, {1, 3}, {1}, {1}, {2, 4}, {2}};
  const int zone[] = {1, 1, 2, 3, 16, 15};
  int p = 1;
  for (int i = 1; i <= 6; ++i) {
    iirow(i) = i;
    iaddr(i) = p;
    for (int t : ls[i - 1]) idat(p++) = t;
    idat(p++) = -1;
    rowwgt(i) = 1.0f;
    x(i) = i <= 4 ? -1.0f : 1.0f;
    izone(i) = zone[i - 1];
  }
  eng.nitem = 6;
  eng.nattr = 4;
  for (int t = 1; t <= 4; ++t) {
    jjcol(t) = t;
    indpot(t) = t;
    jnam(t) = 1;
    jname1(t) = fio::make_word(species[t - 1][0]);
    jname2(t) = fio::make_word(species[t - 1][1]);
  }
  levpot(1) = 1;
  files f;
  EXPECT_TRUE(indicate(eng.args(), 6, 4, -0.2f, 0.2f, 0.0f));
  f.done();
  eng.maxind = 2;
  EXPECT_EQ(f.listing,
            " INDICATORS, TOGETHER WITH THEIR POTENTIALS *100\n"
            " QUER ROBU1(-100) FAGU SYLV1( 100)\n");
  EXPECT_EQ(pict.nind, 3);
  EXPECT_EQ(pict.izup, 10);
  EXPECT_EQ(pict.izlo, 6);
  EXPECT_EQ(pict.iscthr, 2);
  EXPECT_EQ(pict.nscore, 3);
  EXPECT_EQ(pict.iszero, 2);
  const int cls[] = {1, 1, 1, 1, 3, 3};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(ix(i), cls[i - 1]) << i;
  for (int t = 1; t <= 4; ++t) EXPECT_EQ(indpot(t), t);   // unblocked again
}

}  // namespace
}  // namespace dt
