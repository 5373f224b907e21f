// List-directed input: values separated by blanks, commas or line ends, with
// null values, repeat counts and "/".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "format/decimal.h"
#include "format/stmt.h"

namespace fio {
namespace {

constexpr bool digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool blank(int c) { return c == ' ' || c == '\t'; }

inline constexpr long long max_exp = 99999999;

// A value as read: its significant digits and power of ten.
struct lvalue {
  bool neg = false;
  bool point = false, letter = false;   // a "." or an exponent letter was written
  char sig[max_sig];
  int nsig = 0;
  long long exp10 = 0;
};
lvalue rep_value;   // the value of a running r*v

// Leaves a character that is not part of the value in the input.
void give_back(int c) {
  if (c >= 0) unget();
}

int fail_read() { return fail(g.rd_st, "list in"); }

// Reads a value whose first character is next. Returns 0 or a failure.
int scan_value(lvalue &v, bool integer) {
  int c = get();
  if (c == '+' || c == '-') {
    v.neg = c == '-';
    c = get();
  }
  int ndig = 0;
  auto add = [&](int ch) {
    ++ndig;
    if (v.nsig == 0 && ch == '0') {
      if (v.point) --v.exp10;
    } else if (v.nsig < max_sig) {
      v.sig[v.nsig++] = static_cast<char>(ch);
      if (v.point) --v.exp10;
    } else if (!v.point) {
      ++v.exp10;
    }
  };
  while (digit(c)) {
    add(c);
    c = get();
  }
  if (c == '.') {
    if (integer) {   // a lone point is no value at all
      if (ndig == 0 && !digit(c = get())) return fail(e_list, "invalid number");
      return fail(e_char, "invalid integer");
    }
    v.point = true;
    c = get();
    while (digit(c)) {
      add(c);
      c = get();
    }
  }
  if (ndig == 0) return fail(e_list, "invalid number");
  bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd';
  if (letter || c == '+' || c == '-') {
    if (letter && integer) return fail(e_char, "invalid integer");
    v.letter = letter;
    bool eneg = c == '-';
    if (letter) {
      c = get();
      if (c == '+' || c == '-') eneg = c == '-';
      else give_back(c);
    }
    long long ev = 0;
    bool any = false;
    c = get();
    while (digit(c)) {
      any = true;
      ev = ev * 10 + (c - '0');
      if (ev > max_exp) return fail(e_list, "exponent field");
      c = get();
    }
    if (!any) return fail(e_list, "exponent field");
    v.exp10 += eneg ? -ev : ev;
  }
  give_back(c);
  if (c == rd_eof && g.rd_st != st_eof) return fail_read();   // a stream error
  return 0;
}

// After a value: blanks and tabs, then one comma as its separator.
void separator() {
  int c;
  do c = get(); while (blank(c));
  if (c != ',') give_back(c);
}

// Stores v into an integer (truncated toward zero) or a real item.
int store(const lvalue &v, std::int32_t *pi, float *pf) {
  if (pf) {
    *pf = to_float(v.neg, v.sig, v.nsig, v.exp10);
    return 0;
  }
  if (v.point || v.letter) return fail(e_char, "invalid integer");
  // The integer part: the significant digits shifted by the power of ten.
  long long keep = v.nsig > 0 ? v.nsig + v.exp10 : 0;
  unsigned long long m = 0;
  if (v.nsig > 0 && keep > 10) return fail(e_char, "invalid integer");
  for (long long j = 0; j < keep; ++j) m = m * 10 + static_cast<unsigned>(j < v.nsig ? v.sig[j] - '0' : 0);
  unsigned long long lim = v.neg ? 2147483648ull : 2147483647ull;
  if (m > lim) return fail(e_char, "invalid integer");   // outside 32 bits: nothing wraps
  *pi = static_cast<std::int32_t>(v.neg ? -static_cast<long long>(m) : static_cast<long long>(m));
  return 0;
}

void read_item(void *s, std::int32_t *pi, float *pf) {
  if (s != &g || g.done || g.slashed) return;
  if (g.rep > 0) {   // a running repeat gives the item its value, or leaves it null
    --g.rep;
    if (!g.rep_null) store(rep_value, pi, pf);
    return;
  }
  int c;
  for (;;) {   // blanks, tabs and line ends separate values
    c = get();
    if (blank(c)) continue;
    if (c == rd_eor) {
      skip_record();
      continue;
    }
    if (c == rd_eof) {
      fail_read();
      return;
    }
    break;
  }
  if (c == ',') return;   // a null value: the item keeps its value
  if (c == '/') {
    g.slashed = true;
    return;
  }
  // r*: digits directly followed by an asterisk are a repeat count.
  unit &u = *g.u;
  long start = u.pos - 1;
  long p = start;
  bool minus = false;
  if (u.line[p] == '+' || u.line[p] == '-') minus = u.line[p++] == '-';
  long q = p;
  bool nonzero = false;
  while (q < u.len && digit(u.line[q])) nonzero |= u.line[q++] != '0';
  if (q > p && q < u.len && u.line[q] == '*') {
    if (minus || !nonzero) {
      fail(e_list, "bad repetition count");
      return;
    }
    long long r = 0;
    for (long j = p; j < q; ++j) {
      r = r * 10 + (u.line[j] - '0');
      if (r > 2147483647) r = 2147483647;   // more than any statement takes
    }
    u.pos = q + 1;
    int n = get();
    if (blank(n) || n == ',' || n == '/' || n == rd_eor || n == rd_eof) {
      if (n == '/') unget();
      if (blank(n)) separator();
      g.rep = static_cast<int>(r - 1);
      g.rep_null = true;
      return;
    }
    unget();
    rep_value = lvalue{};
    if (scan_value(rep_value, pi != nullptr) != 0) return;
    separator();
    g.rep = static_cast<int>(r - 1);
    g.rep_null = false;
    store(rep_value, pi, pf);
    return;
  }
  unget();
  lvalue v;
  if (scan_value(v, pi != nullptr) != 0) return;
  separator();
  store(v, pi, pf);
}

}  // namespace

lin::lin(int unit, ctl c) : s_(nullptr) {
  if (!begin(true, true, false, unit, {}, c)) {
    s_ = &recursion_mark;
    return;
  }
  s_ = &g;
  attach_unit();
}

lin::~lin() { end(); }

lin &lin::operator>>(std::int32_t &v) {
  read_item(s_, &v, nullptr);
  return *this;
}

lin &lin::operator>>(float &v) {
  read_item(s_, nullptr, &v);
  return *this;
}

int lin::status() const {
  if (s_ == &g) return g.status;
  if (s_ == &recursion_mark) return e_recursion;
  return last_status;
}

int lin::end() {
  if (s_ == &recursion_mark) {
    s_ = nullptr;
    return e_recursion;
  }
  if (s_ != &g) return last_status;
  s_ = nullptr;
  // The rest of the line goes; an input that ends within it only sets the
  // end-of-file flag. A failed statement leaves the rest for the next one.
  if (!g.done) {
    int r = skip_record();
    if (r == skip_error) fail(g.rd_st, "list in");
  }
  int st = g.status;
  finish();
  return st;
}

}  // namespace fio
