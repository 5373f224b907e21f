// The statement in progress: its target or source, parsed format, walk and
// record state, and the status convention.
#pragma once

#include <string_view>

#include "format/fio.h"
#include "format/parse.h"
#include "format/status.h"
#include "format/units.h"
#include "format/walk.h"

namespace fio {

inline constexpr int rd_eof = -1;   // from get(): the data ended (status in stmt::rd_st)
inline constexpr int rd_eor = -2;   // from get(): the end-of-record mark

struct out_record {          // the output record being built
  char *buf = nullptr;
  long cap = 0;
  long pos = 0;              // column of the next character (0 = first)
  long hwm = 0;              // furthest column written
  long skip = 0;             // pending move right (X)
};

struct stmt {                // one in progress at a time
  bool busy = false;
  bool err = false, end = false;   // the caller handles errors, end of file
  bool reading = false, list = false, internal = false;
  bool done = false;         // stopped or failed: later transfers do nothing
  bool stopped = false;      // the format took no item: the rest keep their values
  int status = 0;            // first failure
  int unit_no = 0;
  unit *u = nullptr;         // the unit, or the record holder of an internal read
  std::string_view fmt;
  const entry *pf = nullptr;   // the parsed format (entry i is pf[i - 1])
  walk_state w;
  int scale = 0;             // kP
  bool plus = false;         // SP: plus signs on output
  // Output.
  out_record rec;
  bool nolf = false;         // "$": no line end after the last record
  char *obuf = nullptr;      // internal write target and its length
  long olen = 0;
  // Input.
  bool bz = false;           // blanks as zeros in numeric fields
  long move = 0;             // pending cursor movement (X, T, TL, TR)
  const char *ibuf = nullptr;   // internal read: nrec records of ilen characters
  long ilen = 0;
  int nrec = 0, irec = 0;
  int rd_st = 0;             // what rd_eof stands for: -1 or a system error number
  // List-directed input: a running repeat r*v or r* (the value is kept by the reader).
  int rep = 0;               // items still to receive it
  bool rep_null = false;     // r*: they stay null
  bool slashed = false;      // "/" ended the values
};

extern stmt g;
// The longest output record memory is asked for; beyond it the statement ends
// as when memory runs out. Lowered by the fuzzing harnesses to bound a run.
extern long long out_limit;
// Characters that output statements may still place, a record end counting
// as one; -1: no limit. Set by the fuzzing harnesses only.
extern long long out_budget;
// A statement object refused because another one is in progress (error 131
// handled by its caller) points here.
extern int recursion_mark;
// The status of the latest statement that ended.
extern int last_status;

// Returns st to a caller that handles it (and ends the statement's transfers);
// otherwise ends the run with the report.
int fail(int st, const char *ctx);

// Starts a statement: the recursion check and the report state. Returns false
// (with the status kept for the caller) when another statement is in progress.
bool begin(bool reading, bool list, bool internal, int unit_no, std::string_view fmt, ctl c);
// Finds or parses the format of the statement; false after a handled error.
bool load_format();
// Connects the unit and switches it to reading or writing; false after a handled error.
bool attach_unit();
// Ends the statement in progress.
void finish();

// Input records.
int get();                   // next character, rd_eor or rd_eof
inline void unget() { --g.u->pos; }
bool fetch_record();         // makes a record current; false at the end of the data
// Discards the rest of the current record and its line end.
inline constexpr int skip_ok = 0;      // the record ended with a line end
inline constexpr int skip_last = 1;    // a last record without line end: end-of-file flag set
inline constexpr int skip_none = 2;    // no record: the stream had ended (flag set), or
                                       // an internal read was past its last record
inline constexpr int skip_error = 3;   // stream error (number in rd_st)
int skip_record();

// Output records.
void put(char c);
void put_n(const char *p, long n);
void put_blanks(long n);
void end_record(bool lf);    // writes the record (a unit) and starts a new one

}  // namespace fio
