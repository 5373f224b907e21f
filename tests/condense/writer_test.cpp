#include "condense/writer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "format/fio.h"

namespace {

struct written { std::string fmt; int count = 0; std::vector<cond::occurrence> occ; };

// Writes t to a fresh file and reads it back through the format engine as the
// data reader does: the format card under "(A30,38X,I2)", then records under
// the file's own format until the end record, each abundance made a code.
written round_trip(const cond::table &t, const cond::plan &p) {
  char dir[] = "/tmp/condense_writer_XXXXXX";
  EXPECT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/t.dat";
  std::vector<std::string> sam8(t.sam.size(), "s"), spe8(t.spe.size(), "p");
  EXPECT_EQ(fio::open(20, path, fio::status_kw::new_, false, true), 0);
  cond::write_data(20, "title", t, p, sam8, spe8);
  fio::close(20);

  written w;
  EXPECT_EQ(fio::open(21, path, fio::status_kw::old_, false, true), 0);
  fio::in(21, "(A1)").end();   // the title card
  char fmt[30];
  {
    fio::in r(21, "(A30,38X,I2)");
    r.chars(fmt, 30) >> w.count;
  }
  w.fmt.assign(fmt, 30);
  w.fmt.erase(w.fmt.find_last_not_of(' ') + 1);
  for (;;) {
    std::int32_t m = 0, sp[10];
    float ab[10];
    fio::in r(21, std::string_view(fmt, 30));
    r >> m;
    for (int j = 0; j < w.count; ++j) r >> sp[j] >> ab[j];
    r.end();
    if (m == 0) break;
    for (int j = 0; j < w.count && sp[j] != 0; ++j)
      w.occ.push_back({m, sp[j], static_cast<std::int32_t>(static_cast<double>(ab[j]) * 1000.0 + 0.5)});
  }
  fio::close(21);
  std::remove(path.c_str());
  rmdir(dir);
  return w;
}

TEST(writer, codes_read_back_the_same) {
  // Codes of reals as the data reader makes them: 0.0625 gives 63, 16385.001
  // gives 16385002, 2147483.5 the largest here; 0 is a present species of
  // abundance 0. Sample 1 has 12 species: two records; sample 2 none.
  cond::table t;
  t.sam = {"a", "b", "c"};
  t.spe.assign(12, "x");
  const std::int32_t codes[] = {63, 16385002, 2147483500, 0, 550, 2000, 12000, 1, 999, 5, 100, 7};
  for (int j = 1; j <= 12; ++j) t.occ.push_back({1, j, codes[j - 1]});
  t.occ.push_back({3, 12, 250});
  cond::plan p;
  ASSERT_TRUE(cond::choose(t, p));
  EXPECT_EQ(p.fmt, "(I2,10(I3,F12.3))");   // a blank, 7 digits, a point, 3 decimals
  const written w = round_trip(t, p);
  EXPECT_EQ(w.fmt, p.fmt);
  EXPECT_EQ(w.count, 10);
  ASSERT_EQ(w.occ.size(), t.occ.size());
  for (std::size_t k = 0; k < t.occ.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(w.occ[k].sam, t.occ[k].sam);
    EXPECT_EQ(w.occ[k].spe, t.occ[k].spe);
    EXPECT_EQ(w.occ[k].code, t.occ[k].code);
  }
}

TEST(writer, reals_halfway_between_two_texts) {
  // 641788.8 reads as the real 641788.8125 (steps of 1/16 there), code
  // 641788813; 77741.316 as 77741.3125 (steps of 1/128), code 77741313. No
  // real is written 641788.813 under F3 decimals: the halfway real is written
  // 641788.812, which still reads back as that real.
  cond::table t;
  t.sam = {"a"};
  t.spe = {"p", "q"};
  t.occ = {{1, 1, 641788813}, {1, 2, 77741313}};
  cond::plan p;
  ASSERT_TRUE(cond::choose(t, p));
  EXPECT_EQ(p.fmt, "(I2,10(I2,F11.3))");
  EXPECT_EQ(p.value[0], 641788.8125f);
  EXPECT_EQ(p.value[1], 77741.3125f);
  const written w = round_trip(t, p);
  ASSERT_EQ(w.occ.size(), 2u);
  EXPECT_EQ(w.occ[0].code, 641788813);
  EXPECT_EQ(w.occ[1].code, 77741313);
}

TEST(writer, fewest_decimals) {
  struct dcase { std::vector<std::int32_t> codes; const char *fmt; };
  const dcase cases[] = {
      {{12000, 3000}, "(I2,10(I2,F4.0))"},
      {{12000, 500}, "(I2,10(I2,F5.1))"},
      {{0, 50}, "(I2,10(I2,F5.2))"},
      {{0}, "(I2,10(I2,F3.0))"},
      {{9999900}, "(I2,10(I2,F7.1))"},
  };
  for (const dcase &c : cases) {
    cond::table t;
    t.sam = {"a"};
    t.spe = {"p"};
    for (std::int32_t v : c.codes) t.occ.push_back({1, 1, v});
    cond::plan p;
    ASSERT_TRUE(cond::choose(t, p));
    EXPECT_EQ(p.fmt, c.fmt);
    EXPECT_EQ(round_trip(t, p).occ.size(), c.codes.size());
  }
  EXPECT_EQ(cond::code_text(63, 3), "0.063");
  // 10^7 samples and species and the largest abundance: 8 digits and a blank for
  // the numbers, and the whole format within the 30 columns that the readers
  // take from card 2.
  cond::table big;
  big.sam.assign(10000000, "");
  big.spe.assign(10000000, "");
  big.occ.push_back({10000000, 10000000, 2147483000});
  cond::plan p;
  ASSERT_TRUE(cond::choose(big, p));
  EXPECT_EQ(p.fmt, "(I9,10(I9,F9.0))");
  EXPECT_LE(p.fmt.size(), 30u);
  EXPECT_EQ(cond::code_text(2000, 0), "2.");
  EXPECT_EQ(cond::code_text(16385002, 3), "16385.002");
}

}  // namespace
