// The walk through a parsed format alone: a recorder stands in for the editors
// and names every data descriptor taken and every control action handed to it,
// so that a table of formats shows the order of events, the repeats, the
// reversion points, and where a statement ends or stops on either side.
#include "format/walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using events = std::vector<std::string>;

std::string number(int v) { return std::to_string(v); }

// GCC 12 at -O2 and above reports -Wrestrict inside std::string when a
// literal is joined to a temporary string ("x" + std::to_string(i)): the
// insert it inlines copies between two buffers that never overlap, a false
// positive of that compiler (its bug 105329). The warning is silenced around
// the code that builds such strings, and only there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
// The name of a descriptor as it would be written in a format.
std::string name(const fio::entry &e, const std::string &text) {
  using fio::code;
  switch (e.c) {
    case code::I: return "I" + number(e.p1) + (e.p2 >= 0 ? "." + number(e.p2) : "");
    case code::F: return "F" + number(e.p1) + "." + number(e.p2);
    case code::E:
      return "E" + number(e.p1) + "." + number(e.p2) + (e.p3 >= 0 ? "E" + number(e.p3) : "");
    case code::A: return e.p1 ? "A" + number(e.p1) : "A";
    case code::L: return "L" + number(e.p1);
    case code::X: return number(e.p1) + "X";
    case code::T: return "T" + number(e.p1);
    case code::TL: return "TL" + number(e.p1);
    case code::TR: return "TR" + number(e.p1);
    case code::P: return number(e.p1) + "P";
    case code::slash: return "/";
    case code::colon: return ":";
    case code::dollar: return "$";
    case code::S: return "S";
    case code::SP: return "SP";
    case code::SS: return "SS";
    case code::BN: return "BN";
    case code::BZ: return "BZ";
    case code::literal: {   // its characters, a doubled quote taken once
      std::string s;
      const auto n = static_cast<std::size_t>(e.p1);
      for (auto i = static_cast<std::size_t>(e.text); s.size() < n; ++i) {
        s += text[i];
        if (e.p2 != 0 && text[i] == e.p2) ++i;
      }
      return "'" + s + "'";
    }
    default: return "?";
  }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// The sink of the walk. Output stops a statement whose pass after a reversion
// took no item; input reads on (idle_pass false), to the end of its records.
struct recorder {
  const std::string &text;
  bool input;
  int records;               // records that next_record may still reach
  std::string refuse;        // a control that fails, by name
  events ev;
  bool control(const fio::entry &e) {
    ev.push_back(name(e, text));
    return ev.back() != refuse;
  }
  bool next_record() {
    if (records == 0) return false;
    --records;
    ev.push_back("rec");
    return true;
  }
  bool idle_pass() { return !input; }
};

struct walk_case {
  const char *fmt;
  int items;
  events want;
  bool input = false;
  int records = 10;
  const char *refuse = "";
};

// Takes `items` data descriptors, then asks for one more with no item left.
events walk(const walk_case &c) {
  static fio::parsed_format pf;
  bool bad = false;
  EXPECT_EQ(fio::parse(c.fmt, pf, bad), 0);
  const std::string text = c.fmt;
  fio::walk_state w;
  recorder r{text, c.input, c.records, c.refuse, {}};
  for (int i = 0; i <= c.items; ++i) {
    const int k = fio::advance(pf.e, w, r, i < c.items);
    if (k <= 0) {
      r.ev.push_back(k == fio::walk_stop ? "stop" : k == fio::walk_fail ? "fail" : "end");
      break;
    }
    r.ev.push_back(name(pf.e[k - 1], text));
  }
  return r.ev;
}

const walk_case cases[] = {
    // Repeats, groups and reversion to the last group opened in the outermost,
    // with its repeat count.
    {"(I1,2(I2,1X),I3)", 6,
     {"I1", "I2", "1X", "I2", "1X", "I3", "rec", "I2", "1X", "I2", "1X", "end"}},
    {"(2I4,/)", 3, {"I4", "I4", "/", "rec", "I4", "end"}},
    {"(I5/)", 1, {"I5", "/", "end"}},
    {"(I1,3(1X))", 1, {"I1", "1X", "1X", "1X", "end"}},
    {"(3(I1,1X))", 2, {"I1", "1X", "I1", "1X", "end"}},
    {"(2F8.3,E12.4E2,L2,A,A4)", 6, {"F8.3", "F8.3", "E12.4E2", "L2", "A", "A4", "end"}},
    // Nested reversion: back to the outer group, whose inner group starts afresh.
    {"(I1,2(I2,3(I3)),I4)", 12,
     {"I1", "I2", "I3", "I3", "I3", "I2", "I3", "I3", "I3", "I4", "rec", "I2", "I3", "end"}},
    {"(I1,(I2,(1X,I3)))", 5, {"I1", "I2", "1X", "I3", "rec", "I2", "1X", "I3", "end"}},
    {"(A1,2(I1),3(I2),I3)", 9,
     {"A1", "I1", "I1", "I2", "I2", "I2", "I3", "rec", "I2", "I2", "end"}},
    // Every control in order of appearance, performed up to the next data
    // descriptor even when no item is left.
    {"(1X,'AB',T5,TL2,TR3,-1P,I2,2P,3HX,Y,'IT''S',\"Q\")", 1,
     {"1X", "'AB'", "T5", "TL2", "TR3", "-1P", "I2", "2P", "'X,Y'", "'IT'S'", "'Q'", "end"}},
    {"(SP,I3,SS,S,BN,BZ)", 1, {"SP", "I3", "SS", "S", "BN", "BZ", "end"}},
    {"(' > ',$)", 0, {"' > '", "$", "end"}},
    {"(X,P,I2)", 1, {"1X", "1P", "I2", "end"}},
    // A colon ends the statement there when no item is left, and is passed by
    // when one is; it never reaches the sink.
    {"(I2,:,' UNITS')", 1, {"I2", "end"}},
    {"(I2,:,' UNITS')", 2, {"I2", "' UNITS'", "rec", "I2", "end"}},
    {"(I2,' UNITS')", 1, {"I2", "' UNITS'", "end"}},
    {"(2(I2,:,'+'))", 2, {"I2", "'+'", "I2", "end"}},
    // Slashes, and a format that takes no item: the statement stops at its end,
    // on either side.
    {"(I1,//,I2)", 2, {"I1", "/", "/", "I2", "end"}},
    {"(2X,/)", 1, {"2X", "/", "stop"}},
    {"(2X,/)", 1, {"2X", "/", "stop"}, true},
    // A pass after reversion that takes no item: output stops; input reads
    // records on until they run out.
    {"(I1,/,(2X))", 3, {"I1", "/", "2X", "rec", "2X", "stop"}},
    {"(I1,/,(2X))", 3,
     {"I1", "/", "2X", "rec", "2X", "rec", "2X", "rec", "2X", "fail"}, true, 3},
    {"(I1,(I2))", 4, {"I1", "I2", "rec", "I2", "fail"}, true, 1},
    // A control that fails ends the walk at once.
    {"(I1,T5,I2)", 2, {"I1", "T5", "fail"}, false, 10, "T5"},
    {"(I1,/,I2)", 2, {"I1", "/", "fail"}, true, 10, "/"},
};

TEST(walk, events_of_formats) {
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.fmt) + (c.input ? " (input)" : " (output)") + ", " +
                 std::to_string(c.items) + " items");
    EXPECT_EQ(walk(c), c.want);
  }
}

}  // namespace
