// The extension module dichotab._core: one classification of a table held in
// memory, the same run as the programs give it. The table is written as a
// CSV text the way R's write.csv writes it, condensed in memory with
// condense's defaults, and classified in memory with the options given; the
// run hands back plain values, which the Python package turns into data
// frames. Nothing here ends the process, starts a program or writes a file.
//
// All that depends on the libraries' interfaces is in this file.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "condense/condense.h"
#include "dichotab/dichotab.h"
#include "dichotab/export/synoptic.h"

namespace py = pybind11;

namespace {

// The name the table has in condense's messages and default title.
constexpr const char *input_name = "table";

// ---- The table as write.csv writes it ---------------------------------------

// A name as a quoted field, quotes doubled.
void put_quoted(std::string &o, std::string_view s) {
  o += '"';
  for (char c : s) {
    if (c == '"') o += '"';
    o += c;
  }
  o += '"';
}

// x with at most 15 significant digits, as few as show it to 15, in fixed
// notation unless the scientific one is narrower (R's choice with its
// defaults: digits 15, scipen 0).
void put_number(std::string &o, double x) {
  if (x == 0.0) {
    o += '0';
    return;
  }
  char e[40];
  std::snprintf(e, sizeof e, "%.14e", x);   // d.dddddddddddddde[+-]XX
  const char *m = e + (x < 0 ? 1 : 0);
  const char *ep = std::strchr(m, 'e');
  const int ex = std::atoi(ep + 1);
  int nsig = 15;
  while (nsig > 1 && m[nsig] == '0') --nsig;   // m[0] digit, m[1] '.', m[k] the k-th decimal
  const int neg = x < 0 ? 1 : 0;
  const int rgt = nsig - 1 - ex > 0 ? nsig - 1 - ex : 0;
  const int left = ex >= 0 ? ex + 1 : 1;
  const int fixed_w = neg + left + (rgt > 0 ? rgt + 1 : 0);
  const int sci_w = neg + (nsig > 1 ? nsig + 1 : 1) + (std::abs(ex) >= 100 ? 5 : 4);
  char b[400];
  if (fixed_w <= sci_w)
    std::snprintf(b, sizeof b, "%.*f", rgt, x);
  else
    std::snprintf(b, sizeof b, "%.*e", nsig - 1, x);
  o += b;
}

// The CSV text of a table of nr rows and nc columns (row-major values);
// stop, when given, is asked every 64 rows and ends the text there when it
// says so.
std::string csv_text(const double *v, std::size_t nr, std::size_t nc, const std::vector<std::string> &rows,
                     const std::vector<std::string> &cols, const std::function<bool()> &stop = {}) {
  std::string o;
  o.reserve(16 * (nr + 1) * (nc + 1));
  o += "\"\"";
  for (const std::string &c : cols) {
    o += ',';
    put_quoted(o, c);
  }
  o += '\n';
  for (std::size_t i = 0; i < nr; ++i) {
    if (stop && i % 64 == 0 && stop()) break;
    put_quoted(o, rows[i]);
    for (std::size_t j = 0; j < nc; ++j) {
      o += ',';
      put_number(o, v[i * nc + j]);
    }
    o += '\n';
  }
  return o;
}

// ---- Cancelling ---------------------------------------------------------------

// The runs' cancel hooks. On the thread that gets Python's signals, the
// hook takes the interpreter now and then to let a Ctrl-C be handled; the
// exception it raises stays pending on this thread and is raised when the
// run has returned.
struct canceller {
  bool signals = false;                 // the main thread: Python's handlers run here
  std::atomic<bool> cancelled{false};
  std::chrono::steady_clock::time_point last{};

  bool operator()() {
    if (cancelled) return true;
    if (!signals) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::milliseconds(20)) return false;
    last = now;
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) cancelled = true;
    return cancelled;
  }
};

// ---- The classification as plain values ---------------------------------------

std::string code_text(std::int32_t g) {
  if (g <= 0) return {};
  int depth = 0;
  for (std::int32_t v = g; v > 1; v /= 2) ++depth;
  std::string o(static_cast<std::size_t>(depth) + 1, '*');
  for (std::int32_t v = g, i = depth; i >= 1; v /= 2, --i) o[static_cast<std::size_t>(i)] = v % 2 == 1 ? '1' : '0';
  return o;
}

// A name of the data file without its trailing blanks: the name the run
// used, as condense wrote it.
std::string trimmed(const dt::name8 &n) {
  std::string s(n.data(), n.size());
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

py::dict items(const std::vector<dt::result_item> &v, bool species) {
  std::vector<int> number, order;
  std::vector<std::string> name8, group;
  std::vector<bool> tab;
  for (const dt::result_item &it : v) {
    number.push_back(it.number);
    name8.push_back(trimmed(it.name8));
    group.push_back(code_text(it.group));
    order.push_back(it.order);
    tab.push_back(it.tabulated);
  }
  py::dict d;
  d["number"] = number;
  d["name8"] = name8;
  d["group"] = group;
  d["order"] = order;
  if (species) d["tabulated"] = tab;
  return d;
}

py::dict divisions(const std::vector<dt::result_division> &v) {
  py::list divs, inds;
  for (const dt::result_division &d : v) {
    py::dict x;
    x["pass"] = d.pass == 1 ? "samples" : "species";
    x["division"] = d.group;
    x["group"] = code_text(d.group);
    x["size"] = d.size;
    x["made"] = d.made;
    x["eigenvalue"] = d.made ? d.eig_text() : std::string();
    x["iterations"] = d.iter;
    x["threshold"] = d.has_threshold ? py::object(py::int_(d.threshold)) : py::object(py::none());
    x["negative"] = d.neg;
    x["positive"] = d.pos;
    // The order and heterogeneity of a division of a --groups run; none in a classic run.
    x["step"] = d.step > 0 ? py::object(py::int_(d.step)) : py::object(py::none());
    x["heterogeneity"] = d.step > 0 ? py::object(py::float_(d.heterogeneity)) : py::object(py::none());
    divs.append(x);
    for (const dt::result_indicator &i : d.indicators)
      inds.append(py::make_tuple(x["pass"], d.group, i.species, i.level, i.value));
  }
  py::dict d;
  d["divisions"] = divs;
  d["indicators"] = inds;
  return d;
}

// The two-way table as a dense array: rows the tabulated species in table
// order, columns the samples in the final order.
py::array_t<std::int32_t> table_cells(const dt::result &r) {
  const std::size_t nrow = r.table_species.size(), ncol = r.sample_order.size();
  py::array_t<std::int32_t> a({nrow, ncol});
  auto m = a.mutable_unchecked<2>();
  for (std::size_t q = 0; q < nrow; ++q) {
    for (std::size_t p = 0; p < ncol; ++p) m(q, p) = 0;
    const std::size_t b = static_cast<std::size_t>(r.row_start[q]), e = static_cast<std::size_t>(r.row_start[q + 1]);
    for (std::size_t c = b; c < e; ++c) m(q, static_cast<std::size_t>(r.cells[c].column) - 1) = r.cells[c].level;
  }
  return a;
}

// What the synoptic table needs of the run, kept by the Classification:
// each data file sample's final code (0: not classified) and the couplets
// the run read, as arrays.
py::dict synoptic_data(const dt::result &r) {
  const std::size_t nc = r.couplets.size();
  py::array_t<std::int32_t> code(static_cast<py::ssize_t>(r.samples.size())),
      sample(static_cast<py::ssize_t>(nc)), species(static_cast<py::ssize_t>(nc));
  py::array_t<float> abundance(static_cast<py::ssize_t>(nc));
  auto c = code.mutable_unchecked<1>();
  for (std::size_t k = 0; k < r.samples.size(); ++k)
    c(static_cast<py::ssize_t>(k)) = r.samples[k].run != 0 ? r.samples[k].group : 0;
  auto sa = sample.mutable_unchecked<1>();
  auto sp = species.mutable_unchecked<1>();
  auto ab = abundance.mutable_unchecked<1>();
  for (std::size_t k = 0; k < nc; ++k) {
    const auto i = static_cast<py::ssize_t>(k);
    sa(i) = r.couplets[k].sample;
    sp(i) = r.couplets[k].species;
    ab(i) = r.couplets[k].abundance;
  }
  py::dict d;
  d["code"] = code;
  d["sample"] = sample;
  d["species"] = species;
  d["abundance"] = abundance;
  d["nspe"] = static_cast<int>(r.species.size());
  d["complete"] = r.complete;
  return d;
}

template <class T> using carray = py::array_t<T, py::array::c_style | py::array::forcecast>;

// The synoptic table of a kept run (the arrays synoptic_data made, the
// sample order and the two-way table's species) at a level (0: the final
// groups) with the diagnostic thresholds, the arguments as the Python code
// has checked them: the rows and each group's diagnostic rows, as lists.
py::dict synoptic(carray<std::int32_t> code, carray<std::int32_t> sample, carray<std::int32_t> species,
                  carray<float> abundance, int nspe, bool complete, std::vector<int> sample_order,
                  std::vector<int> table_species, int level, double phi_min, double p_max) {
  if (code.ndim() != 1 || sample.ndim() != 1 || species.ndim() != 1 || abundance.ndim() != 1 ||
      sample.shape(0) != species.shape(0) || sample.shape(0) != abundance.shape(0) || nspe < 0)
    throw std::invalid_argument("the kept couplets do not match");
  dt::syn::table t;
  {
    dt::result r;
    r.complete = complete;
    const auto c = code.unchecked<1>();
    r.samples.resize(static_cast<std::size_t>(code.shape(0)));
    for (std::size_t k = 0; k < r.samples.size(); ++k) {
      const std::int32_t g = c(static_cast<py::ssize_t>(k));
      r.samples[k].number = static_cast<int>(k) + 1;
      r.samples[k].run = g != 0 ? 1 : 0;
      r.samples[k].group = g;
    }
    r.species.resize(static_cast<std::size_t>(nspe));
    const auto sa = sample.unchecked<1>();
    const auto sp = species.unchecked<1>();
    const auto ab = abundance.unchecked<1>();
    r.couplets.reserve(static_cast<std::size_t>(sample.shape(0)));
    for (py::ssize_t k = 0; k < sample.shape(0); ++k) r.couplets.push_back({sa(k), sp(k), ab(k)});
    r.sample_order = std::move(sample_order);
    r.table_species = std::move(table_species);
    dt::syn::settings s;
    s.level = level;
    s.phi_min = phi_min;
    s.p_max = p_max;
    py::gil_scoped_release nogil;
    t = dt::syn::synoptic(r, s);
  }
  std::vector<int> spe, size, occ;
  std::vector<double> freq, p, mean;
  std::vector<std::string> group;
  std::vector<bool> has_phi, has_mean, diag;
  std::vector<double> phi;
  for (const dt::syn::row &w : t.rows) {
    const dt::syn::group &g = t.groups[static_cast<std::size_t>(w.g)];
    spe.push_back(w.species);
    group.push_back(dt::syn::code_text(g.code));
    size.push_back(g.size);
    occ.push_back(w.occurrences);
    freq.push_back(w.frequency);
    has_phi.push_back(w.has_phi);
    phi.push_back(w.phi);
    p.push_back(w.p);
    has_mean.push_back(w.occurrences > 0);
    mean.push_back(w.mean);
    diag.push_back(w.diagnostic);
  }
  std::vector<std::string> dgroup;
  std::vector<int> drank, drow;
  for (std::size_t g = 0; g < t.diag.size(); ++g)
    for (std::size_t k = 0; k < t.diag[g].size(); ++k) {
      dgroup.push_back(dt::syn::code_text(t.groups[g].code));
      drank.push_back(static_cast<int>(k) + 1);
      drow.push_back(t.diag[g][k]);
    }
  py::dict d;
  d["species"] = spe;
  d["group"] = group;
  d["size"] = size;
  d["occurrences"] = occ;
  d["frequency"] = freq;
  d["has_phi"] = has_phi;
  d["phi"] = phi;
  d["p"] = p;
  d["has_mean"] = has_mean;
  d["mean"] = mean;
  d["diagnostic"] = diag;
  d["diag_group"] = dgroup;
  d["diag_rank"] = drank;
  d["diag_row"] = drow;
  return d;
}

py::dict outcome_dict(const dt::outcome &out) {
  py::dict d;
  d["status"] = out.status;
  d["fatal"] = out.fatal;
  d["report"] = out.report;
  d["refusal"] = out.refusal;
  d["stop"] = out.stop;
  d["warnings"] = out.warnings;
  d["listing"] = out.listing;
  const dt::result &r = out.data;
  d["title"] = r.title;
  d["complete"] = r.complete;
  d["samples"] = items(r.samples, false);
  d["species"] = items(r.species, true);
  d["sample_order"] = r.sample_order;
  d["species_order"] = r.species_order;
  d.attr("update")(divisions(r.divisions));
  d["table_species"] = r.table_species;
  const bool has_table = r.row_start.size() == r.table_species.size() + 1;
  d["table"] = has_table ? py::object(table_cells(r)) : py::object(py::none());
  d["synoptic"] = synoptic_data(r);
  return d;
}

// A decimal text as the nearest single-precision value, whatever the locale.
float to_float(const std::string &s) {
  float v = 0.0f;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// ---- One run ------------------------------------------------------------------

// The options as Python gives them; an option not set is the dialogue's
// empty answer (Return), as a command line without the option gives it.
struct request {
  std::optional<std::vector<std::string>> cut_levels;   // as typed: the shortest text of each value
  std::optional<std::vector<int>> level_weights, indicator_potentials;
  std::optional<int> min_group, max_indicators, max_table, max_level;
  int groups = 0;                      // 0: level by level
  std::optional<int> heterogeneity;    // the measure's index in HETEROGENEITY
  std::optional<std::vector<std::int64_t>> omit_samples, omit_species, no_indicators;
  std::optional<std::string> title;
  bool large = false;                  // no classic size limits: the data text is read twice
};

// The table (a C-contiguous array of doubles), its names, the options.
// Returns a dict: "stage" says which run ended how ("condense" or
// "dichotab"), with that run's texts.
py::dict classify(py::array_t<double, py::array::c_style | py::array::forcecast> values,
                  std::vector<std::string> rows, std::vector<std::string> cols, const request &rq,
                  bool signals) {
  if (values.ndim() != 2 || static_cast<std::size_t>(values.shape(0)) != rows.size() ||
      static_cast<std::size_t>(values.shape(1)) != cols.size())
    throw std::invalid_argument("the values and their names do not match");
  canceller cancel;
  cancel.signals = signals;
  condense::result cr;
  dt::outcome out;
  bool condensed = false;
  {
    py::gil_scoped_release nogil;
    const std::string text =
        csv_text(values.data(), rows.size(), cols.size(), rows, cols, [&cancel] { return cancel(); });
    condense::options co;
    co.text = std::string_view(text);
    co.input = input_name;
    co.output = "table.dat";
    co.files = condense::to::memory;
    co.messages = condense::console::memory;
    co.title = rq.title;
    co.cancel = [&cancel] { return cancel(); };
    cr = condense::run(co);
    condensed = cr.end == condense::ending::written;
    if (condensed && !cancel()) {
      dt::options o;
      o.data_text = std::move(cr.data);
      o.data_is_text = true;
      o.listing = dt::sink::text();
      o.ordering = dt::sink::none();
      o.console = dt::sink::none();
      o.quiet = false;   // a stop's message to the console, which goes nowhere: the outcome holds it
      o.omit_species = rq.omit_species;
      o.omit_samples = rq.omit_samples;
      if (rq.cut_levels) {
        // Each level read from its text, rounded to single precision once, as
        // the dialogue reads a typed level.
        o.cut_levels.emplace();
        for (const std::string &c : *rq.cut_levels) o.cut_levels->push_back(to_float(c));
      }
      o.min_group = rq.min_group;
      o.max_indicators = rq.max_indicators;
      o.max_table = rq.max_table;
      o.max_level = rq.max_level;
      o.level_weights = rq.level_weights;
      o.indicator_potentials = rq.indicator_potentials;
      o.no_indicators = rq.no_indicators;
      o.groups = rq.groups;
      if (rq.heterogeneity) o.heterogeneity = static_cast<dt::options::measure>(*rq.heterogeneity);
      o.large = rq.large;
      o.cancel = [&cancel] { return cancel(); };
      out = dt::run(o);
    }
  }
  if (cancel.cancelled && PyErr_Occurred()) throw py::error_already_set();
  py::dict d;
  d["interrupted"] = static_cast<bool>(cancel.cancelled) || cr.end == condense::ending::interrupted ||
                     (condensed && out.status == dt::st_interrupted);
  d["key"] = cr.key;
  if (!condensed) {
    d["stage"] = "condense";
    d["status"] = cr.status;
    d["messages"] = cr.err;
    d["report"] = cr.report;
    return d;
  }
  d["stage"] = "dichotab";
  d.attr("update")(outcome_dict(out));
  return d;
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "The classification run of the dichotab package (use dichotab.classify).";
  py::class_<request>(m, "Request")
      .def(py::init<>())
      .def_readwrite("cut_levels", &request::cut_levels)
      .def_readwrite("level_weights", &request::level_weights)
      .def_readwrite("indicator_potentials", &request::indicator_potentials)
      .def_readwrite("min_group", &request::min_group)
      .def_readwrite("max_indicators", &request::max_indicators)
      .def_readwrite("max_table", &request::max_table)
      .def_readwrite("max_level", &request::max_level)
      .def_readwrite("omit_samples", &request::omit_samples)
      .def_readwrite("omit_species", &request::omit_species)
      .def_readwrite("no_indicators", &request::no_indicators)
      .def_readwrite("title", &request::title)
      .def_readwrite("groups", &request::groups)
      .def_readwrite("heterogeneity", &request::heterogeneity)
      .def_readwrite("large", &request::large);
  m.def("synoptic", &synoptic, py::arg("code"), py::arg("sample"), py::arg("species"),
        py::arg("abundance"), py::arg("nspe"), py::arg("complete"), py::arg("sample_order"),
        py::arg("table_species"), py::arg("level"), py::arg("phi_min"), py::arg("p_max"));
  // The limits of the synoptic table's settings.
  m.attr("SYNOPTIC_LEVEL") = py::make_tuple(dt::syn::level_lo, dt::syn::level_hi);
  m.attr("DIAGNOSTIC_PHI") = py::make_tuple(dt::syn::phi_lo, dt::syn::phi_hi, dt::syn::phi_default);
  m.attr("DIAGNOSTIC_P") = py::make_tuple(dt::syn::p_lo, dt::syn::p_hi, dt::syn::p_default);
  // The limits of groups and the maximum level it takes by default; the
  // measures of heterogeneity in the order of dt::options::measure.
  m.attr("GROUPS") = py::make_tuple(dt::groups_lo, dt::groups_hi, dt::groups_max_level);
  m.attr("HETEROGENEITY") = py::make_tuple("inertia", "whittaker", "eigenvalue");
  m.def("classify", &classify, py::arg("values"), py::arg("rows"), py::arg("cols"), py::arg("request"),
        py::arg("signals"));
  m.def("csv_text",
        [](py::array_t<double, py::array::c_style | py::array::forcecast> values, std::vector<std::string> rows,
           std::vector<std::string> cols) {
          if (values.ndim() != 2 || static_cast<std::size_t>(values.shape(0)) != rows.size() ||
              static_cast<std::size_t>(values.shape(1)) != cols.size())
            throw std::invalid_argument("the values and their names do not match");
          return py::bytes(csv_text(values.data(), rows.size(), cols.size(), rows, cols));
        },
        "The table's text as write.csv writes it (for tests and for running the programs).");
}
