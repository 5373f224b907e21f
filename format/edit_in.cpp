// Formatted input: the statement class, control actions and the editors of
// every data descriptor on input.
#include <cstdlib>
#include <cstring>

#include "format/decimal.h"
#include "format/stmt.h"

namespace fio {
namespace {

constexpr bool digit(int c) { return c >= '0' && c <= '9'; }

// One input item: its storage and size in bytes.
struct item {
  enum kind { integer, real, chars, logical } k;
  void *p;
  long len;
};

bool read_failed() {
  fail(g.rd_st, g.rd_st == st_eof && g.internal ? "endfile" : "fmt");
  return false;
}

// The pending cursor movement is applied before a field or literal is taken.
// With a sink, what it does is counted for the folding of repeated passes.
bool apply_move(fold_sink *fs = nullptr) {
  if (g.move == 0) return true;
  unit &u = *g.u;
  if (!u.have) {
    if (fs) ++fs->events;
    if (!fetch_record()) {
      g.move = 0;
      return true;   // no record: the next character reports the end of the data
    }
  }
  if (g.move < 0 && !g.internal && !u.seekable) {
    fail(e_backspace, "fmt");
    return false;
  }
  if (fs && !g.internal && !u.seekable) fs->lo(g.move);
  long long p = sat_add(u.pos, g.move);
  if (p < 0) {
    p = 0;   // never before column 1
    if (fs) ++fs->events;
  }
  if (fs) {
    fs->lo(p);
    fs->hi(p);
  }
  u.pos = p;
  g.move = 0;
  return true;
}

long cur_pos() { return g.u->have ? g.u->pos : 0; }

// Control actions of an input statement.
struct in_sink : fold_sink {
  bool control(const entry &e) {
    switch (e.c) {
      case code::X:
      case code::TR:
        g.move = sat_add(g.move, e.p1);
        if (g.move == pos_cap) ++events;
        hi(g.move);
        break;
      case code::T:
        g.move = sat_add(e.p1 > 0 ? e.p1 - 1 : 0, -cur_pos());
        ++events;
        break;
      case code::TL: {
        g.move = sat_add(g.move, -static_cast<long long>(e.p1));
        long long at = sat_add(cur_pos(), g.move);
        if (at < 0) {   // never before column 1
          g.move = -cur_pos();
          ++events;
        }
        lo(at);
        hi(g.move);
        break;
      }
      case code::slash: {
        int r = skip_record();
        if (r == skip_ok || r == skip_last) ++progress;
        ++events;
        g.move = 0;
        break;
      }
      case code::P: g.scale = e.p1; break;
      case code::BN: g.bz = false; break;
      case code::BZ: g.bz = true; break;
      case code::literal: {   // consumes as many characters as it holds
        if (!apply_move(this)) return false;
        if (e.p1 == 0) break;
        unit &u = *g.u;
        long at = u.have ? u.pos : -1;
        if (u.have) lo(u.pos - u.len);
        for (int k = 0; k < e.p1; ++k)
          if (get() == rd_eof) return read_failed();
        // Characters taken move the position only (taking them again after a
        // move back gives the same), so they count as an event, not progress.
        if (at != u.pos) ++events;
        break;
      }
      default: break;   // S, SP, SS and $ do nothing on input
    }
    return true;
  }
  // Reversion: reading goes on at the next record. When there is none, the
  // statement ends with end of file here (a format whose reverted part takes
  // no item would otherwise go round for ever).
  bool next_record() {
    g.move = 0;
    int r = skip_record();
    if (r == skip_ok) return true;
    if (r != skip_error) g.rd_st = st_eof;
    return read_failed();
  }
  bool idle_pass() { return false; }
  void snap(fold_snap &s) const {
    const unit &u = *g.u;
    s.a = u.have ? u.pos : 0;
    s.b = g.move;
    s.o[0] = u.have;
    s.o[1] = u.eof;
    s.o[2] = g.scale;
    s.o[3] = g.bz;
    s.o[4] = g.irec;
    s.o[5] = u.have ? u.len : -1;
  }
  void shift(long long da, long long db) {
    if (g.u->have) g.u->pos = sat_add(g.u->pos, da);
    g.move = sat_add(g.move, db);
  }
};

char *tbuf = nullptr;   // the characters of a numeric field
long tcap = 0;

// Takes a numeric, logical or hexadecimal field: up to w characters, ending
// early at a comma (consumed) or the record end (not consumed). Returns the
// count, or -1 at the end of the data.
long take_field(long w) {
  long n = 0;
  while (n < w) {
    int c = get();
    if (c == rd_eor || c == ',') break;
    if (c == rd_eof) return -1;
    if (n == tcap) grow(tbuf, tcap, n + 1);
    tbuf[n++] = static_cast<char>(c);
  }
  return n;
}

void store_int(const item &it, long long v) {
  switch (it.len) {
    case 1: { std::int8_t x = static_cast<std::int8_t>(v); std::memcpy(it.p, &x, 1); break; }
    case 2: { std::int16_t x = static_cast<std::int16_t>(v); std::memcpy(it.p, &x, 2); break; }
    case 4: { std::int32_t x = static_cast<std::int32_t>(v); std::memcpy(it.p, &x, 4); break; }
    default: std::memcpy(it.p, &v, 8); break;
  }
}

// Iw, Ow: an integer of the item's size. The value before a bad character (or
// before the digit that leaves the item's range) is kept with error 115.
int parse_int(const char *s, long n, unsigned base, long size, long long &v) {
  long i = 0;
  v = 0;
  while (i < n && s[i] == ' ') ++i;
  if (i == n) return 0;
  bool neg = false;
  if (s[i] == '+' || s[i] == '-') {
    neg = s[i] == '-';
    ++i;
  } else if (!digit(s[i])) {
    return e_char;
  }
  unsigned long long lim = (1ull << (size * 8 - 1)) - 1 + (neg ? 1 : 0);
  unsigned long long m = 0;
  int st = 0;
  for (; i < n; ++i) {
    unsigned d;
    if (digit(s[i])) {
      d = static_cast<unsigned>(s[i] - '0');
    } else if (s[i] == ' ') {
      if (!g.bz) continue;
      d = 0;
    } else {
      st = e_char;
      break;
    }
    if (m > (lim - d) / base) {   // outside the item's range: nothing wraps
      st = e_char;
      break;
    }
    m = m * base + d;
  }
  v = neg ? static_cast<long long>(0ull - m) : static_cast<long long>(m);
  return st;
}

inline constexpr long long max_exp = 99999999;

// Fw.d, Ew.d, Dw.d, Gw.d: a real of the item's size.
int parse_real(const char *s, long n, long d, const item &it) {
  long i = 0;
  while (i < n && s[i] == ' ') ++i;
  bool neg = false;
  char sig[max_sig];
  int nsig = 0;
  long long exp10 = 0;
  bool point = false, has_exp = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
    while (i < n && s[i] == ' ') ++i;
  }
  for (; i < n; ++i) {
    char c = s[i];
    if (c == ' ') {
      if (!g.bz) continue;
      c = '0';
    }
    if (digit(c)) {
      if (nsig == 0 && c == '0') {
        if (point) --exp10;   // a leading zero only moves the point
      } else if (nsig < max_sig) {
        sig[nsig++] = c;
        if (point) --exp10;
      } else if (!point) {
        ++exp10;              // further digits before the point raise the power
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!point) exp10 -= d;   // the last d digits are the fraction
  if (i < n) {
    char c = s[i];
    bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd';
    if (!letter && c != '+' && c != '-') return e_char;
    ++i;
    bool eneg = c == '-';
    if (letter) {
      while (i < n && s[i] == ' ') ++i;
      if (i < n && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
    }
    long long ev = 0;
    bool any = false, big = false;
    for (; i < n; ++i) {
      char x = s[i];
      if (x == ' ') {
        if (!g.bz) continue;
        x = '0';
      }
      if (!digit(x)) return e_char;
      any = true;
      ev = ev * 10 + (x - '0');
      if (ev > max_exp) {
        big = true;
        ev = max_exp + 1;
      }
    }
    if (!any) return e_char;
    if (big && nsig > 0) return e_char;
    exp10 += eneg ? -ev : ev;
    has_exp = true;
  }
  if (!has_exp) exp10 -= g.scale;   // the scale factor divides a field without exponent
  if (nsig == 0) exp10 = 0;
  if (it.len == 4) {
    float f = to_float(neg, sig, nsig, exp10);
    std::memcpy(it.p, &f, 4);
  } else {
    double x = to_double(neg, sig, nsig, exp10);
    std::memcpy(it.p, &x, 8);
  }
  return 0;
}

int parse_logical(const char *s, long n, const item &it) {
  long i = 0;
  while (i < n && s[i] == ' ') ++i;
  if (i < n && s[i] == '.') ++i;
  if (i == n) return e_logical;
  char c = s[i];
  bool v;
  if (c == 'T' || c == 't')
    v = true;
  else if (c == 'F' || c == 'f')
    v = false;
  else
    return e_logical;
  store_int(it, v ? 1 : 0);
  return 0;
}

constexpr int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Zw: the last two digits per byte fill the item from its low-order end.
int parse_hex(const char *s, long n, const item &it) {
  unsigned char b[16] = {};
  int nd = 0;
  for (long i = n - 1; i >= 0; --i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c <= ' ' || c == 127) continue;
    int h = hex(static_cast<char>(c));
    if (h < 0) return e_char;
    if (nd < 2 * it.len) b[nd / 2] = static_cast<unsigned char>(b[nd / 2] | (h << (4 * (nd % 2))));
    ++nd;
  }
  std::memcpy(it.p, b, static_cast<std::size_t>(it.len));
  return 0;
}

// Aw: characters as they are; the end of the record reads as blanks.
bool read_chars(long w, const item &it) {
  char *p = static_cast<char *>(it.p);
  long len = it.len;
  if (w == 0) w = len;
  long skip = w > len ? w - len : 0;
  long take = w < len ? w : len;
  bool eor = false;
  for (long k = 0; k < skip && !eor; ++k) {
    int c = get();
    if (c == rd_eof) return read_failed();
    eor = c == rd_eor;
  }
  for (long k = 0; k < take; ++k) {
    int c = eor ? rd_eor : get();
    if (c == rd_eof) return read_failed();
    eor = c == rd_eor;
    p[k] = eor ? ' ' : static_cast<char>(c);
  }
  if (take < len) std::memset(p + take, ' ', static_cast<std::size_t>(len - take));
  return true;
}

void edit(const entry &e, const item &it) {
  if (e.c == code::A) {
    read_chars(e.p1, it);
    return;
  }
  long n = take_field(e.p1);
  if (n < 0) {
    read_failed();
    return;
  }
  int st = 0;
  switch (e.c) {
    case code::I:
    case code::O: {
      if (it.len != 1 && it.len != 2 && it.len != 4 && it.len != 8) {
        st = e_type;
        break;
      }
      long long v;
      st = parse_int(tbuf, n, e.c == code::I ? 10 : 8, it.len, v);
      store_int(it, v);
      break;
    }
    case code::F:
    case code::E:
    case code::D:
    case code::G:
      if (it.len != 4 && it.len != 8) {
        st = e_type;
        break;
      }
      st = parse_real(tbuf, n, e.p2 < 0 ? 0 : e.p2, it);
      break;
    case code::L:
      if (it.len != 1 && it.len != 2 && it.len != 4 && it.len != 8) {
        st = e_type;
        break;
      }
      st = parse_logical(tbuf, n, it);
      break;
    case code::Z:
      st = it.len > 16 ? e_type : parse_hex(tbuf, n, it);
      break;
    default: break;
  }
  if (st != 0) fail(st, "fmt");
}

void transfer(void *s, const item &it) {
  if (s != &g || g.done) return;
  in_sink sink;
  int k = advance(g.pf, g.w, sink, true);
  if (k == walk_stop) {
    g.done = g.stopped = true;
    return;
  }
  if (k <= 0 || !apply_move()) return;
  edit(g.pf[k - 1], it);
}

}  // namespace

in::in(int unit, std::string_view fmt, ctl c) : s_(nullptr) {
  if (!begin(true, false, false, unit, fmt, c)) {
    s_ = &recursion_mark;
    return;
  }
  s_ = &g;
  if (unit < 0 || unit > max_unit) {
    fail(e_unit, "startio");
    return;
  }
  if (load_format()) attach_unit();
}

in::in(const char *buf, int reclen, int nrec, std::string_view fmt, ctl c) : s_(nullptr) {
  if (!begin(true, false, true, -1, fmt, c)) {
    s_ = &recursion_mark;
    return;
  }
  s_ = &g;
  g.ibuf = buf;
  g.ilen = reclen < 0 ? 0 : reclen;
  g.nrec = nrec < 0 ? 0 : nrec;
  load_format();
}

in::~in() { end(); }

in &in::operator>>(std::int32_t &v) {
  transfer(s_, item{item::integer, &v, 4});
  return *this;
}

in &in::operator>>(float &v) {
  transfer(s_, item{item::real, &v, 4});
  return *this;
}

in &in::operator>>(double &v) {
  transfer(s_, item{item::real, &v, 8});
  return *this;
}

in &in::operator>>(word &w) { return chars(w.c, 4); }

in &in::chars(char *p, int len) {
  transfer(s_, item{item::chars, p, len < 0 ? 0 : len});
  return *this;
}

in &in::logical(std::int32_t &v) {
  transfer(s_, item{item::logical, &v, 4});
  return *this;
}

int in::status() const {
  if (s_ == &g) return g.status;
  if (s_ == &recursion_mark) return e_recursion;
  return last_status;
}

int in::end() {
  if (s_ == &recursion_mark) {
    s_ = nullptr;
    return e_recursion;
  }
  if (s_ != &g) return last_status;
  s_ = nullptr;
  if (!g.done) {   // the control descriptors up to the next data descriptor
    in_sink sink;
    advance(g.pf, g.w, sink, false);
  }
  // A failed statement leaves the rest of its record for the next statement.
  if (!g.done || g.stopped) {
    int r = skip_record();
    if (r == skip_none && !g.internal && g.end && g.status == 0) g.status = st_eof;
    if (r == skip_error) fail(g.rd_st, "fmt");
  }
  int st = g.status;
  finish();
  return st;
}

}  // namespace fio
