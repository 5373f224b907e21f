// --groups through the library: the options' limits, the heterogeneity only
// with groups, the maximum level a --groups run takes without one given, and
// the steps in the result.
#include <gtest/gtest.h>

#include <string>

#include "dichotab/dichotab.h"

namespace {

const std::string dune = std::string(TEST_SOURCE_DIR) + "/examples/dune.dat";

dt::options on_dune() {
  dt::options o;
  o.data_path = dune;
  o.listing = dt::sink::text();
  return o;
}

TEST(groups_options, limits_and_the_measure_only_with_groups) {
  struct refused { int groups; bool measure; const char *line; };
  const refused cases[] = {
      {1, false, "dichotab: groups: 1 is outside 2 to 9999"},
      {10000, false, "dichotab: groups: 10000 is outside 2 to 9999"},
      {-3, false, "dichotab: groups: -3 is outside 2 to 9999"},
      {0, true, "dichotab: heterogeneity: only with groups"},
  };
  for (const refused &c : cases) {
    dt::options o = on_dune();
    o.groups = c.groups;
    if (c.measure) o.heterogeneity = dt::options::measure::whittaker;
    const dt::outcome r = dt::run(o);
    EXPECT_EQ(r.status, dt::st_refused) << c.line;
    EXPECT_EQ(r.refusal, c.line);
    EXPECT_TRUE(r.listing.empty());
  }
}

// The listing echoes the maximum level typed for the run: 15 unless one is
// given. Every sample division carries its step, species divisions none.
TEST(groups_options, level_default_and_steps) {
  for (int given : {0, 2}) {
    dt::options o = on_dune();
    o.groups = 4;
    if (given != 0) o.max_level = given;
    const dt::outcome r = dt::run(o);
    ASSERT_EQ(r.status, dt::st_done);
    EXPECT_EQ(r.data.maxlev, given != 0 ? given : 15);
    int step = 0;
    for (const dt::result_division &d : r.data.divisions) {
      if (d.pass == 1) {
        EXPECT_EQ(d.step, ++step);
        EXPECT_GT(d.heterogeneity, 0.0);
      } else {
        EXPECT_EQ(d.step, 0);
      }
    }
    EXPECT_EQ(step, 3);   // four groups in three divisions of dune's samples
    EXPECT_NE(r.listing.find(" THERE ARE     4 FINAL GROUPS\n"), std::string::npos);
  }
}

}  // namespace
