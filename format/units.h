// The unit table: streams, file names, the current input record of each unit,
// opening, rewinding and closing.
#pragma once

#include <cstdio>
#include <string>

#include "format/fio.h"

namespace fio {

inline constexpr int max_unit = 99;   // units run from 0 to 99

struct unit {
  std::FILE *f = nullptr;
  bool connected = false;
  bool std_stream = false;   // standard input, output or error: never closed
  bool seekable = false;     // a console cannot move back or rewind
  bool blank_zero = false;   // blanks read as zeros in numeric fields
  bool can_read = false, can_write = false;
  bool writing = false;      // the last operation was a write
  bool eof = false;          // a read met the end of the stream; stays until a rewind
  bool trim_at_close = false;  // opened without status: the file ends after the last write
  std::string name;          // empty for a preconnected unit
  // A unit on memory has no stream: it reads and writes *mem at mpos (a text
  // of its own to read, or the caller's string to write; nullptr with
  // discard set: written to nowhere).
  bool memory = false;
  bool discard = false;
  std::string *mem = nullptr;
  std::string text;
  long mpos = 0;
  // The current input record: a line without its line end, taken whole when
  // its first character is needed. pos may lie beyond len (positions past the
  // record end read as the end-of-record mark).
  char *line = nullptr;
  long cap = 0, len = 0, pos = 0;
  bool have = false;         // a record is current
  bool terminated = false;   // the record ended with a line end (not the end of the stream)
};

// The unit table of the current context, with units 0, 5 and 6 connected on
// first use.
unit *units();
// The unit n (0 to 99) of the run on e, connected to its default file if it
// was not connected; nullptr with *st set when that connection fails.
unit *attach(engine &e, int n, int *st);

// Reads the next record of u into its line buffer. Returns 0, the system's
// error number on a stream error, or 113 when memory ran out.
int fetch(unit &u);
// Prepares u for reading or writing; false when the stream does not allow it.
bool to_reading(unit &u);
bool to_writing(unit &u);
// Writes one record of n characters, with a line end unless lf is false
// (then the stream is flushed at once). False when the write or flush failed.
[[nodiscard]] bool write_record(unit &u, const char *p, long n, bool lf);

// Open, rewind and close work on the table; they return a status (0 or a
// failure number) and leave the decision to their callers.
int open_unit(int n, const std::string &name, status_kw kw, bool blank_zero);
int rewind_unit(int n);
// A unit that cannot be flushed or closed ends the run with the report for
// error 127 (context "close", naming the unit and its file); every other
// unit is still closed.
bool close_unit(int n);
void close_units();
void flush_units();
// Closes every unit after the fatal report: failures are not reported again.
void close_after_report();
// The end of a run on e: every unit closed as at the end of a program (a
// failure there turns r into its report), then the table set back to the
// start of a run.
void end_units(engine &e, run_end &r);

// Grows a buffer to hold at least need bytes; false (the buffer as it was)
// when memory ran out.
[[nodiscard]] bool grow(char *&p, long &cap, long need);

}  // namespace fio
