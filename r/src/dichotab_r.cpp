// The R package's one glue file: the table R wrote as CSV goes through
// condense in memory and then through a dichotab run in memory, and the run's
// outcome comes back as a plain list that the R code shapes into its objects.
//
// Nothing here ends R or jumps through a C++ frame: every failure of the run
// is in the list handed back (the R code raises the conditions), a C++
// exception becomes an R error only after every C++ frame is left, and an
// interrupt is noticed without a jump (R_ToplevelExec around
// R_CheckUserInterrupt) and cancels the run through its cancel hook.
#include <Rcpp.h>
#include <R_ext/Print.h>
#include <R_ext/Rdynload.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "condense/condense.h"
#include "dichotab/dichotab.h"
#include "dichotab/base/questions.h"
#include "dichotab/export/synoptic.h"

namespace {

// ---- The console -------------------------------------------------------------------

// A stream whose writes go to R's console: output (fd 1) or messages (fd 2).
ssize_t write_console(void *cookie, const char *buf, std::size_t n) {
  const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(cookie));
  for (std::size_t at = 0; at < n;) {
    const int part = static_cast<int>(std::min<std::size_t>(n - at, 1 << 20));
    if (fd == 1)
      Rprintf("%.*s", part, buf + at);
    else
      REprintf("%.*s", part, buf + at);
    at += static_cast<std::size_t>(part);
  }
  return static_cast<ssize_t>(n);
}

// ---- Interrupts ------------------------------------------------------------------

void check_interrupt(void *) { R_CheckUserInterrupt(); }

// True once the user has asked R to stop (Ctrl-C): the check jumps to the top
// level of R_ToplevelExec, not through the run's frames.
bool interrupted() { return R_ToplevelExec(check_interrupt, nullptr) == FALSE; }

// ---- From R ----------------------------------------------------------------------

std::string str(SEXP s) {
  return Rf_isString(s) && Rf_length(s) == 1 && STRING_ELT(s, 0) != NA_STRING
             ? std::string(Rf_translateCharUTF8(STRING_ELT(s, 0)))
             : std::string();
}

std::vector<int> ints(SEXP s) {
  if (Rf_isNull(s)) return {};
  Rcpp::IntegerVector v(s);
  return {v.begin(), v.end()};
}

// Item numbers, or none (NULL): no omission asked for.
std::optional<std::vector<std::int64_t>> numbers(SEXP s) {
  if (Rf_isNull(s)) return std::nullopt;
  std::vector<std::int64_t> r;
  for (int v : ints(s)) r.push_back(v);
  return r;
}

// ---- The two runs ------------------------------------------------------------------

// What condense makes of the CSV text, as the program condense does with its
// defaults for a file of that name: the data file's text, its key file (the
// names it gives), and its messages as the program writes them on standard
// error (its refusals, its warnings).
struct condensed {
  condense::ending end = condense::ending::written;
  std::string data, key, messages, report;
};

condensed condense_text(const std::string &csv, const std::string &input_name, SEXP title) {
  condense::options o;
  o.text = csv;
  o.input = input_name;
  o.output = input_name + ".dat";
  if (!Rf_isNull(title)) o.title = str(title);
  o.files = condense::to::memory;
  o.messages = condense::console::memory;
  o.cancel = interrupted;
  condense::result r = condense::run(o);
  return {r.end, std::move(r.data), std::move(r.key), std::move(r.err), std::move(r.report)};
}

// ---- To R --------------------------------------------------------------------------

Rcpp::CharacterVector utf8(const std::vector<std::string> &v) {
  Rcpp::CharacterVector r(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) r[i] = Rf_mkCharCE(v[i].c_str(), CE_UTF8);
  return r;
}

Rcpp::String utf8(const std::string &s) { return Rcpp::String(s, CE_UTF8); }

Rcpp::List items(const std::vector<dt::result_item> &v) {
  const std::size_t n = v.size();
  Rcpp::IntegerVector number(n), run(n), group(n), order(n);
  Rcpp::LogicalVector tabulated(n);
  std::vector<std::string> name8(n), name(n);
  for (std::size_t k = 0; k < n; ++k) {
    number[k] = v[k].number;
    name8[k].assign(v[k].name8.data(), v[k].name8.size());
    name[k] = v[k].name();
    run[k] = v[k].run;
    group[k] = v[k].group;
    order[k] = v[k].order;
    tabulated[k] = v[k].tabulated;
  }
  return Rcpp::List::create(Rcpp::Named("number") = number, Rcpp::Named("name8") = utf8(name8),
                            Rcpp::Named("name") = utf8(name), Rcpp::Named("run") = run,
                            Rcpp::Named("group") = group, Rcpp::Named("order") = order,
                            Rcpp::Named("tabulated") = tabulated);
}

Rcpp::List divisions(const std::vector<dt::result_division> &v) {
  const std::size_t n = v.size();
  Rcpp::IntegerVector pass(n), group(n), size(n), iter(n), threshold(n), neg(n), pos(n), step(n);
  Rcpp::NumericVector heterogeneity(n);
  Rcpp::LogicalVector made(n), has_threshold(n);
  std::vector<std::string> eig(n);
  std::vector<int> igroup, ipass, species, level, value;
  std::vector<std::string> iname8;
  for (std::size_t k = 0; k < n; ++k) {
    const dt::result_division &d = v[k];
    pass[k] = d.pass;
    group[k] = d.group;
    size[k] = d.size;
    made[k] = d.made;
    eig[k] = d.eig_text();
    iter[k] = d.iter;
    has_threshold[k] = d.has_threshold;
    threshold[k] = d.threshold;
    neg[k] = d.neg;
    pos[k] = d.pos;
    // The order and heterogeneity of a division of a --groups run; none in a classic run.
    step[k] = d.step > 0 ? d.step : NA_INTEGER;
    heterogeneity[k] = d.step > 0 ? d.heterogeneity : NA_REAL;
    for (const dt::result_indicator &i : d.indicators) {
      ipass.push_back(d.pass);
      igroup.push_back(d.group);
      species.push_back(i.species);
      iname8.push_back(i.name());
      level.push_back(i.level);
      value.push_back(i.value);
    }
  }
  Rcpp::List ind = Rcpp::List::create(
      Rcpp::Named("pass") = Rcpp::wrap(ipass), Rcpp::Named("division") = Rcpp::wrap(igroup),
      Rcpp::Named("species") = Rcpp::wrap(species), Rcpp::Named("name8") = utf8(iname8),
      Rcpp::Named("level") = Rcpp::wrap(level), Rcpp::Named("value") = Rcpp::wrap(value));
  return Rcpp::List::create(
      Rcpp::Named("pass") = pass, Rcpp::Named("group") = group, Rcpp::Named("size") = size,
      Rcpp::Named("made") = made, Rcpp::Named("eigenvalue") = utf8(eig),
      Rcpp::Named("iterations") = iter, Rcpp::Named("has_threshold") = has_threshold,
      Rcpp::Named("threshold") = threshold, Rcpp::Named("negative") = neg,
      Rcpp::Named("positive") = pos, Rcpp::Named("step") = step,
      Rcpp::Named("heterogeneity") = heterogeneity, Rcpp::Named("indicators") = ind);
}

// The two-way table's cells: row (from 1, table order), column (sample
// position in the final order), level.
Rcpp::List cells(const dt::result &r) {
  std::vector<int> row, column, level;
  for (std::size_t q = 0; q + 1 < r.row_start.size(); ++q)
    for (int c = r.row_start[q]; c < r.row_start[q + 1]; ++c) {
      row.push_back(static_cast<int>(q) + 1);
      column.push_back(r.cells[static_cast<std::size_t>(c)].column);
      level.push_back(r.cells[static_cast<std::size_t>(c)].level);
    }
  return Rcpp::List::create(Rcpp::Named("row") = Rcpp::wrap(row),
                            Rcpp::Named("column") = Rcpp::wrap(column),
                            Rcpp::Named("level") = Rcpp::wrap(level));
}

// What the synoptic table needs of the run, kept in the R object: each data
// file sample's final code (0: not classified), the couplets the run read
// (sample, species, abundance), the number of species of the data file.
Rcpp::List synoptic_data(const dt::result &r) {
  const std::size_t nc = r.couplets.size();
  Rcpp::IntegerVector code(r.samples.size()), sample(nc), species(nc);
  Rcpp::NumericVector abundance(nc);
  for (std::size_t k = 0; k < r.samples.size(); ++k)
    code[k] = r.samples[k].run != 0 ? r.samples[k].group : 0;
  for (std::size_t k = 0; k < nc; ++k) {
    sample[k] = r.couplets[k].sample;
    species[k] = r.couplets[k].species;
    abundance[k] = static_cast<double>(r.couplets[k].abundance);
  }
  return Rcpp::List::create(Rcpp::Named("code") = code, Rcpp::Named("sample") = sample,
                            Rcpp::Named("species") = species,
                            Rcpp::Named("abundance") = abundance,
                            Rcpp::Named("nspe") = static_cast<int>(r.species.size()),
                            Rcpp::Named("complete") = r.complete);
}

Rcpp::List result(const dt::result &r) {
  return Rcpp::List::create(
      Rcpp::Named("title") = utf8(r.title), Rcpp::Named("samples") = items(r.samples),
      Rcpp::Named("species") = items(r.species),
      Rcpp::Named("sample_order") = Rcpp::wrap(r.sample_order),
      Rcpp::Named("species_order") = Rcpp::wrap(r.species_order),
      Rcpp::Named("divisions") = divisions(r.divisions),
      Rcpp::Named("table_species") = Rcpp::wrap(r.table_species), Rcpp::Named("cells") = cells(r),
      Rcpp::Named("nsam") = r.nsam, Rcpp::Named("nspe") = r.nspe, Rcpp::Named("ntot") = r.ntot,
      Rcpp::Named("ncut") = r.ncut, Rcpp::Named("maxlev") = r.maxlev,
      Rcpp::Named("complete") = r.complete, Rcpp::Named("synoptic") = synoptic_data(r));
}

// An answer of the dialogue: NULL is the empty answer (Return), a value is
// typed as the user gave it.
std::optional<int> answer(SEXP s) {
  if (Rf_isNull(s)) return std::nullopt;
  return Rf_asInteger(s);
}

std::optional<std::vector<int>> answer_list(SEXP s) {
  if (Rf_isNull(s)) return std::nullopt;
  return ints(s);
}

// The list handed back: where the work ended ("condense", "run" or
// "interrupted"), with everything either step said.
Rcpp::List run(SEXP csv, SEXP input_name, SEXP title, SEXP answers) {
  condensed c = condense_text(str(csv), str(input_name), title);
  Rcpp::List cond_part = Rcpp::List::create(Rcpp::Named("messages") = utf8(c.messages),
                                            Rcpp::Named("key") = utf8(c.key),
                                            Rcpp::Named("report") = utf8(c.report));
  if (c.end == condense::ending::interrupted)
    return Rcpp::List::create(Rcpp::Named("stage") = "interrupted");
  if (c.end != condense::ending::written)
    return Rcpp::List::create(Rcpp::Named("stage") = "condense", Rcpp::Named("condense") = cond_part);

  const Rcpp::List a(answers);
  dt::options o;
  o.data_text = std::move(c.data);
  o.data_is_text = true;
  o.listing = dt::sink::text();
  o.ordering = dt::sink::none();
  o.console = dt::sink::none();
  o.omit_species = numbers(a["omit_species"]);
  o.omit_samples = numbers(a["omit_samples"]);
  if (SEXP cuts = a["cut_levels"]; !Rf_isNull(cuts)) {
    std::vector<float> v;
    for (double x : Rcpp::NumericVector(cuts)) v.push_back(static_cast<float>(x));
    o.cut_levels = std::move(v);
  }
  o.min_group = answer(a["min_group"]);
  o.max_indicators = answer(a["max_indicators"]);
  o.max_table = answer(a["max_table"]);
  o.max_level = answer(a["max_level"]);
  o.level_weights = answer_list(a["level_weights"]);
  o.indicator_potentials = answer_list(a["indicator_potentials"]);
  o.no_indicators = numbers(a["no_indicators"]);
  // An answer left out of the list is not given.
  const auto given = [&a](const char *name) -> SEXP {
    return a.containsElementNamed(name) ? SEXP(a[name]) : R_NilValue;
  };
  if (SEXP k = given("groups"); !Rf_isNull(k)) o.groups = Rf_asInteger(k);
  // The measure as its number (1 from) in the list questions() gives.
  if (SEXP h = given("heterogeneity"); !Rf_isNull(h))
    o.heterogeneity = static_cast<dt::options::measure>(Rf_asInteger(h) - 1);
  // No classic size limits: the run reads the data text twice, first to size its tables.
  if (SEXP l = given("large"); !Rf_isNull(l)) o.large = Rf_asLogical(l) == TRUE;
  o.cancel = interrupted;
  const dt::outcome out = dt::run(o);

  return Rcpp::List::create(
      Rcpp::Named("stage") = out.status == dt::st_interrupted ? "interrupted" : "run",
      Rcpp::Named("condense") = cond_part, Rcpp::Named("status") = out.status,
      Rcpp::Named("fatal") = out.fatal, Rcpp::Named("report") = utf8(out.report),
      Rcpp::Named("refusal") = utf8(out.refusal), Rcpp::Named("stop") = utf8(out.stop),
      Rcpp::Named("warnings") = utf8(out.warnings), Rcpp::Named("errors") = utf8(out.errors),
      Rcpp::Named("listing") = utf8(out.listing),
      Rcpp::Named("result") = result(out.data));
}

// ---- The synoptic table ------------------------------------------------------------

// The synoptic table of a kept run (the list synoptic_data made, the sample
// order and the two-way table's species) at a level (0: the final groups),
// with the diagnostic thresholds: the rows and, per group, its diagnostic
// rows, as plain vectors (names are the R code's: those of the table given).
Rcpp::List synoptic(SEXP data, SEXP sample_order, SEXP table_species, SEXP level, SEXP phi_min,
                    SEXP p_max) {
  const Rcpp::List d(data);
  dt::result r;
  r.complete = Rcpp::as<bool>(d["complete"]);
  const std::vector<int> code = ints(d["code"]), sample = ints(d["sample"]),
                         species = ints(d["species"]);
  const Rcpp::NumericVector abundance(d["abundance"]);
  if (sample.size() != species.size() || sample.size() != static_cast<std::size_t>(abundance.size()))
    throw std::invalid_argument("the kept couplets do not match");
  r.samples.resize(code.size());
  for (std::size_t k = 0; k < code.size(); ++k) {
    r.samples[k].number = static_cast<int>(k) + 1;
    r.samples[k].run = code[k] != 0 ? 1 : 0;
    r.samples[k].group = code[k];
  }
  r.species.resize(static_cast<std::size_t>(std::max(0, Rcpp::as<int>(d["nspe"]))));
  r.couplets.reserve(sample.size());
  for (std::size_t k = 0; k < sample.size(); ++k)
    r.couplets.push_back({sample[k], species[k], static_cast<float>(abundance[k])});
  r.sample_order = ints(sample_order);
  r.table_species = ints(table_species);
  dt::syn::settings s;
  s.level = Rf_asInteger(level);
  s.phi_min = Rf_asReal(phi_min);
  s.p_max = Rf_asReal(p_max);
  const dt::syn::table t = dt::syn::synoptic(r, s);

  const std::size_t n = t.rows.size();
  Rcpp::IntegerVector spe(n), size(n), occ(n);
  Rcpp::NumericVector freq(n), phi(n), p(n), mean(n);
  Rcpp::LogicalVector diag(n);
  std::vector<std::string> group(n);
  for (std::size_t k = 0; k < n; ++k) {
    const dt::syn::row &w = t.rows[k];
    const dt::syn::group &g = t.groups[static_cast<std::size_t>(w.g)];
    spe[k] = w.species;
    group[k] = dt::syn::code_text(g.code);
    size[k] = g.size;
    occ[k] = w.occurrences;
    freq[k] = w.frequency;
    phi[k] = w.has_phi ? w.phi : NA_REAL;
    p[k] = w.p;
    mean[k] = w.occurrences > 0 ? w.mean : NA_REAL;
    diag[k] = w.diagnostic;
  }
  std::vector<int> dgroup, drank, drow;
  for (std::size_t g = 0; g < t.diag.size(); ++g)
    for (std::size_t k = 0; k < t.diag[g].size(); ++k) {
      dgroup.push_back(static_cast<int>(g) + 1);
      drank.push_back(static_cast<int>(k) + 1);
      drow.push_back(t.diag[g][k] + 1);
    }
  std::vector<std::string> codes;
  for (const dt::syn::group &g : t.groups) codes.push_back(dt::syn::code_text(g.code));
  return Rcpp::List::create(
      Rcpp::Named("species") = spe, Rcpp::Named("group") = utf8(group),
      Rcpp::Named("size") = size, Rcpp::Named("occurrences") = occ,
      Rcpp::Named("frequency") = freq, Rcpp::Named("phi") = phi, Rcpp::Named("p") = p,
      Rcpp::Named("mean") = mean, Rcpp::Named("diagnostic") = diag,
      Rcpp::Named("groups") = utf8(codes),
      Rcpp::Named("diag_group") = Rcpp::wrap(dgroup), Rcpp::Named("diag_rank") = Rcpp::wrap(drank),
      Rcpp::Named("diag_row") = Rcpp::wrap(drow));
}

// The limits and defaults of the dialogue's questions, for the R code's
// checks of the arguments.
Rcpp::List questions() {
  namespace q = dt::questions;
  const auto limits = [](const q::question &x) {
    return Rcpp::IntegerVector::create(Rcpp::Named("lo") = x.lo, Rcpp::Named("hi") = x.hi,
                                       Rcpp::Named("def") = x.def);
  };
  std::vector<double> cuts(q::default_cuts.begin(), q::default_cuts.end());
  return Rcpp::List::create(
      Rcpp::Named("cut_levels") = limits(q::cut_levels),
      Rcpp::Named("default_cuts") = Rcpp::wrap(cuts),
      Rcpp::Named("cut_range") = Rcpp::CharacterVector::create(std::string(q::cut_lo_text),
                                                                 std::string(q::cut_hi_text)),
      Rcpp::Named("min_group") = limits(q::min_group),
      Rcpp::Named("max_indicators") = limits(q::max_indicators),
      Rcpp::Named("max_table") = limits(q::max_table),
      Rcpp::Named("max_level") = limits(q::max_level),
      Rcpp::Named("level_weights") = limits(q::level_weights),
      Rcpp::Named("indicator_potentials") = limits(q::indicator_potentials),
      Rcpp::Named("groups") = Rcpp::IntegerVector::create(Rcpp::Named("lo") = dt::groups_lo,
                                                          Rcpp::Named("hi") = dt::groups_hi,
                                                          Rcpp::Named("max_level") =
                                                              dt::groups_max_level),
      // In the order of dt::options::measure.
      Rcpp::Named("heterogeneity") =
          Rcpp::CharacterVector::create("inertia", "whittaker", "eigenvalue"),
      Rcpp::Named("synoptic_level") =
          Rcpp::IntegerVector::create(Rcpp::Named("lo") = dt::syn::level_lo,
                                      Rcpp::Named("hi") = dt::syn::level_hi),
      Rcpp::Named("diagnostic_phi") = Rcpp::NumericVector::create(
          Rcpp::Named("lo") = dt::syn::phi_lo, Rcpp::Named("hi") = dt::syn::phi_hi,
          Rcpp::Named("def") = dt::syn::phi_default),
      Rcpp::Named("diagnostic_p") = Rcpp::NumericVector::create(
          Rcpp::Named("lo") = dt::syn::p_lo, Rcpp::Named("hi") = dt::syn::p_hi,
          Rcpp::Named("def") = dt::syn::p_default));
}

// R keeps every entry point as a function of no arguments.
template <class F> DL_FUNC entry(F *f) { return reinterpret_cast<DL_FUNC>(reinterpret_cast<void *>(f)); }

}  // namespace

extern "C" {

std::FILE *dichotab_r_stream(int fd) {
  static std::FILE *const out = fopencookie(reinterpret_cast<void *>(std::intptr_t{1}), "w",
                                            {nullptr, write_console, nullptr, nullptr});
  static std::FILE *const err = fopencookie(reinterpret_cast<void *>(std::intptr_t{2}), "w",
                                            {nullptr, write_console, nullptr, nullptr});
  std::FILE *f = fd == 1 ? out : err;
  if (f) std::setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

// .Call(C_dichotab_run, csv, input_name, title, answers): the table as
// write.csv wrote it, the name condense's default title gives it, the title
// (NULL for the default), and the dialogue's answers as the R code has checked
// them (a list by the names of the arguments; item numbers as integers; large
// a single TRUE or FALSE, FALSE when left out).
SEXP dichotab_run(SEXP csv, SEXP input_name, SEXP title, SEXP answers) {
  BEGIN_RCPP
  return run(csv, input_name, title, answers);
  END_RCPP
}

// .Call(C_dichotab_synoptic, data, sample_order, table_species, level, phi, p):
// the synoptic table of a kept run, the arguments as the R code has checked
// them.
SEXP dichotab_synoptic(SEXP data, SEXP sample_order, SEXP table_species, SEXP level, SEXP phi,
                       SEXP p) {
  BEGIN_RCPP
  return synoptic(data, sample_order, table_species, level, phi, p);
  END_RCPP
}

// .Call(C_dichotab_questions): the limits of the answers.
SEXP dichotab_questions() {
  BEGIN_RCPP
  return questions();
  END_RCPP
}

static const R_CallMethodDef calls[] = {
    {"dichotab_run", entry(&dichotab_run), 4},
    {"dichotab_questions", entry(&dichotab_questions), 0},
    {"dichotab_synoptic", entry(&dichotab_synoptic), 6},
    {nullptr, nullptr, 0},
};

void R_init_dichotab(DllInfo *dll) {
  R_registerRoutines(dll, nullptr, calls, nullptr, nullptr);
  R_useDynamicSymbols(dll, FALSE);
  R_forceSymbols(dll, TRUE);
}

}  // extern "C"
