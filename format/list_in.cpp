// List-directed input: values separated by blanks, commas or line ends, with
// null values, repeat counts and "/".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "format/decimal.h"
#include "format/engine.h"
#include "format/stmt.h"

namespace fio {
namespace {

constexpr bool digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool blank(int c) { return c == ' ' || c == '\t'; }

inline constexpr long long max_exp = 99999999;

// Leaves a character that is not part of the value in the input.
void give_back(stmt &s, int c) {
  if (c >= 0) unget(s);
}

int fail_read(stmt &s) { return fail(s, s.in.rd_st, "list in"); }

// Reads a value whose first character is next. Returns 0 or a failure.
int scan_value(stmt &s, list_value &v, bool integer) {
  int c = get(s);
  if (c == '+' || c == '-') {
    v.neg = c == '-';
    c = get(s);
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
    c = get(s);
  }
  if (c == '.') {
    if (integer) {   // a lone point is no value at all
      if (ndig == 0 && !digit(c = get(s))) return fail(s, e_list, "invalid number");
      return fail(s, e_char, "invalid integer");
    }
    v.point = true;
    c = get(s);
    while (digit(c)) {
      add(c);
      c = get(s);
    }
  }
  if (ndig == 0) return fail(s, e_list, "invalid number");
  bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd';
  if (letter || c == '+' || c == '-') {
    if (letter && integer) return fail(s, e_char, "invalid integer");
    v.letter = letter;
    bool eneg = c == '-';
    if (letter) {
      c = get(s);
      if (c == '+' || c == '-') eneg = c == '-';
      else give_back(s, c);
    }
    long long ev = 0;
    bool any = false;
    c = get(s);
    while (digit(c)) {
      any = true;
      ev = ev * 10 + (c - '0');
      if (ev > max_exp) return fail(s, e_list, "exponent field");
      c = get(s);
    }
    if (!any) return fail(s, e_list, "exponent field");
    v.exp10 += eneg ? -ev : ev;
  }
  give_back(s, c);
  if (c == rd_eof && s.in.rd_st != st_eof) return fail_read(s);   // a stream error
  return 0;
}

// After a value: blanks and tabs, then one comma as its separator.
void separator(stmt &s) {
  int c;
  do c = get(s); while (blank(c));
  if (c != ',') give_back(s, c);
}

// Stores v into an integer (truncated toward zero) or a real item.
int store(stmt &s, const list_value &v, std::int32_t *pi, float *pf) {
  if (pf) {
    *pf = to_float(v.neg, v.sig, v.nsig, v.exp10);
    return 0;
  }
  if (v.point || v.letter) return fail(s, e_char, "invalid integer");
  // The integer part: the significant digits shifted by the power of ten.
  long long keep = v.nsig > 0 ? v.nsig + v.exp10 : 0;
  unsigned long long m = 0;
  if (v.nsig > 0 && keep > 10) return fail(s, e_char, "invalid integer");
  for (long long j = 0; j < keep; ++j) m = m * 10 + static_cast<unsigned>(j < v.nsig ? v.sig[j] - '0' : 0);
  unsigned long long lim = v.neg ? 2147483648ull : 2147483647ull;
  if (m > lim) return fail(s, e_char, "invalid integer");   // outside 32 bits: nothing wraps
  *pi = static_cast<std::int32_t>(v.neg ? -static_cast<long long>(m) : static_cast<long long>(m));
  return 0;
}

void read_item(stmt *sp, std::int32_t *pi, float *pf) {
  if (!sp || sp->done || sp->lst.slashed) return;
  stmt &s = *sp;
  list_part &l = s.lst;
  if (l.rep > 0) {   // a running repeat gives the item its value, or leaves it null
    --l.rep;
    if (!l.rep_null) store(s, l.value, pi, pf);
    return;
  }
  int c;
  for (;;) {   // blanks, tabs and line ends separate values
    c = get(s);
    if (blank(c)) continue;
    if (c == rd_eor) {
      skip_record(s);
      continue;
    }
    if (c == rd_eof) {
      fail_read(s);
      return;
    }
    break;
  }
  if (c == ',') return;   // a null value: the item keeps its value
  if (c == '/') {
    l.slashed = true;
    return;
  }
  // r*: digits directly followed by an asterisk are a repeat count.
  unit &u = *s.u;
  long start = u.pos - 1;
  long p = start;
  bool minus = false;
  if (u.line[p] == '+' || u.line[p] == '-') minus = u.line[p++] == '-';
  long q = p;
  bool nonzero = false;
  while (q < u.len && digit(u.line[q])) nonzero |= u.line[q++] != '0';
  if (q > p && q < u.len && u.line[q] == '*') {
    if (minus || !nonzero) {
      fail(s, e_list, "bad repetition count");
      return;
    }
    long long r = 0;
    for (long j = p; j < q; ++j) {
      r = r * 10 + (u.line[j] - '0');
      if (r > 2147483647) r = 2147483647;   // more than any statement takes
    }
    u.pos = q + 1;
    int n = get(s);
    if (blank(n) || n == ',' || n == '/' || n == rd_eor || n == rd_eof) {
      if (n == '/') unget(s);
      if (blank(n)) separator(s);
      l.rep = static_cast<int>(r - 1);
      l.rep_null = true;
      return;
    }
    unget(s);
    l.value = list_value{};
    if (scan_value(s, l.value, pi != nullptr) != 0) return;
    separator(s);
    l.rep = static_cast<int>(r - 1);
    l.rep_null = false;
    store(s, l.value, pi, pf);
    return;
  }
  unget(s);
  list_value v;
  if (scan_value(s, v, pi != nullptr) != 0) return;
  separator(s);
  store(s, v, pi, pf);
}

}  // namespace

lin::lin(int unit, ctl c) : s_(begin(true, true, false, unit, {}, c)), refused_(!s_) {
  if (s_) attach_unit(*s_);
}

lin::~lin() {
  if (!s_) return;
  try {
    end();
  } catch (run_end &r) {   // no exception leaves a destructor: the end waits for the next use
    defer(std::move(r));
  }
}

lin &lin::operator>>(std::int32_t &v) {
  read_item(s_, &v, nullptr);
  return *this;
}

lin &lin::operator>>(float &v) {
  read_item(s_, nullptr, &v);
  return *this;
}

int lin::status() const { return status_of(s_, refused_); }

int lin::end() {
  int st = 0;
  stmt *sp = release(s_, refused_, st);
  if (!sp) return st;
  stmt &s = *sp;
  if (s.dead) [[unlikely]] return st;
  // The rest of the line goes; an input that ends within it only sets the
  // end-of-file flag. A failed statement leaves the rest for the next one.
  if (!s.done) {
    int r = skip_record(s);
    if (r == skip_error) fail(s, s.in.rd_st, "list in");
  }
  st = s.status;
  finish(s);
  return st;
}

}  // namespace fio
