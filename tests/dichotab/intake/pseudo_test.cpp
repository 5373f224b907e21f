// The pseudospecies: level counts, the expansion in place, the renumbering
// level by level, the species and pseudospecies tables, and the four stops.
#include "dichotab/intake/pseudo.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/dichotab/driver/child.h"

namespace dt {
using namespace tables;   // the tests reach the run tables by name
}

namespace {

using sample = std::vector<std::pair<int, int>>;   // (species, abundance code)

const std::string hold_text =
    "\n\n\n\n*** Program finished  ***\n\n\nPress <RETURN> to exit\n\n\n*************************\n";

// GCC 12 at -O2 and above reports -Wrestrict inside std::string when a
// literal is joined to a temporary string ("x" + std::to_string(i)): the
// insert it inlines copies between two buffers that never overlap, a false
// positive of that compiler (its bug 105329). The warning is silenced around
// the code that builds such strings, and only there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
// Fills the raw array and the species tables as loading leaves them, runs
// pseudo, and reports its results.
std::string expand(const std::vector<sample> &raw, int nspe, std::vector<int> cuts,
                   int maxdat = dt::maxdat, int maxspe = dt::maxspe) {
  using namespace dt;
  int p = 0;
  for (const auto &s : raw) {
    for (auto [sp, a] : s) {
      idat(++p) = sp;
      idat(++p) = a;
    }
    idat(++p) = -1;
  }
  ndat = p;
  nsam = static_cast<int>(raw.size());
  for (int s = 1; s <= nspe; ++s) {
    jnflag(s) = s;
    jname1(s) = fio::make_word(std::string(1, static_cast<char>('A' + (s - 1) % 26)));
    jname2(s) = fio::make_word(std::to_string(s));
  }
  ncut = static_cast<int>(cuts.size());
  for (int l = 1; l <= ncut; ++l) icut(l) = cuts[l - 1];
  int sp = nspe;
  pseudo(nsam, ntot, maxspe, ncut, maxdat, sp, view(idat), view(icut), view(jnflag),
         view(jname1), view(jname2), view(jnam), view(indpot));
  int len = 0;
  for (int i = 1; i <= nsam; ++i)
    while (idat(++len) != -1) {
    }
  std::string r = "ntot " + std::to_string(ntot) + " nspe " + std::to_string(sp) + "\njnam " +
                  child::list(view(jnam), ntot) + "\nindpot " + child::list(view(indpot), ntot) +
                  "\njnflag " + child::list(view(jnflag), ntot) + "\nnames";
  for (int k = 1; k <= ntot; ++k)
    r += " " + std::string(jname1(k).c, 4).substr(0, 1) + std::string(jname2(k).c, 4).substr(0, 1);
  return r + "\nidat " + child::list(view(idat), len);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

child::outcome run_expand(const std::vector<sample> &raw, int nspe, std::vector<int> cuts,
                          int maxdat = dt::maxdat, int maxspe = dt::maxspe) {
  return child::run("\n",
                    [=] { return expand(raw, nspe, cuts, maxdat, maxspe); });
}

const std::vector<sample> example = {{{1, 3000}, {2, 1000}, {4, 5000}, {6, 2000}},
                                     {{1, 1000}, {3, 4000}},
                                     {{2, 2000}, {5, 1000}, {6, 3000}},
                                     {{1, 5000}}};
const std::vector<int> default_cuts = {0, 2000, 5000, 10000, 20000};

TEST(pseudo, worked_example) {
  auto o = run_expand(example, 6, default_cuts);
  ASSERT_EQ(o.status, 0) << o.stderr_;
  EXPECT_EQ(o.dump,
            "ntot 13 nspe 6\n"
            "jnam 1 1 1 1 1 1 2 2 2 2 2 3 3\n"
            "indpot 1 2 3 4 5 6 1 2 3 4 6 1 4\n"
            "jnflag 1 2 3 4 5 6 1 2 3 4 6 1 4\n"
            "names A1 B2 C3 D4 E5 F6 A1 B2 C3 D4 F6 A1 D4\n"
            "idat 1 7 2 4 10 13 6 11 -1 1 3 9 -1 2 8 5 6 11 -1 1 7 12 -1");
  const std::string report =
      "\n\n LENGTH OF DATA ARRAY AFTER DEFINING PSEUDOSPECIES     23\n"
      "\n\n TOTAL NUMBER OF SPECIES AND PSEUDOSPECIES     13\n"
      "\n\n NUMBER OF SPECIES, EXCLUDING PSEUDOSPECIES AND ONES WITH NO OCCURRENCES    6\n";
  EXPECT_EQ(o.listing, report);
  EXPECT_EQ(o.console, report);
}

struct expand_case {
  const char *what;
  std::vector<sample> raw;
  int nspe;
  std::vector<int> cuts;
  const char *want;
};

const expand_case expand_cases[] = {
    // Below the first cut level a couplet vanishes; species 2 and 4 drop out
    // and the rest move down; a species twice in a sample stays twice.
    {"dropped species and repeats",
     {{{1, 1000}, {2, 500}, {3, 2500}, {5, 1000}}, {{4, 900}, {5, 2000}, {5, 1500}}},
     5,
     {1000, 2000},
     "ntot 5 nspe 3\njnam 1 1 1 2 2\nindpot 1 2 3 2 3\njnflag 1 3 5 3 5\n"
     "names A1 C3 E5 C3 E5\nidat 1 2 4 3 -1 3 5 3 -1"},
    // A sample whose couplets all stay below the first level keeps an empty run.
    {"empty run stays",
     {{{2, 500}}, {{1, 1500}, {2, 999}}},
     2,
     {1000, 2000},
     "ntot 1 nspe 1\njnam 1\nindpot 1\njnflag 1\nnames A1\nidat -1 1 -1"},
    // Equal cut levels give separate pseudospecies of the same species.
    {"equal cut levels",
     {{{1, 5000}, {2, 0}}},
     2,
     {0, 5000, 5000},
     "ntot 4 nspe 2\njnam 1 1 2 3\nindpot 1 2 1 1\njnflag 1 2 1 1\nnames A1 B2 A1 A1\n"
     "idat 1 3 4 2 -1"},
    // With the default levels an abundance of 0 is present at the lowest level.
    {"zero abundance at level one",
     {{{3, 0}}},
     3,
     {0, 2000, 5000, 10000, 20000},
     "ntot 1 nspe 1\njnam 1\nindpot 1\njnflag 3\nnames C3\nidat 1 -1"},
};

TEST(pseudo, tables_after_renumbering) {
  for (const auto &c : expand_cases) {
    SCOPED_TRACE(c.what);
    auto o = run_expand(c.raw, c.nspe, c.cuts);
    EXPECT_EQ(o.status, 0) << o.stderr_;
    EXPECT_EQ(o.dump, c.want);
  }
}

// 5000 species in one sample, all at two levels but the last: 9999
// pseudospecies are accepted; with the last at two levels too, 10000 stop the
// run after the length line, the renumbering having stayed sound.
TEST(pseudo, pseudospecies_limit) {
  for (int last : {0, 5000}) {
    SCOPED_TRACE(last);
    sample s;
    for (int sp = 1; sp <= 5000; ++sp) s.push_back({sp, sp == 5000 ? last : 5000});
    auto o = run_expand({s}, 5000, {0, 5000});
    EXPECT_EQ(o.status, last == 0 ? 0 : 1) << o.stderr_;
    if (last == 0) {
      EXPECT_EQ(o.listing,
                "\n\n LENGTH OF DATA ARRAY AFTER DEFINING PSEUDOSPECIES  10000\n"
                "\n\n TOTAL NUMBER OF SPECIES AND PSEUDOSPECIES   9999\n"
                "\n\n NUMBER OF SPECIES, EXCLUDING PSEUDOSPECIES AND ONES WITH NO OCCURRENCES 5000\n");
      EXPECT_NE(o.dump.find("ntot 9999 nspe 5000\n"), std::string::npos);
    } else {
      const std::string want = "\n\n LENGTH OF DATA ARRAY AFTER DEFINING PSEUDOSPECIES  10001\n"
                               " ***ERROR*** - NEEDS DIMENSIONING FOR 10000  PSEUDOSPECIES\n";
      EXPECT_EQ(o.listing, want);
      EXPECT_EQ(o.console, want + hold_text);
      EXPECT_EQ(o.dump, "");
    }
  }
}

// Totals far beyond the limit: every entry keeps its place; the run stops at
// the limit with the true count.
TEST(pseudo, renumbering_stays_sound_for_nine_levels) {
  sample s;
  for (int sp = 1; sp <= 9999; ++sp) s.push_back({sp, 9000});
  auto o = run_expand({s}, 9999, {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000});
  EXPECT_EQ(o.status, 1) << o.stderr_;
  EXPECT_EQ(o.listing,
            "\n\n LENGTH OF DATA ARRAY AFTER DEFINING PSEUDOSPECIES  89992\n"
            " ***ERROR*** - NEEDS DIMENSIONING FOR 89991  PSEUDOSPECIES\n");
}

TEST(pseudo, stops_when_the_data_do_not_fit) {
  // More than the (here small) array: reported first, though the
  // pseudospecies would also be too many for a limit of 3.
  {
    auto o = run_expand({{{1, 20000}, {2, 20000}, {3, 20000}, {4, 20000}, {5, 20000}}}, 5,
                        default_cuts, 20, 3);
    const std::string want = " ***ERROR***  DATA ARRAY NEEDS    76 ELEMENTS\n";
    EXPECT_EQ(o.listing, want);
    EXPECT_EQ(o.console, want + hold_text);
  }
  // The first sample's entries would overwrite the second's raw data: the
  // listing alone has the message.
  {
    auto o = run_expand({{{1, 5000}, {2, 5000}, {3, 5000}}, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}}, 4,
                        {0, 5000, 5000}, 16);
    EXPECT_EQ(o.listing, " ***ERROR***  DATA ARRAY NEEDS   315 ELEMENTS\n");
    EXPECT_EQ(o.console, hold_text);
  }
  // More than half of the array: no species classification possible.
  {
    auto o = run_expand(example, 6, default_cuts, 29);
    const std::string want =
        "\n\n LENGTH OF DATA ARRAY AFTER DEFINING PSEUDOSPECIES     23\n"
        " *** BEWARE ***  THIS EXCEEDS ONE-HALF LENGTH OF DATA ARRAY (=    29)\n"
        " NO SPECIES CLASSIFICATION CAN BE PERFORMED\n";
    EXPECT_EQ(o.listing, want);
    EXPECT_EQ(o.console, want + hold_text);
  }
}

}  // namespace
