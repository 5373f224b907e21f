// The table of the dialogue's questions: the texts that state a limit state the
// table's, and the dialogue and the command line take exactly the same
// answers to each question, those within its limits.
#include "dichotab/base/questions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dichotab/dichotab.h"
#include "dichotab/driver/cli.h"
#include "dichotab/driver/enter.h"
#include "tests/dichotab/driver/child.h"

namespace dt {
using namespace tables;   // the tests reach the run tables by name
}

namespace {

namespace q = dt::questions;

// The number as the dialogue's texts write it: "20" for 20.0.
std::string shown(float v) { return std::to_string(static_cast<long>(v)); }

TEST(questions, texts_state_the_limits) {
  // The cut levels' question names its range and the levels Return gives.
  std::string levels;
  for (float c : q::default_cuts) {
    if (!levels.empty()) levels += ' ';
    levels += shown(c);
  }
  const std::string_view p = q::cut_levels.prompt;
  EXPECT_NE(p.find("(IN RANGE " + std::to_string(q::cut_levels.lo) + " TO " +
                   std::to_string(q::cut_levels.hi) + ")"),
            std::string_view::npos);
  EXPECT_NE(p.find("WHICH ARE " + levels + ".')"), std::string_view::npos);
  // Every default within its limits (the cut levels' stands for the default
  // levels instead), every option named once.
  std::set<std::string_view> names;
  for (const q::question *a : q::all) {
    EXPECT_TRUE(names.insert(a->option).second) << a->option;
    if (a != &q::cut_levels) {
      EXPECT_TRUE(a->lo <= a->def && a->def <= a->hi) << a->option;
    }
    EXPECT_TRUE(a->lo <= a->hi) << a->option;
  }
  EXPECT_EQ(names.size(), q::all.size());
}

// The manual page states the same limits: each option's entry, and the
// dialogue's list with the defaults.
TEST(questions, manual_page_states_the_limits) {
  const std::string man = test_files::slurp(std::string(TEST_SOURCE_DIR) + "/man/dichotab.1");
  ASSERT_FALSE(man.empty());
  // Lines joined, as troff fills them.
  std::string text;
  for (char c : man) text += c == '\n' ? ' ' : c;
  for (const q::question *a : {&q::min_group, &q::max_indicators, &q::max_table, &q::max_level,
                               &q::level_weights, &q::indicator_potentials}) {
    std::string opt = ".BI \\-\\-";
    for (char c : a->option) opt += c == '-' ? std::string("\\-") : std::string(1, c);
    const std::size_t at = text.find(opt + " \" " + std::string(a->value) + "\"");
    ASSERT_NE(at, std::string::npos) << opt;
    const std::string entry = text.substr(at, text.find(".TP", at) - at);
    const std::string lo = std::to_string(a->lo), hi = std::to_string(a->hi);
    EXPECT_TRUE(entry.find(lo + " to " + hi) != std::string::npos ||
                entry.find(lo + " or " + hi) != std::string::npos)
        << entry;
    if (a->form == q::shape::number) {
      EXPECT_NE(text.find("(" + lo + " to " + hi + ", default " + std::to_string(a->def) + ")"),
                std::string::npos)
          << a->option;
    }
  }
  EXPECT_NE(text.find("(" + std::to_string(q::cut_levels.lo) + " to " +
                      std::to_string(q::cut_levels.hi) + "; Return for the default levels"),
            std::string::npos);
}

// A question of the dialogue answered by a value: whether the dialogue takes
// it (the value returned, no complaint on the console) or asks again.
bool dialogue_takes(const q::question &a, std::int32_t v) {
  // Return for the questions before it (the cut levels, then the single
  // numbers in order), then the value, then Return for all the rest and for a
  // second asking.
  const q::question *order[] = {&q::min_group, &q::max_indicators, &q::max_table, &q::max_level,
                                &q::diagrams,  &q::ordering,       &q::level_weights,
                                &q::indicator_potentials};
  std::string keys = "\n";
  for (const q::question *b : order) {
    if (b == &a) break;
    keys += "\n";
  }
  keys += a.form == q::shape::per_level ? "1\n" + std::to_string(v) + " 1 1 1 1\n"
                                        : std::to_string(v) + "\n";
  keys += std::string(12, '\n');
  auto o = child::run(keys, [&a] {
    using namespace dt;
    int mingrp = -1, maxlev = -1, idiagr = -1;
    enter(3, ncut, view(icut), mingrp, maxind, maxtab, maxlev, idiagr, iordf, view(levwt),
          view(levpot), view(indord));
    if (&a == &q::min_group) return std::to_string(mingrp);
    if (&a == &q::max_indicators) return std::to_string(maxind);
    if (&a == &q::max_table) return std::to_string(maxtab);
    if (&a == &q::max_level) return std::to_string(maxlev);
    if (&a == &q::level_weights) return std::to_string(levwt(1));
    return std::to_string(levpot(1));
  });
  EXPECT_EQ(o.status, 0) << o.stderr_;
  const bool complained = o.console.find("*** INADMISSIBLE ENTRY ***") != std::string::npos ||
                          o.console.find("*** BEWARE ***  UNACCEPTABLE VALUE") != std::string::npos;
  const bool got = o.dump == std::to_string(v);
  EXPECT_NE(complained, got) << a.option << " " << v << "\n" << o.console;
  return got && !complained;
}

// The same value as the question's option: the command line checks it before it
// looks at the files, and then refuses the data file, which does not exist.
bool command_line_takes(const q::question &a, std::int32_t v) {
  std::string opt = "--" + std::string(a.option) + "=" + std::to_string(v);
  if (a.form == q::shape::per_level) opt += ",1,1,1,1";
  auto o = child::run("", [&opt] {
    char prog[] = "dichotab";
    char data[] = "nodata", listing[] = "nolist";
    char *argv[] = {prog, opt.data(), data, listing, nullptr};
    const dt::outcome r = dt::run(dt::command_line(4, argv));
    if (!r.refusal.empty()) {
      std::fprintf(stderr, "%s\n", r.refusal.c_str());
      std::exit(r.status);
    }
    return std::string("returned");
  });
  EXPECT_EQ(o.status, 2);
  const std::string outside = "dichotab: --" + std::string(a.option) + ": " + std::to_string(v) +
                              " is outside " + std::to_string(a.lo) + " to " + std::to_string(a.hi) +
                              "\n";
  const std::string later = "dichotab: nodata: No such file or directory\n";
  EXPECT_TRUE(o.stderr_ == outside || o.stderr_ == later) << o.stderr_;
  return o.stderr_ == later;
}

TEST(questions, dialogue_and_command_line_take_the_same_answers) {
  for (const q::question *a : {&q::min_group, &q::max_indicators, &q::max_table, &q::max_level,
                               &q::level_weights, &q::indicator_potentials}) {
    for (std::int64_t v : {std::int64_t{a->lo} - 1, std::int64_t{a->lo}, std::int64_t{a->hi},
                           std::int64_t{a->hi} + 1}) {
      if (v < 0) continue;   // a sign is no digit in the dialogue's answer
      const bool within = v >= a->lo && v <= a->hi;
      const auto n = static_cast<std::int32_t>(v);
      EXPECT_EQ(dialogue_takes(*a, n), within) << a->option << " " << v;
      EXPECT_EQ(command_line_takes(*a, n), within) << a->option << " " << v;
    }
  }
}

}  // namespace
