// The statement in progress: a part common to every kind of statement and a
// part per kind, the one decision on failures, and the records the editors
// work on.
#pragma once

#include <cstring>
#include <string_view>

#include "format/decimal.h"
#include "format/fio.h"
#include "format/parse.h"
#include "format/status.h"
#include "format/units.h"
#include "format/walk.h"

namespace fio {

inline constexpr int rd_eof = -1;   // from get(): the data ended (status in in_part::rd_st)
inline constexpr int rd_eor = -2;   // from get(): the end-of-record mark

// The characters of the output record. The buffer is kept from statement to
// statement; a statement refers to it.
struct record_buffer {
  char *p = nullptr;
  long cap = 0;
};

struct out_record {          // the output record being built
  record_buffer *buf = nullptr;
  char *text = nullptr;      // the buffer's characters (buf->p)
  long pos = 0;              // column of the next character (0 = first)
  long hwm = 0;              // furthest column written
  long skip = 0;             // pending move right (X)
  long room = 0;             // characters go straight in below this column
                             // (0 while the fuzzing budget is counted)
};

// Formatted and list-directed output.
struct out_part {
  out_record rec{};
  bool plus = false;         // SP: plus signs
  bool nolf = false;         // "$": no line end after the last record
  char *obuf = nullptr;      // internal write target and its length
  long olen = 0;
};

// Formatted input (list-directed input reads its records the same way).

struct in_part {
  bool bz = false;           // blanks as zeros in numeric fields
  long move = 0;             // pending cursor movement (X, T, TL, TR)
  const char *ibuf = nullptr;   // internal read: nrec records of ilen characters
  long ilen = 0;
  int nrec = 0, irec = 0;    // records, and the current one (from 0)
  int rd_st = 0;             // what rd_eof stands for: -1 or a system error number
};

// A value of list-directed input as read: its significant digits and power of ten.
struct list_value {
  bool neg = false;
  bool point = false, letter = false;   // a "." or an exponent letter was written
  char sig[max_sig]{};
  int nsig = 0;
  long long exp10 = 0;
};

// List-directed input: a running repeat r*v or r*, and "/".
struct list_part {
  int rep = 0;               // items still to receive the repeated value
  bool rep_null = false;     // r*: they stay null
  bool slashed = false;      // "/" ended the values
  list_value value{};        // the value of a running r*v
};

struct stmt {
  engine *cx = nullptr;      // the run's engine (a statement's, not an open's)
  bool busy = false;         // in progress
  bool dead = false;         // the run ended while it was in progress: its object does nothing more
  bool shortcuts = true;     // the quick paths (the engine's in_shortcuts or out_shortcuts)
  bool unit_op = false;      // not a statement: an open or rewind of unit_no
  bool err = false, end = false;   // the caller handles errors, end of file
  bool reading = false, list = false, internal = false;
  bool done = false;         // stopped or failed: later transfers do nothing
  bool stopped = false;      // the format took no item: the rest keep their values
  int status = 0;            // first failure
  int unit_no = 0;
  unit *u = nullptr;         // the unit, or the record holder of an internal read
  std::string_view fmt{};
  const entry *pf = nullptr;   // the parsed format (entry i is pf[i - 1])
  walk_state w{};
  int scale = 0;             // kP
  out_part out{};
  in_part in{};
  list_part lst{};
};

// The one statement storage of the current run: one statement is in progress
// at a time. Tests and the fuzzing harnesses look at it; the engine hands it
// out through begin. Two figures of the run's engine (engine.h) bound output:
//   out_limit   the longest output record memory is asked for; beyond it the
//               statement ends as when memory runs out. Lowered by the
//               fuzzing harnesses to bound a run.
//   out_budget  characters that output statements may still place, a record
//               end counting as one; -1: no limit. Set by the fuzzing
//               harnesses only.
stmt &statement();

// The one decision on a failure: returns st to a caller that handles it (the
// statement keeps its first failure and transfers nothing more); otherwise
// ends the run with the report. Exhausted memory and a format too complicated
// end the run whatever the caller handles, the latter with its own report.
int fail(stmt &s, int st, const char *ctx);

// Starts a statement: the recursion check and the report state. Returns the
// statement, or nullptr when another one is in progress and the caller
// handles the error.
stmt *begin(bool reading, bool list, bool internal, int unit_no, std::string_view fmt, ctl c);
// Finds or parses the format of the statement; false after a handled error.
bool load_format(stmt &s);
// Connects the unit and switches it to reading or writing; false after a handled error.
bool attach_unit(stmt &s);
// Ends the statement in progress.
void finish(stmt &s);

// What the input statement objects answer. An object holds its statement
// until its end; one refused at its start (another statement in progress,
// error handled by its caller) answers 131, and an ended one the status of
// the latest statement that ended.
int status_of(const stmt *s, bool refused);
// Takes the statement from the object for its end: nullptr when there is
// none to end, with what end() answers in st.
stmt *release(stmt *&s, bool &refused, int &st);

// Input records.
// The next character, rd_eor or rd_eof; within the current record, inline.
int get_slow(stmt &s);
inline int get(stmt &s) {
  unit &u = *s.u;
  if (u.have && u.pos < u.len) [[likely]] return static_cast<unsigned char>(u.line[u.pos++]);
  return get_slow(s);
}
inline void unget(stmt &s) { --s.u->pos; }
bool fetch_record(stmt &s);  // makes a record current; false at the end of the data
// Discards the rest of the current record and its line end.
inline constexpr int skip_ok = 0;      // the record ended with a line end
inline constexpr int skip_last = 1;    // a last record without line end: end-of-file flag set
inline constexpr int skip_none = 2;    // no record: the stream had ended (flag set), or
                                       // an internal read was past its last record
inline constexpr int skip_error = 3;   // stream error (number in rd_st)
int skip_record(stmt &s);

// Copies and fills of a few characters, the size of a field: stores one by
// one cost less than a call to the library for them. Longer runs go to it.
inline void copy_few(char *d, const char *p, long n) {
  if (n > 16) {
    std::memcpy(d, p, static_cast<std::size_t>(n));
    return;
  }
  for (long k = 0; k < n; ++k) {
    d[k] = p[k];
    asm("" ::: "memory");   // keeps the loop a loop, not a library call
  }
}
inline void fill_few(char *d, char c, long n) {
  if (n > 16) {
    std::memset(d, c, static_cast<std::size_t>(n));
    return;
  }
  for (long k = 0; k < n; ++k) {
    d[k] = c;
    asm("" ::: "memory");
  }
}

// Output records. reserve gives the place of the next n characters (n > 0),
// which the caller fills; the common cases go straight in: no pending skip
// and no gap to blank out, or on a unit a skip (X) from the high-water mark,
// whose columns are blanked as reserve_slow would.
char *reserve_slow(stmt &s, long n);
inline char *reserve(stmt &s, long n) {
  out_record &r = s.out.rec;
  if (r.skip == 0 && r.pos <= r.hwm && r.pos + n <= r.room) [[likely]] {
    char *at = r.text + r.pos;
    r.pos += n;
    if (r.pos > r.hwm) r.hwm = r.pos;
    return at;
  }
  if (r.skip > 0 && r.skip <= r.room && r.pos == r.hwm && r.pos + r.skip + n <= r.room && !s.internal) {
    long at = r.pos + r.skip;
    fill_few(r.text + r.pos, ' ', r.skip);
    r.skip = 0;
    r.pos = r.hwm = at + n;
    return r.text + at;
  }
  return reserve_slow(s, n);
}
inline void put(stmt &s, char c) { *reserve(s, 1) = c; }
inline void put_n(stmt &s, const char *p, long n) {
  if (n <= 0) return;
  char *at = reserve(s, n);
  if (n == 4)
    std::memcpy(at, p, 4);   // a word, the commonest text of a listing
  else
    copy_few(at, p, n);
}
inline void put_blanks(stmt &s, long n) {
  if (n > 0) fill_few(reserve(s, n), ' ', n);
}
void end_record(stmt &s, bool lf);   // writes the record (a unit) and starts a new one

}  // namespace fio
