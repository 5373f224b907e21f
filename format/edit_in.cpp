// Formatted input: the statement class, control actions and the editors of
// every data descriptor on input.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "format/decimal.h"
#include "format/engine.h"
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

bool read_failed(stmt &s) {
  fail(s, s.in.rd_st, s.in.rd_st == st_eof && s.internal ? "endfile" : "fmt");
  return false;
}

// The pending cursor movement is applied before a field or literal is taken.
// With a sink, what it does is counted for the folding of repeated passes.
bool apply_move(stmt &s, fold_sink *fs = nullptr) {
  long &move = s.in.move;
  if (move == 0) return true;
  unit &u = *s.u;
  if (!u.have) {
    if (fs) ++fs->events;
    if (!fetch_record(s)) {
      move = 0;
      return true;   // no record: the next character reports the end of the data
    }
  }
  if (move < 0 && !s.internal && !u.seekable) {
    fail(s, e_backspace, "fmt");
    return false;
  }
  if (fs && !s.internal && !u.seekable) fs->lo(move);
  long long p = sat_add(u.pos, move);
  if (p < 0) {
    p = 0;   // never before column 1
    if (fs) ++fs->events;
  }
  if (fs) {
    fs->lo(p);
    fs->hi(p);
  }
  u.pos = p;
  move = 0;
  return true;
}

long cur_pos(const stmt &s) { return s.u->have ? s.u->pos : 0; }

// The state that the passes of a repeated group act on, the record position
// being pos.
void snap_of(const stmt &s, long pos, fold_snap &f) {
  const unit &u = *s.u;
  f.a = u.have ? pos : 0;
  f.b = s.in.move;
  f.o[0] = u.have;
  f.o[1] = u.eof;
  f.o[2] = s.scale;
  f.o[3] = s.in.bz;
  f.o[4] = s.in.irec;
  f.o[5] = u.have ? u.len : -1;
}

// Control actions of an input statement.
struct in_sink : fold_sink {
  stmt &s;
  explicit in_sink(stmt &st) : s(st) {}
  bool control(const entry &e) {
    long &move = s.in.move;
    switch (e.c) {
      case code::X:
      case code::TR:
        move = sat_add(move, e.p1);
        if (move == pos_cap) ++events;
        hi(move);
        break;
      case code::T:
        move = sat_add(e.p1 > 0 ? e.p1 - 1 : 0, -cur_pos(s));
        ++events;
        break;
      case code::TL: {
        move = sat_add(move, -static_cast<long long>(e.p1));
        long long at = sat_add(cur_pos(s), move);
        if (at < 0) {   // never before column 1
          move = -cur_pos(s);
          ++events;
        }
        lo(at);
        hi(move);
        break;
      }
      case code::slash: {
        int r = skip_record(s);
        if (r == skip_ok || r == skip_last) ++progress;
        ++events;
        move = 0;
        break;
      }
      case code::P: s.scale = e.p1; break;
      case code::BN: s.in.bz = false; break;
      case code::BZ: s.in.bz = true; break;
      case code::literal: {   // consumes as many characters as it holds
        if (!apply_move(s, this)) return false;
        if (e.p1 == 0) break;
        unit &u = *s.u;
        long at = u.have ? u.pos : -1;
        if (u.have) lo(u.pos - u.len);
        for (int k = 0; k < e.p1; ++k)
          if (get(s) == rd_eof) return read_failed(s);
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
    s.in.move = 0;
    int r = skip_record(s);
    if (r == skip_ok) return true;
    if (r != skip_error) s.in.rd_st = st_eof;
    return read_failed(s);
  }
  bool idle_pass() { return false; }
  void snap(fold_snap &f) const { snap_of(s, s.u->pos, f); }
  void shift(long long da, long long db) {
    if (s.u->have) s.u->pos = sat_add(s.u->pos, da);
    s.in.move = sat_add(s.in.move, db);
  }
};

// Takes a numeric, logical or hexadecimal field: up to w characters, ending
// early at a comma (consumed) or the record end (not consumed). Returns the
// count, -1 at the end of the data, or -2 when memory ran out.
long take_field(stmt &s, long w) {
  char *&tbuf = s.cx->tbuf;   // the characters of a numeric field
  long &tcap = s.cx->tcap;
  long n = 0;
  while (n < w) {
    int c = get(s);
    if (c == rd_eor || c == ',') break;
    if (c == rd_eof) return -1;
    if (n == tcap && !grow(tbuf, tcap, n + 1)) {
      fail(s, e_space, "malloc failure");
      return -2;
    }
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
int parse_int(const char *s, long n, unsigned base, long size, bool bz, long long &v) {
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
      if (!bz) continue;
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
int parse_real(const char *s, long n, long d, bool bz, int scale, const item &it) {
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
      if (!bz) continue;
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
        if (!bz) continue;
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
  if (!has_exp) exp10 -= scale;   // the scale factor divides a field without exponent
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
bool read_chars(stmt &s, long w, const item &it) {
  char *p = static_cast<char *>(it.p);
  long len = it.len;
  if (w == 0) w = len;
  long skip = w > len ? w - len : 0;
  long take = w < len ? w : len;
  bool eor = false;
  for (long k = 0; k < skip && !eor; ++k) {
    int c = get(s);
    if (c == rd_eof) return read_failed(s);
    eor = c == rd_eor;
  }
  for (long k = 0; k < take; ++k) {
    int c = eor ? rd_eor : get(s);
    if (c == rd_eof) return read_failed(s);
    eor = c == rd_eor;
    p[k] = eor ? ' ' : static_cast<char>(c);
  }
  if (take < len) std::memset(p + take, ' ', static_cast<std::size_t>(len - take));
  return true;
}

void edit(stmt &s, const entry &e, const item &it) {
  if (e.c == code::A) {
    read_chars(s, e.p1, it);
    return;
  }
  long n = take_field(s, e.p1);
  if (n == -2) return;   // memory ran out
  const char *tbuf = s.cx->tbuf;
  if (n < 0) {
    read_failed(s);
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
      st = parse_int(tbuf, n, e.c == code::I ? 10 : 8, it.len, s.in.bz, v);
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
      st = parse_real(tbuf, n, e.p2 < 0 ? 0 : e.p2, s.in.bz, s.scale, it);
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
  if (st != 0) fail(s, st, "fmt");
}

// I, and F, E, D, G after it: codes in this order.
static_assert(static_cast<int>(code::F) == static_cast<int>(code::I) + 1 &&
              static_cast<int>(code::G) == static_cast<int>(code::I) + 4);
constexpr bool numeric(code c) { return c >= code::I && c <= code::G; }
constexpr bool real_code(code c) { return c >= code::F && c <= code::G; }

// The commonest fields straight from the current record line[0, len), which
// has its line end, at position pos (past the end too), with no move pending
// and blanks not read as zeros: I (integer set), or F, E, D and G, for the 4
// bytes at p. The field is what take_field would take: up to w characters,
// ended early by a comma (consumed) or the record end. One of blanks, a sign
// first, digits and a point, short enough for the exact conversion, is
// converted here as parse_int and parse_real convert it, and pos moves past
// it; for any other (or one longer than the field buffer holds, which edit
// would grow) nothing changes and the answer is false: edit takes it from the
// same position.
template <bool integer>
inline bool quick_number(const entry &e, const char *line, long len, long &pos, void *p, int scale, long tcap) {
  long n = e.p1;
  const long avail = len - pos;
  if (avail < n) n = avail < 0 ? 0 : avail;
  // At most 9 characters for an integer: within the item's range whatever
  // its digits; at most 7 for a real: significant digits the exact
  // conversion takes.
  if (n > (integer ? 9 : 7) || n > tcap) return false;
  const char *f = line + (n > 0 ? pos : 0);
  long k = 0;
  while (k < n && f[k] == ' ') ++k;
  bool neg = false;
  if (k < n && (f[k] == '+' || f[k] == '-')) {
    neg = f[k] == '-';
    ++k;
  }
  long m = 0;
  if constexpr (integer) {
    for (; k < n; ++k) {
      const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(f[k])) - '0';
      if (d <= 9)
        m = m * 10 + d;
      else if (f[k] == ',')
        break;
      else if (f[k] != ' ')
        return false;
    }
    const std::int32_t v = static_cast<std::int32_t>(neg ? -m : m);
    std::memcpy(p, &v, 4);
  } else {
    // Every digit after the point, leading zeros too, moves the point by one.
    int nd = 0, at_point = -1;
    for (; k < n; ++k) {
      const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(f[k])) - '0';
      if (d <= 9) {
        m = m * 10 + d;
        ++nd;
      } else if (f[k] == ',') {
        break;
      } else if (f[k] == '.' && at_point < 0) {
        at_point = nd;
      } else if (f[k] != ' ') {
        return false;
      }
    }
    long long exp10 = at_point < 0 ? -(e.p2 < 0 ? 0 : e.p2) : -(nd - at_point);
    exp10 -= scale;
    float v;
    if (m == 0) {
      v = neg ? -0.0f : 0.0f;
    } else {
      if (exp10 < -10 || exp10 > 10) return false;
      v = short_float(neg, m, exp10);
    }
    std::memcpy(p, &v, 4);
  }
  pos += k < n ? k + 1 : n;
  return true;
}

// The same for any entry: false for the other descriptors.
inline bool quick_field(const entry &e, const char *line, long len, long &pos, void *p, int scale, long tcap) {
  if (e.c == code::I) return quick_number<true>(e, line, len, pos, p, scale, tcap);
  return real_code(e.c) && quick_number<false>(e, line, len, pos, p, scale, tcap);
}

// Aw straight from the current record, which has its line end, with no move
// pending: as read_chars takes it (the last characters of the field, blanks
// past the record end and for the rest of the item).
inline void quick_chars(unit &u, const entry &e, const item &it) {
  char *p = static_cast<char *>(it.p);
  const long len = it.len;
  const long w = e.p1 == 0 ? len : e.p1;
  // (A width is never negative; the clamp says so to the compiler.)
  const long skip = w > len ? w - len : 0, take = w < len ? (w > 0 ? w : 0) : len;
  const long avail = u.len - u.pos > 0 ? u.len - u.pos : 0;
  const char *f = u.line + (avail > 0 ? u.pos : 0);
  for (long k = 0; k < take; ++k) p[k] = skip + k < avail ? f[skip + k] : ' ';
  fill_few(p + take, ' ', len - take);
  u.pos += w < avail ? w : avail;
}

// Whether the statement stands where quick_field may read.
inline bool quick_ok(const stmt &s) {
  return s.shortcuts && s.in.move == 0 && !s.in.bz && s.u->have && s.u->terminated;
}

// The walk's commonest steps, which need no sink: a data entry with repeats
// left or used up, a repeat count with its data entry or group after it, the
// start of a group, and the end of a pass of a group that took an item when
// further passes follow (the next pass takes items too, so folding has
// nothing to do but note that, and where the pass starts). They change the
// walk and the folding frames exactly as advance does from where they start
// (a sink that has met nothing yet: no control descriptor comes before them);
// at anything else they stop and return 0, and advance goes on from there.
// pos is the record position (the statement's own may lag behind it).
[[gnu::always_inline]] inline int step(const entry *pf, walk_state &w, const stmt &s, long pos) {
  for (;;) {
    const entry &e = pf[w.cur - 1];
    if (e.k == kind::group) {
      // A group's first pass: its folding frame starts afresh, as
      // pass_begins starts it for a pass not entered again. A group whose
      // every pass takes an item (p2 set) has no folding bookkeeping.
      if (w.fold && e.p2 == 0) {
        fold_pass &f = s.cx->fold_frames[w.nret];
        f.took = f.have_prev = false;
        f.saved_lo = f.saved_hi = f.acc_lo = f.acc_hi = pos_cap;
        f.taken = w.taken;
        f.events = f.progress = 0;
        f.start = fold_snap{};
        snap_of(s, pos, f.start);
      }
      w.ret[w.nret++] = e.p1;
      ++w.cur;
      continue;
    }
    if (e.k == kind::repeat) {
      if (e.p1 > 0 && pf[w.cur].k == kind::group) {
        w.count[w.ncount++] = e.p1;
        ++w.cur;
        continue;
      }
      if (pf[w.cur].k != kind::data || e.p1 <= 0) return 0;
      if (e.p1 == 1) {   // pushed and used up at once
        w.count[w.ncount] = 0;
        w.cur += 2;
        ++w.taken;
        w.moved = w.pass_moved = true;
        return w.cur - 1;
      }
      w.count[w.ncount++] = e.p1;
      ++w.cur;
      return detail::take(w);
    }
    if (e.k == kind::group_end) {
      int &left = w.count[w.ncount - 1];
      if (left <= 1) return 0;
      if (w.fold && e.p2 == 0) {
        fold_pass &f = s.cx->fold_frames[w.nret - 1];
        if (w.taken == f.taken) return 0;
        f.took = true;
        f.taken = w.taken;
      }
      --left;
      w.cur = w.ret[w.nret - 1] + 2;   // the group stays open: on past its start
      continue;
    }
    if (e.k != kind::data) return 0;
    if (w.count[w.ncount - 1] > 0) return detail::take(w);
    --w.ncount;
    ++w.cur;
  }
}

// The item the walk took (entry e): quick_field when it can, else edit.
void edit_item(stmt &s, const entry &e, const item &it) {
  unit &u = *s.u;
  if (!s.shortcuts || s.in.move != 0) {
    if (apply_move(s)) edit(s, e, it);
    return;
  }
  // The first field of a record takes a character, which reads the record:
  // read here first, with the same failure.
  if (!u.have && e.p1 > 0 && (e.c == code::A || numeric(e.c)) && !fetch_record(s)) {
    read_failed(s);
    return;
  }
  if (u.have && u.terminated) {
    if (e.c == code::A) {
      quick_chars(u, e, it);
      return;
    }
    if (it.len == 4 && !s.in.bz && quick_field(e, u.line, u.len, u.pos, it.p, s.scale, s.cx->tcap)) return;
  }
  if (!apply_move(s)) return;
  edit(s, e, it);
}

void transfer(stmt *sp, const item &it) {
  if (!sp || sp->done) return;
  stmt &s = *sp;
  int k = s.shortcuts ? step(s.pf, s.w, s, s.u->pos) : take_here(s.pf, s.w);
  if (k == 0) {
    in_sink sink(s);
    k = advance(s.pf, s.w, sink, true);
  }
  if (k == walk_stop) {
    s.done = s.stopped = true;
    return;
  }
  if (k > 0) edit_item(s, s.pf[k - 1], it);
}

}  // namespace

in::in(int unit, std::string_view fmt, ctl c) : s_(begin(true, false, false, unit, fmt, c)), refused_(!s_) {
  if (!s_) return;
  stmt &s = *s_;
  if (unit < 0 || unit > max_unit) {
    fail(s, e_unit, "startio");
    return;
  }
  if (load_format(s)) attach_unit(s);
}

in::in(const char *buf, int reclen, int nrec, std::string_view fmt, ctl c)
    : s_(begin(true, false, true, -1, fmt, c)), refused_(!s_) {
  if (!s_) return;
  in_part &i = s_->in;
  i.ibuf = buf;
  i.ilen = reclen < 0 ? 0 : reclen;
  i.nrec = nrec < 0 ? 0 : nrec;
  load_format(*s_);
}

in::~in() {
  if (!s_) return;
  try {
    end();
  } catch (run_end &r) {   // no exception leaves a destructor: the end waits for the next use
    defer(std::move(r));
  }
}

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

// The end of the group whose repeat count is entry r when each of its passes
// is a data entry, another data entry and nothing else (each with the count
// 1), or -1.
inline int couplet_end(const entry *pf, int r) {
  const entry *b = pf + r;   // b[0]: the group start, entry r + 1
  bool one = b[1].k == kind::repeat && b[1].p1 == 1 && b[2].k == kind::data && b[3].k == kind::repeat &&
             b[3].p1 == 1 && b[4].k == kind::data && b[5].k == kind::group_end;
  return one ? r + 6 : -1;
}

// A couplet of two numeric fields of 1 to 4 characters each, ending at ex
// and at ey, the four characters before each end lying in the record: when
// each holds blanks before digits only (or blanks only), the values of their
// digits in mx and my, as quick_number reads them. False for anything else
// (a sign, a point, a comma, a blank after a digit), which quick_number
// takes instead. Each field's last four characters are read as one word, the
// first field's in the low half of a double word, those before a field
// counting as blanks: keep has the bytes of the fields set, and the double
// word is taken as (word & keep) | (blanks & ~keep).
constexpr std::uint64_t plain_keep(long wx, long wy) {
  return (~0ull << (8 * (4 - wx)) & 0xFFFFFFFFull) | ~0ull << (8 * (8 - wy));
}
inline bool plain_couplet(const char *ex, const char *ey, std::uint64_t keep, std::uint32_t &mx,
                          std::uint32_t &my) {
  if constexpr (std::endian::native != std::endian::little) {
    return false;
  } else {
    constexpr std::uint64_t ones = 0x0101010101010101ull, high = 0x80 * ones;
    std::uint32_t a, b;
    std::memcpy(&a, ex - 4, 4);   // a field's first character lowest
    std::memcpy(&b, ey - 4, 4);
    std::uint64_t x = a | static_cast<std::uint64_t>(b) << 32;
    x = (x & keep) | (0x20 * ones & ~keep);
    // The high bit of each byte that is not a blank, and of each blank.
    const std::uint64_t t = x ^ 0x20 * ones;
    const std::uint64_t other = (((t & 0x7F * ones) + 0x7F * ones) | t) & high;
    const std::uint64_t blank = other ^ high;
    // A blank after another character of the same field.
    if ((blank >> 8) & other & ~0x80000000ull) return false;
    const std::uint64_t y = x | (blank >> 3);   // the blanks as zeros
    if ((y & 0xF0 * ones) != 0x30 * ones || ((y + 0x06 * ones) & 0xF0 * ones) != 0x30 * ones) return false;
    std::uint64_t d = y - 0x30 * ones;           // eight digits, 0 to 9 each
    d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFull;       // numbers of two digits
    d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFFull;     // numbers of four digits
    mx = static_cast<std::uint32_t>(d);
    my = static_cast<std::uint32_t>(d >> 32);
    return true;
  }
}

// Item t of the pairs: iv[t / 2] or fv[t / 2]. Runs of items that the walk's
// steps and quick_field take go in one loop, on a copy of the position;
// anything else is one item of transfer (or of edit, when the walk took it),
// and the loop starts again after it.
in &in::pairs(std::int32_t *iv, float *fv, int n) {
  const long long total = n > 0 ? 2LL * n : 0;
  auto item_at = [&](long long t) {
    return t & 1 ? item{item::real, fv + (t >> 1), 4} : item{item::integer, iv + (t >> 1), 4};
  };
  long long t = 0;
  while (t < total && s_ && !s_->done) {
    stmt &s = *s_;
    if (quick_ok(s)) {
      unit &u = *s.u;
      const entry *pf = s.pf;
      walk_state &w = s.w;
      const char *line = u.line;
      const long len = u.len;
      const long tcap = s.cx->tcap;
      long pos = u.pos;
      const int scale = s.scale;
      int taken = 0;   // an entry taken whose field is for edit
      std::int32_t *ip = iv + (t >> 1);
      float *fp = fv + (t >> 1);
      int rep = -1, pass_end = -1;   // an open group and the end of its couplet passes
      for (; t < total; ++t) {
        // Further passes of a group of an integer field and a real field,
        // the couplets of a data record, from its end: walked here as step
        // walks them, two items a pass.
        if (w.cur == pass_end && w.ret[w.nret - 1] == rep && (t & 1) == 0 && total - t >= 2) {
          // A group of two data entries takes items on every pass: it has no
          // folding bookkeeping (p2 set), and each further pass takes items.
          int &left = w.count[w.ncount - 1];
          const entry &ex = pf[pass_end - 4], &ey = pf[pass_end - 2];
          // The commonest couplet: I, then F, E, D or G. Past the record end
          // numeric fields are empty: their items read 0 (all bits zero, as
          // an integer and as a real).
          const bool usual = ex.c == code::I && real_code(ey.c);
          const bool zeros = numeric(ex.c) && numeric(ey.c);
          bool broke = false;
          // Couplets of plain digits, both fields wholly in the record: as
          // many passes as the loop below would walk one by one, at once.
          const long wx = ex.p1, wy = ey.p1;
          const long long rexp = -static_cast<long long>(ey.p2 < 0 ? 0 : ey.p2) - scale;
          const bool plain = usual && wx >= 1 && wx <= 4 && wy >= 1 && wy <= 4 && wx <= tcap &&
                             wy <= tcap && rexp >= -10 && rexp <= 10;
          if (plain && pos >= 3) {
            const long long most = std::min<long long>(left - 1, (total - t) / 2);
            long long k = 0;
            std::uint32_t mx, my;
            const std::uint64_t keep = plain_keep(wx, wy);
            while (k < most && pos + wx + wy <= len &&
                   plain_couplet(line + pos + wx, line + pos + wx + wy, keep, mx, my)) {
              ip[k] = static_cast<std::int32_t>(mx);
              fp[k] = my == 0 ? 0.0f : short_float(false, my, rexp);
              pos += wx + wy;
              ++k;
            }
            if (k > 0) {
              left -= static_cast<int>(k);
              w.count[w.ncount] = 0;
              w.moved = w.pass_moved = true;
              w.taken += 2 * k;
              ip += k;
              fp += k;
              t += 2 * k;
            }
          }
          while (left > 1 && total - t >= 2) {
            --left;
            w.count[w.ncount] = 0;   // each repeat count pushed and used up at once
            w.moved = w.pass_moved = true;
            if (zeros && pos >= len) {
              w.taken += 2;
              *ip++ = 0;
              *fp++ = 0.0f;
              t += 2;
              continue;
            }
            ++w.taken;
            if (!(usual ? quick_number<true>(ex, line, len, pos, ip, scale, tcap)
                        : quick_field(ex, line, len, pos, ip, scale, tcap))) {
              w.cur = pass_end - 2;
              taken = pass_end - 3;
              broke = true;
              break;
            }
            ++w.taken;
            if (!(usual ? quick_number<false>(ey, line, len, pos, fp, scale, tcap)
                        : quick_field(ey, line, len, pos, fp, scale, tcap))) {
              ++t;
              taken = pass_end - 1;
              broke = true;
              break;
            }
            ++ip;
            ++fp;
            t += 2;
          }
          if (broke || t == total) break;
        }
        const int k = step(pf, w, s, pos);
        if (k == 0) break;
        if (w.nret > 0 && w.ret[w.nret - 1] != rep) {
          rep = w.ret[w.nret - 1];
          pass_end = couplet_end(pf, rep);
        }
        const bool real = t & 1;
        if (!quick_field(pf[k - 1], line, len, pos, real ? static_cast<void *>(fp) : ip, scale, tcap)) {
          taken = k;
          break;
        }
        if (real) {
          ++ip;
          ++fp;
        }
      }
      u.pos = pos;
      if (t == total) break;
      if (taken > 0) {
        edit_item(s, pf[taken - 1], item_at(t));
        ++t;
        continue;
      }
    }
    transfer(s_, item_at(t));
    ++t;
  }
  return *this;
}

in &in::operator>>(word &w) { return chars(w.c, 4); }

// Item t of the pairs: a[t / 2] or b[t / 2]. While the walk stands at a
// repeated A with repeats left and the record is current, the items it takes
// go straight from the record; anything else is one item of transfer.
in &in::word_pairs(word *a, word *b, int n) {
  const long long total = n > 0 ? 2LL * n : 0;
  // The item's word, chosen before it is indexed: GCC 12 at -O2 with the
  // sanitizers indexed the other table with a stale count when the choice
  // stood inside the subscript.
  const auto word_of = [a, b](long long t) -> word & { return t & 1 ? b[t >> 1] : a[t >> 1]; };
  long long t = 0;
  while (t < total && s_ && !s_->done) {
    stmt &s = *s_;
    walk_state &w = s.w;
    const entry &e = s.pf[w.cur - 1];
    if (quick_ok(s) && e.k == kind::data && e.c == code::A && w.count[w.ncount - 1] > 0) {
      unit &u = *s.u;
      long long run = std::min<long long>(w.count[w.ncount - 1], total - t);
      for (; run > 0; --run, ++t) {
        detail::take(w);
        char *p = word_of(t).c;
        // A4 within the record: its four characters; any other, as edit_item.
        if (e.p1 == 4 && u.len - u.pos >= 4) {
          std::memcpy(p, u.line + u.pos, 4);
          u.pos += 4;
        } else {
          quick_chars(u, e, item{item::chars, p, 4});
        }
      }
      continue;
    }
    chars(word_of(t).c, 4);
    ++t;
  }
  return *this;
}

in &in::chars(char *p, int len) {
  transfer(s_, item{item::chars, p, len < 0 ? 0 : len});
  return *this;
}

in &in::logical(std::int32_t &v) {
  transfer(s_, item{item::logical, &v, 4});
  return *this;
}

int in::status() const { return status_of(s_, refused_); }

int in::end() {
  int st = 0;
  stmt *sp = release(s_, refused_, st);
  if (!sp) return st;
  stmt &s = *sp;
  if (s.dead) [[unlikely]] return st;
  if (!s.done) {   // the control descriptors up to the next data descriptor
    in_sink sink(s);
    advance(s.pf, s.w, sink, false);
  }
  // A failed statement leaves the rest of its record for the next statement.
  if (!s.done || s.stopped) {
    int r = skip_record(s);
    if (r == skip_none && !s.internal && s.end && s.status == 0) s.status = st_eof;
    if (r == skip_error) fail(s, s.in.rd_st, "fmt");
  }
  st = s.status;
  finish(s);
  return st;
}

}  // namespace fio
