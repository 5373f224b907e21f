// The walk through a parsed format alone, with a sink that records events.
#include "format/walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the walk: data descriptors taken and control actions.
struct recorder {
  std::vector<std::string> ev;
  bool control(const fio::entry &e) {
    ev.push_back(e.c == fio::code::slash ? "/" : e.c == fio::code::X ? std::to_string(e.p1) + "X" : "?");
    return true;
  }
  bool next_record() {
    ev.push_back("rec");
    return true;
  }
  bool idle_pass() { return true; }
};

std::vector<std::string> walk(const std::string &fmt, int items) {
  static fio::parsed_format pf;
  bool b;
  EXPECT_EQ(fio::parse(fmt, pf, b), 0);
  fio::walk_state w;
  recorder r;
  for (int i = 0; i <= items; ++i) {
    int k = fio::advance(pf.e, w, r, i < items);
    if (k <= 0) {
      r.ev.push_back(k == fio::walk_stop ? "stop" : "end");
      break;
    }
    r.ev.push_back("I" + std::to_string(pf.e[k - 1].p1));
  }
  return r.ev;
}

TEST(walk, groups_repeats_and_reversion) {
  using v = std::vector<std::string>;
  EXPECT_EQ(walk("(I1,2(I2,1X),I3)", 6), (v{"I1", "I2", "1X", "I2", "1X", "I3", "rec", "I2", "1X", "I2", "1X",
                                           "end"}));
  EXPECT_EQ(walk("(2I4,/)", 3), (v{"I4", "I4", "/", "rec", "I4", "end"}));
  EXPECT_EQ(walk("(I5/)", 1), (v{"I5", "/", "end"}));
  EXPECT_EQ(walk("(2X,/)", 1), (v{"2X", "/", "stop"}));
  EXPECT_EQ(walk("(I1,3(1X))", 1), (v{"I1", "1X", "1X", "1X", "end"}));
}

}  // namespace
