// What a run hands back besides its texts: a stop's message, the warnings of
// a run that goes on, a refusal's line, all in memory.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "dichotab/dichotab.h"

namespace {

std::string read(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

dt::options in_memory(const std::string &data) {
  dt::options o;
  o.data_text = data;
  o.data_is_text = true;
  o.listing = dt::sink::text();
  o.console = dt::sink::text();
  return o;
}

TEST(outcome, a_stop_message_comes_back_with_the_listing_up_to_it) {
  const dt::outcome r =
      dt::run(in_memory(read(TEST_SOURCE_DIR "/tests/e2e/cases/intake_abort_crlf/in/bad.dat")));
  EXPECT_EQ(r.status, dt::st_stopped);
  EXPECT_FALSE(r.fatal);
  // The message as the listing ends with it.
  const std::string msg = " ***ABORT*** NON-SEQUENTIAL SAMPLE NUMBER FOUND AFTER SAMPLE   5\n";
  EXPECT_EQ(r.stop, msg);
  ASSERT_GE(r.listing.size(), msg.size());
  EXPECT_EQ(r.listing.substr(r.listing.size() - msg.size()), msg);
  EXPECT_TRUE(r.warnings.empty());
}

TEST(outcome, an_omission_beyond_the_data_is_a_warning_of_a_run_that_goes_on) {
  dt::options o = in_memory(read(TEST_SOURCE_DIR "/examples/dune.dat"));
  o.omit_samples = std::vector<std::int64_t>{99};   // the example has 20 samples
  const dt::outcome r = dt::run(o);
  EXPECT_EQ(r.status, dt::st_done);
  EXPECT_TRUE(r.stop.empty());
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0], " *** BEWARE *** INADMISSIBLE NUMBER    99 - IGNORED");
  EXPECT_NE(r.listing.find(r.warnings[0] + "\n"), std::string::npos);
}

TEST(outcome, answers_outside_their_limits_are_refused_before_anything_runs) {
  dt::options o = in_memory(read(TEST_SOURCE_DIR "/examples/dune.dat"));
  o.min_group = 1;
  dt::outcome r = dt::run(o);
  EXPECT_EQ(r.status, dt::st_refused);
  EXPECT_EQ(r.refusal, "dichotab: min_group: 1 is outside 2 to 10000");
  EXPECT_TRUE(r.listing.empty());
  o.min_group.reset();
  o.cut_levels = std::vector<float>{0.0f, 5.0f, 2.0f};
  r = dt::run(o);
  EXPECT_EQ(r.status, dt::st_refused);
  EXPECT_EQ(r.refusal, "dichotab: cut_levels: a level is below the level before it (levels may not decrease)");
  o.cut_levels.reset();
  o.level_weights = std::vector<int>{1, 2};
  r = dt::run(o);
  EXPECT_EQ(r.refusal, "dichotab: level_weights: 2 values given, 5 needed (one per cut level)");
}

}  // namespace
