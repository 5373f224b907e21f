// The numeric answer primitives driven by keyboard scripts: the value they
// return, the console (questions, prompts, messages about bad answers) and
// the listing (only the accepted dialogue).
#include "dichotab/base/dialog.h"

#include <gtest/gtest.h>

#include "tests/dichotab/driver/child.h"

namespace {

const std::string P = "  > ";   // the prompt, left on its line

// The question of a one-integer answer, default 6 and limits 0 to 15.
const std::string Q6 =
    " PRESS <RETURN> FOR DEFAULT ( =  6);  OR TYPE (INTEGER) VALUE REQUIRED,\n"
    " WHICH MUST NOT LIE OUTSIDE LIMITS     0    15\n";

struct para_case {
  const char *keys;
  int imin, imax, idef;
  const char *question;
  int want;
  const char *con;   // console after the question
  const char *lst;   // listing after the question
};

const std::string Q0_1_9 =
    " PRESS <RETURN> FOR DEFAULT ( =  0);  OR TYPE (INTEGER) VALUE REQUIRED,\n"
    " WHICH MUST NOT LIE OUTSIDE LIMITS     1     9\n";
const std::string Q100 =
    " PRESS <RETURN> FOR DEFAULT ( =100);  OR TYPE (INTEGER) VALUE REQUIRED,\n"
    " WHICH MUST NOT LIE OUTSIDE LIMITS     0  1000\n";
const std::string Q5 =
    " PRESS <RETURN> FOR DEFAULT ( =  5);  OR TYPE (INTEGER) VALUE REQUIRED,\n"
    " WHICH MUST NOT LIE OUTSIDE LIMITS     2 10000\n";

const para_case para_cases[] = {
    {"\n", 0, 15, 6, Q6.c_str(), 6, "  >  ANSWER = <DEFAULT>\n", " ANSWER = <DEFAULT>\n"},
    {"     \n", 0, 15, 6, Q6.c_str(), 6, "  >  ANSWER = <DEFAULT>\n", " ANSWER = <DEFAULT>\n"},
    // Leading blanks skipped; everything after the blank that ends the number ignored.
    {"  7  more text\n", 0, 15, 6, Q6.c_str(), 7, "  >  ANSWER=    7\n", " ANSWER=    7\n"},
    // A letter: the message shows it; the question is not repeated, only the prompt.
    {"7x\n\n", 0, 15, 6, Q6.c_str(), 6,
     "  >  *** INADMISSIBLE ENTRY ***x\n  >  ANSWER = <DEFAULT>\n", " ANSWER = <DEFAULT>\n"},
    // Above the limits: the message shows the blank that ended the number.
    {"99\n3\n", 0, 15, 6, Q6.c_str(), 3,
     "  >  *** INADMISSIBLE ENTRY *** \n  >  ANSWER=    3\n", " ANSWER=    3\n"},
    // A sign or a comma counts as the digit 0.
    {"-3\n", 0, 15, 6, Q6.c_str(), 3, "  >  ANSWER=    3\n", " ANSWER=    3\n"},
    {"1,2\n", 0, 1000, 100, Q100.c_str(), 102, "  >  ANSWER=  102\n", " ANSWER=  102\n"},
    // The default is returned even outside the limits; a typed 0 is refused.
    {"\n", 1, 9, 0, Q0_1_9.c_str(), 0, "  >  ANSWER = <DEFAULT>\n", " ANSWER = <DEFAULT>\n"},
    {"0\n5\n", 1, 9, 0, Q0_1_9.c_str(), 5,
     "  >  *** INADMISSIBLE ENTRY *** \n  >  ANSWER=    5\n", " ANSWER=    5\n"},
    // A number running to column 20 shows its last digit.
    {"00000000000000000016\n\n", 0, 15, 6, Q6.c_str(), 6,
     "  >  *** INADMISSIBLE ENTRY ***6\n  >  ANSWER = <DEFAULT>\n", " ANSWER = <DEFAULT>\n"},
    // Digits beyond the integer range are refused like a value above the limits.
    {"99999999999 \n4\n", 0, 15, 6, Q6.c_str(), 4,
     "  >  *** INADMISSIBLE ENTRY *** \n  >  ANSWER=    4\n", " ANSWER=    4\n"},
    {"12345678901234567890\n1\n", 0, 15, 6, Q6.c_str(), 1,
     "  >  *** INADMISSIBLE ENTRY ***0\n  >  ANSWER=    1\n", " ANSWER=    1\n"},
    {"  4294967302\n2\n", 0, 15, 6, Q6.c_str(), 2,   // 2^32 + 6 must not wrap to 6
     "  >  *** INADMISSIBLE ENTRY *** \n  >  ANSWER=    2\n", " ANSWER=    2\n"},
    // Only the first 20 columns count.
    {"                    5\n", 0, 15, 6, Q6.c_str(), 6, "  >  ANSWER = <DEFAULT>\n",
     " ANSWER = <DEFAULT>\n"},
    {"10000\n", 2, 10000, 5, Q5.c_str(), 10000, "  >  ANSWER=10000\n", " ANSWER=10000\n"},
};

TEST(dialog, para_answers) {
  for (const auto &c : para_cases) {
    SCOPED_TRACE(c.keys);
    auto o = child::run(c.keys, [&] {
      int v = -99;
      dt::para(v, c.imin, c.imax, c.idef);
      return std::to_string(v);
    });
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.dump, std::to_string(c.want));
    EXPECT_EQ(o.console, std::string(c.question) + c.con);
    EXPECT_EQ(o.listing, std::string(c.question) + c.lst);
  }
}

TEST(dialog, para_end_of_keyboard_is_fatal) {
  auto o = child::run("", [] {
    int v = 0;
    dt::para(v, 0, 15, 6);
    return std::string("returned");
  });
  EXPECT_EQ(o.status, 134);
  EXPECT_EQ(o.dump, "");
  EXPECT_NE(o.stderr_.find("end of file"), std::string::npos) << o.stderr_;
  EXPECT_EQ(o.listing, Q6);   // written so far, and complete
}

const std::string VQ =
    " PRESS <RETURN> FOR DEFAULT VALUES (I.E. ALL VALUES SET TO 1)\n"
    " OR TYPE 1 IF NON-DEFAULT VALUES ARE TO BE ENTERED\n";
const std::string NOW3_0_10 =
    " NOW    3  INTEGER VALUES MUST BE SUPPLIED\n"
    " NONE OF WHICH MUST LIE OUTSIDE LIMITS        0       10\n";
const std::string NOW3_0_1 =
    " NOW    3  INTEGER VALUES MUST BE SUPPLIED\n"
    " NONE OF WHICH MUST LIE OUTSIDE LIMITS        0        1\n";

struct vpara_case {
  const char *keys;
  int imax;
  const char *want;
  std::string con, lst;
};

const vpara_case vpara_cases[] = {
    {"\n", 10, "1 1 1", VQ + P + " ANSWER= <DEFAULT>\n", VQ + " ANSWER= <DEFAULT>\n"},
    // 2 and 11 are refused without a prompt; 1 and a blank asks for the values.
    {"2\n11\n1 x\n3 4 5\n", 10, "3 4 5",
     VQ + P + " *** INADMISSIBLE VALUE - REENTER\n *** INADMISSIBLE VALUE - REENTER\n" +
         " ANSWER=    1\n" + NOW3_0_10 + " ANSWER = \n    3   4   5\n",
     VQ + " ANSWER=    1\n" + NOW3_0_10 + " ANSWER = \n      3     4     5\n"},
    // Values over several lines, an empty line skipped; widths 4 and 6 differ.
    {"                   1\n7\n\n12345,9\n", 100000, "7 12345 9",
     VQ + P + " ANSWER=    1\n" +
         " NOW    3  INTEGER VALUES MUST BE SUPPLIED\n"
         " NONE OF WHICH MUST LIE OUTSIDE LIMITS        0   100000\n" +
         " ANSWER = \n    7****   9\n",
     VQ + " ANSWER=    1\n" +
         " NOW    3  INTEGER VALUES MUST BE SUPPLIED\n"
         " NONE OF WHICH MUST LIE OUTSIDE LIMITS        0   100000\n" +
         " ANSWER = \n      7 12345     9\n"},
};

TEST(dialog, vpara_answers) {
  for (const auto &c : vpara_cases) {
    SCOPED_TRACE(c.keys);
    auto o = child::run(c.keys, [&] {
      dt::tab<std::int32_t, 3> v{};
      dt::vpara(dt::view(v), 3, 0, c.imax);
      return child::list(dt::view(v), 3);
    });
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.dump, c.want);
    EXPECT_EQ(o.console, c.con);
    EXPECT_EQ(o.listing, c.lst);
  }
}

TEST(dialog, vpara_reports_first_bad_value_and_asks_whole_question_again) {
  auto o = child::run("1\n0 5 7\n\n", [] {
    dt::tab<std::int32_t, 3> v{};
    dt::vpara(dt::view(v), 3, 0, 1);
    return child::list(dt::view(v), 3);
  });
  EXPECT_EQ(o.dump, "1 1 1");
  const std::string beware = " *** BEWARE ***  UNACCEPTABLE VALUE     5   - TRY AGAIN\n";
  EXPECT_EQ(o.console, VQ + P + " ANSWER=    1\n" + NOW3_0_1 + " ANSWER = \n    0   5   7\n" +
                           beware + VQ + P + " ANSWER= <DEFAULT>\n");
  EXPECT_EQ(o.listing, VQ + " ANSWER=    1\n" + NOW3_0_1 + " ANSWER = \n      0     5     7\n" +
                           beware + VQ + " ANSWER= <DEFAULT>\n");
}

const std::string OQ =
    " PRESS <RETURN> FOR DEFAULT ( =  0);  OR TYPE (INTEGER) VALUE REQUIRED,\n"
    " WHICH MUST NOT LIE OUTSIDE LIMITS     0     1\n";
const std::string OM =
    " ENTER NUMBERS (NOT NAMES) OF ITEMS TO BE OMITTED\n"
    " ONE PER LINE, ENDING LIST WITH A -1.\n"
    " OTHER NEGATIVE NUMBERS DENOTE SEQUENCES.  FOR EXAMPLE \n"
    " A 4 FOLLOWED BY A -8 OMITS ITEMS 4 THROUGH 8.\n";
const std::string END = "              -1\n";

std::string beware(const char *k6) {
  return std::string(" *** BEWARE *** INADMISSIBLE NUMBER") + k6 + " - IGNORED\n";
}

struct omit_case {
  const char *keys;
  const char *flags;
  std::string lines;   // after the answer to the question
};

const omit_case omit_cases[] = {
    {"1\n4\n-8\n-1\n", "1 1 1 0 0 0 0 0 1 1",
     " OMIT ITEM     4\n OMIT ITEMS    4   -8\n" + END},
    {"1\n4\n6\n-8\n-1\n", "1 1 1 0 1 0 0 0 1 1",
     " OMIT ITEM     4\n OMIT ITEM     6\n OMIT ITEMS    6   -8\n" + END},
    // Refused numbers change no flag and leave the pending start as it was.
    {"1\n-8\n8\n-8\n3\n-5\n-6\n0\n11\n2\n-11\n-4\n-1\n", "1 0 0 0 0 1 1 0 1 1",
     beware("    -8") + " OMIT ITEM     8\n" + beware("    -8") + " OMIT ITEM     3\n" +
         " OMIT ITEMS    3   -5\n" + beware("    -6") + beware("     0") + beware("    11") +
         " OMIT ITEM     2\n" + beware("   -11") + " OMIT ITEMS    2   -4\n" + END},
    // A null answer keeps the number read before it.
    {"1\n4\n,\n-8\n-1\n", "1 1 1 0 0 0 0 0 1 1",
     " OMIT ITEM     4\n OMIT ITEM     4\n OMIT ITEMS    4   -8\n" + END},
    // The most negative integer lies below -nflag: refused, nothing wraps.
    {"1\n5\n-2147483648\n-1\n", "1 1 1 1 0 1 1 1 1 1",
     " OMIT ITEM     5\n" + beware("******") + END},
};

TEST(dialog, omit_lists) {
  for (const auto &c : omit_cases) {
    SCOPED_TRACE(c.keys);
    auto o = child::run(c.keys, [] {
      dt::tab<std::int32_t, 10> f{};
      for (int i = 1; i <= 10; ++i) f(i) = 1;
      dt::omit(dt::view(f), 10);
      return child::list(dt::view(f), 10);
    });
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.dump, c.flags);
    EXPECT_EQ(o.console, OQ + P + " ANSWER=    1\n" + OM + c.lines);
    EXPECT_EQ(o.listing, OQ + " ANSWER=    1\n" + OM + c.lines);
  }
}

TEST(dialog, omit_nothing_by_default) {
  auto o = child::run("\n", [] {
    dt::tab<std::int32_t, 3> f{};
    for (int i = 1; i <= 3; ++i) f(i) = 1;
    dt::omit(dt::view(f), 3);
    return child::list(dt::view(f), 3);
  });
  EXPECT_EQ(o.dump, "1 1 1");
  EXPECT_EQ(o.listing, OQ + " ANSWER = <DEFAULT>\n");
}

TEST(dialog, hold_closes_on_console_only) {
  auto o = child::run("anything\n", [] {
    fio::out(dt::lst, "(1X,'BEFORE')").end();
    dt::hold();
    return std::string("returned");
  });
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.dump, "");
  EXPECT_EQ(o.console, "\n\n\n\n*** Program finished  ***\n\n\nPress <RETURN> to exit\n\n\n"
                       "*************************\n");
  EXPECT_EQ(o.listing, " BEFORE\n");
}

}  // namespace
