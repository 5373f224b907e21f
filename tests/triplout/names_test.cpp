// The recoding of repeated names: hand-worked lists, and agreement with a
// direct, re-sorting implementation of the procedure on many random lists.
#include "triplout/names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace tri {
namespace {

template <int L> nm<L> mk(const std::string &s) {
  nm<L> w;
  std::memset(w.c, ' ', L);
  std::memcpy(w.c, s.data(), std::min<std::size_t>(s.size(), L));
  return w;
}
template <int L> std::string str(const nm<L> &w) { return std::string(w.c, L); }

struct events final : recode_log {
  std::vector<std::string> v;
  void recoded(std::string_view from, std::string_view to) override {
    v.push_back(std::string(from) + " as " + std::string(to));
  }
  void too_many(std::string_view name) override { v.push_back("too many " + std::string(name)); }
};

template <int L> struct run_result {
  bool ok;
  std::vector<std::string> names, bad, ev;
  std::vector<int> order;
};

template <int L> run_result<L> fast(const std::vector<std::string> &in) {
  int n = static_cast<int>(in.size());
  std::vector<nm<L>> names(n + 1), bad(n + 1);
  std::vector<std::int32_t> order(n + 1, -7);
  for (int i = 0; i < n; ++i) names[i] = mk<L>(in[i]);
  events log;
  int nbad = -1;
  bool ok;
  static stores st;   // its name count table serves every list in turn
  if constexpr (L == 8) {
    ok = uniq8({names.data()}, {order.data()}, n, {bad.data()}, nbad, log, st.counts);
  } else {
    ok = uniq9({names.data()}, {order.data()}, n, {bad.data()}, nbad, log, st.counts);
  }
  run_result<L> r{ok, {}, {}, log.v, {}};
  for (int i = 0; i < n; ++i) r.names.push_back(str(names[i]));
  for (int i = 0; i < n; ++i) r.order.push_back(order[i]);
  for (int i = 0; i < nbad; ++i) r.bad.push_back(str(bad[i]));
  return r;
}

// The procedure as the rules give it: after every recoding the whole list is
// sorted again and scanned from its start; every candidate and 0 form is
// compared with all the names.
template <int L> run_result<L> direct(const std::vector<std::string> &in) {
  int n = static_cast<int>(in.size());
  std::vector<std::pair<std::string, int>> a;   // (name, order value)
  for (int i = 0; i < n; ++i) a.push_back({str(mk<L>(in[i])), i + 1});
  std::vector<std::string> bad, ev;
  auto used = [&](const std::string &w) {
    for (auto &p : a) if (p.first == w) return true;
    return false;
  };
  for (;;) {
    std::sort(a.begin(), a.end());   // by name, then order value
    bool again = false;
    int k = 0;
    for (int i = 1; i < n; ++i) {
      if (a[i].first != a[i - 1].first) { k = 0; continue; }
      std::string cand;
      for (;;) {
        ++k;
        if (k == 10) {
          ev.push_back("too many " + a[i].first);
          return {false, {}, bad, ev, {}};
        }
        cand = a[i].first;
        cand[L - 1] = static_cast<char>('0' + k);
        if (!used(cand)) break;
      }
      if (std::find(bad.begin(), bad.end(), a[i].first) == bad.end()) {
        std::string zero = a[i].first;
        zero[L - 1] = '0';
        if (!used(zero)) ev.push_back(a[i].first + " as " + zero);
      }
      ev.push_back(a[i].first + " as " + cand);
      a[i].first = cand;
      if (bad.empty() || bad.back() != a[i - 1].first) bad.push_back(a[i - 1].first);
      again = true;
      break;
    }
    if (!again) break;
  }
  for (auto &b : bad) {
    std::string zero = b;
    zero[L - 1] = '0';
    for (auto &p : a) {
      if (p.first != b) continue;
      if (!used(zero)) p.first = zero;
      break;
    }
  }
  std::sort(a.begin(), a.end(), [](auto &x, auto &y) { return x.second < y.second; });
  run_result<L> r{true, {}, bad, ev, {}};
  for (auto &p : a) { r.names.push_back(p.first); r.order.push_back(p.second); }
  return r;
}

template <int L> void expect_same(const std::vector<std::string> &in) {
  run_result<L> want = direct<L>(in), got = fast<L>(in);
  ASSERT_EQ(got.ok, want.ok);
  EXPECT_EQ(got.ev, want.ev);
  if (!want.ok) return;   // the run ends there; the lists are left part-way
  EXPECT_EQ(got.names, want.names);
  EXPECT_EQ(got.order, want.order);
  EXPECT_EQ(got.bad, want.bad);
}

TEST(names, sorts_order_by_name_then_order_value_and_back) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 300; ++trial) {
    int n = static_cast<int>(rng() % 40);
    std::vector<name8> names(n + 1);
    std::vector<std::int32_t> order(n + 1);
    std::vector<std::pair<std::string, int>> want;
    for (int i = 0; i < n; ++i) {
      std::string s = "AB";
      s += static_cast<char>("aZ_\x80\xff"[rng() % 5]);   // high codes sort last
      names[i] = mk<8>(s);
      // distinct: either 1..n in some order (as after a recoding) or spread out
      order[i] = trial % 2 ? static_cast<int>(rng() % 1000) * 100 + i : i + 1;
      want.push_back({str(names[i]), order[i]});
    }
    if (trial % 2 == 0) {
      std::shuffle(order.begin(), order.begin() + n, rng);
      for (int i = 0; i < n; ++i) want[i].second = order[i];
    }
    sort28({names.data()}, {order.data()}, n);
    std::sort(want.begin(), want.end(), [](auto &x, auto &y) {
      int d = std::memcmp(x.first.data(), y.first.data(), 8);
      return d < 0 || (d == 0 && x.second < y.second);
    });
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(str(names[i]), want[i].first);
      ASSERT_EQ(order[i], want[i].second);
    }
    sort82({order.data()}, {names.data()}, n);
    std::sort(want.begin(), want.end(), [](auto &x, auto &y) { return x.second < y.second; });
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(order[i], want[i].second);
      ASSERT_EQ(str(names[i]), want[i].first);
    }
  }
}

TEST(names, sorts_nine_character_names) {
  std::vector<name9> names = {mk<9>("Poa__triv"), mk<9>("Abie_alba"), mk<9>("Poa__tri_"),
                              mk<9>("Abie_alba")};
  std::vector<std::int32_t> order = {4, 9, 1, 2};
  sort29({names.data()}, {order.data()}, 4);
  EXPECT_EQ(str(names[0]) + str(names[1]) + str(names[2]) + str(names[3]),
            "Abie_albaAbie_albaPoa__tri_Poa__triv");
  EXPECT_EQ(order, (std::vector<std::int32_t>{2, 9, 1, 4}));
  sort92({order.data()}, {names.data()}, 4);
  EXPECT_EQ(order, (std::vector<std::int32_t>{1, 2, 4, 9}));
  EXPECT_EQ(str(names[0]) + str(names[3]), "Poa__tri_Abie_alba");
}

TEST(names, no_repeats_change_nothing) {
  auto r = fast<8>({"B_______", "A_______", "No_Name_"});
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.ev.empty());
  EXPECT_EQ(r.names, (std::vector<std::string>{"B_______", "A_______", "No_Name_"}));
  EXPECT_EQ(r.order, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(fast<8>({}).ok);
  EXPECT_TRUE(fast<9>({"Abie_alba"}).ev.empty());
}

// Items 3, 7 and 9 share a name: the 0 form is announced first, then items
// 7 and 9 get 1 and 2, and item 3 takes the 0 form at the end.
TEST(names, three_repeats_get_digits_in_item_order) {
  std::vector<std::string> in(10, "");
  const char *other[] = {"Q1", "Q2", "Q4", "Q5", "Q6", "Q8", "Q10"};
  for (int i = 0, j = 0; i < 10; ++i) in[i] = (i == 2 || i == 6 || i == 8) ? "PLOT_A__" : other[j++];
  auto r = fast<8>(in);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.ev, (std::vector<std::string>{"PLOT_A__ as PLOT_A_0", "PLOT_A__ as PLOT_A_1",
                                            "PLOT_A__ as PLOT_A_2"}));
  EXPECT_EQ(r.names[2], "PLOT_A_0");
  EXPECT_EQ(r.names[6], "PLOT_A_1");
  EXPECT_EQ(r.names[8], "PLOT_A_2");
  EXPECT_EQ(r.names[0], "Q1      ");
  EXPECT_EQ(r.bad, (std::vector<std::string>{"PLOT_A__"}));
}

TEST(names, ten_repeats_fit_the_digits_and_eleven_do_not) {
  auto ten = fast<8>(std::vector<std::string>(10, "SAME____"));
  ASSERT_TRUE(ten.ok);
  ASSERT_EQ(ten.ev.size(), 10u);
  EXPECT_EQ(ten.ev[0], "SAME____ as SAME___0");
  EXPECT_EQ(ten.ev[9], "SAME____ as SAME___9");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ten.names[i], "SAME___" + std::to_string(i));

  auto eleven = fast<8>(std::vector<std::string>(11, "SAME____"));
  EXPECT_FALSE(eleven.ok);
  ASSERT_EQ(eleven.ev.size(), 11u);
  EXPECT_EQ(eleven.ev.back(), "too many SAME____");
}

TEST(names, digit_forms_in_use_are_skipped) {
  // The 1 form is already a name: the second PLOT gets 2.
  auto r = fast<8>({"PLOT____", "PLOT___1", "PLOT____"});
  EXPECT_EQ(r.ev, (std::vector<std::string>{"PLOT____ as PLOT___0", "PLOT____ as PLOT___2"}));
  EXPECT_EQ(r.names, (std::vector<std::string>{"PLOT___0", "PLOT___1", "PLOT___2"}));
  // A name ending in 0 is its own 0 form: no announcement, and it stays.
  r = fast<8>({"PLOT___0", "PLOT___0"});
  EXPECT_EQ(r.ev, (std::vector<std::string>{"PLOT___0 as PLOT___1"}));
  EXPECT_EQ(r.names, (std::vector<std::string>{"PLOT___0", "PLOT___1"}));
  // Nine items on other digits leave no room for a repeat.
  std::vector<std::string> full = {"X_______", "X_______"};
  for (char d = '1'; d <= '9'; ++d) full.push_back(std::string("X______") + d);
  r = fast<8>(full);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.ev, (std::vector<std::string>{"too many X_______"}));
}

// Two repeated names that differ only in their last character share their
// 0 form: both announce it, the first in name order gets it, the other keeps
// its name.
TEST(names, shared_zero_form_goes_to_the_first_name) {
  auto r = fast<8>({"PLOTB___", "PLOTA__B", "PLOTA__A", "PLOTA__B", "PLOTA__A"});
  EXPECT_EQ(r.ev, (std::vector<std::string>{"PLOTA__A as PLOTA__0", "PLOTA__A as PLOTA__1",
                                            "PLOTA__B as PLOTA__0", "PLOTA__B as PLOTA__2"}));
  EXPECT_EQ(r.names,
            (std::vector<std::string>{"PLOTB___", "PLOTA__B", "PLOTA__0", "PLOTA__2", "PLOTA__1"}));
  EXPECT_EQ(r.bad, (std::vector<std::string>{"PLOTA__A", "PLOTA__B"}));
}

TEST(names, species_digit_replaces_the_ninth_character) {
  auto r = fast<9>({"Abie_alba", "Poa__triv", "Abie_alba"});
  EXPECT_EQ(r.ev, (std::vector<std::string>{"Abie_alba as Abie_alb0", "Abie_alba as Abie_alb1"}));
  EXPECT_EQ(r.names, (std::vector<std::string>{"Abie_alb0", "Poa__triv", "Abie_alb1"}));
}

// Random small lists built to meet every collision the rules allow: names that
// end in digits, names that differ only in their last character, 0 forms
// already taken, ten- and eleven-fold repeats.
template <int L> void random_lists(unsigned seed, int trials) {
  std::mt19937 rng(seed);
  const std::string prefix = L == 8 ? "PLOT_A" : "Abie_al";
  const char last[] = {'_', 'A', '0', '1', '2', '9'};
  const char second[] = {'A', 'B'};
  for (int trial = 0; trial < trials; ++trial) {
    int pool = 1 + static_cast<int>(rng() % 6);
    std::vector<std::string> names;
    for (int p = 0; p < pool; ++p)
      names.push_back(prefix + second[rng() % 2] + last[rng() % 6]);
    int n = static_cast<int>(rng() % 30);
    std::vector<std::string> in;
    for (int i = 0; i < n; ++i) {
      // Skewed: the first pool name is drawn far more often.
      int p = (rng() % 3 == 0) ? 0 : static_cast<int>(rng() % pool);
      in.push_back(names[p]);
    }
    SCOPED_TRACE(::testing::Message() << "seed " << seed << " trial " << trial);
    expect_same<L>(in);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(names, agrees_with_the_direct_procedure_on_random_lists) {
  random_lists<8>(1, 4000);
  random_lists<9>(2, 4000);
}

TEST(names, agrees_with_the_direct_procedure_at_the_digit_limit) {
  std::vector<std::string> ten(10, "PLOT_A_A"), eleven(11, "PLOT_A_A");
  ten.push_back("PLOT_A_B");
  ten.push_back("PLOT_A_B");
  expect_same<8>(ten);     // the second name finds every digit taken
  expect_same<8>(eleven);
  std::vector<std::string> mix = {"PLOT_A_1", "PLOT_A_A", "PLOT_A_0", "PLOT_A_A", "PLOT_A_1",
                                  "PLOT_A_A", "PLOT_A_B", "PLOT_A_B"};
  expect_same<8>(mix);
}

}  // namespace
}  // namespace tri
