#include "dichotab/export/synoptic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <map>

namespace dt::syn {

namespace {

constexpr std::uint64_t exact_lim = std::uint64_t{1} << 53;   // integers a double holds exactly

// C(a, b) in c; false when it reaches 2^53 or a step towards it would wrap.
// With b <= a / 2 every step's value is below the result.
bool choose(int a, int b, std::uint64_t &c) {
  c = 0;
  if (b < 0 || b > a) return true;
  b = std::min(b, a - b);
  c = 1;
  for (int i = 0; i < b; ++i) {
    const auto f = static_cast<std::uint64_t>(a - i);
    if (c > std::numeric_limits<std::uint64_t>::max() / f) return false;
    c = c * f / static_cast<std::uint64_t>(i + 1);   // C(a, i) (a - i) = C(a, i + 1) (i + 1)
  }
  return c < exact_lim;
}

constexpr double ln_2pi = 1.8378770664093454836;   // log(2 pi)

// log n! less its Stirling approximation (n + 1/2) log n - n + log(2 pi) / 2,
// for n >= 1: the asymptotic series beyond 15, to the last bit.
double stirlerr(int n) {
  constexpr double s0 = 1.0 / 12, s1 = 1.0 / 360, s2 = 1.0 / 1260, s3 = 1.0 / 1680, s4 = 1.0 / 1188;
  const double dn = n;
  if (n <= 15) return std::lgamma(dn + 1.0) - (dn + 0.5) * std::log(dn) + dn - 0.5 * ln_2pi;
  const double nn = dn * dn;
  if (n > 500) return (s0 - s1 / nn) / dn;
  if (n > 80) return (s0 - (s1 - s2 / nn) / nn) / dn;
  if (n > 35) return (s0 - (s1 - (s2 - s3 / nn) / nn) / nn) / dn;
  return (s0 - (s1 - (s2 - (s3 - s4 / nn) / nn) / nn) / nn) / dn;
}

// x log(x / M) + M - x for M > 0, by its series where x is near M (where the
// terms would cancel).
double bd0(double x, double M) {
  if (std::fabs(x - M) < 0.1 * (x + M)) {
    double v = (x - M) / (x + M);
    double s = (x - M) * v;
    double e = 2.0 * x * v;
    v = v * v;
    for (int j = 1; j < 1000; ++j) {
      e *= v;
      const double s1 = s + e / (2 * j + 1);
      if (s1 == s) break;
      s = s1;
    }
    return s;
  }
  return x * std::log(x / M) + M - x;
}

// The log of the binomial probability of x in n trials of mean np (nq = n -
// np), in terms of Stirling's error and bd0 so that no two large logarithms
// cancel.
double lbinom(int x, int n, double np, double nq) {
  if (x == 0) return -bd0(n, nq) - np;
  if (x == n) return -bd0(n, np) - nq;
  const double dx = x, dy = n - x;
  const double lc = stirlerr(n) - stirlerr(x) - stirlerr(n - x) - bd0(dx, np) - bd0(dy, nq);
  return lc - 0.5 * (ln_2pi + std::log(dx) + std::log(dy) - std::log(static_cast<double>(n)));
}

double clamp01(double v) { return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v; }

// Sums the decreasing terms t, t r(x), ... from the smallest; the run of
// terms stops where they no longer reach the sum's last bits.
template <class Ratio> double tail_sum(double t, int x, int end, int step, Ratio r) {
  std::vector<double> terms;
  const double t0 = t;
  terms.push_back(t);
  while (x != end && t > 0.0) {
    t *= r(x);
    x += step;
    if (t < t0 * 1e-30) break;
    terms.push_back(t);
  }
  double s = 0.0;
  for (auto i = terms.size(); i-- > 0;) s += terms[i];
  return s;
}

std::string print(const char *fmt, double v) {
  char b[64];
  const int len = std::snprintf(b, sizeof b, fmt, v);
  if (len < 0) return {};
  if (static_cast<std::size_t>(len) < sizeof b) return std::string(b, static_cast<std::size_t>(len));
  std::string o(static_cast<std::size_t>(len) + 1, '\0');   // a long %.1f: written again in full
  std::snprintf(o.data(), o.size(), fmt, v);
  o.resize(static_cast<std::size_t>(len));
  return o;
}

}  // namespace

std::int32_t cut(std::int32_t g, int level) {
  if (g <= 0 || level <= 0) return g;
  const int d = exp::depth(g);
  return d > level ? g >> (d - level) : g;
}

bool fidelity(int N, int G, int Ng, int n, int ng, double &phi) {
  // Mathematically the root's argument is 0 exactly when n is 0 or N; the
  // test on the counts keeps a rounding residue from giving a value there.
  if (G < 2 || Ng <= 0 || Ng >= N || n <= 0 || n >= N) return false;
  const double dN = N;
  const double Ngp = dN / G;
  const double ngp = ng * Ngp / Ng;
  const double np = ngp + (n - ng) * (dN - Ngp) / (dN - Ng);
  const double under = np * Ngp * (dN - np) * (dN - Ngp);
  if (!(under > 0.0)) return false;
  phi = (dN * ngp - np * Ngp) / std::sqrt(under) * 100.0;
  return true;
}

double upper_tail(int N, int n, int m, int k) {
  if (N <= 0 || n < 0 || n > N || m < 0 || m > N) return 1.0;
  const int lo = std::max(0, m - (N - n)), hi = std::min(n, m);
  if (k <= lo) return 1.0;
  if (k > hi) return 0.0;
  // Small tables: the tail's count of draws over all draws, one rounding.
  std::uint64_t total = 0;
  if (choose(N, m, total)) {
    std::uint64_t num = 0;
    for (int x = k; x <= hi; ++x) {
      std::uint64_t a = 0, b = 0;
      choose(n, x, a);   // each factor and product is at most C(N, m)
      choose(N - n, m - x, b);
      num += a * b;
    }
    return clamp01(static_cast<double>(num) / static_cast<double>(total));
  }
  // The hypergeometric term as three binomial ones at the one p = m / N:
  // b(x; n) b(m - x; N - n) / b(m; N), p's powers cancelling.
  const double dN = N, dn = n, dm = m;
  const double np1 = dn * dm / dN, nq1 = dn * (dN - dm) / dN;
  const double np2 = (dN - dn) * dm / dN, nq2 = (dN - dn) * (dN - dm) / dN;
  const double lden = lbinom(m, N, dm, dN - dm);
  const auto lpmf = [&](int x) { return lbinom(x, n, np1, nq1) + lbinom(m - x, N - n, np2, nq2) - lden; };
  // The terms rise to the mode and fall after it: sum the side of k that
  // holds no mode, from its far end.
  const auto mode = static_cast<int>((std::int64_t{n} + 1) * (std::int64_t{m} + 1) / (std::int64_t{N} + 2));
  if (k > mode) {
    // P(x + 1) / P(x) = (n - x)(m - x) / ((x + 1)(N - n - m + x + 1)).
    const auto up = [&](int x) {
      const double dx = x;
      return ((dn - dx) * (dm - dx)) / ((dx + 1.0) * (dN - dn - dm + dx + 1.0));
    };
    return clamp01(tail_sum(std::exp(lpmf(k)), k, hi, 1, up));
  }
  // P(x - 1) / P(x) = x (N - n - m + x) / ((n - x + 1)(m - x + 1)).
  const auto down = [&](int x) {
    const double dx = x;
    return (dx * (dN - dn - dm + dx)) / ((dn - dx + 1.0) * (dm - dx + 1.0));
  };
  return clamp01(1.0 - tail_sum(std::exp(lpmf(k - 1)), k - 1, lo, -1, down));
}

table synoptic(const input &in) {
  table t;
  t.names = in.names;
  const int nsam = static_cast<int>(in.samples.size());
  const int nspe = std::max(0, static_cast<int>(in.names.size()) - 1);

  // The groups, in table order; gof(i): run sample i's group, -1 for none.
  std::vector<int> gof(static_cast<std::size_t>(nsam) + 1, -1);
  std::map<std::int32_t, int> index;
  const auto place = [&](int i) {
    if (i < 1 || i > nsam || gof[i] >= 0) return;
    const std::int32_t c = in.samples[i - 1].code;
    if (c <= 0) return;
    const std::int32_t g = cut(c, in.level);
    auto [it, fresh] = index.try_emplace(g, static_cast<int>(t.groups.size()));
    if (fresh) t.groups.push_back({g, 0});
    gof[i] = it->second;
    ++t.groups[it->second].size;
    ++t.n;
  };
  for (int i : in.sample_order) place(i);
  for (int i = 1; i <= nsam; ++i) place(i);
  const int G = static_cast<int>(t.groups.size());

  // Presences and abundance sums by species and group. A species repeated
  // in a sample counts once there, with its couplets' abundances added.
  struct cell {
    int occ = 0;
    double sum = 0.0;
  };
  std::vector<std::vector<cell>> cells(static_cast<std::size_t>(nspe) + 1);
  std::vector<int> total(static_cast<std::size_t>(nspe) + 1, 0), seen(static_cast<std::size_t>(nspe) + 1, 0);
  std::vector<double> here(static_cast<std::size_t>(nspe) + 1, 0.0);
  std::vector<int> list;
  for (int i = 1; i <= nsam; ++i) {
    if (gof[i] < 0) continue;
    list.clear();
    for (const couplet &c : in.samples[i - 1].data) {
      if (c.species < 1 || c.species > nspe) continue;
      if (seen[c.species] != i) {
        seen[c.species] = i;
        here[c.species] = 0.0;
        list.push_back(c.species);
      }
      here[c.species] += static_cast<double>(c.abundance);
    }
    for (int s : list) {
      if (cells[s].empty()) cells[s].resize(static_cast<std::size_t>(G));
      cell &e = cells[s][gof[i]];
      ++e.occ;
      e.sum += here[s];
      ++total[s];
    }
  }

  // The rows: the table's species order, then the others by number.
  std::vector<char> done(static_cast<std::size_t>(nspe) + 1, 0);
  std::vector<int> order;
  for (int s : in.species_order)
    if (s >= 1 && s <= nspe && done[s] == 0) {
      done[s] = 1;
      order.push_back(s);
    }
  for (int s = 1; s <= nspe; ++s)
    if (done[s] == 0) order.push_back(s);
  for (int s : order) {
    if (total[s] == 0) continue;
    for (int g = 0; g < G; ++g) {
      const cell &e = cells[s][g];
      const int Ng = t.groups[g].size;
      row r;
      r.species = s;
      r.g = g;
      r.occurrences = e.occ;
      r.frequency = 100.0 * e.occ / Ng;
      r.has_phi = fidelity(t.n, G, Ng, total[s], e.occ, r.phi);
      r.p = upper_tail(t.n, total[s], Ng, e.occ);
      if (e.occ > 0) r.mean = e.sum / e.occ;
      r.diagnostic = r.has_phi && r.phi >= in.phi_min && r.p < in.p_max;
      t.rows.push_back(r);
    }
  }

  t.diag.assign(static_cast<std::size_t>(G), {});
  for (int k = 0; k < static_cast<int>(t.rows.size()); ++k)
    if (t.rows[k].diagnostic) t.diag[t.rows[k].g].push_back(k);
  for (auto &d : t.diag)
    std::sort(d.begin(), d.end(), [&](int a, int b) {
      const row &x = t.rows[a], &y = t.rows[b];
      return x.phi != y.phi ? x.phi > y.phi : x.species < y.species;
    });
  return t;
}

table synoptic(const result &r, const settings &s) {
  input in;
  in.level = s.level;
  in.phi_min = s.phi_min;
  in.p_max = s.p_max;
  if (!r.complete) return synoptic(in);
  // By the samples' numbers in the data file.
  in.samples.resize(r.samples.size());
  for (std::size_t k = 0; k < r.samples.size(); ++k)
    in.samples[k].code = r.samples[k].run != 0 ? r.samples[k].group : 0;
  for (const result_couplet &c : r.couplets)
    if (c.sample >= 1 && static_cast<std::size_t>(c.sample) <= in.samples.size())
      in.samples[static_cast<std::size_t>(c.sample) - 1].data.push_back({c.species, c.abundance});
  in.sample_order = r.sample_order;
  in.species_order = r.table_species;
  in.names.reserve(r.species.size() + 1);
  in.names.emplace_back();
  for (const result_item &v : r.species) in.names.push_back(v.name());
  return synoptic(in);
}

std::string fixed1(double v) { return print("%.1f", v); }
std::string g3(double v) { return print("%.3g", v); }
std::string g6(double v) { return print("%.6g", v); }

namespace {

const std::string &name_of(const table &t, int s) {
  static const std::string none;
  return s >= 0 && s < static_cast<int>(t.names.size()) ? t.names[s] : none;
}

std::string join(const std::vector<std::string> &lines) {
  std::string o;
  for (const std::string &l : lines) o += l + '\n';
  return o;
}

}  // namespace

std::string synoptic_line(const table &t, const row &r) {
  const group &g = t.groups[r.g];
  return std::to_string(r.species) + ',' + csv(name_of(t, r.species)) + ',' + code_text(g.code) +
         ',' + std::to_string(g.size) + ',' + std::to_string(r.occurrences) + ',' +
         fixed1(r.frequency) + ',' + (r.has_phi ? fixed1(r.phi) : std::string()) + ',' + g3(r.p) +
         ',' + (r.occurrences > 0 ? g6(r.mean) : std::string()) + ',' + (r.diagnostic ? '1' : '0');
}

std::vector<std::string> synoptic_lines(const table &t) {
  std::vector<std::string> out{std::string(synoptic_head)};
  out.reserve(t.rows.size() + 1);
  for (const row &r : t.rows) out.push_back(synoptic_line(t, r));
  return out;
}

std::vector<std::string> diagnostic_lines(const table &t) {
  std::vector<std::string> out{"group,rank,species,name,phi,frequency,p"};
  for (std::size_t g = 0; g < t.diag.size(); ++g)
    for (std::size_t k = 0; k < t.diag[g].size(); ++k) {
      const row &r = t.rows[t.diag[g][k]];
      out.push_back(code_text(t.groups[g].code) + ',' + std::to_string(k + 1) + ',' +
                    std::to_string(r.species) + ',' + csv(name_of(t, r.species)) + ',' +
                    fixed1(r.phi) + ',' + fixed1(r.frequency) + ',' + g3(r.p));
    }
  return out;
}

std::string synoptic_text(const table &t) { return join(synoptic_lines(t)); }
std::string diagnostic_text(const table &t) { return join(diagnostic_lines(t)); }

}  // namespace dt::syn
