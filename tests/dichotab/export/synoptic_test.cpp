// The synoptic table: groups and their order, presences, fidelity, Fisher's
// exact p, means, the diagnostic species and the texts of both files.
#include "dichotab/export/synoptic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace dt::syn {
namespace {

// Binomial coefficients by Pascal's rule in long double: exact integers while
// they stay below 2^64 (to N = 66).
struct pascal {
  std::vector<std::vector<long double>> c;
  explicit pascal(int n) : c(static_cast<std::size_t>(n) + 1) {
    for (int a = 0; a <= n; ++a) {
      c[a].assign(static_cast<std::size_t>(a) + 1, 1.0L);
      for (int b = 1; b < a; ++b) c[a][b] = c[a - 1][b - 1] + c[a - 1][b];
    }
  }
  long double operator()(int a, int b) const { return b < 0 || b > a ? 0.0L : c[a][b]; }
};
static_assert(std::numeric_limits<long double>::digits >= 64, "the exact sums need 64-bit long double");

// The upper tail as a ratio of counts of draws.
void tail_counts(const pascal &C, int N, int n, int m, int k, long double &num, long double &den) {
  num = 0.0L;
  for (int x = std::max(k, 0); x <= std::min(n, m); ++x) num += C(n, x) * C(N - n, m - x);
  den = C(N, m);
}

// The upper tail of a large table by summing every term, each from lgammal.
long double tail_big(int N, int n, int m, int k) {
  const auto lc = [](int a, int b) {
    return std::lgammal(a + 1.0L) - std::lgammal(b + 1.0L) - std::lgammal(a - b + 1.0L);
  };
  long double s = 0.0L;
  for (int x = std::min(n, m); x >= std::max({k, 0, m - (N - n)}); --x)
    s += std::exp(lc(n, x) + lc(N - n, m - x) - lc(N, m));
  return s;
}

// Fidelity from the equalised 2 x 2 table, (ad - bc) / root of the four margins.
double phi_2x2(int N, int G, int Ng, int n, int ng) {
  const double Ngp = static_cast<double>(N) / G;
  const double a = ng * (Ngp / Ng);                   // present, in the group
  const double b = Ngp - a;                           // absent, in the group
  const double c = (n - ng) * ((N - Ngp) / (N - Ng)); // present, elsewhere
  const double d = (N - Ngp) - c;                     // absent, elsewhere
  return 100.0 * (a * d - b * c) / std::sqrt((a + b) * (c + d) * (a + c) * (b + d));
}

struct fcase {
  const char *what;
  int N, G, Ng, n, ng;
  bool defined;
  double phi;   // x 100, worked by hand
};
const fcase f_cases[] = {
    {"2 groups of 2, all in the group", 4, 2, 2, 2, 2, true, 100.0},
    {"2 groups of 2, none in the group", 4, 2, 2, 2, 0, true, -100.0},
    {"2 groups of 2, half in the group", 4, 2, 2, 2, 1, true, 0.0},
    {"3 groups, in one sample", 6, 3, 2, 1, 1, true, 400.0 / std::sqrt(40.0)},
    {"1 of 10 in a group of 1", 10, 2, 1, 1, 1, true, 100.0},
    {"1 of 10 outside the group of 9", 10, 2, 9, 1, 0, true, -100.0},
    // N_g' 5, n_g' 1.25, n' 3.75: (12.5 - 18.75) / root(3.75 5 6.25 5).
    {"3 of 10, 2 in the group of 8", 10, 2, 8, 3, 2, true, -625.0 / std::sqrt(585.9375)},
    {"in every sample", 5, 2, 2, 5, 2, false, 0.0},
    // Here the formula as computed leaves a residue under the root (7 in 5
    // groups: 1e-13, phi 6e-7; 8 in 5: below 0).
    {"in every sample, 7 in 5 groups", 7, 5, 1, 7, 1, false, 0.0},
    {"in every sample, 8 in 5 groups", 8, 5, 2, 8, 2, false, 0.0},
    {"a single group", 5, 1, 5, 3, 3, false, 0.0},
};

TEST(synoptic, fidelity) {
  for (const auto &c : f_cases) {
    SCOPED_TRACE(c.what);
    double phi = -999.0;
    ASSERT_EQ(fidelity(c.N, c.G, c.Ng, c.n, c.ng, phi), c.defined);
    if (!c.defined) continue;
    EXPECT_NEAR(phi, c.phi, 1e-9);
    EXPECT_NEAR(phi, phi_2x2(c.N, c.G, c.Ng, c.n, c.ng), 1e-9);
  }
}

struct pcase {
  int N, n, m, k;
  double num, den;   // P(X >= k) = num / den, counted by hand
};
const pcase p_cases[] = {
    {4, 2, 2, 2, 1, 6},     {4, 2, 2, 1, 5, 6},    {4, 2, 2, 0, 1, 1},   {4, 2, 2, 3, 0, 1},
    {6, 3, 3, 3, 1, 20},    {6, 3, 3, 2, 10, 20},  {6, 1, 2, 1, 5, 15},  {10, 1, 1, 1, 1, 10},
    {10, 1, 9, 0, 1, 1},    {10, 1, 9, 1, 9, 10},  {9, 3, 3, 3, 1, 84},  {9, 4, 3, 3, 4, 84},
    {9, 3, 3, 2, 19, 84},   {5, 5, 2, 2, 1, 1},    {7, 4, 5, 2, 1, 1},   // k at the lower bound
};

TEST(synoptic, upper_tail_small) {
  for (const auto &c : p_cases) {
    SCOPED_TRACE(testing::Message() << c.N << ' ' << c.n << ' ' << c.m << ' ' << c.k);
    EXPECT_EQ(upper_tail(c.N, c.n, c.m, c.k), c.num / c.den);   // one rounding
  }
  // Every tail of two small tables against Pascal's counts: exact while
  // C(N, m) < 2^53, within a few units in the last place beyond (N = 60).
  const pascal C(66);
  for (int N : {20, 60})
    for (int n = 0; n <= N; n += N == 20 ? 1 : 7)
      for (int m = 0; m <= N; m += N == 20 ? 1 : 5)
        for (int k = -1; k <= std::min(n, m) + 1; ++k) {
          SCOPED_TRACE(testing::Message() << N << ' ' << n << ' ' << m << ' ' << k);
          long double num = 0, den = 0;
          tail_counts(C, N, n, m, k, num, den);
          const double p = upper_tail(N, n, m, k);
          if (den < 9007199254740992.0L)
            EXPECT_EQ(p, static_cast<double>(num) / static_cast<double>(den));
          else
            EXPECT_NEAR(p, static_cast<double>(num / den), 1e-11 * static_cast<double>(num / den));
        }
}

TEST(synoptic, upper_tail_large) {
  struct { int N, n, m, k; } cases[] = {
      {1000000, 1000, 1000, 1},       {1000000, 1000, 1000, 5},   {1000000, 1000, 1000, 20},
      {1000000, 500000, 500000, 250500}, {1000000, 500000, 500000, 249000},
      {1000000, 3, 999990, 3},        {1000000, 999000, 2000, 1999}, {100, 50, 50, 35},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.N << ' ' << c.n << ' ' << c.m << ' ' << c.k);
    const double want = static_cast<double>(tail_big(c.N, c.n, c.m, c.k));
    const double p = upper_tail(c.N, c.n, c.m, c.k);
    EXPECT_GT(p, 0.0);
    EXPECT_LE(p, 1.0);
    EXPECT_NEAR(p, want, 1e-10 * want);
  }
  EXPECT_EQ(upper_tail(1000000, 1000, 1000, 1001), 0.0);
  EXPECT_EQ(upper_tail(1000000, 1000, 1000, 0), 1.0);
  // Far out in the tail the terms underflow to nothing, never to a NaN.
  EXPECT_EQ(upper_tail(1000000, 500000, 500000, 500000), 0.0);
}

TEST(synoptic, codes_and_cut) {
  struct { std::int32_t g; const char *text; int level; std::int32_t cut; } cases[] = {
      {1, "*", 3, 1},         {2, "*0", 1, 2},      {3, "*1", 0, 3},
      {6, "*10", 1, 3},       {8, "*000", 2, 4},    {9, "*001", 1, 2},
      {5, "*01", 2, 5},       {5, "*01", 9, 5},     {0, "", 2, 0},
      {0x7fffffff, "*111111111111111111111111111111", 15, 0xffff},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.g);
    EXPECT_EQ(code_text(c.g), c.text);
    EXPECT_EQ(cut(c.g, c.level), c.cut);
  }
}

TEST(synoptic, number_and_name_texts) {
  EXPECT_EQ(csv("Poa annua"), "Poa annua");
  EXPECT_EQ(csv("Carex, sp."), "\"Carex, sp.\"");
  EXPECT_EQ(csv("say \"x\""), "\"say \"\"x\"\"\"");
  EXPECT_EQ(csv(" lead"), "\" lead\"");
  EXPECT_EQ(csv("a\rb"), "\"a\rb\"");
  EXPECT_EQ(csv(""), "");
  EXPECT_EQ(fixed1(12.5), "12.5");
  EXPECT_EQ(fixed1(100.0 * 2 / 3), "66.7");
  EXPECT_EQ(fixed1(-100.0), "-100.0");
  // Past the first buffer: 1e70 (as a double, 71 digits) written whole.
  const std::string big = fixed1(1e70);
  EXPECT_EQ(big.size(), 73u);
  EXPECT_EQ(big.substr(0, 15), "100000000000000");
  EXPECT_EQ(big.substr(71), ".0");
  EXPECT_EQ(g3(1.0 / 6), "0.167");
  EXPECT_EQ(g3(1.0), "1");
  EXPECT_EQ(g3(1.0 / 84), "0.0119");
  EXPECT_EQ(g3(2.5e-7), "2.5e-07");
  EXPECT_EQ(g6(static_cast<double>(0.1f)), "0.1");
  EXPECT_EQ(g6(1234567.0), "1.23457e+06");
}

// A sample of the fixtures: its code and its couplets.
sample smp(std::int32_t code, std::vector<couplet> data) { return {code, std::move(data)}; }

// Checks every row of t against the fixture's own samples: presences and
// sums counted afresh, phi from the 2 x 2 table, p from Pascal's counts.
void check_rows(const input &in, const table &t) {
  const pascal C(66);
  int N = 0;
  for (const sample &s : in.samples) N += s.code > 0;
  ASSERT_EQ(t.n, N);
  const int G = static_cast<int>(t.groups.size());
  for (const row &r : t.rows) {
    SCOPED_TRACE(testing::Message() << "species " << r.species << " group " << t.groups[r.g].code);
    int n = 0, ng = 0, Ng = 0;
    double sum = 0;
    for (const sample &s : in.samples) {
      if (s.code <= 0) continue;
      const bool mine = cut(s.code, in.level) == t.groups[r.g].code;
      Ng += mine;
      bool has = false;
      for (const couplet &c : s.data)
        if (c.species == r.species) {
          has = true;
          if (mine) sum += static_cast<double>(c.abundance);
        }
      n += has;
      ng += has && mine;
    }
    EXPECT_EQ(t.groups[r.g].size, Ng);
    EXPECT_EQ(r.occurrences, ng);
    EXPECT_DOUBLE_EQ(r.frequency, 100.0 * ng / Ng);
    EXPECT_EQ(r.has_phi, G > 1 && n < N);
    if (r.has_phi) {
      EXPECT_NEAR(r.phi, phi_2x2(N, G, Ng, n, ng), 1e-9);
    }
    long double num = 0, den = 0;
    tail_counts(C, N, n, Ng, ng, num, den);
    EXPECT_EQ(r.p, static_cast<double>(num) / static_cast<double>(den));
    if (ng > 0) {
      EXPECT_NEAR(r.mean, sum / ng, 1e-12);
    }
    EXPECT_EQ(r.diagnostic, r.has_phi && r.phi >= in.phi_min && r.p < in.p_max);
  }
}

// The case whose files are worked by hand below. Run samples 1..5; sample 4
// has no code; species 1 repeats in sample 3; species 4 is only in sample 4.
input small_case() {
  input in;
  in.samples = {
      smp(2, {{1, 1.0f}, {2, 2.0f}}),
      smp(6, {{2, 4.0f}, {3, 1.5f}}),
      smp(2, {{1, 3.0f}, {2, 1.0f}, {1, 0.5f}}),
      smp(0, {{3, 9.0f}, {4, 1.0f}}),
      smp(6, {{3, 2.5f}, {2, 1.0f}}),
  };
  in.sample_order = {2, 5, 1, 3, 4};
  in.species_order = {3, 2};
  in.names = {"", "Poa annua", "Carex, sp.", "Juncus", "Nothing"};
  in.p_max = 0.2;
  return in;
}

TEST(synoptic, small_case_files) {
  const input in = small_case();
  const table t = synoptic(in);
  check_rows(in, t);
  // N 4, two groups of 2 (N_g' 2). Juncus: both samples of *10 (phi 100,
  // p = 1 / C(4, 2)); Carex in all four (no phi, p 1); Poa in both of *0,
  // with 1 and 3 + 0.5 (mean 2.25). Nothing: only in the sample with no code.
  EXPECT_EQ(synoptic_text(t),
            "species,name,group,size,occurrences,frequency,phi,p,mean,diagnostic\n"
            "3,Juncus,*10,2,2,100.0,100.0,0.167,2,1\n"
            "3,Juncus,*0,2,0,0.0,-100.0,1,,0\n"
            "2,\"Carex, sp.\",*10,2,2,100.0,,1,2.5,0\n"
            "2,\"Carex, sp.\",*0,2,2,100.0,,1,1.5,0\n"
            "1,Poa annua,*10,2,0,0.0,-100.0,1,,0\n"
            "1,Poa annua,*0,2,2,100.0,100.0,0.167,2.25,1\n");
  EXPECT_EQ(diagnostic_text(t),
            "group,rank,species,name,phi,frequency,p\n"
            "*10,1,3,Juncus,100.0,100.0,0.167\n"
            "*0,1,1,Poa annua,100.0,100.0,0.167\n");
  const auto lines = synoptic_lines(t);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[6], "1,Poa annua,*0,2,2,100.0,100.0,0.167,2.25,1");
  // At the default p the two rows fall short of it.
  input d = small_case();
  d.p_max = 0.05;
  EXPECT_EQ(diagnostic_text(synoptic(d)), "group,rank,species,name,phi,frequency,p\n");
}

// Three groups of 3 (codes *00, *01, *1); species 2 and 5 fill *1 alone,
// species 4 fills it and one sample of *00, species 7 is in two of *1 and
// one of *00, species 9 is in one sample of *01 only.
input three_groups() {
  input in;
  in.samples = {
      smp(4, {{4, 1.0f}, {7, 2.0f}}), smp(5, {{9, 3.0f}}), smp(3, {{5, 1.0f}, {2, 1.0f}, {4, 1.0f}, {7, 1.0f}}),
      smp(4, {{1, 1.0f}}),            smp(5, {{1, 1.0f}}), smp(3, {{2, 2.0f}, {5, 2.0f}, {4, 2.0f}, {7, 1.0f}}),
      smp(4, {{1, 1.0f}}),            smp(5, {{1, 1.0f}}), smp(3, {{2, 3.0f}, {5, 3.0f}, {4, 3.0f}}),
  };
  in.sample_order = {3, 6, 9, 1, 4, 7, 2, 5, 8};
  in.species_order = {5, 9, 2, 7, 4};
  in.names = {"", "a", "b", "", "d", "e", "", "g", "", "i"};
  return in;
}

TEST(synoptic, three_groups) {
  const input in = three_groups();
  const table t = synoptic(in);
  check_rows(in, t);
  ASSERT_EQ(t.groups.size(), 3u);
  EXPECT_EQ(t.groups[0].code, 3);   // the table's order: *1, *00, *01
  EXPECT_EQ(t.groups[1].code, 4);
  EXPECT_EQ(t.groups[2].code, 5);
  // Row order: 5, 9, 2, 7, 4 as the table has them, then 1 by number.
  std::vector<int> sp;
  for (std::size_t k = 0; k < t.rows.size(); k += 3) sp.push_back(t.rows[k].species);
  EXPECT_EQ(sp, (std::vector<int>{5, 9, 2, 7, 4, 1}));
  // Species 4: n 4, in 3 of *1: n' 4, phi 15 / root(360), p 4 / 84.
  // Species 9 in one sample: n' 1 in *01, phi (9 - 3) / root(1 3 8 6).
  const auto at = [&](int s, int g) -> const row & {
    for (const row &r : t.rows)
      if (r.species == s && r.g == g) return r;
    ADD_FAILURE() << s << ' ' << g;
    return t.rows[0];
  };
  EXPECT_NEAR(at(4, 0).phi, 1500.0 / std::sqrt(360.0), 1e-9);
  EXPECT_EQ(at(4, 0).p, 4.0 / 84);
  EXPECT_NEAR(at(9, 2).phi, 600.0 / std::sqrt(144.0), 1e-9);
  EXPECT_EQ(at(9, 2).p, 1.0 / 3);
  EXPECT_NEAR(at(7, 0).phi, 50.0, 1e-9);
  EXPECT_EQ(at(7, 0).p, 19.0 / 84);
  // Diagnostic in *1: 2 and 5 tie at 100 (by number), then 4 at 79.1.
  EXPECT_EQ(diagnostic_text(t),
            "group,rank,species,name,phi,frequency,p\n"
            "*1,1,2,b,100.0,100.0,0.0119\n"
            "*1,2,5,e,100.0,100.0,0.0119\n"
            "*1,3,4,d,79.1,100.0,0.0476\n");
  // The thresholds hold at equality for phi, not for p.
  input hi = three_groups();
  hi.phi_min = 100.0;
  EXPECT_EQ(synoptic(hi).diag[0].size(), 2u);
  input lo = three_groups();
  lo.p_max = 1.0 / 84;
  EXPECT_EQ(synoptic(lo).diag[0].size(), 0u);
  lo.p_max = std::nextafter(1.0 / 84, 1.0);
  EXPECT_EQ(synoptic(lo).diag[0].size(), 2u);
}

TEST(synoptic, boundary_p_is_not_diagnostic) {
  // Two groups of 3, a species in all of one: p = 1 / 20, exactly the default
  // threshold as a double, so not below it.
  input in;
  for (int i = 0; i < 6; ++i) in.samples.push_back(smp(i < 3 ? 2 : 3, {{1, 1.0f}}));
  for (int i = 0; i < 3; ++i) in.samples[i].data.push_back({2, 1.0f});
  in.names = {"", "all", "half"};
  const table t = synoptic(in);
  check_rows(in, t);
  ASSERT_EQ(t.rows.size(), 4u);
  EXPECT_EQ(t.rows[2].species, 2);
  EXPECT_EQ(t.rows[2].p, 0.05);
  EXPECT_FALSE(t.rows[2].diagnostic);
  EXPECT_EQ(synoptic_lines(t)[1], "1,all,*0,3,3,100.0,,1,1,0");
  EXPECT_EQ(synoptic_lines(t)[3], "2,half,*0,3,3,100.0,100.0,0.05,1,0");
}

TEST(synoptic, level_and_unequal_groups) {
  // Final groups *000 (1 sample), *001 (2), *01 (1), *1 (6). At level 1:
  // *0 (4) and *1 (6); at level 2: *00 (3), *01, *1; level 0 keeps all four.
  input in;
  in.samples = {smp(8, {{1, 1.0f}}), smp(9, {{1, 2.0f}, {2, 1.0f}}), smp(9, {{2, 1.0f}}),
                smp(5, {{2, 4.0f}}), smp(0, {{1, 5.0f}})};
  for (int i = 0; i < 6; ++i) in.samples.push_back(smp(3, {{3, 1.0f}}));
  in.samples.back().data.push_back({1, 0.25f});
  in.names = {"", "x", "y", "z"};
  in.sample_order = {6, 7, 8, 9, 10, 11, 1, 2, 3, 4, 5};
  for (int level : {0, 1, 2, 3, 15}) {
    SCOPED_TRACE(level);
    in.level = level;
    const table t = synoptic(in);
    check_rows(in, t);
    std::vector<std::int32_t> codes;
    std::vector<int> sizes;
    for (const group &g : t.groups) {
      codes.push_back(g.code);
      sizes.push_back(g.size);
    }
    using v = std::vector<std::int32_t>;
    using w = std::vector<int>;
    const v want_codes = level == 1 ? v{3, 2} : level == 2 ? v{3, 4, 5} : v{3, 8, 9, 5};
    const w want_sizes = level == 1 ? w{6, 4} : level == 2 ? w{6, 3, 1} : w{6, 1, 2, 1};
    EXPECT_EQ(codes, want_codes);
    EXPECT_EQ(sizes, want_sizes);
    EXPECT_EQ(t.n, 10);   // the sample with no code is left out
  }
  // Level 1, species x in 2 of *0's 4 samples and 1 of *1's 6: N_g' 5,
  // n_g' 2.5, n' 2.5 + 5 / 6 = 10 / 3, phi (25 - 50 / 3) / root(5000 / 9).
  in.level = 1;
  const table t = synoptic(in);
  EXPECT_EQ(t.rows[0].species, 1);
  EXPECT_EQ(t.rows[1].g, 1);
  EXPECT_EQ(t.rows[1].occurrences, 2);
  EXPECT_NEAR(t.rows[1].phi, 2500.0 / std::sqrt(5000.0), 1e-9);
  EXPECT_EQ(t.rows[1].mean, (1.0 + 2.0) / 2);
}

TEST(synoptic, a_single_group_and_nothing_grouped) {
  input in;
  in.samples = {smp(1, {{1, 1.0f}}), smp(1, {{2, 3.0f}, {2, 1.0f}}), smp(0, {{3, 1.0f}})};
  in.names = {"", "p", "q", "r"};
  const table t = synoptic(in);
  check_rows(in, t);
  EXPECT_EQ(synoptic_text(t),
            "species,name,group,size,occurrences,frequency,phi,p,mean,diagnostic\n"
            "1,p,*,2,1,50.0,,1,1,0\n"
            "2,q,*,2,1,50.0,,1,4,0\n");
  EXPECT_EQ(diagnostic_text(t), "group,rank,species,name,phi,frequency,p\n");
  // No sample classified: no groups and no rows; bad numbers are passed over.
  input none;
  none.samples = {smp(0, {{1, 1.0f}, {7, 1.0f}, {-1, 1.0f}})};
  none.sample_order = {0, 1, 2, -5};
  none.species_order = {0, 9, 1};
  none.names = {"", "p"};
  const table e = synoptic(none);
  EXPECT_EQ(e.n, 0);
  EXPECT_TRUE(e.groups.empty());
  EXPECT_EQ(synoptic_text(e), "species,name,group,size,occurrences,frequency,phi,p,mean,diagnostic\n");
  EXPECT_EQ(diagnostic_text(e), "group,rank,species,name,phi,frequency,p\n");
}

TEST(synoptic, groups_missing_from_the_sample_order) {
  // Sample 3's group is not in the order given: it follows, as does 4's.
  input in;
  in.samples = {smp(2, {{1, 1.0f}}), smp(3, {{1, 1.0f}}), smp(5, {{1, 1.0f}}), smp(4, {})};
  in.sample_order = {2, 2, 1, 99};
  in.names = {"", "p"};
  const table t = synoptic(in);
  check_rows(in, t);
  ASSERT_EQ(t.groups.size(), 4u);
  EXPECT_EQ(t.groups[0].code, 3);
  EXPECT_EQ(t.groups[1].code, 2);
  EXPECT_EQ(t.groups[2].code, 5);
  EXPECT_EQ(t.groups[3].code, 4);
  EXPECT_EQ(t.groups[0].size, 1);   // sample 2 counted once
}

}  // namespace
}  // namespace dt::syn
