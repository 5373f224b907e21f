// The run object: tables sized from the run's limits, zero and untouched when
// the run starts, one run current at a time on a thread; and the stages of
// different runs one after the other in one process, each giving the listing
// it gives in a process of its own.
#include "dichotab/base/run_state.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dichotab/driver/run.h"
#include "tests/dichotab/driver/child.h"

namespace {

TEST(run_state, tables_sized_from_the_limits) {
  const dt::run_state *outer = dt::current_run;
  {
    dt::run_scope small(dt::limits{.MMAX = 100, .maxspe = 60, .maxdat = 400});
    dt::run_state &r = dt::this_run();
    EXPECT_EQ(&r, &small.run());
    EXPECT_EQ(r.t.idat.n, 400);
    EXPECT_EQ(r.t.wrk.n, 400);
    EXPECT_EQ(r.t.iaddr.n, 100);   // the larger of the samples and the species
    EXPECT_EQ(r.t.jname1.n, 100);
    EXPECT_EQ(r.t.lvnum.n, 9 * 61);
    EXPECT_EQ(r.t.grptot.n, 20);
    EXPECT_EQ(r.eng.codes.member.n, 3 * 100);
    EXPECT_EQ(r.eng.codes.species_of.n, 60);
    EXPECT_EQ(r.eng.spset.reached.n, 1);
    // Zero, and no two tables share storage.
    for (int p = 1; p <= 400; ++p) ASSERT_EQ(r.t.idat(p), 0);
    EXPECT_TRUE(r.t.wrk.v >= r.t.idat.v + 400 || r.t.wrk.v + 400 <= r.t.idat.v);
    {
      dt::run_scope inner;   // the classic limits
      EXPECT_EQ(dt::this_run().t.idat.n, 619998);
      EXPECT_EQ(dt::this_run().t.iaddr.n, 9999);
      EXPECT_EQ(dt::this_run().t.grptot.n, 3333);
    }
    EXPECT_EQ(&dt::this_run(), &small.run());
  }
  EXPECT_EQ(dt::current_run, outer);
}

const std::string src = TEST_SOURCE_DIR;

// A case of the end-to-end tests run without its start-up: the data file and
// the keyboard after the two file names.
struct stage_case {
  const char *data, *keys, *listing;   // the listing the end-to-end case expects
};
const stage_case dune = {"/examples/dune.dat", "\n\n\n\n\n\n\n\n\n\n\n\n\n",
                         "/tests/e2e/cases/drv_dune_defaults/expect/files/dune.lis"};
const stage_case six = {"/tests/e2e/cases/final_maxtab_zero/in/SIX.DAT",
                        "\n\n\n\n\n0\n\n\n\n\n\n\n\n",
                        "/tests/e2e/cases/final_maxtab_zero/expect/files/SIX.LIS"};

// The stages of one run in a run of their own, the listing written to name.
void stages(const stage_case &c, const std::string &name) {
  dt::run_scope scope;
  std::string keys = c.keys;
  std::FILE *k = fmemopen(keys.data(), keys.size(), "r");
  fio::attach_stream(dt::kbd, k, true);
  fio::open(dt::dfile, src + c.data, fio::status_kw::old_, false, false);
  fio::open(dt::lst, name, fio::status_kw::new_, false, false);
  dt::stages();
  fio::close(dt::lst);
  fio::close(dt::dfile);
  std::fclose(k);
}

// What the start-up writes to the listing before the stages: the two questions
// and the two names, seven lines.
std::string after_start_up(const std::string &listing) {
  std::size_t p = 0;
  for (int line = 0; line < 7 && p != std::string::npos; ++line) p = listing.find('\n', p) + 1;
  return listing.substr(p);
}

TEST(run_state, stages_of_two_runs_in_one_process) {
  // In one child process: the example, the six samples without a table, the
  // example again, then the six samples again.
  child::setup none;
  none.data = none.listing = false;
  auto o = child::run(none, [] {
    stages(dune, "A1");
    stages(six, "B1");
    stages(dune, "A2");
    stages(six, "B2");
    return std::string("done");
  });
  ASSERT_EQ(o.status, 0) << o.stderr_;
  ASSERT_EQ(o.dump, "done");
  const std::string a = after_start_up(test_files::slurp(src + dune.listing));
  const std::string b = after_start_up(test_files::slurp(src + six.listing));
  ASSERT_GT(a.size(), 10000u);
  ASSERT_GT(b.size(), 1000u);
  EXPECT_EQ(o.file("A1"), a);
  EXPECT_EQ(o.file("B1"), b);
  EXPECT_EQ(o.file("A2"), a);
  EXPECT_EQ(o.file("B2"), b);
}

}  // namespace
