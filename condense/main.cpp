// condense: a community table from a spreadsheet, R or a long list of
// occurrences, written as a condensed data file with a key to its names.
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "common/cleanup.h"
#include "common/process_end.h"
#include "condense/names.h"
#include "condense/table.h"
#include "condense/writer.h"
#include "format/fio.h"

namespace {

constexpr int out_unit = 10, key_unit = 11;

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

[[noreturn]] void usage_error(const std::string &msg) {
  std::fprintf(stderr, "condense: %s\nTry 'condense --help'.\n", msg.c_str());
  std::exit(2);
}

[[noreturn]] void file_error(const std::string &file, const std::string &why, int status) {
  std::fprintf(stderr, "condense: %s: %s\n", file.c_str(), why.c_str());
  std::exit(status);
}

// "1 name" or "3 names".
std::string count(std::size_t n, const char *one, const char *many) {
  return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

// --help and --version: the text on standard output; a write that fails is
// refused like a file.
[[noreturn]] void print(const char *text) {
  std::fputs(text, stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) file_error("standard output", std::strerror(errno), 2);
  std::exit(0);
}

void warn(const std::string &msg) { std::fprintf(stderr, "condense: warning: %s\n", msg.c_str()); }

// Why a file could not be created, from the engine's open status (a system
// error number, or the engine's own numbers from 100 on).
std::string not_created(int e) {
  return e < 100 ? std::string("cannot be created: ") + std::strerror(e)
                 : std::string("cannot be created");
}

bool exists(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string base_name(const std::string &path) {
  const auto s = path.find_last_of('/');
  return s == std::string::npos ? path : path.substr(s + 1);
}

// The names written: ASCII, abbreviated, unique. Returns those made unique.
int names8(const cond::name_list &orig, bool species, std::vector<std::string> &out) {
  out.clear();
  for (std::string_view s : orig) {
    std::string a = cond::ascii(s);
    const auto b = a.find_first_not_of(' ');
    a = b == std::string::npos ? std::string() : a.substr(b, a.find_last_not_of(' ') - b + 1);
    out.push_back(cond::abbreviate(a, species));
    const auto e = out.back().find_last_not_of(' ');
    out.back().resize(e == std::string::npos ? 0 : e + 1);
  }
  return cond::make_unique(out, species);
}

}  // namespace

int main(int argc, char **argv) try {
  // Before any file is opened: no file may take a closed standard descriptor,
  // and what the run creates is listed, to be removed if it is interrupted.
  common::open_std_streams();
  common::catch_signals("condense");
  common::watch_unit_creates();
  cond::options o;
  std::string title;
  bool has_title = false;
  enum { o_layout = 256, o_transpose, o_sort, o_delim, o_comma, o_title, o_names, o_no_names };
  int names_opts = 0;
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
  opterr = 0;
  int c;
  while ((c = getopt_long(argc, argv, ":hV", longs, nullptr)) != -1) {
    const std::string arg = optarg ? optarg : "";
    switch (c) {
      case 'h': print(usage_text);
      case 'V': print("condense 1.2\n");
      case o_layout:
        if (arg == "wide") o.lay = cond::layout::wide;
        else if (arg == "long") o.lay = cond::layout::long_;
        else if (arg == "database") o.lay = cond::layout::database;
        else usage_error("--layout: " + arg + " is not wide, long or database");
        break;
      case o_transpose: o.transpose = true; break;
      case o_names:
      case o_no_names:
        o.first = c == o_names ? cond::names_col::names : cond::names_col::none;
        names_opts |= c == o_names ? 1 : 2;
        break;
      case o_sort: o.sort = true; break;
      case o_delim:
        if (arg == "tab" || arg == "\t") o.delim = '\t';
        else if (arg == "," || arg == ";") o.delim = arg[0];
        else usage_error("--delimiter: " + arg + " is not , ; or tab");
        break;
      case o_comma: o.decimal_comma = true; break;
      case o_title: title = arg; has_title = true; break;
      case ':': usage_error(std::string(argv[optind - 1]) + ": needs a value");
      default: usage_error(std::string(argv[optind - 1]) + ": not an option");
    }
  }
  if (argc - optind != 2) usage_error("needs INPUT and OUTPUT");
  if (o.transpose && o.lay != cond::layout::wide) usage_error("--transpose: only for --layout wide");
  if (names_opts == 3) usage_error("--names-column and --no-names-column: give one of them");
  if (names_opts && o.lay != cond::layout::wide)
    usage_error(std::string(names_opts == 1 ? "--names-column" : "--no-names-column") + ": only for --layout wide");
  if (o.sort && o.lay == cond::layout::wide) usage_error("--sort: only for --layout long or database");
  if (o.lay == cond::layout::database && o.decimal_comma)
    usage_error("--decimal-comma: not for --layout database, whose numbers have points");
  if (o.lay == cond::layout::database && o.delim)
    usage_error("--delimiter: not for --layout database, whose columns are fixed");
  const std::string input = argv[optind], output = argv[optind + 1], key = output + ".names.csv";

  // All input is read and checked before anything is created.
  cond::table t;
  cond::refusals r;
  cond::got outcome;
  {
    struct stat st;
    if (input != "-" && stat(input.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      file_error(input, "is a directory", 2);
    std::FILE *f = input == "-" ? stdin : std::fopen(input.c_str(), "rb");
    if (!f) file_error(input, std::strerror(errno), 2);
    int err = 0;
    outcome = cond::read_table(f, o, t, r, err);
    if (outcome == cond::got::unreadable) file_error(input, std::string("cannot be read: ") + std::strerror(err), 2);
    if (outcome == cond::got::too_large)
      file_error(input, "larger than 2 GiB, more than a table of samples by species needs", 1);
    if (f != stdin) std::fclose(f);
  }

  if (exists(output)) file_error(output, "exists; condense does not replace a file", 2);
  if (exists(key)) file_error(key, "exists; condense does not replace a file", 2);

  if (outcome == cond::got::refused) {
    for (const cond::refusal &x : r.list) {
      std::string where = input;
      if (x.line > 0) where += ": line " + std::to_string(x.line);
      if (x.col > 0) where += ", column " + std::to_string(x.col);
      std::fprintf(stderr, "condense: %s: %s\n", where.c_str(),
                   (x.reason + (x.text.empty() ? "" : ": " + cond::shown(x.text))).c_str());
    }
    std::exit(1);
  }

  std::vector<std::string> sam8, spe8;
  const int renamed = names8(t.sam, false, sam8) + names8(t.spe, true, spe8);
  cond::plan p;
  if (!cond::choose(t, p)) file_error(input, "an abundance cannot be written exactly", 1);
  if (!has_title)
    title = base_name(input == "-" ? std::string("stdin") : input) + ": " + std::to_string(t.sam.size()) +
            " samples, " + std::to_string(t.spe.size()) + " species";
  title = cond::ascii(title).substr(0, 80);

  const auto nsam = t.sam.size(), nspe = t.spe.size();
  if (nsam > 9999 || nspe > 9999)
    warn(std::to_string(nsam) + " samples and " + std::to_string(nspe) +
         " species: dichotab takes at most 9999 of each (triplout 200000)");
  // dichotab holds the raw data in half of its data array: two words for each
  // couplet and one for each sample that has any.
  {
    long long words = 2 * static_cast<long long>(t.occ.size());
    for (std::size_t k = 0; k < t.occ.size(); ++k) words += k == 0 || t.occ[k].sam != t.occ[k - 1].sam;
    if (words > 309999)
      warn(count(t.occ.size(), "occurrence", "occurrences") + " need " + std::to_string(words) +
           " words of raw data: dichotab holds 309999 (triplout has no such limit)");
  }
  if (const auto unseen = nspe - static_cast<std::size_t>(cond::last_species(t)); unseen > 0)
    warn(count(unseen, "species", "species") + " after the last one present occur" + (unseen == 1 ? "s" : "") +
         " in no sample: no name card, as dichotab and triplout read names only up to that one; " + key +
         " lists " + (unseen == 1 ? "it" : "them"));
  if (renamed > 0)
    warn(count(renamed, "name", "names") + " made unique by a number at the end; " + key +
         " has the originals");
  if (t.zeros > 0)
    warn(count(t.zeros, "occurrence", "occurrences") + " of abundance 0 kept; dichotab counts " +
         (t.zeros == 1 ? "it" : "them") + " present at a cut level of 0");
  if (t.tiny > 0)
    warn(count(t.tiny, "value", "values") + " below 0.0005 written as 0; dichotab counts " +
         (t.tiny == 1 ? "it" : "them") + " present at a cut level of 0");
  if (t.inexact > 0)
    warn(count(t.inexact, "value", "values") + " written as dichotab reads " +
         (t.inexact == 1 ? "it" : "them") + " in single precision, not as typed x 1000");

  fio::context run_context;
  common::end_process(fio::run(run_context, [&] {
    common::watch_unit_creates();
    if (const int e = fio::open(out_unit, output, fio::status_kw::new_, false, true); e != 0)
      file_error(output, not_created(e), 2);
    if (const int e = fio::open(key_unit, key, fio::status_kw::new_, false, true); e != 0) {
      fio::close(out_unit);
      common::remove_made();   // the data file, empty: made a moment ago
      file_error(key, not_created(e), 2);
    }
    cond::write_data(out_unit, title, t, p, sam8, spe8);
    cond::write_key(key_unit, t, sam8, spe8);
    fio::close_all();
    common::work_complete();   // both files whole: an interrupt now leaves them
    fio::stop();
  }));
} catch (const std::bad_alloc &) {
  common::remove_made();
  // The names and the occurrences are held in memory; it runs short, if at
  // all, while the input is read, before anything is created.
  std::fputs("condense: the input is too large to hold in memory\n", stderr);
  return 1;
}
