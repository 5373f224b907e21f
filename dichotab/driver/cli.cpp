// The command line of dichotab: options, their checks, and the keyboard script
// of a batch run. Every check that does not depend on the data is made here,
// before any file is created, so that a refused command line leaves nothing
// behind; what depends on the data (omission numbers above the number of
// samples or species) is left to the dialogue, which answers it as it answers
// a typed number.
#include "dichotab/driver/cli.h"

#include <getopt.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "common/cli.h"
#include "common/datafile.h"
#include "dichotab/dichotab.h"
#include "dichotab/base/put.h"
#include "dichotab/base/questions.h"
#include "dichotab/base/run_state.h"
#include "dichotab/export/export.h"
#include "format/decimal.h"

namespace dt {

namespace {

namespace q = questions;

constexpr common::program prog{"dichotab"};

constexpr const char *version_text = "dichotab 1.2\n";

enum opt : int {
  o_omit_species = 256, o_omit_samples, o_cut_levels, o_min_group, o_max_indicators,
  o_max_table, o_max_level, o_diagrams, o_ordering, o_level_weights, o_potentials,
  o_no_indicators, o_export, o_synoptic_level, o_diagnostic_phi, o_diagnostic_p, o_groups,
  o_heterogeneity, o_report, o_names, o_large,
};

// The options that answer a question take their names from it.
constexpr option answer(const q::question &a, int val) {
  return {a.option.data(), a.value.empty() ? no_argument : required_argument, nullptr, val};
}

constexpr option longopts[] = {
    answer(q::omit_species, o_omit_species),
    answer(q::omit_samples, o_omit_samples),
    answer(q::cut_levels, o_cut_levels),
    answer(q::min_group, o_min_group),
    answer(q::max_indicators, o_max_indicators),
    answer(q::max_table, o_max_table),
    answer(q::max_level, o_max_level),
    answer(q::diagrams, o_diagrams),
    answer(q::ordering, o_ordering),
    answer(q::level_weights, o_level_weights),
    answer(q::indicator_potentials, o_potentials),
    answer(q::no_indicators, o_no_indicators),
    {"export", required_argument, nullptr, o_export},
    {"synoptic-level", required_argument, nullptr, o_synoptic_level},
    {"diagnostic-phi", required_argument, nullptr, o_diagnostic_phi},
    {"diagnostic-p", required_argument, nullptr, o_diagnostic_p},
    {"groups", required_argument, nullptr, o_groups},
    {"heterogeneity", required_argument, nullptr, o_heterogeneity},
    {"report", required_argument, nullptr, o_report},
    {"names", required_argument, nullptr, o_names},
    {"large", no_argument, nullptr, o_large},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// A question's line of --help: the option and its value, then from column
// 32 the question's help with its limits and default put in.
std::string help_line(const q::question &a) {
  std::string head = "--" + std::string(a.option) + (a.value.empty() ? "" : " ") + std::string(a.value);
  head.resize(std::max<std::size_t>(head.size() + 1, 29), ' ');
  std::string text;
  const std::string_view h = a.help;
  for (std::size_t p = 0; p < h.size();) {
    const std::size_t b = h.find('{', p);
    text += h.substr(p, b == std::string_view::npos ? std::string_view::npos : b - p);
    if (b == std::string_view::npos) break;
    const std::size_t e = h.find('}', b);
    if (e == std::string_view::npos) break;
    const std::string_view key = h.substr(b + 1, e - b - 1);
    if (key == "lo") text += std::to_string(a.lo);
    else if (key == "hi") text += std::to_string(a.hi);
    else if (key == "def") text += std::to_string(a.def);
    else if (key == "cuts")
      for (std::size_t i = 0; i < q::default_cuts.size(); ++i) {
        char c[32];
        const auto r = std::to_chars(c, c + sizeof c, q::default_cuts[i]);
        if (i > 0) text += ',';
        text.append(c, r.ptr);
      }
    p = e + 1;
  }
  return "  " + head + text + "\n";
}

// A limit as --help and the refusals write it.
std::string shown(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

std::string help_text() {
  std::string s =
      "Usage: dichotab [OPTIONS] DATA LISTING\n"
      "       dichotab [--export DIR]\n"
      "       dichotab --help | --version\n"
      "\n"
      "Classifies the samples and then the species of the condensed data file DATA\n"
      "and writes the results listing LISTING, which must not exist yet. With the two\n"
      "files named, nothing is read from the keyboard: every question is answered\n"
      "from the options, and a question without its option takes its default.\n"
      "Without them the run asks every question on the console.\n"
      "\n"
      "Options (LIST: items separated by commas; in the omission lists a-b stands\n"
      "for the items a to b):\n";
  for (const q::question *a : q::all) s += help_line(*a);
  s +=
      "  --groups K                   divide the most heterogeneous group first, until K\n"
      "                               final groups, " + std::to_string(groups_lo) + " to " + std::to_string(groups_hi) +
      " (maximum level then\n"
      "                               " + std::to_string(groups_max_level) + " unless --max-level is given)\n"
      "  --heterogeneity M            how --groups ranks the groups: inertia (default),\n"
      "                               whittaker or eigenvalue\n"
      "  --export DIR                 tables, trees and pictures for other tools into DIR\n"
      "  --synoptic-level L           the export's synoptic table for the groups cut to\n"
      "                               L divisions, " + std::to_string(syn::level_lo) + " to " +
      std::to_string(syn::level_hi) + " (default the final groups)\n"
      "  --diagnostic-phi X           a species is diagnostic for a group with a fidelity\n"
      "                               (phi x 100) of at least X, " + shown(syn::phi_lo) + " to " +
      shown(syn::phi_hi) + " (default " + shown(syn::phi_default) + "),\n"
      "  --diagnostic-p X             and Fisher's p below X, " + shown(syn::p_lo) + " to " +
      shown(syn::p_hi) + " (default " + shown(syn::p_default) + ")\n"
      "  --report FILE.html           one self-contained page to explore the classification\n"
      "                               in a browser, created new (its synoptic table takes\n"
      "                               the settings above)\n"
      "  --names KEYFILE              the report shows the original names of condense's\n"
      "                               key file (OUTPUT.names.csv) beside the 8-character ones\n"
      "  --large                      no classic size limits (9999 samples and species, a\n"
      "                               data array of 619998 words): the tables take what\n"
      "                               the data need, and the numbers their digits\n"
      "  -q, --quiet                  nothing on standard output; a stop's message\n"
      "                               goes to standard error as well as the listing\n"
      "  -h, --help                   this text\n"
      "  -V, --version                the program's name and version\n"
      "\n"
      "Exit status: 0 a finished run; 1 a run stopped by its data, with the message\n"
      "in the listing; 2 a command line or a file refused, nothing written.\n"
      "See dichotab(1).\n";
  return s;
}

// The name of option o as the user knows it, for the refusal lines.
std::string opt_name(int o) { return common::program::option_name(longopts, o); }

// A refusal removes whatever the run has made so far (the export folders).
[[noreturn]] void refuse(const std::string &what, const std::string &why) { prog.refuse(what, why); }

[[noreturn]] void outside(int o, const std::string &v, std::string_view lo, std::string_view hi) {
  refuse(opt_name(o), v + " is outside " + std::string(lo) + " to " + std::string(hi));
}

// One whole number within lo to hi, as a single-number question takes its
// answer: digits only (a sign would be read as a digit 0 by the dialogue).
std::int32_t count(int o, const std::string &v, std::int32_t lo, std::int32_t hi) {
  if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos)
    refuse(opt_name(o), (v.empty() ? std::string("an empty value") : v) + " is not a whole number of digits only");
  std::int64_t n = 0;
  for (char c : v) n = std::min<std::int64_t>(10 * n + (c - '0'), INT64_C(1) << 40);
  if (n < lo || n > hi) outside(o, v, std::to_string(lo), std::to_string(hi));
  return static_cast<std::int32_t>(n);
}
std::int32_t count(int o, const std::string &v, const q::question &a) { return count(o, v, a.lo, a.hi); }

// s without the blanks and tabs around it, which the dialogue's reads skip.
std::string trim(const std::string &s) {
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::vector<std::string> items(const std::string &list) {
  std::vector<std::string> r;
  if (list.empty()) return r;
  std::size_t p = 0;
  for (;;) {
    const std::size_t q = list.find(',', p);
    r.push_back(trim(list.substr(p, q == std::string::npos ? std::string::npos : q - p)));
    if (q == std::string::npos) return r;
    p = q + 1;
  }
}

// An integer as list-directed input reads it: an optional sign and digits,
// within 32 bits.
bool whole(const std::string &s, std::int64_t &v) {
  std::size_t p = s.size() > 0 && (s[0] == '+' || s[0] == '-') ? 1 : 0;
  if (p == s.size() || s.find_first_not_of("0123456789", p) != std::string::npos) return false;
  std::int64_t m = 0;
  for (std::size_t i = p; i < s.size(); ++i) {
    m = 10 * m + (s[i] - '0');
    if (m > INT64_C(2147483648)) return false;
  }
  v = s[0] == '-' ? -m : m;
  return v <= INT32_MAX;
}

std::int64_t whole_item(int o, const std::string &s) {
  std::int64_t v = 0;
  if (!whole(s, v)) refuse(opt_name(o), (s.empty() ? std::string("an empty item") : s) + " is not a whole number");
  return v;
}

// A real as list-directed input reads it: a sign, digits with an optional
// point, and an optional exponent (a letter E or D, or a sign alone); the
// value is rounded to single precision the same way.
bool real(const std::string &s, float &v) {
  std::size_t p = 0;
  bool neg = false;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) neg = s[p++] == '-';
  char sig[fio::max_sig];
  int nsig = 0, ndig = 0;
  long long exp10 = 0;
  bool point = false;
  for (; p < s.size(); ++p) {
    const char c = s[p];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    ++ndig;
    if (nsig == 0 && c == '0') {
      if (point) --exp10;
    } else if (nsig < fio::max_sig) {
      sig[nsig++] = c;
      if (point) --exp10;
    } else if (!point) {
      ++exp10;
    }
  }
  if (ndig == 0) return false;
  if (p < s.size()) {
    const char c = s[p];
    const bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd';
    if (!letter && c != '+' && c != '-') return false;
    if (letter) ++p;
    bool eneg = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) eneg = s[p++] == '-';
    if (p == s.size() || s.find_first_not_of("0123456789", p) != std::string::npos) return false;
    long long e = 0;
    for (; p < s.size(); ++p) {
      e = 10 * e + (s[p] - '0');
      if (e > 99999999) return false;   // the reader refuses such an exponent
    }
    exp10 += eneg ? -e : e;
  }
  v = fio::to_float(neg, sig, nsig, exp10);
  return true;
}

// A value of the synoptic table's settings: a decimal number (digits with an
// optional point and exponent), within lo to hi.
double setting(int o, const std::string &v, double lo, double hi) {
  double d = 0.0;
  const char *b = v.data(), *e = v.data() + v.size();
  const bool digits = !v.empty() && v.find_first_not_of("0123456789.eE+-") == std::string::npos;
  const auto r = std::from_chars(b, e, d);
  if (!digits || r.ec == std::errc::invalid_argument || r.ptr != e)
    refuse(opt_name(o), (v.empty() ? std::string("an empty value") : v) + " is not a number");
  if (r.ec == std::errc::result_out_of_range || !(d >= lo && d <= hi)) outside(o, v, shown(lo), shown(hi));
  return d;
}

struct answers {
  bool omit_species = false, omit_samples = false, no_indicators = false;
  std::vector<std::int64_t> species, samples, barred;   // the numbers as typed, -1 not included
  std::vector<std::string> cuts;                         // the cut levels as typed
  std::string min_group, max_indicators, max_table, max_level;   // empty: not given
  bool diagrams = false;
  std::vector<std::string> weights, potentials;
  bool has_weights = false, has_potentials = false;
};

// An omission list: each item a number, or a-b for a and -b; -1 would end the
// list before its end, so it is refused.
std::vector<std::int64_t> omissions(int o, const std::string &list) {
  std::vector<std::int64_t> r;
  for (const std::string &it : items(list)) {
    const std::size_t dash = it.find('-', 1);
    if (dash != std::string::npos && it[0] != '-' && it[0] != '+') {
      r.push_back(whole_item(o, trim(it.substr(0, dash))));
      const std::string b = trim(it.substr(dash + 1));
      if (b.empty() || b.find_first_not_of("0123456789") != std::string::npos)
        refuse(opt_name(o), it + " is not a number or a range a-b");
      r.push_back(whole_item(o, "-" + b));   // as typed: -2147483648 is a number
    } else {
      r.push_back(whole_item(o, it));
    }
    if (r.back() == -1) refuse(opt_name(o), it + " would end the list (-1 is added at its end)");
  }
  return r;
}

// The values of a list that the dialogue reads as integers, one per cut level,
// each within the question's limits.
std::vector<std::string> levels(int o, const std::string &list, std::size_t ncut, const q::question &a) {
  const std::int64_t lo = a.lo, hi = a.hi;
  std::vector<std::string> r = items(list);
  if (r.size() != ncut)
    refuse(opt_name(o), std::to_string(r.size()) + (r.size() == 1 ? " value" : " values") +
                            " given, " + std::to_string(ncut) + " needed (one per cut level)");
  for (const std::string &it : r) {
    const std::int64_t v = whole_item(o, it);
    if (v < lo || v > hi) outside(o, it, std::to_string(lo), std::to_string(hi));
  }
  return r;
}

void check_cuts(const std::vector<std::string> &cuts) {
  if (cuts.size() < std::size_t(q::cut_levels.lo) || cuts.size() > std::size_t(q::cut_levels.hi))
    refuse(opt_name(o_cut_levels), std::to_string(cuts.size()) + " values is outside " +
                                       std::to_string(q::cut_levels.lo) + " to " + std::to_string(q::cut_levels.hi));
  float prev = 0.0f;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    float c = 0.0f;
    if (!real(cuts[i], c)) refuse(opt_name(o_cut_levels), (cuts[i].empty() ? std::string("an empty item") : cuts[i]) + " is not a number");
    if (!q::cut_in_range(c)) outside(o_cut_levels, cuts[i], q::cut_lo_text, q::cut_hi_text);
    if (i > 0 && c < prev)
      refuse(opt_name(o_cut_levels), cuts[i] + " is below the level before it (levels may not decrease)");
    prev = c;
  }
}

// "--n": an abbreviation of --no-indicators from before --names.
bool no_indicators_short(std::string_view arg) { return arg == "--n" || arg.starts_with("--n="); }

// An abbreviation that named one option before later options shared its
// letters, and still names it: "--d" to "--diag" --diagrams (before
// --diagnostic-phi and --diagnostic-p), "--h" and "--he" --help (before
// --heterogeneity). Whether arg is one of full's.
bool old_short(std::string_view arg, std::string_view full, std::size_t longest) {
  if (!arg.starts_with("--")) return false;
  const std::string_view name = arg.substr(2, arg.substr(2).find('='));
  return !name.empty() && name.size() <= longest && full.starts_with(name);
}
bool diagrams_short(std::string_view arg) { return old_short(arg, "diagrams", 4); }
bool help_short(std::string_view arg) { return old_short(arg, "help", 2); }
// --l named --level-weights before --large came.
bool level_weights_short(std::string_view arg) { return old_short(arg, "level-weights", 1); }

}  // namespace

options command_line(int argc, char **argv) {
  options opts;
  opts.console = sink::stdout_();
  answers a;
  std::string weights, potentials, ordering;
  bool has_export = false, has_ordering = false, has_report = false, has_names = false;
  int synoptic = 0;   // a setting of the synoptic table, which needs --export
  int other = 0;   // an option that needs the two files
  std::vector<std::string> files;
  opterr = 0;
  for (;;) {
    int idx = 0;
    // The argument getopt_long works on: a cluster of letters such as -qx
    // leaves optind on it until its last letter, so optind - 1 may name the
    // argument before it.
    const int at = optind > 0 ? optind : 1;
    int o = getopt_long(argc, argv, "-:qhV", longopts, &idx);
    if (o == -1) break;
    if (o == '?' && diagrams_short(argv[at])) {   // getopt_long has passed over it
      if (std::strchr(argv[at], '=') != nullptr) refuse(opt_name(o_diagrams), "takes no value");
      o = o_diagrams;
    }
    if (o == '?' && help_short(argv[at])) {
      if (std::strchr(argv[at], '=') != nullptr) refuse("--help", "takes no value");
      o = 'h';
    }
    // An old abbreviation of an option with a value, which getopt_long has
    // passed over: its value after "=" or in the next argument.
    const auto old_with_value = [&](int opt, const char *name) {
      const char *eq = std::strchr(argv[at], '=');
      if (eq != nullptr) {
        optarg = const_cast<char *>(eq + 1);
      } else {
        if (optind >= argc) prog.refuse_missing(longopts, name);
        optarg = argv[optind++];
      }
      o = opt;
    };
    if (o == '?' && level_weights_short(argv[at])) old_with_value(o_level_weights, "--level-weights");
    if (o == '?' && no_indicators_short(argv[at])) old_with_value(o_no_indicators, "--no-indicators");
    const std::string v = optarg ? optarg : "";
    switch (o) {
      case 1: files.push_back(v); break;   // a file, wherever it stands
      case 'h': prog.print(help_text());
      case 'V': prog.print(version_text);
      case ':': prog.refuse_missing(longopts, argv[optind - 1]);
      case '?': prog.refuse_option(longopts, argv[at]);
      case 'q': opts.quiet = true; break;
      case o_omit_species: a.omit_species = true; a.species = omissions(o, v); break;
      case o_omit_samples: a.omit_samples = true; a.samples = omissions(o, v); break;
      case o_no_indicators: a.no_indicators = true; a.barred = omissions(o, v); break;
      case o_cut_levels: a.cuts = items(v); check_cuts(a.cuts); break;
      case o_min_group: count(o, v, q::min_group); a.min_group = v; break;
      case o_max_indicators: count(o, v, q::max_indicators); a.max_indicators = v; break;
      case o_max_table: count(o, v, q::max_table); a.max_table = v; break;
      case o_max_level: count(o, v, q::max_level); a.max_level = v; break;
      case o_diagrams: a.diagrams = true; break;
      case o_ordering:
        if (v.empty()) refuse(opt_name(o), "an empty file name");
        has_ordering = true;
        ordering = v;
        break;
      case o_level_weights: a.has_weights = true; weights = v; break;
      case o_potentials: a.has_potentials = true; potentials = v; break;
      case o_export: has_export = true; opts.export_dir = v; break;
      case o_report: has_report = true; opts.report = v; break;
      case o_names: has_names = true; opts.report_names = v; break;
      case o_large: opts.large = true; break;
      case o_synoptic_level:
        synoptic = o;
        opts.synoptic_level = count(o, v, syn::level_lo, syn::level_hi);
        break;
      case o_diagnostic_phi: synoptic = o; opts.diagnostic_phi = setting(o, v, syn::phi_lo, syn::phi_hi); break;
      case o_diagnostic_p: synoptic = o; opts.diagnostic_p = setting(o, v, syn::p_lo, syn::p_hi); break;
      case o_groups: {
        // Checked as a question's number is, within the limits of --groups.
        const q::question k{q::shape::number, "groups", "K", "", "", groups_lo, groups_hi, 0};
        opts.groups = count(o, v, k);
        break;
      }
      case o_heterogeneity:
        if (v == "inertia") opts.heterogeneity = options::measure::inertia;
        else if (v == "whittaker") opts.heterogeneity = options::measure::whittaker;
        else if (v == "eigenvalue") opts.heterogeneity = options::measure::eigenvalue;
        else refuse(opt_name(o), (v.empty() ? std::string("an empty value") : v) +
                                     " is not inertia, whittaker or eigenvalue");
        break;
      default: break;
    }
    if (o != o_export && o != 1 && o != synoptic) other = o;
  }
  for (int i = optind; i < argc; ++i) files.push_back(argv[i]);   // after "--"
  const std::size_t nfile = files.size();
  if (nfile == 0 && other != 0) refuse(opt_name(other), "only with the files DATA and LISTING");
  if (nfile != 0 && nfile != 2)
    refuse(nfile == 1 ? files[0] : files[2],
           nfile == 1 ? "the listing is missing (DATA LISTING)" : "one file too many (DATA LISTING)");
  if (has_export && opts.export_dir.empty()) refuse("--export", "no directory named");
  if (synoptic != 0 && !has_export && !has_report) refuse(opt_name(synoptic), "only with --export DIR");
  if (has_report && opts.report.empty()) refuse("--report", "an empty file name");
  if (has_names && !has_report) refuse("--names", "only with --report FILE");
  if (has_names && opts.report_names.empty()) refuse("--names", "an empty file name");
  if (opts.heterogeneity && opts.groups == 0) refuse(opt_name(o_heterogeneity), "only with --groups");
  // The lists read per cut level follow the number of cut levels.
  const std::size_t ncut = a.cuts.empty() ? q::default_cuts.size() : a.cuts.size();
  if (a.has_weights) a.weights = levels(o_level_weights, weights, ncut, q::level_weights);
  if (a.has_potentials) a.potentials = levels(o_potentials, potentials, ncut, q::indicator_potentials);
  opts.keep_result = false;   // the export keeps what it needs
  if (nfile == 0) {
    opts.dialogue = true;
    return opts;
  }
  // The answers, as the dialogue will read them from the batch's script.
  opts.data_path = files[0];
  opts.listing = sink::file(files[1]);
  if (has_ordering) opts.ordering = sink::file(ordering);
  if (a.omit_species) opts.omit_species = a.species;
  if (a.omit_samples) opts.omit_samples = a.samples;
  if (a.no_indicators) opts.no_indicators = a.barred;
  if (!a.cuts.empty()) {
    std::vector<float> c;
    for (const std::string &t : a.cuts) {
      float f = 0.0f;
      real(t, f);
      c.push_back(f);
    }
    opts.cut_levels = c;
  }
  const auto number = [](const std::string &t) -> std::optional<int> {
    if (t.empty()) return std::nullopt;
    return static_cast<int>(std::strtol(t.c_str(), nullptr, 10));
  };
  opts.min_group = number(a.min_group);
  opts.max_indicators = number(a.max_indicators);
  opts.max_table = number(a.max_table);
  opts.max_level = number(a.max_level);
  opts.diagrams = a.diagrams;
  const auto values = [](const std::vector<std::string> &t) {
    std::vector<int> v;
    for (const std::string &x : t) v.push_back(static_cast<int>(std::strtol(x.c_str(), nullptr, 10)));
    return v;
  };
  if (a.has_weights) opts.level_weights = values(a.weights);
  if (a.has_potentials) opts.indicator_potentials = values(a.potentials);
  return opts;
}

}  // namespace dt
