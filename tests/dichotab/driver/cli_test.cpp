// A batch run whose ordering file appears after the command line was checked:
// the run refuses it as the command line would have, and its caller removes
// the listing it had created, so that the refused run leaves nothing behind.
#include "dichotab/driver/cli.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "common/cleanup.h"
#include "dichotab/driver/enter.h"
#include "dichotab/base/run_state.h"
#include "tests/dichotab/driver/child.h"

namespace dt {
using namespace tables;   // the tests reach the run tables by name
}

namespace {

TEST(cli, ordering_file_taken_meanwhile) {
  child::setup s;
  s.keys = "\n\n\n\n\n\n1\n";   // the dialogue up to the ordering question
  s.files = {{"d.ord", "someone else's\n"}};
  s.listing = false;   // opened in the run below, once its files are watched
  auto o = child::run(s, [] {
    using namespace dt;
    batch.on = true;
    batch.listing = "LIST";
    batch.ordering = "d.ord";
    common::watch_unit_creates();   // as main does: the run's files are listed
    fio::open(lst, "LIST", fio::status_kw::new_, false, true);   // created by this run
    try {
      enter(5, ncut, view(icut), iarbs.mingrp, maxind, maxtab, iarbs.maxlev, switch_.idiagr,
            iordf, view(levwt), view(levpot), view(indord));
    } catch (const fio::run_end &) {
      // As main does with a refused run: what it made removed, its line written.
      common::remove_made();
      std::fprintf(stderr, "%s\n", this_run().refusal.c_str());
      throw;
    }
    return std::string("returned");
  });
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.stderr_, "dichotab: d.ord: File exists\n");
  EXPECT_EQ(o.dump, "");
  EXPECT_FALSE(std::filesystem::exists(o.dir + "/LIST"));
  EXPECT_EQ(o.file("d.ord"), "someone else's\n");
  // The name went to the console and the listing after the prompt, as typed.
  EXPECT_NE(o.console.find("Name of file for ordering\n  >  d.ord               \n"),
            std::string::npos)
      << o.console;
}

}  // namespace
