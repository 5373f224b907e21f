#include "dichotab/output/export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "common/cleanup.h"
#include "dichotab/driver/run_state.h"
#include "dichotab/output/export_store.h"

namespace dt::exp {

namespace {

constexpr int export_unit = 20;   // one export file at a time

constexpr const char *files[] = {"samples.csv", "species.csv",  "divisions.csv",
                                 "indicators.csv", "table.csv", "samples.nwk",
                                 "species.nwk", "classification.svg", "table.svg"};

int refuse(const std::string &what, const std::string &why) {
  std::fprintf(stderr, "dichotab: %s: %s\n", what.c_str(), why.c_str());
  return 2;
}

// Creates dir and its missing parents. On a failure the directories it
// made are removed again, so that a refusal leaves nothing behind.
int make_dirs(const std::string &dir) {
  std::vector<std::string> made;
  for (std::size_t p = 1; p <= dir.size(); ++p) {
    if (p < dir.size() && dir[p] != '/') continue;
    const std::string part = dir.substr(0, p);
    if (part.back() == '/') continue;
    if (const int e = common::make_dir(part.c_str()); e == 0) {   // on the run's list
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

std::string newick(const std::vector<std::int32_t> &code, const std::vector<std::string> &label) {
  const std::size_t size = std::size_t{1} << (this_run().b.iarbs.maxlev + 2);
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

int tabulated() {
  const run_tables &rt = this_run().t;
  return rt.maxtab < rt.nspe ? rt.maxtab : rt.nspe;
}

std::string num(long v) { return std::to_string(v); }

void write_samples() {
  const run_tables &rt = this_run().t;
  store &s = st();
  std::vector<int> run_of(s.file_nsam + 1, 0), pos_of(s.file_nsam + 1, 0);
  for (int i = 1; i <= rt.nsam; ++i) run_of[rt.inflag(i)] = i;
  for (int p = 1; p <= rt.nsam; ++p) pos_of[rt.inflag(s.sord[p])] = p;
  file f("samples.csv");
  f.line("number,name,group,order");
  for (int k = 1; k <= s.file_nsam; ++k) {
    const int i = run_of[k];
    std::string l = num(k) + "," + csv(s.sname[k]) + ",";
    if (i != 0) l += code_text(s.scode[i]);
    l += ",";
    if (pos_of[k] != 0) l += num(pos_of[k]);
    f.line(l);
  }
}

void write_species() {
  const run_tables &rt = this_run().t;
  store &s = st();
  std::vector<int> run_of(s.file_nspe + 1, 0), pos_of(s.file_nspe + 1, 0),
      tab(s.file_nspe + 1, 0);
  for (int k = 1; k <= rt.nspe; ++k) run_of[rt.jnflag(k)] = k;
  for (int q = 1; q <= rt.nspe; ++q) pos_of[rt.jnflag(s.pord[q])] = q;
  for (int q = 1; q <= tabulated(); ++q) tab[rt.jnflag(rt.iy(q))] = 1;
  file f("species.csv");
  f.line("number,name,group,order,tabulated");
  for (int k = 1; k <= s.file_nspe; ++k) {
    const int r = run_of[k];
    std::string l = num(k) + "," + csv(s.pname[k]) + ",";
    if (r != 0) l += code_text(rt.jnam(r));
    l += ",";
    if (pos_of[k] != 0) l += num(pos_of[k]);
    l += tab[k] != 0 ? ",1" : ",0";
    f.line(l);
  }
}

// Every division of both passes in the listing's order: the divisions made,
// and the failed ones, which are the groups of at most maxlev divisions'
// depth that still hold items at the end.
std::vector<division> all_divisions() {
  const run_tables &rt = this_run().t;
  const int maxlev = this_run().b.iarbs.maxlev;
  store &s = st();
  std::vector<division> out;
  for (int pass = 1; pass <= 2; ++pass) {
    std::vector<division> d;
    for (const division &v : s.div)
      if (v.pass == pass) d.push_back(v);
    std::vector<std::int32_t> codes;
    if (pass == 1)
      codes.assign(s.scode.begin() + 1, s.scode.end());
    else
      for (int k = 1; k <= rt.nspe; ++k) codes.push_back(rt.jnam(k));
    std::vector<std::int32_t> sorted = codes;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size();) {
      std::size_t j = i;
      while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
      const std::int32_t g = sorted[i];
      if (g != 0 && depth(g) < maxlev) {
        division f;
        f.pass = pass;
        f.g = g;
        f.n = static_cast<int>(j - i);
        d.push_back(f);
      }
      i = j;
    }
    // The whole set is always headed, even when no item has data.
    if (std::none_of(d.begin(), d.end(), [](const division &v) { return v.g == 1; })) {
      division f;
      f.pass = pass;
      f.g = 1;
      d.push_back(f);
    }
    std::sort(d.begin(), d.end(), [](const division &a, const division &b) { return a.g < b.g; });
    out.insert(out.end(), d.begin(), d.end());
  }
  return out;
}

void write_divisions(const std::vector<division> &all) {
  file f("divisions.csv");
  f.line("pass,division,group,size,eigenvalue,iterations,threshold,negative,positive");
  std::string l;
  auto field = [&l](std::string_view v) {
    l += v;
    l += ',';
  };
  for (const division &d : all) {
    l.clear();
    field(d.pass == 1 ? "samples" : "species");
    field(num(d.g));
    field(code_text(d.g));
    field(num(d.n));
    if (d.made) {
      field(d.eig);
      field(num(d.iter));
      field(d.has_thr ? edited("(I4)", d.thr) : std::string());
      field(num(d.neg));
      l += num(d.pos);
    } else {
      l += ",,,,";
    }
    f.line(l);
  }
}

void write_indicators(const std::vector<division> &all) {
  const store &s = st();
  file f("indicators.csv");
  f.line("division,species,name,level,value");
  for (const division &d : all)
    for (int k = d.ind0; k < d.ind1; ++k) {
      const indicator &v = s.ind[k];
      // The listing's digits under I4; a value past its width (a species
      // repeated in its samples can raise the side frequencies above 1),
      // which the listing shows as asterisks, in full.
      f.line(num(d.g) + "," + num(v.species) + "," + csv(v.name) + "," + num(v.level) + "," +
             num(v.value));
    }
}

// The level of every tabulated species (rows, table order) in every sample
// (columns, table order), from the level data in the lower half of idat.
std::vector<std::int32_t> table_cells(int ntab) {
  const run_tables &rt = this_run().t;
  const store &s = st();
  std::vector<int> row_of(static_cast<std::size_t>(rt.nspe) + 1, 0), col_of(rt.nsam + 1, 0);
  for (int q = 1; q <= ntab; ++q) row_of[rt.iy(q)] = q;
  for (int p = 1; p <= rt.nsam; ++p) col_of[s.sord[p]] = p;
  std::vector<std::int32_t> cells(static_cast<std::size_t>(ntab) * rt.nsam, 0);
  int w = 1;
  for (int i = 1; i <= rt.nsam; ++i) {
    for (; rt.idat(w) != -1; w += 2) {
      const int r = row_of[rt.idat(w)];
      if (r != 0)
        // The level counts a species' pseudospecies in the sample: past 9
        // when it is repeated there, as high as the data array allows.
        cells[static_cast<std::size_t>(r - 1) * rt.nsam + (col_of[i] - 1)] = rt.idat(w + 1);
    }
    ++w;
  }
  return cells;
}

void write_table(int ntab, const std::vector<std::int32_t> &cells) {
  const run_tables &rt = this_run().t;
  const store &s = st();
  // Column names: the sample names, repeats made unique with ".2", ".3", ...
  // avoiding every name taken by a sample or by the first three columns.
  std::unordered_set<std::string> taken = {"number", "name", "group"};
  taken.reserve(2 * static_cast<std::size_t>(rt.nsam) + 3);
  for (int p = 1; p <= rt.nsam; ++p) taken.insert(s.sname[rt.inflag(s.sord[p])]);
  std::unordered_set<std::string> used = {"number", "name", "group"};
  used.reserve(2 * static_cast<std::size_t>(rt.nsam) + 3);
  std::string head = "number,name,group";
  for (int p = 1; p <= rt.nsam; ++p) {
    const std::string &nm = s.sname[rt.inflag(s.sord[p])];
    std::string u = nm;
    if (used.count(u) != 0)
      for (int k = 2;; ++k) {
        u = nm + "." + num(k);
        if (used.count(u) == 0 && taken.count(u) == 0) break;
      }
    head += ',';
    head += csv(u);
    used.insert(std::move(u));
  }
  file f("table.csv");
  f.line(head);
  std::string l;
  for (int q = 1; q <= ntab; ++q) {
    const int sp = rt.iy(q);
    l = num(rt.jnflag(sp)) + "," + csv(s.pname[rt.jnflag(sp)]) + "," + code_text(rt.jnam(sp));
    const std::int32_t *row = cells.data() + static_cast<std::size_t>(q - 1) * rt.nsam;
    // Levels past 9 (a species repeated in a sample's couplets) are written
    // in full; the listing shows them as '*'.
    for (int p = 0; p < rt.nsam; ++p) {
      l += ',';
      if (row[p] <= 9)
        l += static_cast<char>('0' + row[p]);
      else
        l += num(row[p]);
    }
    f.line(l);
  }
}

void write_trees() {
  const run_tables &rt = this_run().t;
  const store &s = st();
  {
    std::vector<std::int32_t> code;
    std::vector<std::string> label;
    for (int i = 1; i <= rt.nsam; ++i)
      if (s.scode[i] != 0) {
        code.push_back(s.scode[i]);
        label.push_back(num(rt.inflag(i)) + " " + s.sname[rt.inflag(i)]);
      }
    file f("samples.nwk");
    f.line(newick(code, label));
  }
  {
    std::vector<std::int32_t> code;
    std::vector<std::string> label;
    for (int k = 1; k <= rt.nspe; ++k)
      if (rt.jnam(k) != 0) {
        code.push_back(rt.jnam(k));
        label.push_back(num(rt.jnflag(k)) + " " + s.pname[rt.jnflag(k)]);
      }
    file f("species.nwk");
    f.line(newick(code, label));
  }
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

int prepare(const std::string &dir, const std::vector<std::string> &made) {
  store &s = st();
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
  return 0;
}

void keep_names(int ns, int np) {
  const run_tables &rt = this_run().t;
  store &s = st();
  if (!s.on) return;
  s.file_nsam = ns;
  s.file_nspe = np;
  s.sname.assign(ns + 1, std::string());
  s.pname.assign(np + 1, std::string());
  for (int i = 1; i <= ns; ++i) s.sname[i] = show_name(rt.iname1(i), rt.iname2(i));
  for (int k = 1; k <= np; ++k) s.pname[k] = show_name(rt.jname1(k), rt.jname2(k));
}

void note_eigen(float eig, int iter) {
  store &s = st();
  if (!s.on) return;
  s.have_eig = true;
  s.eig = eig;
  s.iter = iter;
}

void note_division(const class_args &a, int n, int g) {
  run_state &rs = this_run();
  const run_tables &rt = rs.t;
  const pict_blk &pict = rs.b.pict;
  const second_blk &second = rs.b.second;
  store &s = st();
  if (!s.on) return;
  division d;
  d.pass = second.ipass == 2 ? 2 : 1;
  d.g = g;
  d.n = n;
  d.made = true;
  if (s.have_eig) d.eig = edited("(F6.3)", s.eig);
  d.iter = s.iter;
  s.have_eig = false;
  for (int i = 1; i <= n; ++i) (a.x(i) > 3.5f ? d.pos : d.neg) += 1;
  d.ind0 = d.ind1 = static_cast<int>(s.ind.size());
  if (pict.nind != 0 && a.maxind != 0) {
    d.has_thr = true;
    d.thr = pict.iscthr - pict.iszero;
    // The indicators in use are those of the score classes: nscore - 1.
    for (int l = 1; l <= pict.nscore - 1; ++l) {
      const int j = a.indord(l), t = a.jjcol(j);
      indicator v;
      v.species = rt.jnflag(t);
      v.name = show_name(a.aname1(t), a.aname2(t));
      v.level = a.alev(t);
      v.value = static_cast<int>(std::lround(a.y(j) * 100.0f));
      s.ind.push_back(v);
    }
    d.ind1 = static_cast<int>(s.ind.size());
  }
  s.div.push_back(d);
}

void keep_sample_codes() {
  const run_tables &rt = this_run().t;
  store &s = st();
  if (!s.on) return;
  s.scode.assign(rt.nsam + 1, 0);
  for (int i = 1; i <= rt.nsam; ++i) s.scode[i] = rt.iclass(i);
}

void keep_orders() {
  const run_tables &rt = this_run().t;
  store &s = st();
  if (!s.on) return;
  s.sord.assign(rt.nsam + 1, 0);
  s.pord.assign(rt.nspe + 1, 0);
  for (int p = 1; p <= rt.nsam; ++p) s.sord[p] = rt.ix(p);
  for (int q = 1; q <= rt.nspe; ++q) s.pord[q] = rt.iy(q);
}

void write_all() {
  store &s = st();
  if (!s.on) return;
  const int ntab = tabulated();
  // A file made during the run (the listing or the ordering file named into
  // the directory): the export ends the run through the format engine's
  // report before it writes anything, so that no partial export is left.
  for (const char *n : files) {
    struct stat sb {};
    if (::lstat(path_of(n).c_str(), &sb) == 0) {
      std::fprintf(stderr, "dichotab: %s: export file already exists\n", path_of(n).c_str());
      fio::open(export_unit, path_of(n), fio::status_kw::new_, false, false);
    }
  }
  write_samples();
  write_species();
  const std::vector<division> all = all_divisions();
  write_divisions(all);
  write_indicators(all);
  const std::vector<std::int32_t> cells = table_cells(ntab);
  write_table(ntab, cells);
  write_trees();
  write_svg_tree();
  if (ntab > 0) write_svg_table(ntab, cells);
  s.written = true;
}

void note_unwritten() {
  const store &s = st();
  if (!s.on || s.written) return;
  std::fprintf(stderr, "dichotab: %s: no export files written: the run ended before the two-way table\n",
               s.dir.c_str());
}

// ---- Text helpers --------------------------------------------------------------

std::string show_name(const word &w1, const word &w2) {
  char b[8];
  std::memcpy(b, w1.c, 4);
  std::memcpy(b + 4, w2.c, 4);
  return show_text(std::string_view(b, 8));
}

std::string show_text(std::string_view raw) {
  while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
  std::string o;
  for (char ch : raw) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || (c >= 0x7f && c < 0xa0)) {
      o += '?';
    } else if (c < 0x80) {
      o += ch;
    } else {
      o += static_cast<char>(0xc0 | (c >> 6));
      o += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return o;
}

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

namespace {
template <class T> std::string edit(std::string_view fmt, T v) {
  char b[32];
  {
    fio::out o(b, sizeof b, fmt);
    o << v;
    o.end();
  }
  std::string_view t(b, sizeof b);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  return std::string(t);
}
}  // namespace

std::string edited(std::string_view fmt, float v) { return edit(fmt, v); }
std::string edited(std::string_view fmt, std::int32_t v) { return edit(fmt, v); }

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
