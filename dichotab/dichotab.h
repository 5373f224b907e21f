// dichotab as a library: one run of the classification is a value that a
// caller makes (options), runs (run) and reads (outcome), as many times as it
// likes, on any thread. The command-line program, the export writer and the R
// and Python bindings are all built on this interface.
//
// The options hold every answer of the dialogue, with the defaults that an
// empty answer (Return) gives; they are checked against the dialogue's limits
// before anything runs, and a value outside them is refused (status 2) with
// one line naming the option and its limits. The data come from a condensed
// data file, from the text of one held in memory, or from a table of
// occurrences with names. The listing, the ordering file and the console each
// go to a file, into the outcome, or nowhere.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dichotab/base/tables.h"
#include "dichotab/export/synoptic.h"
#include "dichotab/result.h"
#include "format/fio.h"

namespace dt {

// The limits of options::groups, and the maximum level it takes by default.
inline constexpr int groups_lo = 2, groups_hi = 9999, groups_max_level = 15;

// Where one of the run's texts goes.
struct sink {
  enum class to : std::uint8_t { nowhere, memory, file, process };
  to where = to::nowhere;
  std::string path;   // to::file: the file, created new (an existing file is refused)
  static sink none() { return {}; }
  static sink text() { return {to::memory, {}}; }
  static sink file(std::string p) { return {to::file, std::move(p)}; }
  static sink stdout_() { return {to::process, {}}; }   // the process's standard output
};

// One occurrence of a table given in memory: a species' abundance in a sample
// (numbers from 1, as a condensed data file numbers them).
struct occurrence {
  int sample = 0, species = 0;
  double abundance = 0.0;
};

// A table of occurrences with its names (8 characters each, as a name card
// holds them; shorter names are blank-padded); it is written as the
// condensed data file that condense would write for it.
struct data_table {
  std::string title;                        // up to 80 characters
  std::vector<std::string> sample_names;    // sample k is sample_names[k - 1]
  std::vector<std::string> species_names;
  std::vector<occurrence> occurrences;
};

struct options {
  // ---- The data: a file, its text, or a table (the first one given) ----------
  std::string data_path;          // a condensed data file
  std::string data_text;          // the text of one, in memory
  bool data_is_text = false;
  data_table table;
  bool data_is_table = false;

  // ---- Where the texts go --------------------------------------------------------
  // The names the dialogue echoes into the listing for the data file, the
  // listing and the ordering file: empty gives the file's path, or for a text
  // in memory "DATA", "LISTING" and "ORDERING".
  std::string data_name, listing_name, ordering_name;
  sink listing = sink::text();
  sink ordering = sink::none();   // none: no ordering file is asked for
  sink console = sink::none();    // the dialogue's console lines
  std::string export_dir;         // empty: no export
  // The export's synoptic table (synoptic.csv, diagnostic.csv): its groups
  // the final ones, or their codes cut to synoptic_level divisions
  // (syn::level_lo to syn::level_hi); a species diagnostic for a group when
  // its fidelity phi x 100 is at least diagnostic_phi (syn::phi_lo to
  // syn::phi_hi) and Fisher's p is below diagnostic_p (syn::p_lo to
  // syn::p_hi). The same table of any finished run: syn::synoptic(data, ...).
  std::optional<int> synoptic_level;
  double diagnostic_phi = syn::phi_default;
  double diagnostic_p = syn::p_default;
  bool quiet = false;             // a stop's message to standard error, not the console
  // The report page: one self-contained HTML file, created new (an existing
  // file is refused before the run), written once the two-way table is;
  // empty: none. Its synoptic table takes the settings above. report_names:
  // condense's key file (OUTPUT.names.csv), whose original names the page
  // shows beside the 8-character ones; empty: none.
  std::string report;
  std::string report_names;

  // ---- The answers of the dialogue ------------------------------------------
  // An answer not given (nullopt, an empty list) is the empty answer, Return:
  // the question's default, and the listing says so ("ANSWER = <DEFAULT>"),
  // as a command line without the option does. A value given is typed, even
  // when it equals the default.
  //
  // The omission lists as the dialogue takes them: a number k leaves out item
  // k; a negative number -b right after a leaves out the items a to b (the
  // listing then says so in one line). Numbers beyond the data are answered
  // by the dialogue as a typed one is; -1, which ends the dialogue's list, is
  // refused. No list (nullopt): no omission asked for.
  std::optional<std::vector<std::int64_t>> omit_species;   // species left out of the data
  std::optional<std::vector<std::int64_t>> omit_samples;   // samples left out of the data
  // 1 to 9 levels, not decreasing, each as the dialogue reads it: single
  // precision; the default 0, 2, 5, 10, 20.
  std::optional<std::vector<float>> cut_levels;
  std::optional<int> min_group;         // 2 to 10000; default 5
  std::optional<int> max_indicators;    // 0 to 15; default 7
  std::optional<int> max_table;         // 0 to 1000; default 100
  std::optional<int> max_level;         // 0 to 15; default 6
  bool diagrams = false;                // a diagram of every division
  std::optional<std::vector<int>> level_weights;         // one per cut level, 0 to 1000000; default all 1
  std::optional<std::vector<int>> indicator_potentials;  // one 0 or 1 per cut level; default all 1
  std::optional<std::vector<std::int64_t>> no_indicators;  // species that may not serve as indicators (as above)

  // ---- The order of the sample divisions (a batch run's) ----------------------
  // 0: level by level. groups_lo to groups_hi: at each step the open group of
  // greatest heterogeneity is divided, until that many final groups or no
  // open group; the maximum level then defaults to groups_max_level.
  int groups = 0;
  // The measure that ranks the open groups (only with groups); default inertia.
  enum class measure : std::uint8_t { inertia, whittaker, eigenvalue };
  std::optional<measure> heterogeneity;

  // ---- Control -----------------------------------------------------------------
  // The dialogue instead of a batch run: the file names and every answer are
  // read from keyboard (or, when it is not set, from the process's standard
  // input), the console is the process's; the data, the sinks of the listing
  // and the ordering file and the answers above are then not used.
  bool dialogue = false;
  std::optional<std::string> keyboard;
  // Asked at least once a division and every 10000 data records; true cancels
  // the run, which returns at once with status interrupted and removes
  // nothing itself.
  std::function<bool()> cancel;
  // Told of every file the run creates (for a caller that removes them after
  // an interrupt or a refusal); either hook may be empty.
  fio::create_hooks created{};
  // Whether the outcome carries the classification as data (the export and
  // the report need it and keep it whatever this says).
  bool keep_result = true;
  // The size limits of the run: the classic ones, or smaller ones for tests
  // and fuzzing, which keep the classic representations (limits outside
  // them are refused).
  limits lim = classic;
  // A large run (a batch run only): the classic size limits no longer apply
  // and memory is the only limit. A first pass over the data sizes every
  // table; the fields of the texts that carry numbers widen as far as the
  // data need (wide.h). lim is then not used.
  bool large = false;
};

// The statuses of a run.
inline constexpr int st_done = 0;          // the run finished (or no division was asked for)
inline constexpr int st_stopped = 1;       // stopped by its data, after a message
inline constexpr int st_refused = 2;       // the options or a file refused; nothing was created
inline constexpr int st_interrupted = -2;  // cancelled through options::cancel

struct outcome {
  int status = st_done;   // one of the above, or the fatal report's error number
  bool fatal = false;     // the format engine's fatal report ended the run
  std::string report;     // its text, as the program writes it on standard error
  std::string refusal;    // a refusal's line, as the program writes it on standard error
  std::string stop;       // a stop's message (the listing's last lines), empty when none
  std::vector<std::string> warnings;   // BEWARE lines of a run that went on
  std::string listing, ordering, console;   // the texts asked for in memory
  std::string errors;     // what the run wrote on standard error, when the console is not the process's
  result data;            // the classification, as far as the run went
};

// Runs the classification once. Never ends the process: every end of the run,
// the fatal report included, returns here.
outcome run(const options &o);

}  // namespace dt
