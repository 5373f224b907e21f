// Output editing: fields, records, reversion, the end of a statement and
// internal records.
#include <cstring>
#include <string>

#include "format/engine.h"
#include "format/stmt.h"
#include "tests/format/helpers.h"

using fio_test::line_of;
using fio_test::output_of;
using fio_test::out_unit;

namespace {

struct icase {
  const char *fmt;
  int v;
  const char *want;
};
constexpr icase i_cases[] = {
    {"(I6)", 9999, "  9999"}, {"(I4)", 12345, "****"}, {"(I3)", -99, "-99"},
    {"(I3)", -100, "***"},    {"(I1)", 0, "0"},        {"(I1)", 10, "*"},
    {"(I2)", -1, "-1"},       {"(I2)", 1000000, "**"}, {"(I11)", -2147483647 - 1, "-2147483648"},
    {"(I5.3)", 7, "  007"},   {"(I3.0)", 0, "   "},    {"(SP,I4)", 5, "  +5"},
    {"(O4)", 8, "  10"},      {"(Z3)", 255, " FF"},    {"(L2)", 1, " T"},
};

TEST(edit_out, i_fields) {
  for (const auto &c : i_cases) {
    SCOPED_TRACE(c.fmt);
    EXPECT_EQ(line_of(c.fmt, c.v), std::string(c.want) + "\n");
  }
}

struct fcase {
  const char *fmt;
  float v;
  const char *want;
};
constexpr fcase f_cases[] = {
    {"(F6.3)", 0.5f, " 0.500"},     {"(F6.3)", -0.5f, "-0.500"},   {"(F6.3)", -0.0004f, " 0.000"},
    {"(F6.3)", 12.3456f, "12.346"}, {"(F6.3)", -12.3456f, "******"}, {"(F6.3)", 99.9996f, "******"},
    {"(F4.3)", 0.5f, ".500"},       {"(F5.3)", -0.25f, "-.250"},   {"(F3.3)", 0.5f, "***"},
    {"(F8.2)", 2.0f, "    2.00"},   {"(F6.1)", 2.5f, "   2.5"},   {"(F6.1)", 0.0f, "   0.0"},
    {"(F6.1)", -0.0f, "   0.0"},    {"(F4.0)", 7.0f, "  7."},     {"(F5.1)", -99.96f, "*****"},
    // Exact halfway cases follow the fixed-point conversion of the double.
    {"(F5.2)", 0.125f, " 0.12"},    {"(F5.2)", 0.375f, " 0.38"},   {"(F6.1)", 2.25f, "   2.2"},
    // Widened to double: the single nearest 0.1 is a little above it.
    {"(F12.10)", 0.1f, "0.1000000015"},
};

TEST(edit_out, f_fields) {
  for (const auto &c : f_cases) {
    SCOPED_TRACE(std::string(c.fmt) + " " + std::to_string(c.v));
    EXPECT_EQ(line_of(c.fmt, c.v), std::string(c.want) + "\n");
  }
}

TEST(edit_out, e_d_and_g_fields) {
  const fcase cases[] = {
      {"(E10.3)", 123.4f, " 0.123E+03"}, {"(E10.3)", -0.001234f, "-0.123E-02"}, {"(E9.2)", 0.0f, " 0.00E+00"},
      {"(E8.3)", 5.0f, ".500E+01"},      {"(E10.3E3)", 5.0f, "0.500E+001"},  {"(D10.3)", 123.4f, " 0.123D+03"},
      {"(G10.3)", 12.5f, "  12.5    "},  {"(G10.3)", 12345.0f, " 0.123E+05"}, {"(E5.3)", 5.0f, "*****"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fmt);
    EXPECT_EQ(line_of(c.fmt, c.v), std::string(c.want) + "\n");
  }
}

TEST(edit_out, a_fields) {
  EXPECT_EQ(line_of("(A1)", fio::make_word("0")), "0\n");
  EXPECT_EQ(line_of("(A9)", std::string_view("ABCDEFGH")), " ABCDEFGH\n");
  EXPECT_EQ(line_of("(A20,'|')", std::string_view("DUNE.DAT            ")), "DUNE.DAT            |\n");
  EXPECT_EQ(line_of("(A2)", fio::make_word("ABCD")), "AB\n");
  EXPECT_EQ(line_of("(A,A)", fio::make_word("AB"), fio::make_word("CD")), "AB  CD  \n");
  EXPECT_EQ(line_of("(2A4)", fio::make_word("SALI"), fio::make_word("REPE")), "SALIREPE\n");
  EXPECT_EQ(line_of("(I4)", std::string_view("AB")), "****\n");
}

TEST(edit_out, literals_and_skips) {
  EXPECT_EQ(line_of("(1X,'SPECIES',I6,' TO BE OMITTED')", 5), " SPECIES     5 TO BE OMITTED\n");
  EXPECT_EQ(line_of("('IT''S',2H A,\"\"\"Q\")"), "IT'S A\"Q\n");
  EXPECT_EQ(line_of("('RECODED ',A8,' as ',A8)", std::string_view("ABCDEFGH"), std::string_view("ABCDEF01")),
            "RECODED ABCDEFGH as ABCDEF01\n");
  EXPECT_EQ(line_of("(I2,3X,I2)", 1, 2), " 1    2\n");
  EXPECT_EQ(line_of("(I1,'''',I1,'(',1H),\"\"\"\")", 1, 2), "1'2()\"\n");   // one-character literals
  EXPECT_EQ(line_of("(1 0X,I1)", 3), "          3\n");
  EXPECT_EQ(line_of("(I1,5X)", 3), "3\n");                 // a trailing skip adds nothing
  EXPECT_EQ(line_of("(T5,I1,T2,I1,TR2,I1)", 1, 2, 3), " 2  3\n");   // the 3 overwrites the 1
  EXPECT_EQ(line_of("(I3,TL2,I1)", 123, 9), "193\n");
}

// words(w, n) is n items << w[i]: a run under a repeated A goes in at once,
// anything else (a pending skip, a position before the high-water mark, the
// end of the repeats, reversion, a format that takes no item) one at a time.
TEST(edit_out, words_as_single_items) {
  const fio::word w[5] = {fio::make_word("ABCD"), fio::make_word("EFGH"), fio::make_word("IJKL"),
                          fio::make_word("MNOP"), fio::make_word("QRST")};
  struct wcase {
    const char *fmt;
    int n;
    const char *want;
  };
  constexpr wcase cases[] = {
      {"(1X,3A1)", 5, " AEI\n MQ\n"},
      {"(2A2,A)", 5, "ABEFIJKL\nMNQR\n"},
      {"(A6,2A4)", 5, "  ABCDEFGHIJKL\n  MNOPQRST\n"},
      {"(T5,2A1,TL3,2A2)", 5, "   IJMN\n    Q\n"},
      {"(2(1X,2A1))", 5, " AE IM\n Q\n"},
      {"(58A1)", 3, "AEI\n"},
      {"(1X,'=',3A3)", 2, " =ABCEFG\n"},
      {"(1X)", 2, "\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fmt);
    std::string bulk = output_of([&] { fio::out(out_unit, c.fmt).words(w, c.n); });
    std::string one = output_of([&] {
      fio::out o(out_unit, c.fmt);
      for (int i = 0; i < c.n; ++i) o << w[i];
    });
    EXPECT_EQ(bulk, c.want);
    EXPECT_EQ(one, c.want);
  }
  std::string b(7, '#');
  fio::out(b.data(), 7, "(3A2)").words(w, 3);
  EXPECT_EQ(b, "ABEFIJ ");
}

// The quick steps between items (counts, groups, X and TR, literals, "/")
// and the general walk write the same records: the listing's name and
// attribute formats, a pending skip before a run of words, an internal
// record, reversions, and the places where the quick steps give way (a
// colon, a doubled quote, T, a reversion to a pass that takes no item).
struct shortcuts_off {
  explicit shortcuts_off(bool off) { fio::cx().out_shortcuts = !off; }
  ~shortcuts_off() { fio::cx().out_shortcuts = true; }
};

TEST(edit_out, quick_steps_as_the_general_walk) {
  const fio::word w[6] = {fio::make_word("ABCD"), fio::make_word("EFGH"), fio::make_word("IJKL"),
                          fio::make_word("MNOP"), fio::make_word("QRST"), fio::make_word("UV")};
  // Items: 'w' takes the next word, 'i' the next integer.
  const int iv[] = {1, 12, 345, -7, 0, 9999, 3};
  struct qcase {
    const char *fmt;
    const char *items;
    const char *want;
  };
  constexpr qcase cases[] = {
      {"(7(1X,2A4,1X))", "wwwwww", " ABCDEFGH  IJKLMNOP  QRSTUV  \n"},
      {"(2(2X,A4,1X,A4))", "wwwwww", "  ABCD EFGH  IJKL MNOP\n  QRST UV  \n"},
      {"(2(1X,A4,1X,A4,I1,'(',I3,',',I3,')'))", "wwiiiwwiiiwwi",
       " ABCD EFGH1( 12,345) IJKL MNOP*(  0,***)\n QRST UV  3(\n"},
      {"(1X,I2,TR3,2A2,2X)", "iwwiww", "  1   ABEF\n 12   IJMN\n"},
      {"(2(I2,:,'--',A1))", "iwiw", " 1--A12--E\n"},
      {"(I3,'ab',I2,T2,A1)", "iiw", " A1ab12\n"},
      {"(2(1X,I1),/,3X,2A4)", "iiww", " 1 *\n   ABCDEFGH\n"},
      {"(I1,'a''b',I1)", "ii", "1a'b*\n"},
      {"(I2,(1X))", "ii", " 1\n\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fmt);
    std::string got[2];
    for (int off = 0; off < 2; ++off) {
      shortcuts_off guard(off == 1);
      got[off] = output_of([&] {
        fio::out o(out_unit, c.fmt);
        int nw = 0, ni = 0;
        for (const char *p = c.items; *p; ++p) {
          if (*p == 'w') o << w[nw++];
          else o << iv[ni++];
        }
      });
      // The words once more as one run.
      if (std::strspn(c.items, "w") == std::strlen(c.items)) {
        std::string run = output_of([&] { fio::out(out_unit, c.fmt).words(w, static_cast<int>(std::strlen(c.items))); });
        EXPECT_EQ(run, got[off]);
      }
    }
    EXPECT_EQ(got[0], c.want);
    EXPECT_EQ(got[1], c.want);
  }
  // An internal record: the pending skip is blanked as the record is built.
  for (int off = 0; off < 2; ++off) {
    shortcuts_off guard(off == 1);
    std::string b(12, '#');
    fio::out(b.data(), 12, "(2(1X,A2),'.')").words(w, 2);
    EXPECT_EQ(b, " AB EF.     ");
  }
}

// Iw is written by its own short path, Iw.1 by the general one: the same
// field for every value, sign and width, asterisks included.
TEST(edit_out, i_without_minimum_as_with_one_digit) {
  const int values[] = {0, 7, -7, 42, -42, 999, -999, 1000, 123456789, -123456789, 2147483647, -2147483647 - 1};
  for (int w : {1, 2, 3, 4, 6, 11, 12}) {
    std::string plain = "(I" + std::to_string(w) + ")", one = "(I" + std::to_string(w) + ".1)";
    for (int v : values) {
      SCOPED_TRACE(plain + " " + std::to_string(v));
      EXPECT_EQ(line_of(plain, v), line_of(one, v));
    }
  }
  EXPECT_EQ(line_of("(I3,I2,I11)", -42, -50, -2147483647 - 1), "-42**-2147483648\n");
}

// A format is found by its text: the same place in memory holding another
// text of the same length gives that text's format.
TEST(edit_out, formats_by_text_not_place) {
  char f[] = "(I3)";
  std::string got = output_of([&] {
    fio::out(out_unit, std::string_view(f, 4)) << 5;
    f[2] = '5';
    fio::out(out_unit, std::string_view(f, 4)) << 5;
    f[2] = '3';
    fio::out(out_unit, std::string_view(f, 4)) << 5;
  });
  EXPECT_EQ(got, "  5\n    5\n  5\n");
}

TEST(edit_out, records_and_statement_end) {
  EXPECT_EQ(line_of("(1X)"), "\n");
  EXPECT_EQ(line_of("(/,/,/,/)"), "\n\n\n\n\n");
  EXPECT_EQ(line_of("(/,/,/,/,/)"), "\n\n\n\n\n\n");
  EXPECT_EQ(line_of("(/,1X,'NUMBER OF SAMPLES',I6,/)", 42), "\n NUMBER OF SAMPLES    42\n\n");
  EXPECT_EQ(line_of("(1X,'NOW ENTER INPUT PARAMETERS',/,1X)"), " NOW ENTER INPUT PARAMETERS\n\n");
  EXPECT_EQ(line_of("(1X,' > ',$)"), "  > ");
  EXPECT_EQ(line_of("(I2,:,'X')", 1), " 1\n");                // ":" ends a list that is exhausted
  EXPECT_EQ(line_of("(I2,:,'X')", 1, 2), " 1X\n 2\n");
  // A format whose data descriptors take no item stops: the value is not written.
  EXPECT_EQ(line_of("(1X,'X')", 7), " X\n");
  // A pass after reversion that takes no item ends the statement instead of
  // writing records forever.
  EXPECT_EQ(line_of("(I3,(1X))", 1, 2), "  1\n\n");
}

TEST(edit_out, reversion) {
  std::string got = output_of([] {
    fio::out o(out_unit, "(1X,20I4)");
    for (int i = 1; i <= 45; ++i) o << i;
  });
  std::string want;
  for (int r = 0; r < 3; ++r) {
    want += ' ';
    for (int i = r * 20 + 1; i <= 45 && i <= r * 20 + 20; ++i) want += (i < 10 ? "   " : "  ") + std::to_string(i);
    want += '\n';
  }
  EXPECT_EQ(got, want);

  got = output_of([] {
    fio::out o(out_unit, "(7(2X,A4,1X,A4))");
    for (int i = 0; i < 22; ++i) o << fio::make_word(i % 2 ? "bb" : "aa");
  });
  std::string pair = "  aa   bb  ";
  std::string seven, four;
  for (int i = 0; i < 7; ++i) seven += pair;
  for (int i = 0; i < 4; ++i) four += pair;
  EXPECT_EQ(got, seven + "\n" + four + "\n");

  got = output_of([] {
    fio::out o(out_unit, "(7(1X,2A4,1X))");
    for (int i = 0; i < 14; ++i) o << fio::make_word("NAME");
  });
  std::string rec = " NAMENAME";
  for (int i = 1; i < 7; ++i) rec += "  NAMENAME";
  EXPECT_EQ(got, rec + "\n");   // no empty record after it

  // Reverting to the group inside the outer parentheses: 15 values a record,
  // and the literal after the last value is still written.
  got = output_of([] {
    fio::out o(out_unit, "((1X,4(I4,1X,A4,1X,A4,'|'),I4,1X,A4,1X,A4))");
    for (int i = 1; i <= 7; ++i) o << i << fio::make_word("AAAA") << fio::make_word("BBBB");
  });
  std::string e = "   1 AAAA BBBB|   2 AAAA BBBB|   3 AAAA BBBB|   4 AAAA BBBB|   5 AAAA BBBB";
  EXPECT_EQ(got, " " + e + "\n" + " " + "   6 AAAA BBBB|   7 AAAA BBBB|\n");

  got = output_of([] {
    fio::out o(out_unit, "((1X,4(A4,1X,A4,I1,'(',I4,')',1X)))");
    o << fio::make_word("SALI") << fio::make_word("REPE") << 1 << 12;
  });
  EXPECT_EQ(got, " SALI REPE1(  12)\n");

  got = output_of([] {
    fio::out o(out_unit, "(/,1X,'ITEMS IN NEGATIVE GROUP',I4,'  (N=',I5,')',9X,'I.E. GROUP ',30A1)");
    o << 2 << 17;
    for (int i = 0; i < 20; ++i) o << fio::make_word(i % 2 ? "1" : "0");
  });
  EXPECT_EQ(got, "\n ITEMS IN NEGATIVE GROUP   2  (N=   17)         I.E. GROUP 01010101010101010101\n");
}

TEST(edit_out, temporaries_and_explicit_end) {
  std::string got = output_of([] {
    fio::out(out_unit, "(1X,'A=',I3)") << 4;
    fio::out o(out_unit, "(I2)");
    o << 5;
    o.end();   // the destructor then does nothing
  });
  EXPECT_EQ(got, " A=  4\n 5\n");
}

// An internal write into a variable of len characters, first filled with '#'.
template <class... T>
std::string internal(int len, std::string_view fmt, const T &...v) {
  std::string b(static_cast<std::size_t>(len), '#');
  (fio::out(b.data(), len, fmt) << ... << v);
  return b;
}

TEST(edit_out, internal_records) {
  EXPECT_EQ(internal(1, "(I1)", 7), "7");
  EXPECT_EQ(internal(9, "(A4,1X,A4)", fio::make_word("SALI"), fio::make_word("RE")), "SALI RE  ");
  EXPECT_EQ(internal(9, "('No Name  ')"), "No Name  ");
  EXPECT_EQ(internal(8, "('No Name ')"), "No Name ");
  EXPECT_EQ(internal(4, "(A8)", std::string_view("ABCDEFGH")), "ABCD");   // the rest is dropped
  EXPECT_EQ(internal(5, "(A2)", fio::make_word("AB")), "AB   ");          // blank-filled
  EXPECT_EQ(internal(9, "(A8,1X)", std::string_view("ABCDEFGH")), "ABCDEFGH ");
}

TEST(edit_out, internal_skip_past_the_end_is_fatal) {
  auto c = fio_test::in_child("", [] {
    char b[9];
    fio::out(b, 9, "(A4,6X,A1)") << fio::make_word("ABCD") << fio::make_word("E");
  });
  EXPECT_TRUE(c.aborted);
  EXPECT_EQ(c.err,
            "recend: off end of record\n"
            "apparent state: internal I/O\n"
            "last format: (A4,6X,A1)\n"
            "lately writing sequential formatted internal IO\n");
}

}  // namespace
