// List-directed input: separators, null values, repeats, "/", values over
// lines, errors with their contexts, and the one line of a read with no items.
#include <string>
#include <vector>

#include "tests/format/helpers.h"

using fio_test::in_unit;
using fio_test::input;

namespace {

// Reads n integers (starting from 99) from the first line(s) of text.
std::vector<std::int32_t> ints(const std::string &text, int n, int *st = nullptr) {
  input(text);
  std::vector<std::int32_t> v(static_cast<std::size_t>(n), 99);
  fio::lin r(in_unit, {.err = true, .end = true});
  for (auto &x : v) r >> x;
  int s = r.end();
  if (st) *st = s;
  return v;
}

using iv = std::vector<std::int32_t>;

TEST(list_in, integers) {
  struct icase {
    const char *text;
    iv want;
  };
  const icase cases[] = {
      {"3*1 7\n", {1, 1, 1, 7}},
      {"1,,3\n", {1, 99, 3}},
      {"2 /\n", {2, 99, 99}},
      {"\n\n  5\n", {5}},            // empty lines are skipped
      {"1\n2 3\n", {1, 2, 3}},       // values over several lines
      {"4-8\n", {0}},                // an exponent: 4 times ten to the -8
      {"4+2\n", {400}},
      {"4 -8\n", {4, -8}},
      {"12abc\n", {12}},
      {"2*,5\n", {99, 99, 5}},       // r* with a separator: r null values
      {"2* 5\n", {99, 99, 5}},
      {"1 2*3\n", {1, 3, 3}},
      {"5*7\n", {7, 7}},             // a repeat that outlasts the statement is dropped
      {"\t+6,\t-2147483648 2147483647\n", {6, -2147483647 - 1, 2147483647}},
      {"1, 2 ,3\n", {1, 2, 3}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    int st = -5;
    EXPECT_EQ(ints(c.text, static_cast<int>(c.want.size()), &st), c.want);
    EXPECT_EQ(st, 0);
  }
}

TEST(list_in, reals) {
  input("1.5 -2.5e1 .5 3. 1d2\n2.5+1 7 0.1\n");
  float v[8] = {};
  {
    fio::lin r(in_unit);
    for (float &x : v) r >> x;
  }
  const float want[8] = {1.5f, -25.0f, 0.5f, 3.0f, 100.0f, 25.0f, 7.0f, 0.1f};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(v[i], want[i]) << i;
}

TEST(list_in, handled_errors) {
  struct ecase {
    const char *text;
    int st;
  };
  const ecase cases[] = {
      {"12.5\n", 115}, {"1E5\n", 115}, {"2147483648\n", 115}, {"-2147483649\n", 115}, {"1+10\n", 115},
      {"abc\n", 112},  {"-\n", 112},   {".\n", 112},          {"0*5\n", 112},         {"-2*5\n", 112},
      {"", -1},        {"\n\n", -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    int st = 0;
    ints(c.text, 1, &st);
    EXPECT_EQ(st, c.st);
  }
  input("1e\n1e999999999\n");
  float f = 0;
  for (int k = 0; k < 2; ++k) {
    fio::lin r(in_unit, {.err = true});
    r >> f;
    EXPECT_EQ(r.end(), 112);
    fio::lin(in_unit).end();   // drop the rest of the line
  }
}

TEST(list_in, lines_consumed) {
  input("first line\n12 13\nlast");
  fio::lin(in_unit).end();   // no items: exactly one line
  std::int32_t a = 0, b = 0;
  {
    fio::lin r(in_unit);
    r >> a;
  }
  EXPECT_EQ(a, 12);
  {
    fio::lin r(in_unit, {.end = true});   // the input ends within this line
    EXPECT_EQ(r.end(), 0);
  }
  fio::lin r(in_unit, {.end = true});
  r >> b;
  EXPECT_EQ(r.end(), -1);   // the flag set by the last line stops the next read at its start
}

TEST(list_in, a_handled_failure_leaves_the_rest_of_the_line) {
  input("abc 5\n7\n");
  std::int32_t v = 0;
  {
    fio::lin r(in_unit, {.err = true});
    r >> v;
    EXPECT_EQ(r.end(), 112);
  }
  fio::lin(in_unit).end();   // the rest of the first line
  fio::lin(in_unit) >> v;
  EXPECT_EQ(v, 7);
}

TEST(list_in, unhandled_failures) {
  struct fcase {
    const char *text, *report1;
  };
  const fcase cases[] = {
      {"12.5\n", "invalid integer: read unexpected character"},
      {"abc\n", "invalid number: incomprehensible list input"},
      {"1e\n", "exponent field: incomprehensible list input"},
      {"0*3\n", "bad repetition count: incomprehensible list input"},
      {"\n", "list in: end of file"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    bool real = std::string(c.text) == "1e\n";
    auto r = fio_test::in_child(c.text, [&] {
      std::int32_t v;
      float f;
      if (real)
        fio::lin(5) >> f;
      else
        fio::lin(5) >> v;
    });
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(r.err, std::string(c.report1) +
                         "\napparent state: unit 5 (unnamed)\nlast format: list io\n"
                         "lately reading sequential formatted external IO\n");
  }
  // After the end of the keyboard input, a later read fails at its start.
  auto r = fio_test::in_child("", [] {
    std::int32_t v;
    { fio::lin(5, {.end = true}) >> v; }
    fio::lin(5) >> v;
  });
  EXPECT_TRUE(r.aborted);
  EXPECT_EQ(r.err, "read start: end of file\napparent state: unit 5 (unnamed)\nlast format: list io\n"
                   "lately reading sequential formatted external IO\n");
}

}  // namespace
