#include "dichotab/export/export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "dichotab/base/run_state.h"
#include "dichotab/export/export_store.h"
#include "dichotab/result_text.h"

namespace dt::exp {

namespace {

constexpr int export_unit = 20;   // one export file at a time

constexpr const char *files[] = {"samples.csv", "species.csv",  "divisions.csv",
                                 "indicators.csv", "table.csv", "samples.nwk",
                                 "species.nwk", "classification.svg", "table.svg",
                                 "synoptic.csv", "diagnostic.csv"};

std::string refuse(const std::string &what, const std::string &why) {
  return "dichotab: " + what + ": " + why;
}

// One line on standard error (unit 0, which a run in memory may hold).
void say(const std::string &line) { fio::out(0, "(A)") << line; }

// Creates dir and its missing parents. On a failure the directories it
// made are removed again, so that a refusal leaves nothing behind.
int make_dirs(const std::string &dir) {
  std::vector<std::string> made;
  for (std::size_t p = 1; p <= dir.size(); ++p) {
    if (p < dir.size() && dir[p] != '/') continue;
    const std::string part = dir.substr(0, p);
    if (part.back() == '/') continue;
    if (const int e = fio::make_dir(part.c_str()); e == 0) {   // told to the run's hooks
      made.push_back(part);
    } else if (e != EEXIST) {
      for (auto k = made.rbegin(); k != made.rend(); ++k) ::rmdir(k->c_str());
      return e;
    }
  }
  return 0;
}

// ---- Newick ------------------------------------------------------------------

// A label as Newick needs it: quoted (quotes doubled) when it holds a blank,
// an underscore or a character of the notation.
std::string nwk_label(const std::string &s) {
  bool q = s.empty();
  for (unsigned char c : s)
    if (c <= ' ' || std::strchr("()[]':;,_", c) != nullptr) q = true;
  if (!q) return s;
  std::string o = "'";
  for (char c : s) {
    if (c == '\'') o += '\'';
    o += c;
  }
  return o + "'";
}

// The tree of the codes: every group holding items, and every ancestor of
// one, is a node labelled with its code; the items are the leaves of their
// final groups, in item order. Codes stay below 2^(maxlev + 1).
struct tree_builder {
  std::vector<char> node_;     // code -> a node of the tree
  std::vector<int> first_, next_;   // code -> first leaf; leaf -> next leaf of its group
  const std::vector<std::string> &label;
  std::string out;

  void node(std::int32_t g) {
    out += '(';
    bool first = true;
    auto sep = [&] {
      if (!first) out += ',';
      first = false;
    };
    for (std::int32_t c : {2 * g, 2 * g + 1})
      if (c < static_cast<std::int32_t>(node_.size()) && node_[c] != 0) {
        sep();
        node(c);
      }
    for (int k = first_[g]; k >= 0; k = next_[k]) {
      sep();
      out += nwk_label(label[k]);
    }
    out += ')';
    out += nwk_label(code_text(g));
  }
};

std::string newick(const std::vector<std::int32_t> &code, const std::vector<std::string> &label,
                   int maxlev) {
  const std::size_t size = std::size_t{1} << (maxlev + 2);
  tree_builder t{std::vector<char>(size, 0), std::vector<int>(size, -1),
                 std::vector<int>(code.size(), -1), label, {}};
  for (std::size_t k = code.size(); k-- > 0;) {
    t.next_[k] = t.first_[code[k]];
    t.first_[code[k]] = static_cast<int>(k);
    for (std::int32_t g = code[k]; g >= 1 && t.node_[g] == 0; g /= 2) t.node_[g] = 1;
  }
  // Nothing classified: a tree of the whole set alone.
  if (t.node_[1] == 0) return "*;";
  t.node(1);
  return t.out + ";";
}

// ---- The files -----------------------------------------------------------------

std::string num(long v) { return std::to_string(v); }

// number,name,group,order[,tabulated] of every item of the data file.
void write_items(const char *name, const char *head, const std::vector<result_item> &items,
                 bool species) {
  file f(name);
  f.line(head);
  std::string l;
  for (const result_item &v : items) {
    l = num(v.number);
    l += ',';
    l += csv(v.name());
    l += ',';
    l += code_text(v.group);
    l += ',';
    if (v.order != 0) l += num(v.order);
    if (species) l += v.tabulated ? ",1" : ",0";
    f.line(l);
  }
}

void write_divisions(const result &r) {
  file f("divisions.csv");
  f.line("pass,division,group,size,eigenvalue,iterations,threshold,negative,positive,step,"
         "heterogeneity");
  std::string l;
  auto field = [&l](std::string_view v) {
    l += v;
    l += ',';
  };
  for (const result_division &d : r.divisions) {
    l.clear();
    field(d.pass == 1 ? "samples" : "species");
    field(num(d.group));
    field(code_text(d.group));
    field(num(d.size));
    if (d.made) {
      field(d.eig_text());
      field(num(d.iter));
      field(d.has_threshold ? edited("(I4)", d.threshold) : std::string());
      field(num(d.neg));
      field(num(d.pos));
    } else {
      l += ",,,,,";
    }
    // The step and the heterogeneity of a --groups run's sample division.
    if (d.step != 0) {
      char h[32];
      std::snprintf(h, sizeof h, "%.6g", d.heterogeneity);
      l += num(d.step) + "," + h;
    } else {
      l += ',';
    }
    f.line(l);
  }
}

void write_indicators(const result &r) {
  file f("indicators.csv");
  f.line("division,species,name,level,value");
  for (const result_division &d : r.divisions)
    for (const result_indicator &v : d.indicators)
      // The listing's digits under I4; a value past its width (a species
      // repeated in its samples can raise the side frequencies above 1),
      // which the listing shows as asterisks, in full.
      f.line(num(d.group) + "," + num(v.species) + "," + csv(v.name()) + "," + num(v.level) + "," +
             num(v.value));
}

void write_table(const result &r) {
  // Column names: the sample names, repeats made unique with ".2", ".3", ...
  // avoiding every name taken by a sample or by the first three columns.
  std::unordered_set<std::string> taken = {"number", "name", "group"};
  taken.reserve(2 * static_cast<std::size_t>(r.nsam) + 3);
  std::vector<std::string> names;   // the column names before repeats are told apart
  names.reserve(r.sample_order.size());
  for (int k : r.sample_order) taken.insert(names.emplace_back(r.sample_item(k).name()));
  std::unordered_set<std::string> used = {"number", "name", "group"};
  used.reserve(2 * static_cast<std::size_t>(r.nsam) + 3);
  std::string head = "number,name,group";
  for (const std::string &nm : names) {
    std::string u = nm;
    if (used.count(u) != 0)
      for (int c = 2;; ++c) {
        u = nm + "." + num(c);
        if (used.count(u) == 0 && taken.count(u) == 0) break;
      }
    head += ',';
    head += csv(u);
    used.insert(std::move(u));
  }
  file f("table.csv");
  f.line(head);
  std::string l;
  std::vector<std::int32_t> row(static_cast<std::size_t>(r.nsam), 0);
  for (std::size_t q = 0; q < r.table_species.size(); ++q) {
    const result_item &sp = r.species_item(r.table_species[q]);
    l = num(sp.number) + "," + csv(sp.name()) + "," + code_text(sp.group);
    std::fill(row.begin(), row.end(), 0);
    for (int c = r.row_start[q]; c < r.row_start[q + 1]; ++c)
      row[static_cast<std::size_t>(r.cells[c].column) - 1] = r.cells[c].level;
    // Levels past 9 (a species repeated in a sample's couplets) are written
    // in full; the listing shows them as '*'.
    for (std::int32_t v : row) {
      l += ',';
      if (v <= 9)
        l += static_cast<char>('0' + v);
      else
        l += num(v);
    }
    f.line(l);
  }
}

void write_trees(const result &r) {
  const auto tree = [&r](const char *name, const std::vector<int> &run,
                         const std::vector<result_item> &items) {
    std::vector<std::int32_t> code;
    std::vector<std::string> label;
    for (int k : run) {
      const result_item &v = items[static_cast<std::size_t>(k) - 1];
      if (v.group == 0) continue;
      code.push_back(v.group);
      label.push_back(num(k) + " " + v.name());
    }
    file f(name);
    f.line(newick(code, label, r.maxlev));
  };
  tree("samples.nwk", r.sample_run, r.samples);
  tree("species.nwk", r.species_run, r.species);
}

// synoptic.csv and diagnostic.csv.
void write_synoptic(const result &r, const syn::settings &set) {
  const syn::table t = syn::synoptic(r, set);
  {
    file f("synoptic.csv");   // row by row: a deep classification's table is large
    f.line(syn::synoptic_head);
    for (const syn::row &w : t.rows) f.line(syn::synoptic_line(t, w));
  }
  file f("diagnostic.csv");
  for (const std::string &l : syn::diagnostic_lines(t)) f.line(l);
}

}  // namespace

store &st() { return this_run().exp; }

namespace {

// The directory part of a file name, "." when it has none.
std::string dir_part(const std::string &name) {
  const std::size_t k = name.find_last_of('/');
  if (k == std::string::npos) return ".";
  return k == 0 ? "/" : name.substr(0, k);
}

// Whether name is an export file: one of their names, in the directory
// whose identity is dir_id.
bool is_export_file(const std::string &name, const struct stat &dir_id) {
  const std::string base = name.substr(name.find_last_of('/') + 1);
  if (std::none_of(std::begin(files), std::end(files), [&](const char *n) { return base == n; }))
    return false;
  struct stat sb {};
  return ::stat(dir_part(name).c_str(), &sb) == 0 && sb.st_dev == dir_id.st_dev &&
         sb.st_ino == dir_id.st_ino;
}

}  // namespace

std::string prepare(const std::string &dir, const std::vector<std::string> &made,
                    const syn::settings &syn) {
  store &s = st();
  s.synoptic_level = syn.level;
  s.diagnostic_phi = syn.phi_min;
  s.diagnostic_p = syn.p_max;
  if (dir.empty()) return refuse("--export", "no directory named");
  if (int e = make_dirs(dir); e != 0) return refuse(dir, std::strerror(e));
  struct stat sb {};
  if (::stat(dir.c_str(), &sb) != 0) return refuse(dir, std::strerror(errno));
  if (!S_ISDIR(sb.st_mode)) return refuse(dir, std::strerror(ENOTDIR));
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return refuse(dir, std::strerror(errno));
  for (const std::string &m : made)
    if (!m.empty() && is_export_file(m, sb)) return refuse(m, "one of the export files");
  s.dir = dir;
  for (const char *n : files) {
    const std::string p = path_of(n);
    if (::lstat(p.c_str(), &sb) == 0) return refuse(p, "export file already exists");
  }
  s.on = true;
  return {};
}

void write_all(const result &r) {
  store &s = st();
  if (!s.on) return;
  // A file made during the run (the listing or the ordering file named into
  // the directory): the export ends the run through the format engine's
  // report before it writes anything, so that no partial export is left.
  for (const char *n : files) {
    struct stat sb {};
    if (::lstat(path_of(n).c_str(), &sb) == 0) {
      say("dichotab: " + path_of(n) + ": export file already exists");
      fio::open(export_unit, path_of(n), fio::status_kw::new_, false, false);
    }
  }
  write_items("samples.csv", "number,name,group,order", r.samples, false);
  write_items("species.csv", "number,name,group,order,tabulated", r.species, true);
  write_divisions(r);
  write_indicators(r);
  write_table(r);
  write_trees(r);
  write_svg_tree(r);
  if (!r.table_species.empty()) write_svg_table(r);
  write_synoptic(r, {s.synoptic_level, s.diagnostic_phi, s.diagnostic_p});
  s.written = true;
}

void note_unwritten() {
  const store &s = st();
  if (!s.on || s.written) return;
  say("dichotab: " + s.dir + ": no export files written: the run ended before the two-way table");
}

// ---- Text helpers --------------------------------------------------------------

std::string show_name(const word &w1, const word &w2) {
  const std::array<char, 8> n = word_pair(w1, w2);
  return display_form({n.data(), n.size()});
}
std::string show_text(std::string_view raw) { return display_form(raw); }

int depth(std::int32_t g) {
  int n = 0;
  for (std::int32_t v = g; v > 1; v /= 2) ++n;
  return n;
}

std::string code_text(std::int32_t g) {
  if (g <= 0) return {};
  std::string o(static_cast<std::size_t>(depth(g)) + 1, '*');
  for (std::int32_t v = g, i = depth(g); i >= 1; v /= 2, --i) o[i] = v % 2 == 1 ? '1' : '0';
  return o;
}

std::string edited(std::string_view fmt, float v) { return edited_text(fmt, v); }
std::string edited(std::string_view fmt, std::int32_t v) { return edited_text(fmt, v); }

std::string csv(std::string_view s) {
  bool q = !s.empty() && (s.front() == ' ' || s.back() == ' ');
  for (char c : s)
    if (c == ',' || c == '"' || c == '\n' || c == '\r') q = true;
  if (!q) return std::string(s);
  std::string o = "\"";
  for (char c : s) {
    if (c == '"') o += '"';
    o += c;
  }
  return o + "\"";
}

void xml(std::string &out, std::string_view s) {
  for (char c : s) switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
}

std::string path_of(std::string_view name) {
  const std::string &d = st().dir;
  return d.back() == '/' ? d + std::string(name) : d + "/" + std::string(name);
}

file::file(std::string_view name) : unit_(export_unit) {
  fio::open(unit_, path_of(name), fio::status_kw::new_, false, false);
}
file::~file() { fio::close(unit_); }
void file::line(std::string_view s) { fio::out(unit_, "(A)") << s; }

}  // namespace dt::exp
