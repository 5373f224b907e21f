// triplout as a library: one run of the converter, from its options to its
// result, as often as a caller likes and on any number of threads at once.
//
//   tri::options o;
//   o.input = "dune.dat";
//   o.output_to_memory = true;
//   o.console = tri::console_to::memory;
//   const tri::result r = tri::run(o);
//   // r.status == 0, r.database holds the database file, r.console the console
//
// A batch run (the default) takes the file names of the options in place of
// the two name answers and passes every wait at once; a dialogue run asks for
// both names on the console and reads them, and every wait, from its keyboard.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "format/fio.h"
#include "triplout/stores.h"

namespace tri {

// Where the console goes. process: the process's standard output, a quiet
// run's stop message its standard error; memory: the result's console and
// errors; nowhere: both dropped.
enum class console_to { process, memory, nowhere };

struct options {
  // The condensed data file: read from the path input, or, when input_text
  // is set, from that text (input, "INPUT" when empty, then only names it).
  std::string input;
  std::optional<std::string> input_text;
  // The database file: created new at output (empty: SAMPLES.DAT), or, with
  // output_to_memory, written into the result's database.
  std::string output;
  bool output_to_memory = false;
  console_to console = console_to::process;
  bool quiet = false;        // nothing on the console; a stop's message goes to standard error
  // The dialogue instead of a batch run: the names of both files asked for
  // and read, as every wait, from keyboard (or, when it is not set, from the
  // process's standard input); input, input_text, output and
  // output_to_memory are then not used.
  bool dialogue = false;
  std::optional<std::string> keyboard;
  // The cancel hook, asked before the run begins, at least every 10000 data
  // records and name cards, and between its stages: a flag that the caller
  // sets (from any thread), or a function answering true.
  const std::atomic<bool> *cancel_flag = nullptr;
  std::function<bool()> cancel;
  limits lim = classic;      // the size limits of the run
  // No limit but memory (the program's --large): lim is not used; the
  // stores are sized from the data, and a console number field that the
  // data outgrow is widened for the whole run (see FORMAT.md). A run whose
  // numbers fit the classic limits and fields is the classic run, byte for
  // byte. With the dialogue as well as a batch run.
  bool large = false;
  // Told of every file the run creates (for a caller that removes them after
  // an interrupt or a refusal); either hook may be empty.
  fio::create_hooks created{};
};

inline constexpr int interrupted = 130;   // the status of a cancelled run

struct result {
  // 0 a finished run; 1 a run stopped by its data (the message written);
  // 2 a file refused (message says which; nothing written); interrupted
  // for a cancelled run; with fatal, the report's error number (1000 for a
  // format too complicated).
  int status = 0;
  bool fatal = false;        // the fatal report ended the run: report holds its text
  bool cancelled = false;    // the cancel hook ended the run; it removes nothing
  std::string report;        // the fatal report, as a program writes it on standard error
  std::string message;       // a refusal: "triplout: FILE: REASON", without its line end
  std::string console;       // the console, when it goes to memory
  std::string errors;        // standard error (a quiet run's stop message), likewise
  std::string database;      // the database file, with output_to_memory
};

// One run. Every end returns here: nothing leaves the process, and files
// the run created stay as they are at its end.
result run(const options &o);

}  // namespace tri
