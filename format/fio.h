// The format engine: units, records, formatted and list-directed statements,
// and the fatal run-time report. Every line either program reads or writes
// goes through one statement object of this header.
//
// A statement is built, given its items in order, and ended:
//
//   fio::out(9, "(1X,'ANSWER=',I5)") << ival;               // ends at the ';'
//   fio::out o(6, "(1X,20I4)"); for (...) o << v; o.end();   // a loop of items
//   fio::in r(8, "(20A4)", {.err = true, .end = true});
//   r >> w1 >> w2;  int st = r.end();                        // 0, -1 or 100..132
//
// Only one statement may be in progress at a time (error 131 otherwise).
// When the caller does not handle a failure (the flags of `ctl`), the run
// ends with the fatal report (see "Runs" below): the place that started the
// run gets its text, every unit is closed, and a program's main writes it to
// standard error and aborts. When the caller handles it, the first failure is
// kept in the statement, every later transfer does nothing, and end() returns it.
//
// Records and positions:
// * A read statement ends by skipping the rest of its current record, so the
//   next statement starts on a new line. A statement that failed (a handled
//   error or end of file) does not: the rest of the current record is not yet
//   consumed, and the next statement on the unit continues after the
//   characters already taken. To drop that rest, end a read with no items:
//   `fio::in(8, "(A1)").end()` or `fio::lin r(5); r.end();` consumes exactly
//   the rest of the current line.
// * A record shorter than its format reads blanks (character fields) and 0
//   (numeric fields) for the missing columns; no error.
// * A last line without a line end is a record like the others when the format
//   fits it; the end-of-file flag is then set and the next read statement on
//   the unit fails at its start with end of file. A formatted read statement
//   that finds no record at all returns end of file to a caller that handles
//   it (its items read as end of file inside the item).
// * A unit used without being opened is connected to the file named by its
//   number ("7"), created if missing; none of the programs relies on this.
// * A read statement with no items consumes one line: `fio::lin r(5); r.end();`
//   waits for Return; at the end of the input it returns 0 and sets the flag.
// * An empty output line: `fio::out(6, "(1X)");` or `fio::lout(6).end();`.
// * A unit 5 read first flushes unit 6, so a prompt written with "$" is seen.
// * A record that cannot be written (a full disk, an I/O error), at its write
//   or at a flush it causes, ends the run with the report for error 127
//   ("write"); a unit that cannot be flushed or closed with no statement in
//   progress ends it likewise ("close", naming the unit and its file).
// * Repeated groups that transfer no item cost one pass or a few, whatever
//   their counts; positions saturate at 2^62 (far past any record's end).
// * The statement objects may be temporaries: the destructor ends a statement
//   that end() has not ended. Objects alive when the run ends do nothing more.
// * An end of the run met where no exception may leave (a statement ended by
//   its destructor, a unit closed by close(), which destructors call) is
//   kept, with its report as it stood then, and the run ends at the engine's
//   next use or where the run was started, whichever comes first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace fio {

inline constexpr int st_eof = -1;   // end of file status

struct stmt;     // a statement in progress (the engine's own)
struct engine;   // the state of a run (the engine's own)

// ---- Runs ------------------------------------------------------------------
//
// Every unit, the statement in progress, the parsed formats and the report's
// state belong to a context; a run works on one, and runs on different
// threads, or one after the other, share nothing. A context can serve any
// number of runs in turn (each starts with every unit closed and the standard
// units connected afresh) and may be made any number of times.
//
//   fio::context c;
//   c.attach_text(5, "1\n2\n");        // the keyboard reads this text
//   std::string console;
//   c.attach_output(6, &console);       // the console goes to the string
//   fio::result r = fio::run(c, [] { ...; fio::stop(1); });
//   // r.status == 1, console holds what unit 6 wrote
//
// A run ends when its body returns (status 0), at fio::stop (its status), or
// at the fatal report (fatal set, status the error number, 1000 for a format
// too complicated; report the text a program writes on standard error, see
// common/process_end.h). Every end closes every unit in order, as a program
// ends. The end travels as a run_end, which only run catches; any other
// exception leaves run after the units were closed.

struct run_end {
  int status = 0;            // stop's status, or the report's error number
  bool fatal = false;        // the fatal report
  std::string report;        // its text, line ends included
};
using result = run_end;

class context {
 public:
  context();
  ~context();
  context(const context &) = delete;
  context &operator=(const context &) = delete;

  // Units on memory, set up before a run (see the functions of that name
  // below): an attached unit for the next run, a named file for every run.
  void attach_text(int unit, std::string text);
  void attach_output(int unit, std::string *sink);
  void memory_file(std::string name, std::string text);
  void memory_output(std::string name, std::string *sink);

  engine &state() { return *e_; }

 private:
  std::unique_ptr<engine> e_;
};

// Runs body on c, made the current context of the thread for that time.
result run(context &c, const std::function<void()> &body);
// Runs body on the context current on this thread (the thread's own outside
// any run): the units it holds stay, apart from their closing at the end.
result run(const std::function<void()> &body);

// A 4-character word: how names and single characters are held in tables.
struct word {
  char c[4] = {' ', ' ', ' ', ' '};
  friend bool operator==(const word &, const word &) = default;
};
static_assert(sizeof(word) == 4);
// The word holding text s, padded with blanks (at most 4 characters used).
constexpr word make_word(std::string_view s) {
  word w;
  for (std::size_t i = 0; i < 4 && i < s.size(); ++i) w.c[i] = s[i];
  return w;
}

// Which failures the caller of a statement handles itself.
struct ctl {
  bool err = false;   // errors (positive numbers) come back as statuses
  bool end = false;   // end of file (-1) comes back as a status
};

// ---- Units -----------------------------------------------------------------

enum class status_kw { none, old_, new_ };

// Connects unit to the file named by the first namelen characters of name
// (trailing blanks removed). status new creates the file exclusively and never
// replaces an existing one. blank_zero: blanks read as zeros in numeric
// fields. Returns 0 or the failure number when handle_err is set.
int open(int unit, std::string_view name, status_kw st, bool blank_zero, bool handle_err);
// What open with status st would answer for name, without creating or
// changing anything: 0, or the failure number (for status new, an existing
// file, or a folder that is missing or cannot be written).
int probe(std::string_view name, status_kw st);
// An open failure in words, for a program's own refusal lines: the system's
// description ("File exists" for an existing new file), or the engine's message.
std::string open_reason(int st);
// Positions unit at its first record and clears its end-of-file flag.
int rewind(int unit, bool handle_err);
// Flushes and closes one unit.
void close(int unit);
// Flushes and closes every connected unit.
void close_all();
// Writes out what every unit holds; a unit that cannot be written ends the
// run with the report for error 127 (context "close"). A run calls it before
// it announces its end, so that no lost write passes for success.
void flush_all();
// The end of a run that did not fail, with its status (0 for a normal end);
// the units are closed where the run ends.
[[noreturn]] void stop(int status = 0);
// Connects unit to a stream the caller opened (a keyboard script held in
// memory, a console kept silent): used like a preconnected unit, flushed but
// never closed by the engine.
void attach_stream(int unit, std::FILE *f, bool reads);
// Connects unit to memory, as a file holding text: it reads text (a copy),
// and rewinds to its start. Like a preconnected unit, it cannot be written.
void attach_text(int unit, std::string text);
// Connects unit to memory for writing: each record goes onto the end of
// *sink (or, with nullptr, nowhere); a rewind starts writing over it from
// its start, as on a file. *sink must outlive the unit's connection.
void attach_output(int unit, std::string *sink);
// Names a file that lives in memory, for every later run on the current
// context: an open of name (old or without status) reads a copy of text, and
// an open with status new fails as for an existing file. probe answers as
// for such a file.
void memory_file(std::string name, std::string text);
// Names a file written to memory, likewise: an open of name with status new
// or none connects to *sink, emptied first, and the records go there as on
// a file (readable, rewound, ended at the last record written for none).
void memory_output(std::string name, std::string *sink);

// Told of the files that unit opens create, for a program that keeps a list of
// what its run has made: before is called ahead of every open that may create
// a file, after once that open is over, with the name the file was created
// under (trailing blanks dropped), or nullptr when it made none. made_dir
// takes the same place for a folder that make_dir created, and complete is
// told once the run's work is whole (what it made may stay from then on). Any
// of them may be null.
struct create_hooks {
  void (*before)() = nullptr;
  void (*after)(const char *name) = nullptr;
  void (*made_dir)(const char *name) = nullptr;
  void (*complete)() = nullptr;
};
void watch_creates(create_hooks h);
// Creates the folder name (mode 0777) between the hooks; returns 0 or the
// system's error number.
int make_dir(const char *name);
// The run's work is complete: tells the hooks.
void work_complete();

// ---- Formatted output --------------------------------------------------------

class out {
 public:
  out(int unit, std::string_view fmt);                 // to a connected unit
  out(char *buf, int len, std::string_view fmt);       // into a character variable
  out(const out &) = delete;
  out &operator=(const out &) = delete;
  ~out();                                              // ends the statement if end() was not called

  out &operator<<(std::int32_t v);
  out &operator<<(float v);                            // widened to double for conversion
  out &real(double v);                                 // a real value held in double precision
  out &operator<<(const word &w);                      // character value of length 4
  out &operator<<(std::string_view s);                 // character value of length s.size()
  out &chars(const char *p, int len);                  // character value of length len
  // The n words w[0..n-1], exactly as n items `<< w[i]`: the same walk,
  // record and failures; a run of them under a repeated A goes in at once.
  out &words(const word *w, int n);
  void end();

 private:
  stmt *s_;                 // the statement, until end()
};

// ---- List-directed output ------------------------------------------------------

class lout {
 public:
  explicit lout(int unit);
  lout(const lout &) = delete;
  lout &operator=(const lout &) = delete;
  ~lout();
  lout &operator<<(std::int32_t v);
  lout &operator<<(std::string_view s);
  void end();

 private:
  stmt *s_;
};

// ---- Formatted input -----------------------------------------------------------

class in {
 public:
  in(int unit, std::string_view fmt, ctl c = {});
  // An internal read from nrec records of reclen characters each.
  in(const char *buf, int reclen, int nrec, std::string_view fmt, ctl c = {});
  in(const in &) = delete;
  in &operator=(const in &) = delete;
  ~in();                                               // ends the statement if end() was not called

  in &operator>>(std::int32_t &v);
  in &operator>>(float &v);
  in &operator>>(double &v);
  // n pairs of an integer and a real, iv[0], fv[0], iv[1], ...: the same as
  // `r >> iv[j] >> fv[j]` for each j in turn, in fewer steps.
  in &pairs(std::int32_t *iv, float *fv, int n);
  in &operator>>(word &w);                             // character item of length 4
  // n pairs of words a[0], b[0], a[1], ...: the same as `r >> a[j] >> b[j]`
  // for each j in turn; a run of them under a repeated A goes in at once.
  in &word_pairs(word *a, word *b, int n);
  in &chars(char *p, int len);                         // character item of length len
  in &logical(std::int32_t &v);                        // logical item (1 true, 0 false)
  int status() const;                                  // first failure so far, or 0
  int end();                                           // finishes; returns the status

 private:
  stmt *s_;                 // the statement, until end()
  bool refused_;            // another statement was in progress: error 131
};

// ---- List-directed input -------------------------------------------------------

class lin {
 public:
  explicit lin(int unit, ctl c = {});
  lin(const lin &) = delete;
  lin &operator=(const lin &) = delete;
  ~lin();
  lin &operator>>(std::int32_t &v);
  lin &operator>>(float &v);
  int status() const;
  int end();                                           // discards the rest of the line

 private:
  stmt *s_;
  bool refused_;
};

}  // namespace fio
