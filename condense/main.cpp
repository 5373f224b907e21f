// condense: a community table from a spreadsheet, R or a long list of
// occurrences, written as a condensed data file with a key to its names.
#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/cleanup.h"
#include "common/cli.h"
#include "common/process_end.h"
#include "condense/condense.h"

namespace {

// The exit statuses listed here must agree with those of condense::ending and with the 2 of
// usage_error.
constexpr const char *usage_text =
    "Usage: condense [OPTIONS] INPUT OUTPUT\n"
    "       condense --help | --version\n"
    "Writes the table in INPUT (CSV or tab-separated) as the condensed data file\n"
    "OUTPUT, with the key OUTPUT.names.csv to its sample and species names.\n"
    "\n"
    "  --layout wide|long|database\n"
    "                     wide (default): samples as rows, species as columns, a\n"
    "                     header row of species names and the sample names first;\n"
    "                     long: rows of sample, species, abundance, after a header;\n"
    "                     database: the file triplout writes\n"
    "  --transpose        wide: species as rows, samples as columns\n"
    "  --names-column     wide: the first column holds the rows' names (samples, or\n"
    "                     species with --transpose), whatever its header (default:\n"
    "                     when its header cell is empty or a value is not a number)\n"
    "  --no-names-column  wide: every column holds values; the rows are named by\n"
    "                     their number (1 for the first after the header)\n"
    "  --sort             long, database: number samples and species by name\n"
    "  --delimiter C      the cell delimiter: , ; or tab (default: from the header)\n"
    "  --decimal-comma    numbers are written 0,5\n"
    "  --title TEXT       the title card (default: INPUT: N samples, M species)\n"
    "  -h, --help         this help\n"
    "  -V, --version      the version\n"
    "\n"
    "Exit status: 0 written; 1 input refused; 2 usage, INPUT not readable, or\n"
    "OUTPUT or its key file exists.\n";

// Every call comes before condense::run, so no output file exists yet and there is nothing to
// remove before the exit.
[[noreturn]] void usage_error(const std::string &msg) {
  std::fprintf(stderr, "condense: %s\nTry 'condense --help'.\n", msg.c_str());
  std::exit(2);
}

constexpr common::program prog{"condense"};

}  // namespace

int main(int argc, char **argv) {
  // Before any file is opened: no file may take a closed standard descriptor,
  // and what the run creates is listed, to be removed if it is interrupted.
  common::open_std_streams();
  common::catch_signals("condense");
  condense::options o;
  // Values from 256 up lie beyond any character, so they cannot be mistaken for 'h', 'V', or the
  // ':' and '?' that getopt_long returns itself.
  enum { o_layout = 256, o_transpose, o_sort, o_delim, o_comma, o_title, o_names, o_no_names };
  // Bit 1 stands for --names-column and bit 2 for --no-names-column. o.first keeps only the later
  // of the two, so it could not show that both were given.
  int names_opts = 0;
  // The null third field makes getopt_long return the fourth; the row of zeros ends the table.
  static const option longs[] = {
      {"layout", required_argument, nullptr, o_layout},
      {"transpose", no_argument, nullptr, o_transpose},
      {"names-column", no_argument, nullptr, o_names},
      {"no-names-column", no_argument, nullptr, o_no_names},
      {"sort", no_argument, nullptr, o_sort},
      {"delimiter", required_argument, nullptr, o_delim},
      {"decimal-comma", no_argument, nullptr, o_comma},
      {"title", required_argument, nullptr, o_title},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0}};
  // Silences getopt_long's own messages, so that errors come out in this program's wording. The
  // ':' that opens the letters below makes a missing value return ':' instead of '?'.
  opterr = 0;
  int c;
  while ((c = getopt_long(argc, argv, ":hV", longs, nullptr)) != -1) {
    // optarg is null for an option without a value, and a std::string must not be built from null.
    const std::string arg = optarg ? optarg : "";
    switch (c) {
      // print does not return, so neither this case nor the next needs a break; the same holds for
      // usage_error below.
      case 'h': prog.print(usage_text);
      case 'V': prog.print("condense 1.2\n");
      case o_layout:
        if (arg == "wide") o.lay = condense::layout::wide;
        else if (arg == "long") o.lay = condense::layout::long_;
        else if (arg == "database") o.lay = condense::layout::database;
        else usage_error("--layout: " + arg + " is not wide, long or database");
        break;
      case o_transpose: o.transpose = true; break;
      case o_names:
      case o_no_names:
        o.first = c == o_names ? condense::names_col::names : condense::names_col::none;
        names_opts |= c == o_names ? 1 : 2;
        break;
      case o_sort: o.sort = true; break;
      case o_delim:
        // Takes the word tab as well as the character itself, which is awkward to type in a shell.
        // An empty value matches nothing and is refused.
        if (arg == "tab" || arg == "\t") o.delimiter = '\t';
        else if (arg == "," || arg == ";") o.delimiter = arg[0];
        else usage_error("--delimiter: " + arg + " is not , ; or tab");
        break;
      case o_comma: o.decimal_comma = true; break;
      // An empty TEXT still sets the title; only leaving the option out keeps it unset, which is
      // what asks for the default.
      case o_title: o.title = arg; break;
      // A value can be missing only when the option is the last argument, and optind has then
      // moved just past it.
      case ':': usage_error(std::string(argv[optind - 1]) + ": needs a value");
      default: usage_error(std::string(argv[optind - 1]) + ": not an option");
    }
  }
  // optind now stands at the first operand, so exactly two must be left: INPUT, then OUTPUT.
  if (argc - optind != 2) usage_error("needs INPUT and OUTPUT");
  // Refused in the order the options are checked: --transpose first.
  if (o.transpose && o.lay != condense::layout::wide) usage_error("--transpose: only for --layout wide");
  // Checked here because the options value holds a single names_col, so conflict cannot see that
  // both were given.
  if (names_opts == 3) usage_error("--names-column and --no-names-column: give one of them");
  // run would refuse the same options itself, as not done; asking first gives the message the hint
  // to --help that other usage errors carry.
  if (const std::string why = condense::conflict(o); !why.empty()) usage_error(why);
  o.input = argv[optind];
  o.output = argv[optind + 1];

  // Must be set before run, which reports each file through these hooks as it creates it; the
  // removal below depends on that.
  o.created = common::unit_hooks();
  const condense::result r = condense::run(o);
  // A run that did not write both files leaves nothing behind.
  if (r.end != condense::ending::written) common::remove_made();
  // Comes last because it never returns. A refused input, for example, exits with status 1, while
  // a fatal ending writes the report and aborts, so its status is not used as an exit code.
  common::end_process({.status = r.status, .fatal = r.end == condense::ending::fatal, .report = r.report});
}
