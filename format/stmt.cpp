// Starting and ending statements, the parsed-format cache, and the records
// the editors work on.
#include "format/stmt.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

namespace fio {

stmt g;
long long out_limit = pos_cap;
long long out_budget = -1;
int recursion_mark = 0;
int last_status = 0;

namespace {

// Parsed formats by their text. Only texts that parse are kept, so a text in
// error is parsed (and reported) again at every statement.
struct text_hash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct cached {
  std::unique_ptr<entry[]> e;
  int end = 0;
};
inline constexpr std::size_t max_cached = 512;
std::unordered_map<std::string, cached, text_hash, std::equal_to<>> cache;
std::string last_text;
const cached *last = nullptr;
parsed_format scratch;

unit internal_rec;   // the record holder of an internal read

}  // namespace

int fail(int st, const char *ctx) {
  if (!(st == st_eof ? g.end : g.err)) fatal(st, ctx);
  if (g.status == 0) g.status = st;
  g.done = true;
  return st;
}

bool begin(bool reading, bool list, bool internal, int unit_no, std::string_view fmt, ctl c) {
  units();
  if (g.busy) {
    if (!c.err) fatal(e_recursion, "I/O recursion");
    return false;
  }
  g.busy = true;
  g.err = c.err;
  g.end = c.end;
  g.reading = reading;
  g.list = list;
  g.internal = internal;
  g.done = g.stopped = false;
  g.status = 0;
  g.unit_no = unit_no;
  g.u = nullptr;
  g.fmt = fmt;
  g.pf = nullptr;
  g.w.cur = 1;
  g.w.ncount = g.w.nret = 0;
  g.w.moved = g.w.pass_moved = g.w.again = false;
  g.w.taken = 0;
  g.scale = 0;
  g.plus = false;
  g.rec.pos = g.rec.hwm = g.rec.skip = 0;
  g.nolf = false;
  g.obuf = nullptr;
  g.olen = 0;
  g.bz = false;
  g.move = 0;
  g.ibuf = nullptr;
  g.ilen = 0;
  g.nrec = g.irec = 0;
  g.rd_st = 0;
  g.rep = 0;
  g.rep_null = false;
  g.slashed = false;
  rstate.any = rstate.active = true;
  rstate.internal = internal;
  rstate.reading = reading;
  rstate.list = list;
  rstate.unit = unit_no;
  rstate.fmt = fmt;
  rstate.fmt_len = -1;
  if (internal) {
    internal_rec.have = false;
    internal_rec.pos = internal_rec.len = 0;
    g.u = &internal_rec;
  }
  return true;
}

bool load_format() {
  std::string_view t = g.fmt;
  const cached *c = nullptr;
  if (last && t == last_text) {
    c = last;
  } else if (auto it = cache.find(t); it != cache.end()) {
    c = &it->second;
  } else {
    bool bad_string = false;
    if (parse(t, scratch, bad_string) != 0) {
      fail(e_format, bad_string ? "bad string" : g.internal ? "startint" : "startio");
      return false;
    }
    if (cache.size() >= max_cached) {   // no more room: use the scratch copy
      g.pf = scratch.e;
      rstate.fmt_len = scratch.end;
      return true;
    }
    cached n;
    n.e = std::make_unique<entry[]>(static_cast<std::size_t>(scratch.n));
    std::memcpy(static_cast<void *>(n.e.get()), scratch.e, sizeof(entry) * static_cast<std::size_t>(scratch.n));
    n.end = scratch.end;
    c = &cache.emplace(std::string(t), std::move(n)).first->second;
  }
  if (c != last) {
    last = c;
    last_text.assign(t);
  }
  g.pf = c->e.get();
  rstate.fmt_len = c->end;
  return true;
}

bool attach_unit() {
  const char *ctx = g.reading ? "read start" : g.list ? "list output start" : "write start";
  if (g.unit_no < 0 || g.unit_no > max_unit) {
    fail(e_unit, "startio");
    return false;
  }
  int st = 0;
  unit *u = attach(g.unit_no, &st);
  if (!u) {   // an output unit that cannot be connected is "not connected"
    if (g.reading)
      fail(st, "startio");
    else
      fail(e_notconn, "sfe");
    return false;
  }
  g.u = u;
  if (g.reading) {
    if (u->eof) {
      fail(st_eof, "read start");
      return false;
    }
    if (!to_reading(*u)) {
      fail(e_read, ctx);
      return false;
    }
    g.bz = u->blank_zero;
  } else if (!to_writing(*u)) {
    fail(e_write, ctx);
    return false;
  }
  return true;
}

void finish() {
  last_status = g.status;
  g.busy = false;
  rstate.active = false;
  if (g.internal) g.u = nullptr;
}

bool fetch_record() {
  unit &u = *g.u;
  if (g.internal) {
    if (g.irec >= g.nrec) {
      g.rd_st = st_eof;
      return false;
    }
    u.line = const_cast<char *>(g.ibuf + static_cast<long>(g.irec) * g.ilen);
    u.len = g.ilen;
    u.pos = 0;
    u.have = u.terminated = true;
    return true;
  }
  int st = fetch(u);
  if (st != 0) {
    g.rd_st = st;
    return false;
  }
  return true;
}

int get() {
  unit &u = *g.u;
  if (!u.have && !fetch_record()) return rd_eof;
  if (u.pos < u.len) return static_cast<unsigned char>(u.line[u.pos++]);
  if (u.terminated) return rd_eor;
  if (!g.internal) u.eof = true;
  g.rd_st = st_eof;
  return rd_eof;
}

int skip_record() {
  unit &u = *g.u;
  if (g.internal) {
    u.have = false;
    if (g.irec >= g.nrec) return skip_none;
    ++g.irec;
    return skip_ok;
  }
  if (!u.have && !fetch_record()) return skip_error;
  u.have = false;
  if (u.terminated) return skip_ok;
  u.eof = true;
  return u.len > 0 ? skip_last : skip_none;
}

namespace {

// Makes room for n characters at the current position: applies the pending
// skip first (past the end of an internal record it is fatal), then fills the
// columns between the high-water mark and the position with blanks.
out_record &make_room(long n) {
  out_record &r = g.rec;
  if (r.skip) {
    long long at = sat_add(r.pos, r.skip);
    if (g.internal && at >= g.olen) fatal(e_offend, "recend");
    r.pos = at;
    r.skip = 0;
  }
  if (r.pos + n > out_limit || (out_budget >= 0 && (out_budget -= n) < 0)) fatal(e_space, "malloc failure");
  if (r.pos + n > r.cap) grow(r.buf, r.cap, r.pos + n);
  if (r.pos > r.hwm) std::memset(r.buf + r.hwm, ' ', static_cast<std::size_t>(r.pos - r.hwm));
  return r;
}

// Advances the position past n characters just placed.
void placed(out_record &r, long n) {
  r.pos += n;
  if (r.pos > r.hwm) r.hwm = r.pos;
}

}  // namespace

void put(char c) {
  out_record &r = make_room(1);
  r.buf[r.pos] = c;
  placed(r, 1);
}

void put_n(const char *p, long n) {
  if (n <= 0) return;
  out_record &r = make_room(n);
  std::memcpy(r.buf + r.pos, p, static_cast<std::size_t>(n));
  placed(r, n);
}

void put_blanks(long n) {
  if (n <= 0) return;
  out_record &r = make_room(n);
  std::memset(r.buf + r.pos, ' ', static_cast<std::size_t>(n));
  placed(r, n);
}

void end_record(bool lf) {
  if (g.internal) fatal(e_offend, "recend");   // an internal variable holds one record
  if (out_budget >= 0 && --out_budget < 0) fatal(e_space, "malloc failure");
  write_record(*g.u, g.rec.buf, g.rec.hwm, lf);
  g.rec.pos = g.rec.hwm = g.rec.skip = 0;
}

}  // namespace fio
