// One classification as a value: the options checked against the dialogue's
// limits, the answers turned into the keyboard script of a batch run, the
// units of a context of its own set up for the sinks, the files checked, the
// run, and how it ended.
#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "common/datafile.h"
#include "dichotab/dichotab.h"
#include "dichotab/base/put.h"
#include "dichotab/base/questions.h"
#include "dichotab/driver/run.h"
#include "dichotab/base/run_state.h"
#include "dichotab/export/export.h"
#include "dichotab/export/report_html.h"
#include "dichotab/intake/measure.h"
#include "format/status.h"

namespace dt {

namespace {

namespace q = questions;

std::string line(const std::string &what, const std::string &why) {
  return "dichotab: " + what + ": " + why;
}

std::string range(long long lo, long long hi) { return std::to_string(lo) + " to " + std::to_string(hi); }

// The answers against the questions' limits: the refusal's line, or nothing.
std::string check_answers(const options &o) {
  const auto number = [](const char *name, const std::optional<int> &v,
                         const q::question &a) -> std::string {
    if (v && (*v < a.lo || *v > a.hi))
      return line(name, std::to_string(*v) + " is outside " + range(a.lo, a.hi));
    return {};
  };
  std::size_t ncut = q::default_cuts.size();
  if (o.cut_levels) {
    const std::vector<float> &c = *o.cut_levels;
    ncut = c.size();
    if (c.size() < std::size_t(q::cut_levels.lo) || c.size() > std::size_t(q::cut_levels.hi))
      return line("cut_levels", std::to_string(c.size()) + " values is outside " +
                                    range(q::cut_levels.lo, q::cut_levels.hi));
    for (std::size_t i = 0; i < c.size(); ++i) {
      if (!q::cut_in_range(c[i]))
        return line("cut_levels", "a level is outside " + std::string(q::cut_lo_text) + " to " +
                                      std::string(q::cut_hi_text));
      if (i > 0 && c[i] < c[i - 1])
        return line("cut_levels", "a level is below the level before it (levels may not decrease)");
    }
  }
  for (const std::string &r : {number("min_group", o.min_group, q::min_group),
                               number("max_indicators", o.max_indicators, q::max_indicators),
                               number("max_table", o.max_table, q::max_table),
                               number("max_level", o.max_level, q::max_level)})
    if (!r.empty()) return r;
  const auto per_level = [ncut](const char *name, const std::optional<std::vector<int>> &v,
                                const q::question &a) -> std::string {
    if (!v) return {};
    if (v->size() != ncut)
      return line(name, std::to_string(v->size()) + (v->size() == 1 ? " value" : " values") +
                            " given, " + std::to_string(ncut) + " needed (one per cut level)");
    for (int x : *v)
      if (x < a.lo || x > a.hi) return line(name, std::to_string(x) + " is outside " + range(a.lo, a.hi));
    return {};
  };
  for (const std::string &r : {per_level("level_weights", o.level_weights, q::level_weights),
                               per_level("indicator_potentials", o.indicator_potentials,
                                         q::indicator_potentials)})
    if (!r.empty()) return r;
  if (o.groups != 0 && (o.groups < groups_lo || o.groups > groups_hi))
    return line("groups", std::to_string(o.groups) + " is outside " + range(groups_lo, groups_hi));
  if (o.heterogeneity && o.groups == 0) return line("heterogeneity", "only with groups");
  // The dialogue reads each number of an omission list as a 32-bit integer;
  // -1 would end the list before its end.
  const auto omission = [](const char *name,
                           const std::optional<std::vector<std::int64_t>> &v) -> std::string {
    if (!v) return {};
    for (std::int64_t k : *v) {
      if (k == -1) return line(name, "-1 would end the list (-1 is added at its end)");
      if (k < INT32_MIN || k > INT32_MAX) return line(name, std::to_string(k) + " is not a 32-bit number");
    }
    return {};
  };
  for (const std::string &r : {omission("omit_species", o.omit_species),
                               omission("omit_samples", o.omit_samples),
                               omission("no_indicators", o.no_indicators)})
    if (!r.empty()) return r;
  return {};
}

// The synoptic table's settings against their limits (a dialogue's too: they
// are no answers of it).
std::string check_synoptic(const options &o) {
  if (o.synoptic_level && (*o.synoptic_level < syn::level_lo || *o.synoptic_level > syn::level_hi))
    return line("synoptic_level", std::to_string(*o.synoptic_level) + " is outside " +
                                      range(syn::level_lo, syn::level_hi));
  const auto real = [](const char *name, double v, double lo, double hi) -> std::string {
    if (v >= lo && v <= hi) return {};
    char b[96];
    std::snprintf(b, sizeof b, "%g is outside %g to %g", v, lo, hi);
    return line(name, b);
  };
  if (std::string r = real("diagnostic_phi", o.diagnostic_phi, syn::phi_lo, syn::phi_hi); !r.empty()) return r;
  return real("diagnostic_p", o.diagnostic_p, syn::p_lo, syn::p_hi);
}

void add_omission(std::string &s, const std::optional<std::vector<std::int64_t>> &v) {
  if (!v) {
    s += '\n';
    return;
  }
  s += "1\n";
  for (std::int64_t k : *v) s += std::to_string(k) + '\n';
  s += "-1\n";
}

void add_number(std::string &s, const std::optional<int> &v) {
  if (v) s += std::to_string(*v);
  s += '\n';
}

void add_vector(std::string &s, const std::optional<std::vector<int>> &v) {
  if (!v) {
    s += '\n';
    return;
  }
  s += "1\n";
  for (std::size_t i = 0; i < v->size(); ++i) {
    if (i > 0) s += ' ';
    s += std::to_string((*v)[i]);
  }
  s += '\n';
}

// The keyboard script of the batch run, answer by answer in the order the
// dialogue asks: the two start-up waits, the species omission, the sample
// omission, the run parameters, and the closing wait. The file names are not
// in it: the dialogue takes them from the batch.
std::string script(const options &o, bool ordering) {
  std::string s = "\n\n";
  add_omission(s, o.omit_species);
  add_omission(s, o.omit_samples);
  if (!o.cut_levels) {
    s += '\n';
  } else {
    s += std::to_string(o.cut_levels->size()) + '\n';
    // Nine significant digits give every float back as it was.
    for (std::size_t i = 0; i < o.cut_levels->size(); ++i) {
      char b[32];
      std::snprintf(b, sizeof b, "%s%.9g", i > 0 ? " " : "", static_cast<double>((*o.cut_levels)[i]));
      s += b;
    }
    s += '\n';
  }
  add_number(s, o.min_group);
  add_number(s, o.max_indicators);
  add_number(s, o.max_table);
  add_number(s, o.groups != 0 && !o.max_level ? std::optional<int>(groups_max_level) : o.max_level);
  s += o.diagrams ? "1\n" : "\n";
  s += ordering ? "1\n" : "\n";
  add_vector(s, o.level_weights);
  add_vector(s, o.indicator_potentials);
  add_omission(s, o.no_indicators);
  s += '\n';
  return s;
}

// The file that a name not yet in use would create: its folder resolved (links,
// "." and ".." followed) and its last part, trailing blanks dropped as the open
// drops them. Two names of one such file give the same text.
std::string made_as(const std::string &name) {
  std::string n = name.substr(0, name.find_last_not_of(' ') + 1);
  while (n.size() > 1 && n.back() == '/') n.pop_back();   // a folder's name may end in '/'
  const std::size_t slash = n.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : n.substr(0, slash);
  char *real = realpath(dir.c_str(), nullptr);
  if (!real) return n;
  std::string r = std::string(real) + '/' + n.substr(slash == std::string::npos ? 0 : slash + 1);
  std::free(real);
  return r;
}

// Ends the run before anything is written, with the refusal's line kept for
// the caller.
[[noreturn]] void refuse(const std::string &l) {
  this_run().refusal = l;
  fio::stop(st_refused);
}

// The files of a batch run: the data file opens and holds a format on its
// second card (a pipe, which would be used up by the look, is not checked), the
// files to create can be created and do not exist yet, and the export folder
// is none of them.
void check_files(const options &o, bool data_file, bool listing_file, bool ordering_file) {
  const batch_run &batch = this_run().batch;
  if (data_file) {
    if (batch.data.empty()) refuse(line("DATA", "an empty file name"));
    if (int r = fio::probe(batch.data, fio::status_kw::old_)) refuse(line(batch.data, fio::open_reason(r)));
    struct stat sb {};
    if (stat(batch.data.c_str(), &sb) == 0 && !S_ISFIFO(sb.st_mode) && !S_ISSOCK(sb.st_mode))
      if (const std::string why = common::not_condensed(batch.data, common::format_at::columns_1_to_30);
          !why.empty())
        refuse(line(batch.data, why));
  }
  if (listing_file) {
    if (batch.listing.empty()) refuse(line("LISTING", "an empty file name"));
    if (int r = fio::probe(batch.listing, fio::status_kw::new_))
      refuse(line(batch.listing, fio::open_reason(r)));
  }
  if (ordering_file) {
    if (batch.ordering.empty()) refuse(line("ordering", "an empty file name"));
    if (listing_file && made_as(batch.ordering) == made_as(batch.listing))
      refuse(line(batch.ordering, "the same file as the listing"));
    if (int r = fio::probe(batch.ordering, fio::status_kw::new_))
      refuse(line(batch.ordering, fio::open_reason(r)));
  }
  if (!o.report.empty()) {
    const std::string rep = made_as(o.report);
    if (listing_file && rep == made_as(batch.listing))
      refuse(line(o.report, "the same file as the listing"));
    if (ordering_file && rep == made_as(batch.ordering))
      refuse(line(o.report, "the same file as the ordering file"));
    if (!o.export_dir.empty() && rep == made_as(o.export_dir))
      refuse(line(o.report, "named as the export folder and as the report"));
  }
  if (!o.export_dir.empty()) {
    const std::string dir = made_as(o.export_dir);
    if (listing_file && dir == made_as(batch.listing))
      refuse(line(o.export_dir, "named as the export folder and as the listing"));
    if (ordering_file && dir == made_as(batch.ordering))
      refuse(line(o.export_dir, "named as the export folder and as the ordering file"));
  }
}

// Makes r the current run of the thread for the life of the guard.
class current {
 public:
  explicit current(run_state *r) : prev_(current_run) { current_run = r; }
  ~current() { current_run = prev_; }
  current(const current &) = delete;
  current &operator=(const current &) = delete;

 private:
  run_state *prev_;
};

// The condensed data file of a table in memory, as condense writes it: the
// title, a format of ten couplets a record, the records, the end record, then
// the species and the sample names, ten to a card.
std::string condensed(const data_table &t) {
  std::string s = t.title.substr(0, 80);
  s += '\n';
  s += "(I5,10(I5,F10.3))";
  s.append(68 - 17, ' ');
  s += "10\n";
  std::vector<occurrence> occ = t.occurrences;
  std::stable_sort(occ.begin(), occ.end(),
                   [](const occurrence &a, const occurrence &b) { return a.sample < b.sample; });
  char b[64];
  for (std::size_t k = 0; k < occ.size();) {
    const int sam = occ[k].sample;
    std::snprintf(b, sizeof b, "%5d", sam);
    s += b;
    int n = 0;
    for (; k < occ.size() && occ[k].sample == sam; ++k) {
      if (n == 10) {
        s += '\n';
        std::snprintf(b, sizeof b, "%5d", sam);
        s += b;
        n = 0;
      }
      std::snprintf(b, sizeof b, "%5d%10.3f", occ[k].species, occ[k].abundance);
      s += b;
      ++n;
    }
    s += '\n';
  }
  s += "    0\n";
  const auto cards = [&s](const std::vector<std::string> &names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::string n = names[i].substr(0, 8);
      n.resize(8, ' ');
      s += n;
      if (i % 10 == 9 || i + 1 == names.size()) s += '\n';
    }
  };
  cards(t.species_names);
  cards(t.sample_names);
  return s;
}

// The limits and the field widths of a large run, from the first pass over
// its data: every table holds what the data need, none less than the classic
// one. The data array's halves each hold the raw data and the pseudospecies
// data together, and a sentinel per species beside them, so that the species
// set-up never runs out of room (it lets the array grow for the species data
// alone, whose length is known only then). Sizes beyond what an integer
// indexes end the run as memory running out does.
void size_large_run(const options &o, const data_extent &x, limits &lim, field_widths &w) {
  // Species named in the omission list count as the data's.
  std::int64_t typed = 0, omitted = 0, species = x.max_species;
  for (const auto *list : {&o.omit_species, &o.omit_samples, &o.no_indicators})
    if (*list)
      for (const std::int64_t k : **list) {
        const std::int64_t a = k < 0 ? -k : k;
        typed = std::max(typed, a);
        if (list != &o.omit_species) continue;
        omitted += a + 1;
        species = std::max(species, a);
      }
  const std::int64_t raw = 2 * x.couplets + x.runs + 4, pseudo = x.entries + x.runs + 1;
  const std::int64_t half = std::max<std::int64_t>(classic.halfdat(), raw + pseudo + species + 64);
  const std::int64_t items = std::max({std::int64_t{classic.MMAX}, x.last_sample, species});
  const std::int64_t spe = std::max({std::int64_t{classic.maxspe}, species, x.pseudospecies});
  // Within the integers that index the tables: the data array (2 halves),
  // the group index (3 rows of items) and the pseudospecies numbering (9
  // levels of species).
  if (half > (INT32_MAX - 64) / 2 || items > INT32_MAX / 4 || spe > INT32_MAX / 16)
    fio::fatal(fio::e_space, "malloc failure");
  lim = {.MMAX = static_cast<int>(items), .maxspe = static_cast<int>(spe),
         .maxdat = 2 * static_cast<int>(half), .large = true};
  const int maxlev = o.max_level ? *o.max_level : o.groups != 0 ? groups_max_level : q::max_level.def;
  w = {.on = true,
       .sam = digits(x.last_sample),
       .spe = digits(species),
       .item = digits(std::max(x.last_sample, species)),
       .tot = digits(x.pseudospecies),
       .dat = digits(std::max(2 * x.couplets, x.entries) + x.runs),
       .grp = digits((std::int64_t{1} << (maxlev + 1)) + 1),
       .typed = digits(typed),
       .omitted = digits(omitted)};
}

// The first pass of a large run over its data.
data_extent first_pass(const options &o, const std::string &data, const std::string *text) {
  const std::vector<float> cuts =
      o.cut_levels ? *o.cut_levels : std::vector<float>(q::default_cuts.begin(), q::default_cuts.end());
  std::vector<std::int32_t> icut;
  for (const float c : cuts) icut.push_back(static_cast<std::int32_t>(q::thousandfold(c)));
  return measure(data, text, icut, o.cancel);
}

}  // namespace

outcome run(const options &o) {
  outcome out;
  out.refusal = check_synoptic(o);
  if (out.refusal.empty() && o.report.empty() && !o.report_names.empty())
    out.refusal = line("report_names", "only with a report");
  if (out.refusal.empty() && !o.dialogue) out.refusal = check_answers(o);
  if (out.refusal.empty() && o.large && o.dialogue)
    out.refusal = line("large", "only with a batch run (the data are read twice)");
  if (out.refusal.empty() && o.large && !o.data_is_text && !o.data_is_table) {
    struct stat st;
    if (::stat(o.data_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      out.refusal = line(o.data_path, "not a regular file, which a large run reads twice");
  }
  if (out.refusal.empty() && !representable(o.lim))
    out.refusal = line("lim", "size limits outside those of a classic run");
  if (!out.refusal.empty()) {
    out.status = st_refused;
    return out;
  }
  fio::context c;
  switch (o.console.where) {
    case sink::to::process: break;
    case sink::to::memory:
      c.attach_output(con, &out.console);
      c.attach_output(errs, &out.errors);
      break;
    case sink::to::file:   // the console has no file of its own: nowhere
    case sink::to::nowhere:
      c.attach_output(con, nullptr);
      c.attach_output(errs, &out.errors);
      break;
  }
  if (o.quiet && !o.dialogue) c.attach_output(con, nullptr);

  // The names the dialogue echoes and opens.
  const bool data_file = !o.data_is_text && !o.data_is_table;
  const bool listing_file = o.listing.where == sink::to::file;
  const bool ordering_wanted = o.ordering.where != sink::to::nowhere;
  const bool ordering_file = o.ordering.where == sink::to::file;
  std::string data = data_file ? o.data_path : (o.data_name.empty() ? "DATA" : o.data_name);
  std::string listing = listing_file ? o.listing.path : (o.listing_name.empty() ? "LISTING" : o.listing_name);
  std::string ordering =
      ordering_file ? o.ordering.path : (o.ordering_name.empty() ? "ORDERING" : o.ordering_name);
  std::string discarded;   // a listing that goes nowhere
  std::string warned;      // the warnings, line by line
  std::string table_text;  // the table's condensed data file
  if (!o.dialogue) {
    if (o.data_is_text) c.memory_file(data, o.data_text);
    if (o.data_is_table) table_text = condensed(o.table);
    if (o.data_is_table) c.memory_file(data, table_text);
    if (o.listing.where == sink::to::memory) c.memory_output(listing, &out.listing);
    if (o.listing.where == sink::to::nowhere) c.memory_output(listing, &discarded);
    if (o.ordering.where == sink::to::memory) c.memory_output(ordering, &out.ordering);
    c.attach_text(kbd, script(o, ordering_wanted));
  } else if (o.keyboard) {
    c.attach_text(kbd, *o.keyboard);
  }
  c.attach_output(stop_note, &out.stop);
  c.attach_output(warn_note, &warned);

  std::optional<run_state> rs;
  const auto body = [&] {
    fio::watch_creates(o.created);
    limits lim = o.lim;
    field_widths fw;
    if (o.large) {
      const std::string *text = o.data_is_text ? &o.data_text : o.data_is_table ? &table_text : nullptr;
      size_large_run(o, first_pass(o, data, text), lim, fw);
    }
    rs.emplace(lim);
    rs->wide = fw;
    const current guard(&*rs);
    rs->keep_result = o.keep_result || !o.export_dir.empty() || !o.report.empty();
    rs->cancel = o.cancel;
    if (o.report.empty()) {
      rs->closing = exp::note_unwritten;
    } else {
      rs->closing = [&out, &warned, r = &*rs] {
        exp::note_unwritten();
        exp::close_report(r->res, out.stop, warned);
      };
    }
    rs->notes = true;
    if (!o.dialogue) {
      rs->quiet = o.quiet;
      rs->batch = {.on = true, .data = data, .listing = listing,
                   .ordering = ordering_wanted ? ordering : std::string()};
      rs->order.groups = o.groups;
      if (o.heterogeneity)
        rs->order.measure = static_cast<division_order::measure_t>(*o.heterogeneity);
      check_files(o, data_file, listing_file, ordering_file);
    }
    if (!o.export_dir.empty()) {
      const batch_run &b = rs->batch;
      if (const std::string r = exp::prepare(o.export_dir,
                                             {listing_file ? b.listing : std::string(),
                                              ordering_file ? b.ordering : std::string(), o.report},
                                             {o.synoptic_level.value_or(0), o.diagnostic_phi,
                                              o.diagnostic_p});
          !r.empty())
        refuse(r);
    }
    if (!o.report.empty())
      if (const std::string r = exp::prepare_report(o.report, o.report_names,
                                                    {o.synoptic_level.value_or(0), o.diagnostic_phi,
                                                     o.diagnostic_p});
          !r.empty())
        refuse(r);
    dt::run();
  };
  // Memory that runs out anywhere in the run ends it with the fatal report,
  // as the tables' own allocation does.
  const fio::result end = fio::run(c, [&] {
    try {
      body();
    } catch (const std::bad_alloc &) {
      fio::fatal(fio::e_space, "malloc failure");
    }
  });
  out.status = end.status;
  out.fatal = end.fatal;
  out.report = end.report;
  // A warning of two records (the iterations' BEWARE) is one warning.
  for (std::size_t p = 0; p < warned.size();) {
    std::size_t e = warned.find('\n', p);
    if (e == std::string::npos) e = warned.size();
    std::string l = warned.substr(p, e - p);
    if (!l.empty() && l[0] == ' ' && l.find("BEWARE") == std::string::npos && !out.warnings.empty())
      out.warnings.back() += "\n" + l;
    else
      out.warnings.push_back(l);
    p = e + 1;
  }
  if (rs) {
    if (!rs->refusal.empty()) out.refusal = rs->refusal;
    out.data = std::move(rs->res);
  }
  return out;
}

}  // namespace dt
