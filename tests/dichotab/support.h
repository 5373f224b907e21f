// Helpers shared by the unit tests of the dichotab stages.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dichotab/base/put.h"
#include "dichotab/driver/run.h"
#include "dichotab/base/tables.h"
#include "format/fio.h"
#include "tests/dichotab/run_names.h"
#include "tests/files.h"

namespace dt::testing {

// A file name of its own for every test, so that tests may run in parallel.
inline std::string temp_path(const char *what) {
  const auto *t = ::testing::UnitTest::GetInstance()->current_test_info();
  return ::testing::TempDir() + t->test_suite_name() + "_" + t->name() + "_" + what;
}

using test_files::slurp;

// Connects a unit to a fresh file of the running test's own; done() closes it,
// removes it and returns what was written.
struct unit_file {
  int unit;
  std::string path;
  unit_file(int u, const char *what) : unit(u), path(temp_path(what)) {
    std::remove(path.c_str());
    fio::open(unit, path, fio::status_kw::new_, false, false);
  }
  std::string done() {
    fio::close(unit);
    std::string text = slurp(path);
    std::remove(path.c_str());
    return text;
  }
};

// The results listing.
struct listing : unit_file {
  explicit listing(const char *what = "listing") : unit_file(lst, what) {}
};

}  // namespace dt::testing
