// The parser: entries, reversion point, errors, limits.
#include "format/parse.h"
#include "format/status.h"

#include <string>

#include "tests/format/helpers.h"

namespace {

int parse_text(const std::string &t, fio::parsed_format &pf, bool *bad = nullptr) {
  bool b = false;
  int st = fio::parse(t, pf, b);
  if (bad) *bad = b;
  return st;
}

TEST(parse, entries_of_known_formats) {
  static fio::parsed_format pf;
  ASSERT_EQ(parse_text("(20A4)", pf), 0);
  EXPECT_EQ(pf.n, 4);
  EXPECT_EQ(pf.e[1].k, fio::kind::repeat);
  EXPECT_EQ(pf.e[1].p1, 20);
  EXPECT_EQ(pf.e[2].c, fio::code::A);
  EXPECT_EQ(pf.e[2].p1, 4);
  EXPECT_EQ(pf.e[3].p1, 1);   // no inner group: reversion to the start

  ASSERT_EQ(parse_text("(I5,10(I4,F3.0))  trailing text", pf), 0);
  EXPECT_EQ(pf.n, 11);
  EXPECT_EQ(pf.e[10].k, fio::kind::fmt_end);
  EXPECT_EQ(pf.e[10].p1, 4);   // the repeat entry of 10(...)
  EXPECT_EQ(pf.e[3].p1, 10);
  EXPECT_EQ(pf.e[8].c, fio::code::F);
  EXPECT_EQ(pf.e[8].p1, 3);
  EXPECT_EQ(pf.e[8].p2, 0);
  EXPECT_EQ(pf.end, 16);

  // The reversion point is the last group opened directly inside the outermost.
  ASSERT_EQ(parse_text("(I1,2(I1,3(I1)),4(I1),I1)", pf), 0);
  EXPECT_EQ(pf.e[pf.n - 1].p1, 14);
  EXPECT_EQ(pf.e[13].p1, 4);
}

TEST(parse, same_entries_as) {
  struct pair {
    const char *a, *b;
  };
  const pair same[] = {
      {"(I5F3.0)", "(I5,F3.0)"}, {"(1 0X)", "(10X)"},     {"(i5,f3.0,a,bz)", "(I5,F3.0,A,BZ)"},
      {"(I5,)", "(I5)"},         {"  ( I 5 , 2X )", "(I5,2X)"}, {"(2PF4.2)", "(2P,F4.2)"},
      {"(X,P)", "(1X,1P)"},
  };
  static fio::parsed_format p1, p2;
  for (const auto &s : same) {
    SCOPED_TRACE(s.a);
    ASSERT_EQ(parse_text(s.a, p1), 0);
    ASSERT_EQ(parse_text(s.b, p2), 0);
    ASSERT_EQ(p1.n, p2.n);
    for (int i = 0; i < p1.n; ++i) {
      EXPECT_EQ(p1.e[i].k, p2.e[i].k);
      EXPECT_EQ(p1.e[i].c, p2.e[i].c);
      EXPECT_EQ(p1.e[i].p1, p2.e[i].p1);
      EXPECT_EQ(p1.e[i].p2, p2.e[i].p2);
    }
  }
}

// Groups whose passes need no folding bookkeeping: the outermost, and those
// with an item of their own (a data descriptor, or a group with a positive
// count that has one) taken on every pass. The group end carries its mark.
TEST(parse, groups_whose_every_pass_takes_an_item) {
  static fio::parsed_format pf;
  struct gcase {
    const char *fmt;
    const char *marks;   // p2 of each group entry, in order
  };
  constexpr gcase cases[] = {
      {"(1X)", "1"},
      {"(1X,2(I1,3(1X)),0(I1))", "1101"},
      {"(4(2X,0(A1)),5(3(I2)))", "10111"},
      {"(2(1X,0I4),2('A',/))", "100"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fmt);
    ASSERT_EQ(parse_text(c.fmt, pf), 0);
    std::string marks, stack;
    for (int i = 0; i < pf.n; ++i) {
      const fio::entry &e = pf.e[i];
      if (e.k == fio::kind::group) {
        marks += static_cast<char>('0' + e.p2);
        if (i > 0) stack += static_cast<char>('0' + e.p2);
      } else if (e.k == fio::kind::group_end) {
        ASSERT_FALSE(stack.empty());
        EXPECT_EQ(e.p2, stack.back() - '0');
        stack.pop_back();
      }
    }
    EXPECT_EQ(marks, c.marks);
  }
}

TEST(parse, texts_that_do_not_parse) {
  const char *bad[] = {
      "(I5,,I6)", "(I5,Q5)", "(2/)", "(I5",   "",       "I5",    "(,I5)", "()",     "(I)",
      "(F5.)",    "(T)",     "(TL)", "(3'AB')", "(3HAB)", "(B)",  "(2:)",  "(E10.3E)",
      // A width of 0 is refused for every descriptor that takes one.
      "(I0)", "(F0.0)", "(E0.0)", "(L0)", "(A0)", "(Z0)",
      "(99999999999X)",
  };
  static fio::parsed_format pf;
  for (const char *t : bad) {
    SCOPED_TRACE(t);
    bool b = true;
    EXPECT_EQ(parse_text(t, pf, &b), 100);
    EXPECT_FALSE(b);
  }
  bool b = false;
  EXPECT_EQ(parse_text("(1X,'ABC)", pf, &b), 100);
  EXPECT_TRUE(b);
}

std::string nest(int n) {
  return "(" + std::string(static_cast<std::size_t>(n), '(') + "I1" + std::string(static_cast<std::size_t>(n), ')') + ")";
}

TEST(parse, nesting_limit) {
  static fio::parsed_format pf;
  EXPECT_EQ(parse_text(nest(9), pf), 0);
  EXPECT_EQ(parse_text(nest(10), pf), 100);
}

// "(1X,...,1X)" with n descriptors: n + 2 entries.
std::string skips(int n) {
  std::string t = "(";
  for (int i = 0; i < n; ++i) t += i ? ",1X" : "1X";
  return t + ")";
}

TEST(parse, three_hundred_entries) {
  static fio::parsed_format pf;
  ASSERT_EQ(parse_text(skips(298), pf), 0);
  EXPECT_EQ(pf.n, 300);
  std::string t = skips(299);
  EXPECT_EQ(parse_text(t, pf), fio::e_complicated);
  // What follows the entry that does not fit, an error included, changes nothing.
  const std::string more = skips(300);
  EXPECT_EQ(parse_text(more.substr(0, more.size() - 1) + ",Q)", pf), fio::e_complicated);
  // One more ends the run, whether or not the caller handles errors.
  auto c = fio_test::in_child("", [&] {
    int v = 0;
    fio::in("1", 1, 1, t, {.err = true, .end = true}) >> v;
  });
  EXPECT_TRUE(c.aborted);
  EXPECT_EQ(c.err, "format too complicated:\n" + t + "\n");
}

TEST(parse, shown_text_of_a_bad_format) {
  EXPECT_EQ(fio::shown_text("(I5,,I6) junk"), "(I5,,I6)");
  EXPECT_EQ(fio::shown_text("(I5,')',Q) junk"), "(I5,')',Q)");
  EXPECT_EQ(fio::shown_text("(I5"), "(I5");
  EXPECT_EQ(fio::shown_text("(" + std::string(100, 'Q') + ")"), "(" + std::string(79, 'Q'));
}

}  // namespace
