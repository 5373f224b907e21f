// Status numbers, their messages and the context words of the run-time report.
#pragma once

#include <string_view>

namespace fio {

// Error numbers (below 100 the system's own numbers pass through; -1 is end of file).
enum : int {
  e_format = 100,     // error in format
  e_unit = 101,       // illegal unit number
  e_formatted = 102,  // formatted io not allowed
  e_backspace = 106,  // can't backspace file
  e_nullname = 107,   // null file name
  e_notconn = 109,    // unit not connected
  e_offend = 110,     // off end of record
  e_list = 112,       // incomprehensible list input
  e_space = 113,      // out of free space
  e_char = 115,       // read unexpected character
  e_logical = 116,    // bad logical input field
  e_type = 117,       // bad variable type
  e_read = 126,       // can't read file
  e_write = 127,      // can't write file
  e_exists = 128,     // 'new' file exists
  e_recursion = 131,  // I/O started while already doing I/O
};
// Not a status any caller sees: a format needing more entries than its parsed
// form holds. Like exhausted memory (113) it ends the run whether or not the
// caller handles errors, with a report of its own.
inline constexpr int e_complicated = 1000;

// What the report says about the latest statement; the statements keep it
// (one in each run's engine).
struct report_state {
  bool any = false;          // some statement has started
  bool active = false;       // a statement is in progress
  bool internal = false;     // on a character buffer
  bool reading = false;
  bool list = false;         // list-directed: no format
  int unit = 6;
  std::string_view fmt;      // the format text of the active statement
  int fmt_len = -1;          // characters shown; -1: the text did not parse
};

// The message of an error number from 100 to 132, or nullptr for any other.
const char *message(int st);

// Ends the run with the report for status st raised in context ctx (see
// run_end in fio.h).
[[noreturn]] void fatal(int st, const char *ctx);
// The report of a failed open or rewind of unit n: no statement is in progress.
[[noreturn]] void fatal_unit(int st, const char *ctx, int n);

// The report of a unit n, connected to the file name, that failed at a flush
// or a close with no statement of it in progress.
[[noreturn]] void fatal_closed(int st, const char *ctx, int n, std::string_view name);

// The end of a run on a format needing more entries than the parsed form holds.
[[noreturn]] void too_complicated(std::string_view text);

}  // namespace fio
