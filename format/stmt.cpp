// Starting and ending statements, the one decision on failures, the
// parsed-format cache, and the records the editors work on.
#include "format/stmt.h"

#include "format/engine.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

namespace fio {

namespace {

// Where output records take characters without a check: the buffer's end,
// or none while a budget is counted.
long direct_room(const engine &e) {
  // A room of 0 makes both quick tests in reserve fail, so each placement goes through
  // reserve_slow, the place where the budget is counted down.
  if (e.out_budget >= 0) return 0;
  return e.out_buf.cap < e.out_limit ? e.out_buf.cap : static_cast<long>(e.out_limit);
}

}  // namespace

stmt &statement() { return cx().st; }

fold_pass *fold_frames() { return cx().fold_frames; }


int fail(stmt &s, int st, const char *ctx) {
  if (st == e_complicated) too_complicated(s.fmt);
  // End of file is judged by the end flag alone and other failures by err; a caller that set only
  // err still has its run ended by end of file.
  bool handled = st != e_space && (st == st_eof ? s.end : s.err);
  if (!handled) {
    if (s.unit_op) fatal_unit(st, ctx, s.unit_no);
    fatal(st, ctx);
  }
  // A later failure is still returned to its caller but does not replace the status: after 112 and
  // then 115, the statement answers 112.
  if (s.status == 0) s.status = st;
  s.done = true;
  return st;
}

stmt *begin(bool reading, bool list, bool internal, int unit_no, std::string_view fmt, ctl c) {
  engine &e = cx();
  go_on(e);
  if (!e.started) [[unlikely]] units();
  stmt &st = e.st;
  report_state &rstate = e.rstate;
  // The refusal is decided on a throwaway statement that carries only the new caller's flags.
  // Failing e.st itself would mark the running statement done and give it a status that is not its
  // own.
  if (st.busy) {   // the statement in progress stays as it is
    stmt refused{.err = c.err, .end = c.end};
    fail(refused, e_recursion, "I/O recursion");
    return nullptr;
  }
  // Assigning a whole new stmt resets each field not named here, such as status, done, scale, a
  // pending skip and a running repeat, so nothing carries over from the statement before. The
  // output buffer comes from the engine, so memory it has grown to is used again.
  st = stmt{.cx = &e,
            .busy = true,
            .shortcuts = reading ? e.in_shortcuts : e.out_shortcuts,
            .err = c.err,
            .end = c.end,
            .reading = reading,
            .list = list,
            .internal = internal,
            .unit_no = unit_no,
            .u = internal ? &e.internal : nullptr,
            .fmt = fmt,
            .w = {.fold = e.fold_passes},
            .out = {.rec = {.buf = &e.out_buf, .text = e.out_buf.p, .room = direct_room(e)}}};
  rstate.any = rstate.active = true;
  rstate.internal = internal;
  rstate.reading = reading;
  rstate.list = list;
  rstate.unit = unit_no;
  rstate.fmt = fmt;
  rstate.fmt_len = -1;
  if (internal) {
    unit &h = *st.u;
    // With no current record, the first get goes to get_slow, which fetches one.
    h.have = false;
    h.pos = h.len = 0;
  }
  return &st;
}

// Looks in three places, cheapest first: the slot for the text's address and length, the map keyed
// by its characters, then the parser.
bool load_format(stmt &s) {
  engine &e = *s.cx;
  format_cache &fc = e.formats;
  report_state &rstate = e.rstate;
  std::string_view t = s.fmt;
  const cached *c = nullptr;
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(t.data());
  recent_text &r = fc.recent[((at >> 3) ^ (at >> 9) ^ t.size()) % recent_slots];
  // Address and length are not enough, because a caller's buffer can hold another format by now;
  // the characters are compared too.
  if (r.c && r.p == t.data() && r.n == t.size() && t == *r.text) {
    c = r.c;
  } else if (auto it = fc.map.find(t); it != fc.map.end()) {
    c = &it->second;
    r = {t.data(), t.size(), &it->first, c};
  } else {
    bool bad_string = false;
    if (int st = parse(t, fc.scratch, bad_string); st != 0) {
      fail(s, st, bad_string ? "bad string" : s.internal ? "startint" : "startio");
      return false;
    }
    // The scratch form is overwritten by the next parse. That is enough here, since one statement
    // runs at a time and load_format sets pf again for each.
    if (fc.map.size() >= max_cached) {   // no more room: use the scratch copy
      s.pf = fc.scratch.e;
      rstate.fmt_len = fc.scratch.end;
      return true;
    }
    cached n;
    // Only the entries in use are copied, not the full array of max_entries.
    n.e = std::make_unique<entry[]>(static_cast<std::size_t>(fc.scratch.n));
    std::memcpy(static_cast<void *>(n.e.get()), fc.scratch.e,
                sizeof(entry) * static_cast<std::size_t>(fc.scratch.n));
    n.end = fc.scratch.end;
    auto added = fc.map.emplace(std::string(t), std::move(n)).first;
    c = &added->second;
    // The slot points at the key and value inside the map; an unordered_map keeps its elements in
    // place when it rehashes, so later insertions leave these pointers good.
    r = {t.data(), t.size(), &added->first, c};
  }
  s.pf = c->e.get();
  rstate.fmt_len = c->end;
  return true;
}

bool attach_unit(stmt &s) {
  const char *ctx = s.reading ? "read start" : s.list ? "list output start" : "write start";
  if (s.unit_no < 0 || s.unit_no > max_unit) {
    fail(s, e_unit, "startio");
    return false;
  }
  int st = 0;
  unit *u = attach(*s.cx, s.unit_no, &st);
  if (!u) {   // an output unit that cannot be connected is "not connected"
    if (s.reading)
      fail(s, st, "startio");
    else
      fail(s, e_notconn, "sfe");
    return false;
  }
  s.u = u;
  if (s.reading) {
    // The flag may have been set by an earlier statement that ran into the end, so this read fails
    // before it transfers anything.
    if (u->eof) {
      fail(s, st_eof, "read start");
      return false;
    }
    if (!to_reading(*u)) {
      fail(s, e_read, ctx);
      return false;
    }
    s.in.bz = u->blank_zero;
  } else if (!to_writing(*u)) {
    fail(s, e_write, ctx);
    return false;
  }
  return true;
}

void finish(stmt &s) {
  // Kept for status_of, which answers from it once the object has let go of its statement.
  s.cx->last_status = s.status;
  s.busy = false;
  s.cx->rstate.active = false;
  if (s.internal) s.u = nullptr;
}

int status_of(const stmt *s, bool refused) {
  if (s) return s->status;
  return refused ? e_recursion : cx().last_status;
}

stmt *release(stmt *&s, bool &refused, int &st) {
  stmt *r = s;
  // The status must be taken before the two resets, as status_of looks at both. Clearing refused
  // means that a second end() answers the latest ended statement's status, no longer 131.
  st = status_of(s, refused);
  s = nullptr;
  refused = false;
  return r;
}

// ---- Open and rewind: failures decided as a statement's are -------------------

int open(int unit, std::string_view name, status_kw st, bool blank_zero, bool handle_err) {
  go_on(cx());
  units();
  // Trailing blanks are not part of the name: "ab  " opens as "ab", and an all-blank name becomes
  // empty.
  std::size_t n = name.size();
  while (n > 0 && name[n - 1] == ' ') --n;
  int r = open_unit(unit, std::string(name.substr(0, n)), st, blank_zero);
  if (r != 0) {
    // unit_op makes an unhandled failure use the report that names the unit, as no statement is in
    // progress.
    stmt op{.unit_op = true, .err = handle_err, .unit_no = unit};
    fail(op, r, "open");
  }
  return r;
}

int rewind(int unit, bool handle_err) {
  go_on(cx());
  units();
  int r = rewind_unit(unit);
  if (r != 0) {
    stmt op{.unit_op = true, .err = handle_err, .unit_no = unit};
    fail(op, r, "rewind");
  }
  return r;
}

// ---- Input records ---------------------------------------------------------------

bool fetch_record(stmt &s) {
  unit &u = *s.u;
  if (s.internal) {
    if (s.in.irec >= s.in.nrec) {
      s.in.rd_st = st_eof;
      return false;
    }
    // Records lie end to end without separators: with ilen 10, record 2 starts at character 20.
    u.line = const_cast<char *>(s.in.ibuf + static_cast<long>(s.in.irec) * s.in.ilen);
    u.len = s.in.ilen;
    u.pos = 0;
    // An internal record counts as terminated, so reading past its last character gives rd_eor,
    // not rd_eof.
    u.have = u.terminated = true;
    return true;
  }
  int st = fetch(u);
  // Exhausted memory is never handled, so this call does not return.
  if (st == e_space) fail(s, st, "malloc failure");
  if (st != 0) {
    s.in.rd_st = st;
    return false;
  }
  return true;
}

int get_slow(stmt &s) {
  unit &u = *s.u;
  if (!u.have && !fetch_record(s)) return rd_eof;
  if (u.pos < u.len) return static_cast<unsigned char>(u.line[u.pos++]);
  // The position does not move, so further calls give rd_eor again until skip_record drops the
  // record.
  if (u.terminated) return rd_eor;
  if (!s.internal) u.eof = true;
  s.in.rd_st = st_eof;
  return rd_eof;
}

int skip_record(stmt &s) {
  unit &u = *s.u;
  if (s.internal) {
    u.have = false;
    if (s.in.irec >= s.in.nrec) return skip_none;
    ++s.in.irec;
    return skip_ok;
  }
  // When no record is current, one is fetched just to be discarded, so a statement that read
  // nothing still uses up a line.
  if (!u.have && !fetch_record(s)) return skip_error;
  u.have = false;
  if (u.terminated) return skip_ok;
  u.eof = true;
  return u.len > 0 ? skip_last : skip_none;
}

// ---- Output records --------------------------------------------------------------

// Applies the pending skip first (past the end of an internal record it is an
// error), then fills the columns between the high-water mark and the position
// with blanks.
char *reserve_slow(stmt &s, long n) {
  out_record &r = s.out.rec;
  if (r.skip) {
    long long at = sat_add(r.pos, r.skip);
    // Columns count from 0: with olen 10, position 4 and a skip of 6, the target is 10, the first
    // column past the end.
    if (s.internal && at >= s.out.olen) fail(s, e_offend, "recend");
    r.pos = at;
    r.skip = 0;
  }
  // Exhausted memory ends the run whatever the caller handles.
  engine &e = *s.cx;
  if (r.pos + n > e.out_limit || (e.out_budget >= 0 && (e.out_budget -= n) < 0)) fail(s, e_space, "malloc failure");
  record_buffer &b = *r.buf;
  if (r.pos + n > b.cap) {
    // Growing can move the characters, so the text pointer and the room that reserve works with
    // are renewed at once.
    if (!grow(b.p, b.cap, r.pos + n)) fail(s, e_space, "malloc failure");
    r.text = b.p;
    r.room = direct_room(e);
  }
  // With the mark at 5 and the position at 8, columns 5 to 7 become blanks; otherwise they would
  // show what an earlier record left in the buffer.
  if (r.pos > r.hwm) fill_few(b.p + r.hwm, ' ', r.pos - r.hwm);
  char *at = b.p + r.pos;
  r.pos += n;
  // After a move to the left the mark stays where it was, so characters further right remain part
  // of the record.
  if (r.pos > r.hwm) r.hwm = r.pos;
  return at;
}

void end_record(stmt &s, bool lf) {
  // An internal variable holds one record.
  if (s.internal && fail(s, e_offend, "recend")) return;
  if (s.cx->out_budget >= 0 && --s.cx->out_budget < 0) fail(s, e_space, "malloc failure");
  out_record &r = s.out.rec;
  // The length is the high-water mark, not the position: text to the right of the cursor is
  // written, while a skip with nothing after it adds no blanks and is dropped below.
  if (!write_record(*s.u, r.text, r.hwm, lf)) fail(s, e_write, "write");
  r.pos = r.hwm = r.skip = 0;
}

}  // namespace fio
