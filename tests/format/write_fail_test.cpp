// A write, a flush or a close that fails ends the run with the report for
// error 127: at the statement whose write failed (context "write"), or with
// no statement in progress at a flush or close (context "close").
// /dev/full refuses every write that reaches it.
#include <gtest/gtest.h>

#include <string>

#include "helpers.h"

namespace {

using namespace fio_test;

void connect_full() { ASSERT_EQ(fio::open(out_unit, "/dev/full", fio::status_kw::none, false, true), 0); }

TEST(write_fail, reported_where_it_is_found) {
  const std::string big(5000, 'x');   // more than the stream buffer: written at once
  struct row {
    const char *what;
    void (*body)(const std::string &);
    std::string report;
  };
  const row rows[] = {
      {"a record larger than the buffer",
       [](const std::string &b) { fio::out(out_unit, "(1X,A)") << b; },
       "write: can't write file\napparent state: unit 20 named /dev/full\nlast format: (1X,A)\n"
       "lately writing sequential formatted external IO\n"},
      {"a list-directed record",
       [](const std::string &b) { fio::lout(out_unit) << b; },
       "write: can't write file\napparent state: unit 20 named /dev/full\nlast format: list io\n"
       "lately writing sequential formatted external IO\n"},
      {"a prompt, flushed at once",
       [](const std::string &) { fio::out(out_unit, "(1X,' > ',$)"); },
       "write: can't write file\napparent state: unit 20 named /dev/full\nlast format: (1X,' > ',$)\n"
       "lately writing sequential formatted external IO\n"},
      // A short record stays in the buffer; the failure shows when it is written out.
      {"the flush before the end of a run",
       [](const std::string &) {
         fio::out(out_unit, "(I3)") << 7;
         fio::flush_all();
       },
       "close: can't write file\napparent state: unit 20 named /dev/full\n"
       "lately writing sequential formatted external IO\n"},
      {"a close",
       [](const std::string &) {
         fio::out(out_unit, "(I3)") << 7;
         fio::close(out_unit);
       },
       "close: can't write file\napparent state: unit 20 named /dev/full\n"
       "lately writing sequential formatted external IO\n"},
      {"the normal end", [](const std::string &) { fio::out(out_unit, "(I3)") << 7; },
       "close: can't write file\napparent state: unit 20 named /dev/full\n"
       "lately writing sequential formatted external IO\n"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    child c = in_child("", [&] {
      connect_full();
      r.body(big);
    });
    EXPECT_TRUE(c.aborted);
    EXPECT_EQ(c.err, r.report);
  }
}

// The other units are still closed after the report: what they hold reaches
// their files.
TEST(write_fail, other_units_keep_their_records) {
  std::string p = fresh_path("kept");
  child c = in_child("", [&] {
    fio::open(22, p, fio::status_kw::new_, false, false);
    fio::out(22, "(A5)") << "kept.";
    connect_full();
    fio::out(out_unit, "(I3)") << 7;
  });
  EXPECT_TRUE(c.aborted);
  EXPECT_EQ(slurp(p), "kept.\n");
}

}  // namespace
