// condense as a library: a run is a value. A caller fills an options value
// with what the command line sets, calls run, and gets the result: the
// status, the messages as the program prints them, and the data file and
// its key file when they were asked for in memory. Runs one after the other
// or on several threads at once share nothing.
//
//   condense::options o;
//   o.text = "plot,Poa,Carex\nQ1,1,2\nQ2,,3\n";   // the table, held by the caller
//   o.input = "veg.csv";                          // its name in messages and the title
//   o.files = condense::to::memory;               // nothing is created
//   o.messages = condense::console::memory;
//   condense::result r = condense::run(o);
//   // r.end == condense::ending::written, r.status == 0; r.data is the
//   // condensed data file, r.key its key file, r.err the warnings
//
// The same reading of values and making of names that a run does, on values
// in memory, are read_value(s) and cond::names8 (condense/names.h);
// default_title is the title a run gives.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "condense/names.h"
#include "condense/number.h"
#include "condense/table.h"
#include "format/fio.h"

namespace fio {
class context;
}

namespace condense {

using cond::layout;
using cond::names_col;

// Where the data file and the key file go: files created at their paths, or
// strings of the result (nothing is created).
enum class to { file, memory };
// Where the messages go: the process's standard output and error as they
// are written, strings of the result, or nowhere.
enum class console { process, memory, nowhere };

struct options {
  // ---- What the command line sets.
  layout lay = layout::wide;                // --layout
  bool transpose = false;                   // --transpose
  names_col first = names_col::guess;       // --names-column (names), --no-names-column (none)
  bool sort = false;                        // --sort
  char delimiter = 0;                       // --delimiter: ',', ';' or '\t'; 0: from the header row
  bool decimal_comma = false;               // --decimal-comma
  std::optional<std::string> title;         // --title; unset: "INPUT: N samples, M species"

  // ---- The input.
  // INPUT: the file's path ("-" standard input); with text, only the name
  // that messages and the default title give it.
  std::string input = "-";
  // The table itself, in memory, read in place of the file; the caller
  // keeps it alive for the run.
  std::optional<std::string_view> text;

  // ---- The outputs.
  std::string output;                       // OUTPUT: the data file's path (with to::memory, its name in messages)
  std::string key;                          // the key file's; empty: OUTPUT.names.csv
  to files = to::file;
  console messages = console::process;

  // ---- Cancelling. The run asks both (when given) at its start, at least
  // every 8 KiB of input (so every 8192 lines) and every 4096 records
  // written; once either says so it returns at once, interrupted, and
  // removes nothing (a file begun stays as far as it was written).
  const std::atomic<bool> *cancel_flag = nullptr;
  std::function<bool()> cancel;

  // The format engine's context to run on (for a caller that watches the
  // files its opens create); null: one of the run's own.
  fio::context *engine = nullptr;
  // Told of every file the run creates (for a caller that removes them after
  // an interrupt or a refusal); either hook may be empty.
  fio::create_hooks created{};
};

// How a run ended.
enum class ending {
  written,       // the files are written (status 0)
  refused,       // the input is refused, or holds more than memory does (status 1)
  not_done,      // the input cannot be read, or a file exists or cannot be created (status 2)
  interrupted,   // cancelled (status 130, as the programs end at SIGINT)
  fatal,         // the format engine's fatal report (status its error number): a write failed
};

struct result {
  ending end = ending::written;
  int status = 0;             // the program's exit status for the ending
  std::string report;         // fatal: the report, which the program writes on standard error
  std::string out, err;       // console::memory: standard output and error as the program writes them
  std::string data, key;      // to::memory: the data file and the key file, as far as written
};

// One run of condense. Options that conflict (see conflict) end it at once,
// not done, with the command line's message.
result run(const options &o);

// Why the options do not go together, as the command line words it (the
// first of --transpose, --names-column or --no-names-column, --sort,
// --decimal-comma and --delimiter that conflicts with the layout, or a
// delimiter not ',', ';' or tab); empty when they do.
std::string conflict(const options &o);

// A cell's text read as a run reads an abundance: the code, whether it is
// typed as 0, and whether the code is the typed decimal's; on a format
// engine's context made for the call.
cond::numerr read_value(std::string_view text, bool decimal_comma, cond::abundance &a);
// Many of them on one context: the error of each, and its abundance in a.
std::vector<cond::numerr> read_values(const std::vector<std::string_view> &texts, bool decimal_comma,
                                      std::vector<cond::abundance> &a);

// The title a run gives when none is set: the input file's name (stdin for
// "-"), its samples and species, in ASCII, cut to 80 characters.
std::string default_title(std::string_view input, std::size_t samples, std::size_t species);

}  // namespace condense
