// Formatted output: the statement class, control actions and the editors of
// every data descriptor on output.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "format/fixed.h"
#include "format/engine.h"
#include "format/stmt.h"

namespace fio {
namespace {

// Control actions of an output statement. Writing costs what it writes, so
// only passes that write nothing are folded (see walk.h).
struct out_sink : fold_sink {
  stmt &s;
  explicit out_sink(stmt &st) : s(st) {}
  // X and TR, the skips between the fields of a listing, and literals of
  // one character other than a doubled quote here; every other action in
  // rare_control, out of the way of the walk's commonest steps.
  bool control(const entry &e) {
    if (e.c == code::literal && e.p1 == 1 && e.p3 == 0) {
      ++events;
      ++progress;
      put(s, s.fmt[static_cast<std::size_t>(e.text)]);
      return true;
    }
    if (e.c != code::X && e.c != code::TR) return rare_control(e);
    out_record &r = s.out.rec;
    r.skip = sat_add(r.skip, e.p1);
    if (r.skip == pos_cap) ++events;
    hi(r.skip);
    return true;
  }
  [[gnu::noinline]] bool rare_control(const entry &e) {
    out_record &r = s.out.rec;
    switch (e.c) {
      case code::T:
        r.skip = 0;
        r.pos = e.p1 > 0 ? e.p1 - 1 : 0;
        ++events;
        break;
      case code::TL: {
        long long at = sat_add(sat_add(r.pos, r.skip), -static_cast<long long>(e.p1));
        r.skip = 0;
        if (at < 0) {   // never before column 1
          at = 0;
          ++events;
        }
        lo(at);
        hi(at);
        r.pos = at;
        break;
      }
      case code::slash:
        ++events;
        ++progress;
        end_record(s, true);
        break;
      case code::P: s.scale = e.p1; break;
      case code::S:
      case code::SS: s.out.plus = false; break;
      case code::SP: s.out.plus = true; break;
      case code::dollar: s.out.nolf = true; break;
      case code::literal: {
        if (e.p1 > 0) {
          ++events;
          ++progress;
        }
        const char *p = s.fmt.data() + e.text;
        // Without a doubled quote among them, the characters are the text's own.
        if (e.p3 == 0) {
          put_n(s, p, e.p1);
        } else {
          for (int k = 0; k < e.p1; ++k) {   // a doubled quote stands for one
            put(s, *p);
            p += *p == e.p2 ? 2 : 1;
          }
        }
        break;
      }
      default: break;   // BN, BZ: input only
    }
    return true;
  }
  bool next_record() {
    end_record(s, true);
    return true;
  }
  // A pass after a reversion that takes no item would repeat forever.
  bool idle_pass() { return true; }
  void snap(fold_snap &f) const {
    f.a = s.out.rec.pos;
    f.b = s.out.rec.skip;
    f.o[0] = s.out.rec.hwm;
    f.o[1] = s.scale;
    f.o[2] = s.out.plus;
    f.o[3] = s.out.nolf;
  }
  void shift(long long da, long long db) {
    s.out.rec.pos = sat_add(s.out.rec.pos, da);
    s.out.rec.skip = sat_add(s.out.rec.skip, db);
  }
};

void stars(stmt &s, long w) {
  if (w > 0) std::memset(reserve(s, w), '*', static_cast<std::size_t>(w));
}

// Right-justifies sign and text in w columns; else w asterisks.
void put_field(stmt &s, long w, char sign, const char *text, long n) {
  long need = n + (sign ? 1 : 0);
  if (need > w) {
    stars(s, w);
    return;
  }
  put_blanks(s, w - need);
  if (sign) put(s, sign);
  put_n(s, text, n);
}

// Iw.m, Ow.m, Zw.m: the digits of an integer in base 10, 8 or 16.
void edit_int(stmt &s, const entry &e, long long v, int base) {
  long min = e.p2 < 0 ? 1 : e.p2;   // Iw.m: at least m digits; Iw.0 of 0 is blank
  if (min > 64) {
    stars(s, e.p1);
    return;
  }
  bool neg = base == 10 && v < 0;
  unsigned long long m = neg ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  if (base != 10) m &= 0xffffffffull;
  // The digits fill t from its end, lowest first.
  char t[72];
  int at = 72;
  if (base == 10 && m <= 0xffffffffull) {   // the common case, in 32-bit steps
    for (std::uint32_t u = static_cast<std::uint32_t>(m); u != 0; u /= 10)
      t[--at] = static_cast<char>('0' + u % 10);
  } else {
    for (; m != 0; m /= static_cast<unsigned>(base))
      t[--at] = "0123456789ABCDEF"[m % static_cast<unsigned>(base)];
  }
  while (72 - at < min) t[--at] = '0';
  // The field goes straight into the record: blanks, sign and digits.
  char sign = neg ? '-' : (s.out.plus && base == 10 ? '+' : 0);
  long n = 72 - at, need = n + (sign ? 1 : 0), w = e.p1;
  if (need > w) {
    stars(s, w);
    return;
  }
  char *d = reserve(s, w);
  fill_few(d, ' ', w - need);
  d += w - need;
  if (sign) *d++ = sign;
  copy_few(d, t + at, n);
}

// Iw without .m and without plus signs, the integers of a listing: edit_int's
// field (at least one digit, a minus sign, else w asterisks) built in fewer
// steps: the digits are counted first and written straight into the field
// from its end.
void int_field(stmt &s, long w, std::int32_t v) {
  std::uint32_t u = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  long n = 1;
  for (std::uint64_t p = 10; u >= p; p *= 10) ++n;
  if (v < 0) ++n;
  if (n > w) {
    stars(s, w);
    return;
  }
  char *d = reserve(s, w);
  fill_few(d, ' ', w - n);
  char *e = d + w;
  do {
    *--e = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (v < 0) *--e = '-';
}

// Fw.d: fixed notation of the value widened to double.
void edit_f(stmt &s, long w, long d, double x) {
  if (d < 0) d = 0;
  if (s.scale != 0) x *= std::pow(10.0, s.scale);
  // The shortest text, "0." and d digits, would not fit even without its zero.
  if (d + 2 > w + 1) {
    stars(s, w);
    return;
  }
  bool negative = std::signbit(x) && !std::isnan(x);
  double a = std::fabs(x);
  long need = d + 320;
  char *&fbuf = s.cx->fbuf;
  if (!grow(fbuf, s.cx->fcap, need)) {
    fail(s, e_space, "malloc failure");
    return;
  }
  int n = fixed(a, static_cast<int>(d), fbuf, need);
  bool nonzero = !std::isfinite(a);
  for (int k = 0; k < n && !nonzero; ++k) nonzero = fbuf[k] >= '1' && fbuf[k] <= '9';
  // A negative value that rounds to zero is written without its sign.
  char sign = negative && nonzero ? '-' : (s.out.plus ? '+' : 0);
  long len = n + (sign ? 1 : 0);
  if (len == w + 1 && fbuf[0] == '0') {   // a magnitude below 1: its leading zero goes
    if (sign) put(s, sign);
    put_n(s, fbuf + 1, n - 1);
    return;
  }
  put_field(s, w, sign, fbuf, n);
}

// Ew.dEe and Dw.d: a fraction of d digits and a decimal exponent.
void edit_e(stmt &s, long w, long d, long e, double x, char letter) {
  if (d <= 0 || d > 100 || e > 20) {
    stars(s, w);
    return;
  }
  bool negative = std::signbit(x) && !std::isnan(x);
  double a = std::fabs(x);
  if (!std::isfinite(a)) {
    put_field(s, w, negative ? '-' : 0, std::isnan(a) ? "NaN" : "Inf", 3);
    return;
  }
  char t[160];
  int exp = 0;
  std::snprintf(t, sizeof t, "%.*e", static_cast<int>(d - 1), a);
  char digits[128];
  int nd = 0;
  for (char *p = t; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits[nd++] = *p;
  if (a != 0) exp = std::atoi(std::strchr(t, 'e') + 1) + 1;
  bool nonzero = a != 0;
  char sign = negative && nonzero ? '-' : (s.out.plus ? '+' : 0);
  char f[200];
  int n = 0;
  f[n++] = '0';
  f[n++] = '.';
  for (int k = 0; k < nd; ++k) f[n++] = digits[k];
  int ae = exp < 0 ? -exp : exp;
  int ed = e > 0 ? static_cast<int>(e) : 2;
  char ex[24];
  int ne = std::snprintf(ex, sizeof ex, "%d", ae);
  if (e > 0) {
    if (ne > ed) {
      stars(s, w);
      return;
    }
    f[n++] = letter;
  } else if (ae > 999) {
    stars(s, w);
    return;
  } else if (ae > 99) {
    ed = 3;   // the exponent letter gives way to a third digit
  } else {
    f[n++] = letter;
  }
  f[n++] = exp < 0 ? '-' : '+';
  for (int k = ne; k < ed; ++k) f[n++] = '0';
  for (int k = 0; k < ne; ++k) f[n++] = ex[k];
  long len = n + (sign ? 1 : 0);
  if (len == w + 1) {
    if (sign) put(s, sign);
    put_n(s, f + 1, n - 1);
    return;
  }
  put_field(s, w, sign, f, n);
}

// Gw.dEe: fixed notation when the value's magnitude suits d digits, else E.
void edit_g(stmt &s, long w, long d, long e, double x) {
  double a = std::fabs(x);
  if (d < 0) d = 0;
  long n = e > 0 ? e + 2 : 4;
  if (std::isfinite(a) && d > 0 && d <= 100 && w > n &&
      (a == 0 || (a >= 0.1 - 0.5 * std::pow(10.0, -d - 1) && a < std::pow(10.0, static_cast<double>(d)) - 0.5))) {
    long k = a == 0 ? 1 : static_cast<long>(std::floor(std::log10(a))) + 1;
    if (k < 0) k = 0;
    if (k > d) k = d;
    int scale = s.scale;
    s.scale = 0;
    edit_f(s, w - n, d - k, x);
    s.scale = scale;
    put_blanks(s, n);
    return;
  }
  edit_e(s, w, d, e, x, 'E');
}

// The value of one output item.
struct value {
  enum { integer, real, chars } k;
  long long i = 0;
  double r = 0;
  const char *p = nullptr;
  long len = 0;
};

[[gnu::noinline]] void edit(stmt &s, const entry &e, const value &v) {
  long w = e.p1;
  if (s.out.rec.pos + w > s.cx->out_limit && fail(s, e_space, "malloc failure")) return;
  switch (e.c) {
    case code::A: {
      char b[8];
      const char *p = v.p;
      long len = v.len;
      if (v.k != value::chars) {   // a numeric item shows its bytes
        std::int32_t i = static_cast<std::int32_t>(v.i);
        float f = static_cast<float>(v.r);
        if (v.k == value::integer)
          std::memcpy(b, &i, 4);
        else
          std::memcpy(b, &f, 4);
        p = b;
        len = 4;
      }
      if (w == 0) w = len;
      if (w >= len) {
        put_blanks(s, w - len);
        put_n(s, p, len);
      } else if (w == 1) {   // one character, as the two-way table writes them
        put(s, *p);
      } else {
        put_n(s, p, w);
      }
      return;
    }
    default: break;
  }
  if (v.k == value::chars) {   // a character value under a numeric descriptor
    stars(s, w);
    return;
  }
  double x = v.k == value::integer ? static_cast<double>(v.i) : v.r;
  long long i = v.i;
  if (v.k == value::real) {
    float f = static_cast<float>(v.r);
    std::int32_t bits;
    std::memcpy(&bits, &f, 4);
    if (e.c == code::O || e.c == code::Z) {
      i = bits;
    } else if (e.c == code::I || e.c == code::L) {
      if (!(std::fabs(v.r) < 9.0e18)) {
        stars(s, w);
        return;
      }
      i = static_cast<long long>(v.r);
    }
  }
  switch (e.c) {
    case code::I: edit_int(s, e, i, 10); break;
    case code::O: edit_int(s, e, i, 8); break;
    case code::Z: edit_int(s, e, i, 16); break;
    case code::F: edit_f(s, w, e.p2, x); break;
    case code::E: edit_e(s, w, e.p2, e.p3, x, 'E'); break;
    case code::D: edit_e(s, w, e.p2, -1, x, 'D'); break;
    case code::G: edit_g(s, w, e.p2, e.p3, x); break;
    case code::L:
      put_blanks(s, w - 1);
      put(s, i != 0 ? 'T' : 'F');
      break;
    default: break;
  }
}

// The steps between two items of a listing's formats, taken without a sink:
// counts, groups whose passes need no folding bookkeeping, X and TR (the
// pending skip grows as the sink's would, far from its bound), literals
// without a doubled quote, and the record ends of "/" and of a reversion
// after a pass that took an item. Stops at a data entry with a repeat left,
// which it does not take, and returns it; returns nullptr at anything else
// (a colon, a reversion after a pass that took none, every other action),
// leaving the walk where it stands for next_entry to carry on from the same
// state. The walk's position and depths are kept in locals while it
// goes (the characters written cannot reach them) and stored at every exit.
inline const entry *quick_to_data(stmt &s) {
  if (!s.shortcuts) return nullptr;
  walk_state &w = s.w;
  const entry *pf = s.pf;
  int cur = w.cur, nc = w.ncount, nr = w.nret;
  const entry *found = nullptr;
  for (;;) {
    const entry &e = pf[cur - 1];
    switch (e.k) {
      case kind::data:
        if (w.count[nc - 1] > 0) {
          found = &e;
          goto out;
        }
        --nc;
        ++cur;
        continue;
      case kind::repeat:
        // A count and its data entry, the commonest pair: a positive count
        // stops at the entry, a count of 0 passes it, as the two steps would.
        if (pf[cur].k == kind::data) {
          if (e.p1 > 0) {
            w.count[nc++] = e.p1;
            found = &pf[cur];
            ++cur;
            goto out;
          }
          cur += 2;
          continue;
        }
        w.count[nc++] = e.p1;
        ++cur;
        continue;
      case kind::control: {
        if (e.c == code::literal) {
          if (e.p3 != 0) goto out;
          if (e.p1 == 1) put(s, s.fmt[static_cast<std::size_t>(e.text)]);
          else put_n(s, s.fmt.data() + e.text, e.p1);
        } else if (e.c == code::slash) {
          w.cur = cur;
          w.ncount = nc;
          w.nret = nr;
          end_record(s, true);
        } else {
          out_record &r = s.out.rec;
          constexpr long near = 1L << 30;
          if ((e.c != code::X && e.c != code::TR) || e.p1 >= near || r.skip >= near) goto out;
          r.skip += e.p1;
        }
        ++cur;
        continue;
      }
      case kind::group:
        if (e.p2 == 0) goto out;
        w.ret[nr++] = e.p1;
        ++cur;
        continue;
      case kind::group_end:
        if (e.p2 == 0) goto out;
        if (--w.count[nc - 1] > 0) {
          cur = w.ret[--nr] + 1;
        } else {
          --nc;
          --nr;
          ++cur;
        }
        continue;
      case kind::fmt_end:
        // Reversion after a pass that took an item: the record ends and the
        // walk goes on from the reversion point, as the general walk does.
        if (!w.moved || !w.pass_moved) goto out;
        nc = nr = 0;
        cur = e.p1;
        w.pass_moved = false;
        w.cur = cur;
        w.ncount = nc;
        w.nret = nr;
        end_record(s, true);
        continue;
      default: goto out;
    }
  }
out:
  w.cur = cur;
  w.ncount = nc;
  w.nret = nr;
  return found;
}

// A word where the walk stands at A of width 1 to 4 with a repeat left and
// the record has room with no skip pending, as a run of A1 or A4 under a
// repeat count has it: its first w characters at the next w columns, as
// transfer_chars and reserve would write them. false for anything else,
// which takes the general path with nothing changed.
inline bool quick_word(stmt *sp, const word &wd) {
  if (!sp || sp->done || !sp->shortcuts) return false;
  stmt &s = *sp;
  walk_state &w = s.w;
  const entry &e = s.pf[w.cur - 1];
  out_record &r = s.out.rec;
  if (e.k != kind::data || e.c != code::A || e.p1 < 1 || e.p1 > 4 || w.count[w.ncount - 1] <= 0 ||
      r.skip != 0 || r.pos > r.hwm || r.pos + e.p1 > r.room)
    return false;
  char *d = r.text + r.pos;
  if (e.p1 == 4) std::memcpy(d, wd.c, 4);
  else if (e.p1 == 1) *d = wd.c[0];
  else copy_few(d, wd.c, e.p1);
  r.pos += e.p1;
  if (r.pos > r.hwm) r.hwm = r.pos;
  detail::take(w);
  return true;
}

// The data entry of the next item; nullptr when the format takes no more
// (the statement stops).
const entry *next_entry(stmt &s) {
  int k = take_here(s.pf, s.w);
  if (k == 0) {
    out_sink sink(s);
    k = advance(s.pf, s.w, sink, true);
    if (k <= 0) {
      s.done = s.stopped = true;
      return nullptr;
    }
  }
  return &s.pf[k - 1];
}

// Text under A and integers under I, the commonest items of a listing, go
// straight to their editing; every other item goes through edit.
void transfer_chars(stmt *sp, const char *p, long len) {
  if (!sp || sp->done) return;
  stmt &s = *sp;
  const entry *e = quick_to_data(s);
  if (e) detail::take(s.w);
  else if (!(e = next_entry(s))) return;
  if (e->c == code::A && e->p1 > 0 && e->p1 <= len) {
    if (e->p1 == 1) put(s, *p);
    else put_n(s, p, e->p1);
    return;
  }
  value v{value::chars};
  v.p = p;
  v.len = len;
  edit(s, *e, v);
}

// Every other word, out of the way of quick_word's few registers.
[[gnu::noinline]] void slow_word(stmt *sp, const word &wd) { transfer_chars(sp, wd.c, 4); }

// Words: while the walk stands at A of width 1 to 4 (or none: 4) with
// repeats left and the record has room for all of them below `room`, the run
// of words is copied in one loop, each word giving its first w characters at
// the next w columns, as one transfer at a time would (the checks of reserve
// hold for the whole run, since each copy starts at the high-water mark).
// Anything else goes one word at a time.
void transfer_words(stmt *sp, const word *wd, int n) {
  while (n > 0) {
    if (!sp || sp->done) return;
    stmt &s = *sp;
    walk_state &w = s.w;
    const entry *ep = quick_to_data(s);
    if (ep && ep->c == code::A && ep->p1 <= 4) {
      const entry &e = *ep;
      int &left = w.count[w.ncount - 1];
      long width = e.p1 == 0 ? 4 : e.p1;
      int k = left < n ? left : n;
      out_record &r = s.out.rec;
      // A pending skip from the high-water mark is blanked out first, as
      // reserve does on a unit.
      if (r.skip > 0 && r.pos == r.hwm && !s.internal && r.skip <= r.room && r.pos + r.skip + k * width <= r.room) {
        fill_few(r.text + r.pos, ' ', r.skip);
        r.pos = r.hwm = r.pos + r.skip;
        r.skip = 0;
      }
      if (r.skip == 0 && r.pos == r.hwm && r.pos + k * width <= r.room) {
        char *d = r.text + r.pos;
        if (width == 1) {
          for (int i = 0; i < k; ++i) d[i] = wd[i].c[0];
        } else if (width == 4) {
          // One word or two, the runs of the name lists, copied in place.
          if (k == 1) std::memcpy(d, wd, 4);
          else if (k == 2) std::memcpy(d, wd, 8);
          else std::memcpy(d, wd, static_cast<std::size_t>(k) * 4);
        } else {
          for (int i = 0; i < k; ++i) std::memcpy(d + i * width, wd[i].c, static_cast<std::size_t>(width));
        }
        r.pos = r.hwm = r.pos + k * width;
        left -= k;
        if (left == 0) {
          --w.ncount;
          ++w.cur;
        }
        w.taken += k;
        w.moved = w.pass_moved = true;
        wd += k;
        n -= k;
        continue;
      }
    }
    transfer_chars(sp, wd->c, 4);
    ++wd;
    --n;
  }
}

void transfer_int(stmt *sp, std::int32_t i) {
  if (!sp || sp->done) return;
  stmt &s = *sp;
  const entry *e = quick_to_data(s);
  if (e) detail::take(s.w);
  else if (!(e = next_entry(s))) return;
  if (e->c == code::I) {
    if (e->p2 < 0 && !s.out.plus)
      int_field(s, e->p1, i);
    else
      edit_int(s, *e, i, 10);
    return;
  }
  edit(s, *e, value{value::integer, i});
}

void transfer(stmt *sp, const value &v) {
  if (!sp || sp->done) return;
  stmt &s = *sp;
  if (const entry *e = next_entry(s)) edit(s, *e, v);
}

}  // namespace

// An output statement handles no failure: a recursion, like every other
// failure, ends the run, so begin always gives the statement.
out::out(int unit, std::string_view fmt) : s_(begin(false, false, false, unit, fmt, {})) {
  if (!s_) return;
  stmt &s = *s_;
  if (unit < 0 || unit > max_unit) fail(s, e_unit, "startio");
  if (load_format(s)) attach_unit(s);
}

out::out(char *buf, int len, std::string_view fmt) : s_(begin(false, false, true, -1, fmt, {})) {
  if (!s_) return;
  s_->out.obuf = buf;
  s_->out.olen = len;
  load_format(*s_);
}

out::~out() {
  if (!s_) return;
  try {
    end();
  } catch (run_end &r) {   // no exception leaves a destructor: the end waits for the next use
    defer(std::move(r));
  }
}

out &out::operator<<(std::int32_t v) {
  transfer_int(s_, v);
  return *this;
}

out &out::operator<<(float v) {
  value x{value::real};
  x.r = static_cast<double>(v);
  transfer(s_, x);
  return *this;
}

out &out::real(double v) {
  value x{value::real};
  x.r = v;
  transfer(s_, x);
  return *this;
}

out &out::operator<<(const word &w) {
  if (!quick_word(s_, w)) slow_word(s_, w);
  return *this;
}

out &out::operator<<(std::string_view s) { return chars(s.data(), static_cast<int>(s.size())); }

out &out::chars(const char *p, int len) {
  transfer_chars(s_, p, len < 0 ? 0 : len);
  return *this;
}

out &out::words(const word *w, int n) {
  transfer_words(s_, w, n);
  return *this;
}

void out::end() {
  if (!s_) return;
  stmt &s = *s_;
  s_ = nullptr;
  if (s.dead) [[unlikely]] return;
  if (!s.stopped) {
    out_sink sink(s);
    advance(s.pf, s.w, sink, false);
  }
  if (s.internal) {
    const out_part &o = s.out;
    long n = o.rec.hwm < o.olen ? o.rec.hwm : o.olen;
    if (n > 0) std::memcpy(o.obuf, o.rec.buf->p, static_cast<std::size_t>(n));
    if (o.olen > n) std::memset(o.obuf + n, ' ', static_cast<std::size_t>(o.olen - n));
  } else {
    end_record(s, !s.out.nolf);
  }
  finish(s);
}

}  // namespace fio
