#include "condense/writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "format/fio.h"

namespace cond {

namespace {

int digits(long long v) {
  int n = 1;
  while (v >= 10) v /= 10, ++n;
  return n;
}

// Decimals needed to write a code exactly.
int decimals(std::int32_t code) {
  return code % 10 ? 3 : code % 100 ? 2 : code % 1000 ? 1 : 0;
}

// Whether a real written under fmt gives the text wanted (any text, when want
// is empty) and that text, read back as a single-precision real as the data
// reader reads it, gives the code.
bool writes(float v, const std::string &fmt, int w, const std::string &want, std::int32_t code) {
  char buf[32];
  std::memset(buf, ' ', sizeof buf);
  fio::out(buf, w, fmt) << v;
  const std::string_view got(buf, w);
  const auto lead = got.find_first_not_of(' ');
  if (lead == std::string_view::npos || (!want.empty() && got.substr(lead) != want)) return false;
  char rfmt[16];
  std::snprintf(rfmt, sizeof rfmt, "(F%d.0)", w);
  float back = -1.0f;
  fio::in rd(buf, w, 1, rfmt, {.err = true, .end = true});
  rd >> back;
  if (rd.end() != 0) return false;
  return static_cast<std::int32_t>(static_cast<double>(back) * 1000.0 + 0.5) == code;
}

// Counts the records written and calls the cancel point every 4096 of them.
class pacer {
 public:
  explicit pacer(const cancel_point &poll) : poll_(poll) {}
  void operator()() {
    if (++n_ == 4096) {
      n_ = 0;
      if (poll_) poll_();
    }
  }

 private:
  const cancel_point &poll_;
  int n_ = 0;
};

// A card without its trailing blanks.
void card(int u, std::string_view s) {
  const auto e = s.find_last_not_of(' ');
  s = e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
  if (s.empty()) fio::out(u, "(A)");
  else fio::out(u, "(A)") << s;
}

// The names of items 1 to n, ten to a card.
void name_cards(int u, const std::vector<std::string> &names, std::size_t n, pacer &pace) {
  for (std::size_t i = 0; i < n; i += 10) {
    pace();
    std::string c;
    for (std::size_t k = i; k < n && k < i + 10; ++k) {
      std::string nm = names[k];
      nm.resize(8, ' ');
      c += nm;
    }
    card(u, c);
  }
}

// A CSV cell, quoted when it holds a delimiter, a quote or a line end.
std::string csv(std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
  std::string q = "\"";
  for (char ch : s) {
    if (ch == '"') q += '"';
    q += ch;
  }
  return q + '"';
}

}  // namespace

int last_species(const table &t) {
  int last = 0;
  for (const occurrence &o : t.occ) last = std::max(last, o.spe);
  return last;
}

std::string code_text(std::int32_t code, int d) {
  static constexpr int scale[] = {1000, 100, 10, 1};
  std::string s = std::to_string(code / 1000) + '.';
  if (d > 0) {
    std::string frac = std::to_string((code % 1000) / scale[d]);
    s += std::string(d - frac.size(), '0') + frac;
  }
  return s;
}

bool choose(const table &t, plan &p) {
  std::int32_t top = 0;
  p.d = 0;
  for (const occurrence &o : t.occ) {
    top = std::max(top, o.code);
    p.d = std::max(p.d, decimals(o.code));
  }
  p.w1 = digits(static_cast<long long>(t.sam.size())) + 1;
  p.w2 = digits(static_cast<long long>(t.spe.size())) + 1;
  p.w3 = 1 + digits(top / 1000) + 1 + p.d;
  p.fmt = "(I" + std::to_string(p.w1) + ",10(I" + std::to_string(p.w2) + ",F" + std::to_string(p.w3) +
          "." + std::to_string(p.d) + "))";
  const std::string one = "(F" + std::to_string(p.w3) + "." + std::to_string(p.d) + ")";
  p.value.clear();
  p.value.reserve(t.occ.size());
  // Codes repeat: each is searched once while the memo is not full.
  std::unordered_map<std::int32_t, float> found_for;
  for (const occurrence &o : t.occ) {
    if (found_for.size() >= 65536) found_for.clear();
    if (const auto it = found_for.find(o.code); it != found_for.end()) {
      p.value.push_back(it->second);
      continue;
    }
    const std::string want = code_text(o.code, p.d);
    // The real nearest the decimal text, else its neighbours.
    float v = std::strtof(want.c_str(), nullptr);
    const float tries[] = {v, std::nextafter(v, 0.0f), std::nextafter(v, 3.0e38f)};
    bool found = false;
    for (float c : tries)
      if (!found && writes(c, one, p.w3, want, o.code)) v = c, found = true;
    // A real that lies halfway between two texts of d decimals (641788.8125,
    // the real of 641788.8, whose code is 641788813) is written by the engine
    // rounded the other way (641788.812); where the reals are that far apart
    // its own text still reads back to it, and so to the code.
    for (float c : tries)
      if (!found && writes(c, one, p.w3, "", o.code)) v = c, found = true;
    if (!found) return false;
    found_for.emplace(o.code, v);
    p.value.push_back(v);
  }
  return true;
}

void write_data(int u, const std::string &title, const table &t, const plan &p,
                const std::vector<std::string> &sam8, const std::vector<std::string> &spe8,
                const cancel_point &poll) {
  pacer pace(poll);
  card(u, title);
  fio::out(u, "(A,T69,I2)") << std::string_view(p.fmt) << couplets;
  std::size_t k = 0;
  const int nsam = static_cast<int>(t.sam.size());
  for (int s = 1; s <= nsam; ++s) {
    bool written = false;
    while (!written || (k < t.occ.size() && t.occ[k].sam == s)) {
      pace();
      fio::out rec(u, p.fmt);
      rec << s;
      for (int n = 0; n < couplets && k < t.occ.size() && t.occ[k].sam == s; ++n, ++k)
        rec << t.occ[k].spe << p.value[k];
      rec.end();
      written = true;
    }
  }
  card(u, "");   // the end record
  // Both readers take as many species name cards as the highest species
  // number in the data needs: names of species after it would be read as
  // sample names.
  name_cards(u, spe8, static_cast<std::size_t>(last_species(t)), pace);
  name_cards(u, sam8, sam8.size(), pace);
}

void write_key(int u, const table &t, const std::vector<std::string> &sam8,
               const std::vector<std::string> &spe8, const cancel_point &poll) {
  pacer pace(poll);
  card(u, "kind,number,name,original");
  auto rows = [&](const char *kind, const name_list &orig,
                  const std::vector<std::string> &nm) {
    for (std::size_t i = 0; i < orig.size(); ++i) {
      pace();
      const std::string line = std::string(kind) + ',' + std::to_string(i + 1) + ',' + csv(nm[i]) +
                               ',' + csv(orig[i]);
      fio::out(u, "(A)") << std::string_view(line);
    }
  };
  rows("sample", t.sam, sam8);
  rows("species", t.spe, spe8);
}

}  // namespace cond
