// The synoptic table of whole runs through the library: the couplets the
// result keeps (the abundances as read, after both omissions), the table
// computed from them, the export's two files with the options' settings, and
// the refusal of settings outside their limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "dichotab/dichotab.h"
#include "tests/files.h"

namespace {

const std::string src = TEST_SOURCE_DIR;

// A table in memory: species 1 twice in sample 1, species 3 only in sample 3.
dt::data_table small_table() {
  dt::data_table t;
  t.title = "synoptic";
  t.sample_names = {"s1", "s2", "s3", "s4", "s5", "s6"};
  t.species_names = {"Aaa", "Bbb", "Ccc"};
  t.occurrences = {{1, 1, 1.5}, {1, 2, 0.1}, {1, 1, 2.25}, {2, 2, 3.0}, {3, 3, 4.0},
                   {3, 1, 0.0}, {4, 1, 7.0}, {5, 2, 1.0},  {6, 2, 2.0}, {6, 1, 1.0}};
  return t;
}

TEST(synoptic_run, keeps_the_couplets_as_read_after_both_omissions) {
  dt::options o;
  o.table = small_table();
  o.data_is_table = true;
  o.omit_samples = std::vector<std::int64_t>{2};
  o.omit_species = std::vector<std::int64_t>{3};
  o.min_group = 2;
  const dt::outcome r = dt::run(o);
  ASSERT_EQ(r.status, dt::st_done) << r.refusal << r.stop;
  // Sample 2 is left out, sample 3 keeps species 1 at abundance 0 only;
  // the table in memory is written with three decimals, so 0.1 is read as
  // the single-precision 0.1.
  const std::vector<dt::result_couplet> want = {{1, 1, 1.5f}, {1, 2, 0.1f}, {1, 1, 2.25f},
                                                {3, 1, 0.0f}, {4, 1, 7.0f}, {5, 2, 1.0f},
                                                {6, 2, 2.0f}, {6, 1, 1.0f}};
  ASSERT_EQ(r.data.couplets.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(r.data.couplets[k].sample, want[k].sample) << k;
    EXPECT_EQ(r.data.couplets[k].species, want[k].species) << k;
    EXPECT_EQ(r.data.couplets[k].abundance, want[k].abundance) << k;
  }
  ASSERT_TRUE(r.data.complete);

  // The table at level 1: the two halves of the first division. Species 1
  // present in samples 1, 3, 4, 6 (once in sample 1, with 1.5 + 2.25).
  const dt::syn::table t = dt::syn::synoptic(r.data, {.level = 1});
  ASSERT_EQ(t.n, 5);
  ASSERT_EQ(t.groups.size(), 2u);
  std::vector<int> occ(2, 0);
  std::vector<double> sum(2, 0.0);
  const std::vector<std::pair<int, double>> sp1 = {{1, 3.75}, {3, 0.0}, {4, 7.0}, {6, 1.0}};
  for (const auto &[k, v] : sp1) {
    const int g = dt::syn::cut(r.data.samples[k - 1].group, 1) == t.groups[0].code ? 0 : 1;
    ++occ[g];
    sum[g] += v;
  }
  int seen = 0;
  for (const dt::syn::row &w : t.rows) {
    if (w.species == 3) ADD_FAILURE() << "an omitted species has a row";
    if (w.species != 1) continue;
    ++seen;
    EXPECT_EQ(w.occurrences, occ[w.g]);
    if (occ[w.g] > 0) {
      EXPECT_DOUBLE_EQ(w.mean, sum[w.g] / occ[w.g]);
    }
  }
  EXPECT_EQ(seen, 2);

  // Without the result kept, nothing is read into it.
  o.keep_result = false;
  EXPECT_TRUE(dt::run(o).data.couplets.empty());
}

TEST(synoptic_run, settings_outside_their_limits_are_refused) {
  struct bad {
    std::optional<int> level;
    double phi, p;
    const char *line;
  };
  const bad cases[] = {
      {0, 25, 0.05, "dichotab: synoptic_level: 0 is outside 1 to 15"},
      {16, 25, 0.05, "dichotab: synoptic_level: 16 is outside 1 to 15"},
      {std::nullopt, -0.5, 0.05, "dichotab: diagnostic_phi: -0.5 is outside 0 to 100"},
      {std::nullopt, std::nan(""), 0.05, "dichotab: diagnostic_phi: nan is outside 0 to 100"},
      {std::nullopt, 25, 1.01, "dichotab: diagnostic_p: 1.01 is outside 0 to 1"},
      {std::nullopt, 25, -std::numeric_limits<double>::infinity(), "dichotab: diagnostic_p: -inf is outside 0 to 1"},
  };
  for (const bad &c : cases)
    for (bool dialogue : {false, true}) {
      dt::options o;
      o.data_path = src + "/examples/dune.dat";
      o.dialogue = dialogue;
      o.keyboard = "";
      o.synoptic_level = c.level;
      o.diagnostic_phi = c.phi;
      o.diagnostic_p = c.p;
      const dt::outcome r = dt::run(o);
      EXPECT_EQ(r.status, dt::st_refused) << c.line;
      EXPECT_EQ(r.refusal, c.line);
      EXPECT_TRUE(r.listing.empty());
    }
}

TEST(synoptic_run, the_export_writes_the_table_of_the_options_settings) {
  const char *base = std::getenv("TEST_TMPDIR");
  const std::string dir = std::string(base ? base : "/tmp/") + "synoptic_run_export";
  std::system(("rm -rf '" + dir + "'").c_str());
  dt::options o;
  o.data_path = src + "/examples/dune.dat";
  o.export_dir = dir;
  o.synoptic_level = 1;
  o.diagnostic_phi = 60;
  o.diagnostic_p = 0.01;
  const dt::outcome r = dt::run(o);
  ASSERT_EQ(r.status, dt::st_done) << r.refusal;
  const dt::syn::table t =
      dt::syn::synoptic(r.data, {.level = 1, .phi_min = 60, .p_max = 0.01});
  EXPECT_EQ(t.groups.size(), 2u);
  EXPECT_EQ(test_files::slurp(dir + "/synoptic.csv"), dt::syn::synoptic_text(t));
  EXPECT_EQ(test_files::slurp(dir + "/diagnostic.csv"), dt::syn::diagnostic_text(t));
  for (const dt::syn::row &w : t.rows)
    EXPECT_EQ(w.diagnostic, w.has_phi && w.phi >= 60 && w.p < 0.01);
  // The default table differs: more groups.
  EXPECT_GT(dt::syn::synoptic(r.data).groups.size(), 2u);
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
