// Repeated groups that transfer no item are folded: every statement must give
// exactly what the walk that carries out each repeat gives (items, status,
// position, pending move, records consumed or written), on a table of formats
// with small repeat counts; large counts finish at once (a walk of every
// repeat would run for years and meet the test timeout).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/engine.h"
#include "format/stmt.h"
#include "helpers.h"

namespace {

using namespace fio_test;

// What an input statement left: its items, status, position and pending move
// before its end, and the record the next statement starts on.
struct read_result {
  std::vector<std::int32_t> items;
  int status = 0;
  long long pos = 0, move = 0;
  std::string next;
  friend bool operator==(const read_result &, const read_result &) = default;
};

std::ostream &operator<<(std::ostream &o, const read_result &r) {
  o << "items";
  for (auto v : r.items) o << ' ' << v;
  return o << " status " << r.status << " pos " << r.pos << " move " << r.move << " next '" << r.next
           << "'";
}

const std::string data = "1234567890abcdefghij\nklmnopqrstuvwxyz0123\n9876543210\n5555\n";

read_result read_with(const std::string &fmt, int nitems, bool fold) {
  fio::cx().fold_passes = fold;
  input(data);
  read_result res;
  {
    fio::in r(in_unit, fmt, {.err = true, .end = true});
    res.items.assign(static_cast<std::size_t>(nitems), -7);
    for (auto &v : res.items) r >> v;
    const fio::stmt &s = fio::statement();
    res.pos = s.u && s.u->have ? s.u->pos : -1;
    res.move = s.in.move;
    res.status = r.end();
  }
  char buf[20];
  int st = fio::in(in_unit, "(A20)", {.err = true, .end = true}).chars(buf, 20).end();
  res.next = st == 0 ? std::string(buf, 20) : "<" + std::to_string(st) + ">";
  fio::cx().fold_passes = true;
  return res;
}

std::string write_with(const std::string &fmt, int nitems, bool fold) {
  fio::cx().fold_passes = fold;
  std::string s = output_of([&] {
    fio::out o(out_unit, fmt);
    for (int i = 1; i <= nitems; ++i) o << i;
  });
  fio::cx().fold_passes = true;
  return s;
}

// Every format of the table, with N replaced by each small count.
std::vector<std::string> with_counts(const std::vector<std::string> &shapes) {
  std::vector<std::string> r;
  for (const auto &s : shapes)
    for (int n : {1, 2, 3, 4, 5, 7, 12, 30}) {
      std::string f = s;
      for (std::size_t p; (p = f.find('N')) != std::string::npos;) f.replace(p, 1, std::to_string(n));
      r.push_back(f);
    }
  return r;
}

TEST(fold, input_matches_the_literal_walk) {
  const std::vector<std::string> shapes = {
      "(I1,N(2X),I1)",           "(I1,N(1X,TL1),I2)",      "(I2,N(TL1),I1)",
      "(I1,N(3X,TL1),I2)",       "(I2,N(T3,1X),I1)",       "(I1,N('ab'),I1)",
      "(I1,N(2X,'a'),I1)",       "(I1,N(/),I1)",           "(I1,N(2(1X),TL1),I1)",
      "(I1,N(0I5,1X),I1)",       "(I1,N(:,1X),I1)",        "(I1,N(BZ,1X),I2)",
      "(I1,N(1X,TL3,2X),I1)",    "(I1,N(N(1X),TL2),I1)",   "(I1,N(2X,'abc',TL4),I1)",
      "(I1,N(TL5,'a',3X),I2)",   "(I1,N(N(TL1),2X),A2)",   "(I1,N(N(2X),/),I1)",
      "(N(1X),I1,N(2X))",        "(I1,N(5X,'q'),TL40,I3)", "(I1,N(7X),TL30,I1)",
      "(I1,N(1X,2P,TR2,TL1),F3.1)", "(I1,N('abc',TL2),I1)",   "(I1,N(5X,N(TL1),'ab'),I1)",
  };
  for (const auto &f : with_counts(shapes))
    for (int items : {1, 2, 3}) {
      SCOPED_TRACE(f + " items " + std::to_string(items));
      EXPECT_EQ(read_with(f, items, true), read_with(f, items, false));
    }
}

TEST(fold, internal_input_matches_the_literal_walk) {
  const char rec[] = "12345678901234567890";
  for (const auto &f : with_counts({"(I1,N(3X,TL1),I2)", "(I1,N(/),I1)", "(I1,N('xy'),I1)", "(N(1X),I2)"})) {
    SCOPED_TRACE(f);
    std::int32_t a[2][2] = {{-1, -1}, {-1, -1}};
    int st[2];
    for (int fold = 0; fold < 2; ++fold) {
      fio::cx().fold_passes = fold == 1;
      fio::in r(rec, 5, 4, f, {.err = true, .end = true});
      r >> a[fold][0] >> a[fold][1];
      st[fold] = r.end();
    }
    fio::cx().fold_passes = true;
    EXPECT_EQ(a[0][0], a[1][0]);
    EXPECT_EQ(a[0][1], a[1][1]);
    EXPECT_EQ(st[0], st[1]);
  }
}

TEST(fold, output_matches_the_literal_walk) {
  const std::vector<std::string> shapes = {
      "(I1,N(2X),I1)",     "(I1,N(1X,TL1),I2)",   "(I2,N(TL1),'x',I1)", "(I1,N(T5),I1)",
      "(1X,N(3X,TL2),'a')", "(N('ab'),I1)",        "(I1,N(N(1X),TL1),I1)", "(I1,N(0I5,1X),I1)",
      "(I1,N(2X,/),I1)",   "(N(1X),I1,N(2X,TL1))", "(I1,N($,1X),I1)",
  };
  for (const auto &f : with_counts(shapes))
    for (int items : {1, 2, 5}) {
      SCOPED_TRACE(f + " items " + std::to_string(items));
      EXPECT_EQ(write_with(f, items, true), write_with(f, items, false));
    }
}

// Counts far beyond any literal walk, checked against the rules by hand.
TEST(fold, huge_repeats_of_positioning_finish_at_once) {
  struct row {
    const char *fmt;
    std::vector<std::int32_t> items;   // read from "1234567890abcdefghij"
    int status;
  };
  const row rows[] = {
      // The skip is past the record: the second field reads the end of record as 0.
      {"(I5,999999999(999999999X),I5)", {12345, 0}, 0},
      // Saturated far out, then back to column 2 by T.
      {"(I1,99999(99999(2147483647X)),T2,I1)", {1, 2}, 0},
      // Saturated: 5 to the left is still past the end.
      {"(I1,999999999(999999999(2147483647X)),TL5,I1)", {1, 0}, 0},
      // Back and forth with a net move right of one column per pass.
      {"(I1,999999999(3X,TL2),I1)", {1, 0}, 0},
      // Left of column 1 stays at column 1.
      {"(I1,999999999(TL7),I1)", {1, 1}, 0},
      // A data descriptor with no repeats takes no item.
      {"(I1,2147483647(0I9,1X),TL2147483647,2X,I1)", {1, 4}, 0},
      // Literals past the record end consume nothing; T brings the position back.
      {"(I1,999999999(5X,'ab'),T4,I1)", {1, 4}, 0},
      {"(I1,2147483647(2147483647(2147483647(2147483647X))),I1)", {1, 0}, 0},
      // Found by fuzzing: a literal taken again and again after moves back
      // reads the same characters, so its passes reach a fixed point.
      {"(I1,999999999(5X,999999(TL1),'ab'),I1)", {1, 3}, 0},
      {"(I1,2147483647('abc',TL2),TL10,I1)", {1, 9}, 0},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.fmt);
    read_result got = read_with(r.fmt, static_cast<int>(r.items.size()), true);
    EXPECT_EQ(got.items, r.items);
    EXPECT_EQ(got.status, r.status);
    EXPECT_EQ(got.next.substr(0, 4), "klmn");
  }
  // Skips past the end of the data: every slash after the last record finds none.
  read_result s = read_with("(I1,999999999(/),I1)", 2, true);
  EXPECT_EQ(s.items[0], 1);
  EXPECT_EQ(s.status, fio::st_eof);
  // Output: positioning that writes nothing, then a field.
  EXPECT_EQ(write_with("(I1,999999999(999999999X,TL999999999),I1)", 2, true), "12\n");
  EXPECT_EQ(write_with("(I1,2147483647(3X,TL2),TL2147483647,I1)", 2, true), "12\n");
}

}  // namespace
