// The run parameters: defaults throughout, the cut levels with their retries,
// the ordering file with its retry, and the species barred as indicators.
#include "dichotab/driver/enter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/dichotab/driver/child.h"

namespace dt {
using namespace tables;   // the tests reach the run tables by name
}

namespace {

// The three arguments go into the text unpadded, so callers supply the full width: three columns
// for the default and six for each limit, as in "  5", "     2", " 10000".
std::string q(const char *def, const char *lo, const char *hi) {
  return std::string(" PRESS <RETURN> FOR DEFAULT ( =") + def +
         ");  OR TYPE (INTEGER) VALUE REQUIRED,\n WHICH MUST NOT LIE OUTSIDE LIMITS" + lo + hi +
         "\n";
}
// The echo as the listing has it; on the console the prompt comes before it on the same line.
const std::string dflt = " ANSWER = <DEFAULT>\n";
const std::string VQ =
    " PRESS <RETURN> FOR DEFAULT VALUES (I.E. ALL VALUES SET TO 1)\n"
    " OR TYPE 1 IF NON-DEFAULT VALUES ARE TO BE ENTERED\n";
// The default 0 lies outside the limits 1 to 9, so an empty answer cannot be confused with a typed
// number of levels; it selects the five default cuts.
const std::string cut_question =
    " ENTER NUMBER (IN RANGE 1 TO 9) OF PSEUDOSPCIES CUT LEVELS\n"
    " OR USE DEFAULT CUT LEVELS, WHICH ARE 0 2 5 10 20.\n" +
    q("  0", "     1", "     9");
// The levels are printed in their own units with two decimals, whereas icut holds thousandths:
// 2.00 here is 2000 there.
const std::string default_cuts = "\n CUT LEVELS\n     0.00    2.00    5.00   10.00   20.00\n";

// The listing of the whole dialogue after the cut levels, all defaults.
const std::string rest_by_default =
    "\n ENTER MINIMUM GROUP SIZE FOR DIVISION\n" + q("  5", "     2", " 10000") + dflt +
    "\n ENTER MAXIMUM NUMBER OF INDICATORS PER DIVISION\n" + q("  7", "     0", "    15") + dflt +
    "\n ENTER MAXIMUM NUMBER OF SPECIES IN FINAL TABULATION\n" + q("100", "     0", "  1000") +
    dflt + "\n ENTER MAXIMUM LEVEL OF DIVISIONS\n" + q("  6", "     0", "    15") + dflt +
    "\n TYPE 1 IF DIAGRAMS OF DIVISIONS ARE WANTED.\n" + q("  0", "     0", "     1") + dflt +
    "\n TYPE 1 IF SPECIES AND SAMPLE ORDERING TO BE WRITTEN TO A SEPARATE FILE\n" +
    q("  0", "     0", "     1") + dflt;
// Three questions, each answered by one <RETURN>: the weights, the indicator potentials and the
// species to omit.
const std::string weights_by_default =
    "\n ENTER WEIGHTS FOR LEVELS OF PSEUDOSPECIES.\n"
    " FOR EXAMPLE WEIGHTS  1 2 2 2  SIGNIFY THAT PSEUDOSPECIES\n"
    " CORRESPONDING TO 3 HIGHER CUT LEVELS ARE TO BE GIVEN TWICE\n"
    " THE WEIGHT OF PSEUDOSPECIES AT THE LOWEST LEVEL.\n" +
    VQ + " ANSWER= <DEFAULT>\n" +
    "\n ENTER INDICATOR POTENTIALS FOR CUT LEVELS.\n"
    " FOR EXAMPLE INDICATOR POTENTIALS   1 0 0 1 0   SIGNIFY \n"
    " THAT PSEUDOSPECIES AT LEVELS 1 AND 4 CAN BE USED AS\n"
    " INDICATORS, BUT THAT THOSE AT OTHER LEVELS CANNOT.\n"
    " IN THE DEFAULT CASE, ALL PSEUDOSPECIES ARE AVAILABLE\n"
    " AS INDICATORS.\n" +
    VQ + " ANSWER= <DEFAULT>\n" +
    "\n DO YOU WISH TO OMIT SOME SPECIES FROM LIST OF\n"
    " POTENTIAL INDICATORS?  SPECIES OMITTED FROM THIS LIST\n"
    " ARE USED IN THE CALCULATION, BUT CANNOT APPEAR AS INDICATORS.\n" +
    q("  0", "     0", "     1") + dflt;

// Six returns answer the questions in rest_by_default and three those in weights_by_default. A
// question added to enter needs another return here, or the keyboard script runs out.
const std::string nine_returns = "\n\n\n\n\n\n\n\n\n";   // the questions after the cut levels

// Runs enter for nspe species and reports every value it returned.
std::string ask(int nspe) {
  using namespace dt;
  // -1 is no default of these parameters, so one that enter failed to set would show up in the
  // report.
  int mingrp = -1, maxlev = -1, idiagr = -1;
  enter(nspe, ncut, view(icut), mingrp, maxind, maxtab, maxlev, idiagr, iordf, view(levwt),
        view(levpot), view(indord));
  // Weights and potentials are listed up to ncut, one per cut level, and the permissions in indord
  // up to nspe, one per species.
  return "ncut " + std::to_string(ncut) + " icut " + child::list(view(icut), ncut) +
         "\nmingrp " + std::to_string(mingrp) + " maxind " + std::to_string(maxind) +
         " maxtab " + std::to_string(maxtab) + " maxlev " + std::to_string(maxlev) +
         " idiagr " + std::to_string(idiagr) + " iordf " + std::to_string(iordf) +
         "\nlevwt " + child::list(view(levwt), ncut) + " levpot " +
         child::list(view(levpot), ncut) + "\nindord " + child::list(view(indord), nspe);
}

// The extra return in front answers the cut-level question, which nine_returns leaves out.
TEST(enter, defaults_throughout) {
  auto o = child::run("\n" + nine_returns, [] { return ask(4); });
  ASSERT_EQ(o.status, 0) << o.stderr_;
  EXPECT_EQ(o.dump,
            "ncut 5 icut 0 2000 5000 10000 20000\n"
            "mingrp 5 maxind 7 maxtab 100 maxlev 6 idiagr 0 iordf 0\n"
            "levwt 1 1 1 1 1 levpot 1 1 1 1 1\nindord 1 1 1 1");
  EXPECT_EQ(o.listing, " NOW ENTER INPUT PARAMETERS\n\n" + cut_question + dflt + default_cuts +
                           rest_by_default + weights_by_default);
}

struct cut_case {
  const char *keys;   // the cut-level dialogue
  const char *icut;
  // Starts after the first cut_question; a case with a retry has to include the repeated question
  // itself.
  std::string lines;  // listing from the first answer to the end of the cut levels
};

// The number must be a single digit, since the blanks before it are fixed. The echo is the table
// of accepted levels, or empty when the attempt is refused and a message follows instead.
std::string typed(const char *n, const char *echo) {   // a typed number of levels
  return std::string(" ANSWER=    ") + n + "\n ANSWER =  " + n + "\n\n NOW ENTER   " + n +
         "  CUT LEVELS\n" + echo;
}
// This message takes precedence over the range message: 3000000 followed by 5 breaks both rules
// and is reported as out of order.
const std::string out_of_order = " *** BEWARE ***   CUT LEVELS OUT OF ORDER - TRY AGAIN\n";
const std::string out_of_range = " *** BEWARE ***   CUT LEVEL OUT OF RANGE - TRY AGAIN\n";

// The expected codes fit 1000 times the level plus a half, cut towards zero: 0.0005 gives 1,
// 0.0004 gives 0, and -1 gives -999.5 and so -999. In single precision 16.0005 would round up to
// 16001 instead of 16000. Equal neighbouring levels are accepted, falling ones are not. 3000000 is
// out of range because its code, 3000000000, exceeds a 32-bit integer.
const cut_case cut_cases[] = {
    {"3\n0 5 5\n", "0 5000 5000", typed("3", "\n CUT LEVELS\n     0.00    5.00    5.00\n")},
    {"3\n0 5 2\n\n", "0 2000 5000 10000 20000",
     typed("3", "") + out_of_order + cut_question + dflt + default_cuts},
    {"3\n0.5 1.25 3\n", "500 1250 3000",
     typed("3", "\n CUT LEVELS\n     0.50    1.25    3.00\n")},
    {"2\n0.0004 0.0005\n", "0 1", typed("2", "\n CUT LEVELS\n     0.00    0.00\n")},
    {"1\n-1\n", "-999", typed("1", "\n CUT LEVELS\n    -1.00\n")},
    // Over two lines.
    {"3\n0 2\n5\n", "0 2000 5000", typed("3", "\n CUT LEVELS\n     0.00    2.00    5.00\n")},
    // An abundance equal to the level reaches it: the code is formed in double.
    {"1\n16.0005\n", "16000", typed("1", "\n CUT LEVELS\n    16.00\n")},
    // A null value reads as 0 on every attempt, not as the level before.
    {"2\n8 7\n2\n,5\n", "0 5000",
     typed("2", "") + out_of_order + cut_question +
         typed("2", "\n CUT LEVELS\n     0.00    5.00\n")},
    {"1\n3000000\n\n", "0 2000 5000 10000 20000",
     typed("1", "") + out_of_range + cut_question + dflt + default_cuts},
    {"2\n3000000 5\n\n", "0 2000 5000 10000 20000",
     typed("2", "") + out_of_order + cut_question + dflt + default_cuts},
};

TEST(enter, cut_levels) {
  for (const auto &c : cut_cases) {
    SCOPED_TRACE(c.keys);
    auto o = child::run(c.keys + nine_returns, [] { return ask(1); });
    ASSERT_EQ(o.status, 0) << o.stderr_;
    // Compares just the first line of the report. The expected ncut is the number of blanks in
    // icut plus one, so "0 5000 5000" gives 3; the codes must be separated by single blanks.
    EXPECT_EQ(o.dump.substr(0, o.dump.find('\n')),
              "ncut " + std::to_string(std::count(c.icut, c.icut + std::strlen(c.icut), ' ') + 1) +
                  " icut " + c.icut);
    EXPECT_EQ(o.listing, " NOW ENTER INPUT PARAMETERS\n\n" + cut_question + c.lines +
                             rest_by_default + weights_by_default);
  }
}

TEST(enter, ordering_file_refused_then_opened) {
  // Six returns lead up to the ordering question, which is answered 1. TAKEN and then an empty
  // name are refused, ORDER is accepted, and three returns finish the dialogue.
  const std::string keys = "\n\n\n\n\n\n1\nTAKEN\n\nORDER\n\n\n\n";
  auto o = child::run({.keys = keys, .files = {{"TAKEN", "keep me\n"}}},
                      [] { return ask(2); });
  ASSERT_EQ(o.status, 0) << o.stderr_;
  EXPECT_NE(o.dump.find(" iordf 1\n"), std::string::npos);
  // Names are echoed after one blank in a field of 20, so the empty name appears as 21 blanks. The
  // refusals are absent here, because that message goes to the console alone.
  const std::string ordering =
      "\n TYPE 1 IF SPECIES AND SAMPLE ORDERING TO BE WRITTEN TO A SEPARATE FILE\n" +
      q("  0", "     0", "     1") + " ANSWER=    1\n Name of file for ordering\n" +
      " TAKEN               \n" + std::string(21, ' ') + "\n ORDER               \n";
  EXPECT_NE(o.listing.find(ordering + "\n ENTER WEIGHTS"), std::string::npos) << o.listing;
  const std::string refused = "  *** FILE ALREADY EXISTS - TYPE ANOTHER NAME ***\n";
  EXPECT_NE(o.console.find(" ANSWER=    1\n Name of file for ordering\n  >  TAKEN               \n" +
                           refused + "  > " + std::string(21, ' ') + "\n" + refused +
                           "  >  ORDER               \n"),
            std::string::npos)
      << o.console;
  // The refused file must keep its contents, and enter writes nothing yet to the one it opens.
  EXPECT_EQ(o.file("TAKEN"), "keep me\n");
  EXPECT_EQ(o.file("ORDER"), "");
}

TEST(enter, weights_potentials_and_barred_species) {
  // After two cut levels and six returns, each 1 asks for non-default values: weights 1 2,
  // potentials 1 0, then the omit list. There 2 followed by -4 bars species 2 to 4 and -1 ends the
  // list, leaving indord 1 0 0 0 1.
  const std::string keys = "2\n0 5\n\n\n\n\n\n\n1\n1 2\n1\n1 0\n1\n2\n-4\n-1\n";
  auto o = child::run(keys, [] { return ask(5); });
  ASSERT_EQ(o.status, 0) << o.stderr_;
  EXPECT_NE(o.dump.find("levwt 1 2 levpot 1 0\nindord 1 0 0 0 1"), std::string::npos) << o.dump;
}

}  // namespace
